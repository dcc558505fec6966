/*
 * Checks the layout of each settings cell type. Each cell is measured against an offer 320 wide
 * with unbounded height, given that size as its frame, and laid out. The test then compares the
 * cell's size and its child frames with the margins and centring rules it is expected to follow.
 * initTestCase points the bundle at the source bundle, loads the brand configuration and resets
 * the main screen before any cell is built. Data rows pair short texts with texts long enough to
 * wrap, so both sides of each minimum-height and centring rule are reached.
 */
#include "Platform/Core/Bundle.h"
#include "Platform/UI/Screen.h"
#include "Services/Brand/BrandService.h"
#include "Support/TestSupport.h"
#include "View/Settings/SettingsAboutCell.h"
#include "View/Settings/SettingsButtonCell.h"
#include "View/Settings/SettingsDividerCell.h"
#include "View/Settings/SettingsHeaderCell.h"
#include "View/Settings/SettingsMarkdown.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsSwitchCell.h"

#include <QTest>
#include <limits>

using namespace pt;

namespace {

// The width matches the 320 screen, and the infinite height lets each cell report its natural
// height.
const QSizeF Offered(320, std::numeric_limits<qreal>::infinity());

// Measures and lays out a cell as the table does.
template <typename Cell> void place(Cell &cell)
{
    // The order matters: measure gives the size, the size becomes the frame, and only then does
    // layoutTree place the children inside it.
    cell.setFrame(QRectF(QPointF(0, 0), cell.measure(Offered)));
    cell.layoutTree();
}

const QString LongText = QStringLiteral(
    "Allow downloads of every class's music over the cellular network even when no Wi-Fi "
    "network is near, which may cost you money");

// Measures a standalone TextNode with the same renderer and width, which gives the reference size
// for a cell's title.
QSizeF measuredAlone(const QString &text, const MarkdownRenderer &renderer, qreal width)
{
    TextNode node;
    node.setAttributedText(renderer.render(text));
    return node.measure(QSizeF(width, Offered.height()));
}

} // namespace

class TestSettingsCells : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Bundle::main().setRoot(test::sourceBundleDir());
        BrandService::shared().loadConfig();
        Screen::main().reset(); // 320 x 568
    }

    void emptyHeaderIsTheHeightOfItsPicture()
    {
        SettingsHeaderCell cell{SettingsHeaderCellModel()};
        place(cell);
        // 148 is the 108-point picture plus 20 above and 20 below. The picture's x of 182 leaves
        // 30 to the right edge (182 + 108 = 290), and a radius of 54 makes it a circle.
        QCOMPARE(cell.calculatedSize(), QSizeF(320, 148));
        QCOMPARE(cell.requiredHeight(), 148.0);
        QCOMPARE(cell.profile()->frame(), QRectF(182, 20, 108, 108));
        QCOMPARE(cell.profile()->cornerRadius(), 54.0);
        QVERIFY(cell.profile()->clipsToBounds());
        QVERIFY(!cell.profile()->image().isNull()); // the placeholder picture
        for (TextNode *text : {cell.fullName(), cell.email(), cell.location()})
            QCOMPARE(text->frame(), QRectF());
        QCOMPARE(cell.backgroundColor(), QColor(0xee, 0xee, 0xee));
    }

    void headerStacksItsTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("location");
        QTest::newRow("short") << "Ada Byron"
                               << "London, UK";
        QTest::newRow("name only") << "Ada"
                                   << "";
        QTest::newRow("tall stack") << QString("Augusta Ada King, Countess of Lovelace, née Byron")
                                    << QString("Ockham Park, Surrey, United Kingdom of Great "
                                               "Britain and Ireland");
    }
    void headerStacksItsTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, location);
        SettingsHeaderCellModel model;
        model.name = name;
        model.email = QStringLiteral("ada@pulsetide.test");
        model.location = location;
        model.subscriptionStatus = QStringLiteral("Active membership");
        SettingsHeaderCell cell(model);
        place(cell);

        const qreal nameH = cell.fullName()->calculatedSize().height();
        const qreal emailH = cell.email()->calculatedSize().height();
        const qreal locationH = cell.location()->calculatedSize().height();
        const qreal statusH = cell.subscriptionStatus()->calculatedSize().height();
        for (TextNode *text : {cell.fullName(), cell.email(), cell.location()})
            QVERIFY(text->calculatedSize().width() <= 320 - 168);
        // total always counts the 10 after location, while stack drops location and that gap when
        // location is empty. The height is total plus 40 once total exceeds 108, and 148
        // otherwise.
        const qreal total = nameH + 10 + emailH + 5 + locationH + 10 + statusH;
        QCOMPARE(cell.calculatedSize().height(), total > 108 ? total + 40 : 148);
        const qreal stack =
            nameH + 10 + emailH + 5 + (locationH > 0 ? locationH + 10 : 0) + statusH;
        // A short stack is centred on the picture's middle at y 74; a stack of 80 starts at 34. A
        // stack over 108 starts at 20, and the picture moves down to centre on the stack.
        const qreal top = stack > 108 ? 20 : 20 + 54 - stack / 2;
        QCOMPARE(cell.profile()->frame(),
                 QRectF(182, stack > 108 ? 20 + stack / 2 - 54 : 20, 108, 108));
        QCOMPARE(cell.fullName()->frame().topLeft(), QPointF(10, top));
        QCOMPARE(cell.email()->frame().topLeft(), QPointF(10, top + nameH + 10));
        // The status line sits at the bottom of the stack.
        QCOMPARE(cell.subscriptionStatus()->frame().top(), top + stack - statusH);
        if (locationH == 0)
            QCOMPARE(cell.location()->frame(), QRectF());
        if (QTest::currentDataTag() == QByteArray("tall stack"))
            QVERIFY(total > 108); // the fixture reaches the other branch
    }

    void standardRowGrid_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<qreal>("textWidth");
        // 285 is 320 minus the 15-point insets on both sides, and 261.25 is 285 minus the 23.75
        // icon column that row1CellSize reports.
        QTest::newRow("with icon") << LongText << QString("▻") << 261.25;
        QTest::newRow("without icon") << LongText << QString() << 285.0;
        QTest::newRow("short with icon") << "About" << QString("▻") << 261.25;
    }
    void standardRowGrid()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(qreal, textWidth);
        SettingsStandardCellModel model;
        model.text = text;
        model.rightIcon = icon;
        model.textColor = QColor(0x3f, 0x3f, 0x3f);
        model.rightIconColor = QColor(0x99, 0x99, 0x99);
        SettingsStandardCell cell(model);
        place(cell);

        QCOMPARE(cell.row1CellSize(), 23.75);
        const QSizeF title = cell.title()->calculatedSize();
        QCOMPARE(title, measuredAlone(text, SettingsMarkdown::rendererIsText(model.textColor, true),
                                      textWidth));
        // The height is the title plus 11 above and 11 below, but never less than 44.
        const qreal height = std::max(title.height() + 22, 44.0);
        QCOMPARE(cell.calculatedSize(), QSizeF(320, height));
        QCOMPARE(cell.row1RequiredHeight(), height);
        const QSizeF iconSize = cell.disclosure()->calculatedSize();
        QCOMPARE(iconSize.isEmpty(), icon.isEmpty());
        // The title starts at 11 unless it is shorter than the icon, in which case it is centred
        // vertically.
        const qreal titleTop =
            title.height() < iconSize.height() ? height / 2 - title.height() / 2 : 11;
        QCOMPARE(cell.title()->frame(), QRectF(QPointF(15, titleTop), title));
        // The disclosure icon keeps a 15-point right inset and is centred vertically.
        QCOMPARE(cell.disclosure()->frame(),
                 QRectF(QPointF(320 - iconSize.width() - 15, height / 2 - iconSize.height() / 2),
                        iconSize));
        if (text == LongText)
            QVERIFY(title.height() + 22 > 44); // the fixture wraps
    }

    void switchRowPlacesItsSwitch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << "Allow Cellular Downloads";
        QTest::newRow("wrapped") << LongText;
    }
    void switchRowPlacesItsSwitch()
    {
        QFETCH(QString, text);
        SettingsSwitchCellModel model;
        model.text = text;
        SettingsSwitchCell cell(model);
        place(cell);
        const QSizeF title = cell.title()->calculatedSize();
        const qreal height = std::max(title.height() + 22, 44.0);
        QCOMPARE(cell.calculatedSize(), QSizeF(320, height));
        // The 51 by 31 switch sits at x 254, so its right edge is 305, 15 from the edge, and it is
        // centred vertically.
        QCOMPARE(cell.switchNode()->frame(), QRectF(254, height / 2 - 15.5, 51, 31));
        QCOMPARE(cell.title()->frame().topLeft(),
                 QPointF(15, title.height() < 31 ? height / 2 - title.height() / 2 : 11));
        QVERIFY(title.width() <= 285);
    }

    void dividerHeightsAndLines_data()
    {
        QTest::addColumn<bool>("thin");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<QRectF>("top");
        QTest::addColumn<QRectF>("bottom");
        // A thin divider is a single 1-point bottom line with no top line. A tall one is 22 high,
        // with lines at y 0 and y 21.
        QTest::newRow("thin") << true << 1.0 << QRectF() << QRectF(0, 0, 320, 1);
        QTest::newRow("tall") << false << 22.0 << QRectF(0, 0, 320, 1) << QRectF(0, 21, 320, 1);
    }
    void dividerHeightsAndLines()
    {
        QFETCH(bool, thin);
        QFETCH(qreal, height);
        QFETCH(QRectF, top);
        QFETCH(QRectF, bottom);
        SettingsDividerCellModel model;
        model.thin = thin;
        SettingsDividerCell cell(model);
        place(cell);
        QCOMPARE(cell.calculatedSize(), QSizeF(320, height));
        QCOMPARE(cell.topLine()->frame(), top);
        QCOMPARE(cell.bottomLine()->frame(), bottom);
        QCOMPARE(cell.bottomLine()->backgroundColor(), QColor(0xdd, 0xdd, 0xdd));
    }

    void aboutTextIsInsetInTheBand()
    {
        SettingsAboutCellModel model;
        model.builtBy = QStringLiteral("Proudly build for *Studios* by Pulsetide.");
        model.applicationCopyright = QStringLiteral("Application Copyright");
        model.contentCopyright = QStringLiteral("Content Copyright");
        model.rights = QStringLiteral("All rights reserved.");
        SettingsAboutCell cell(model);
        place(cell);
        const QSizeF text = cell.textNode()->calculatedSize();
        // The cell is the text plus 26 wide and 60 high, rounded up. The text frame is inset 13 on
        // each side and 30 from the top, and its width is fixed at 294 whatever the text measures.
        QCOMPARE(cell.calculatedSize(),
                 QSizeF(std::ceil(text.width() + 26), std::ceil(text.height() + 60)));
        QCOMPARE(cell.textNode()->frame(),
                 QRectF(13, 30, 320 - 26, cell.calculatedSize().height() - 60));
        // Plain text: the asterisks stay, four lines, centred.
        const AttributedText shown = cell.textNode()->attributedText();
        // The asterisks survive, so this text is shown without markdown.
        QVERIFY(shown.text().startsWith("Proudly build for *Studios*"));
        // The four model strings are joined by three newlines.
        QCOMPARE(shown.text().count('\n'), 3);
        QCOMPARE(shown.alignment(), Qt::AlignHCenter);
        QCOMPARE(shown.color(), QColor(0xcc, 0xcc, 0xcc));
    }

    void buttonCentresItsTitle()
    {
        SettingsButtonCellModel model;
        model.title = QStringLiteral("Send Feedback");
        SettingsButtonCell cell(model);
        place(cell);
        const QSizeF text = cell.textNode()->calculatedSize();
        QVERIFY(text.width() > 0);
        // The button is the text plus 30 wide and 22 high, rounded up. The title starts 11 from
        // the top and is centred on x 160, half of 320.
        const QSizeF size(std::ceil(text.width() + 30), std::ceil(text.height() + 22));
        QCOMPARE(cell.calculatedSize(), size);
        QCOMPARE(cell.textNode()->frame(),
                 QRectF(160 - text.width() / 2, 11, size.width() - 30, size.height() - 22));
    }
};

QTEST_MAIN(TestSettingsCells)
#include "tst_settingscells.moc"
