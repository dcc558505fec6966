/*
 * Exercises the platform UI controls under Qt Test: Button state fallbacks, taps and long presses,
 * ImageView's asynchronous loads and content-mode geometry, TextField, Label sizing, View frames
 * and tags, Animation, ProgressView and Switch. Each private slot is one test, and Qt Test calls
 * init before every one of them. Each _data slot feeds rows to the slot of the same name without
 * the suffix, which reads them with QFETCH. ManualImageSource is installed as the shared
 * ImageSource so each test decides when, and with what, every image load answers. The animation
 * tests set Animation's instant mode themselves before relying on it.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Indicators.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/TextField.h"
#include "UiTestSupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace pt;

namespace {

// An image source that answers only when the test says so.
class ManualImageSource : public ImageSource
{
public:
    // One outstanding load as it was requested, kept under the id that load returned.
    struct Pending
    {
        QUrl url;
        int priority;
        Done done;
    };
    // Entries are never removed, neither by answer nor by cancel, so a cancelled load can still be
    // answered; that is how the test checks that ImageView itself drops late answers.
    QHash<quint64, Pending> pending;
    QList<quint64> cancelled;
    // Ids start at 1 and rise by one per load, so the test can name its first, second and third
    // loads as 1, 2 and 3.
    quint64 nextId = 1;

    quint64 load(const QUrl &url, int priority, Done done) override
    {
        pending.insert(nextId, {url, priority, std::move(done)});
        return nextId++;
    }
    void cancel(quint64 id) override { cancelled.append(id); }
    // Calls the callback stored for the id, whether or not that load was cancelled, and passes no
    // error.
    void answer(quint64 id, const QImage &image, bool fromNetwork)
    {
        pending.value(id).done(image, fromNetwork, std::nullopt);
    }
};

// A 2x2 image of one colour, small enough to compare whole images by value.
QImage solid(const QColor &color)
{
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function.
    void init() { pt::test::resetUi(); }

    // Titles and colours are set only for some states; the rows check which state wins when
    // several apply and that a state with no value of its own shows the normal one. Disabled and
    // selected together give the normal title "Play" with the disabled colour.
    void buttonStatesFallBackToNormal_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QColor>("color");
        QTest::newRow("normal") << true << false << false << "Play" << QColor(Qt::white);
        QTest::newRow("highlighted has its own colour")
            << true << true << false << "Play" << QColor(255, 255, 255, 153);
        QTest::newRow("disabled has its own colour")
            << false << false << false << "Play" << QColor(255, 255, 255, 76);
        QTest::newRow("selected has its own title")
            << true << false << true << "Pause" << QColor(Qt::white);
        QTest::newRow("disabled beats selected")
            << false << false << true << "Play" << QColor(255, 255, 255, 76);
    }

    // The press is never released, so the button is still highlighted when the title and colour
    // are read.
    void buttonStatesFallBackToNormal()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, pressed);
        QFETCH(bool, selected);
        QFETCH(QString, title);
        QFETCH(QColor, color);
        // The title and colours are set before the state changes so the button must resolve them
        // when the state changes.
        Button button("Play");
        button.resize(100, 44);
        button.setTitle("Pause", ControlState::Selected);
        button.setTitleColor(Qt::white);
        button.setTitleColor(QColor(255, 255, 255, 153), ControlState::Highlighted);
        button.setTitleColor(QColor(255, 255, 255, 76), ControlState::Disabled);
        button.setEnabled(enabled);
        button.setSelected(selected);
        if (pressed)
            QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.currentTitle(), title);
        QCOMPARE(button.titleLabel()->text(), title);
        QCOMPARE(button.titleLabel()->textColor(), color);
    }

    // Traces one button through a tap, a release outside, a long press and a tap while disabled,
    // checking that tapped counts only the first.
    void buttonTapsAndLongPresses()
    {
        Button button("Next");
        button.setObjectName("next");
        button.resize(44, 44);
        button.show();
        // Named by its title, not by its outlet.
        QCOMPARE(QAccessible::queryAccessibleInterface(&button)->text(QAccessible::Name),
                 QStringLiteral("Next"));
        QSignalSpy tapped(&button, &Button::tapped);
        QSignalSpy outside(&button, &Button::releasedOutside);
        QSignalSpy began(&button, &Button::longPressBegan);
        QSignalSpy ended(&button, &Button::longPressEnded);

        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(tapped.count(), 1);
        QTest::mousePress(&button, Qt::LeftButton);
        // The release lands at (200, 200), outside the 44 by 44 button, so it counts as released
        // outside and not as a tap.
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(outside.count(), 1);
        QCOMPARE(tapped.count(), 1);

        // A press held past the interval is a long press and no tap.
        button.setLongPressInterval(20);
        QTest::mousePress(&button, Qt::LeftButton);
        // QTRY_COMPARE keeps the event loop running until the 20 ms interval fires the long press.
        QTRY_COMPARE(began.count(), 1);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(tapped.count(), 1);

        button.setEnabled(false);
        // A programmatic tap on a disabled button emits nothing.
        button.tap();
        QCOMPARE(tapped.count(), 1);
    }

    // No selected colour is set, so toggling selection must leave a colour set directly on the
    // label alone.
    void titleLabelColourSetDirectlyStaysWithoutAStateColour()
    {
        Button button("▶");
        button.titleLabel()->setTextColor(Qt::red);
        button.setSelected(true);
        button.setSelected(false);
        QCOMPARE(button.titleLabel()->textColor(), QColor(Qt::red));
    }

    // Load 1 is replaced by load 2, which cancels 1; a late answer for 1 must change nothing and
    // must not call the callback. Only load 2's answer shows and reports fromNetwork false.
    void imageViewShowsOnlyTheLatestLoad()
    {
        auto source = std::make_shared<ManualImageSource>();
        ImageSource::setShared(source);
        ImageView view;
        const QImage placeholder = solid(Qt::gray);
        QList<bool> fromNetwork;
        auto record = [&](const QImage &, bool network, std::optional<Error>) {
            fromNetwork.append(network);
        };

        view.setImageWithUrl(QUrl("https://127.0.0.1/a.png"), placeholder, record,
                             ImageSource::High);
        QCOMPARE(view.image(), placeholder);
        // The priority passed with the first load reaches the source unchanged.
        QCOMPARE(source->pending.value(1).priority, int(ImageSource::High));
        view.setImageWithUrl(QUrl("https://127.0.0.1/b.png"), placeholder, record);
        QCOMPARE(source->cancelled, QList<quint64>{1});

        source->answer(1, solid(Qt::red), true); // too late: dropped
        QCOMPARE(view.image(), placeholder);
        QVERIFY(fromNetwork.isEmpty());
        source->answer(2, solid(Qt::blue), false);
        QCOMPARE(view.image().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(fromNetwork, QList<bool>{false});

        view.setImageWithUrl(QUrl("https://127.0.0.1/c.png"), placeholder, record);
        // Load 3 is cancelled by hand; its answer must neither show nor reach the callback, so the
        // callback still has one entry.
        view.cancelImageLoad();
        source->answer(3, solid(Qt::green), true);
        QCOMPARE(view.image(), placeholder);
        QCOMPARE(fromNetwork.size(), 1);
        // Clears the shared source so no later test loads through this one.
        ImageSource::setShared(nullptr);
    }

    // A 10 by 20 image in a 100 by 50 box. Fit scales by min(10, 2.5) = 2.5 to 25 by 50, centred
    // at x 37.5. Aspect fill scales by max(10, 2.5) = 10 to 100 by 200, centred at y -75. Centre
    // keeps 10 by 20 at (45, 15).
    void imageContentModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QRectF>("target");
        QTest::newRow("fill") << int(ImageView::ContentMode::ScaleToFill) << QRectF(0, 0, 100, 50);
        QTest::newRow("fit") << int(ImageView::ContentMode::AspectFit) << QRectF(37.5, 0, 25, 50);
        QTest::newRow("aspect fill")
            << int(ImageView::ContentMode::AspectFill) << QRectF(0, -75, 100, 200);
        QTest::newRow("centre") << int(ImageView::ContentMode::Center) << QRectF(45, 15, 10, 20);
    }

    void imageContentModes()
    {
        QFETCH(int, mode);
        QFETCH(QRectF, target);
        QCOMPARE(ImageView::targetRect(QSizeF(10, 20), QRectF(0, 0, 100, 50),
                                       ImageView::ContentMode(mode)),
                 target);
    }

    // Secure entry switches the editor to password echo, and Return asks the shouldReturn callback
    // exactly once with the field as sender.
    void textFieldReturnAndSecureEntry()
    {
        TextField field;
        field.setObjectName("passwordField");
        // The outlet name is no accessible name.
        QVERIFY(field.editor()->accessibleName().isEmpty());
        field.setSecureTextEntry(true);
        QCOMPARE(field.editor()->echoMode(), QLineEdit::Password);
        int asked = 0;
        field.setShouldReturn([&](TextField *sender) {
            ++asked;
            return sender == &field;
        });
        field.show();
        QTest::keyClicks(field.editor(), "s3cret");
        QCOMPARE(field.text(), QStringLiteral("s3cret"));
        QTest::keyClick(field.editor(), Qt::Key_Return);
        QCOMPARE(asked, 1);
    }

    // Measures at a width of 60: unlimited lines wrap to more than two lines' height, and a limit
    // of two gives about twice the single-line height, within 1 pixel.
    void labelWrapsWhenLinesAreUnlimited()
    {
        Label label("one two three four five six seven eight nine ten");
        QFont font;
        font.setPixelSize(15);
        label.setFont(font);
        const QSizeF single = label.sizeThatFits(QSizeF(60, 0));
        label.setNumberOfLines(0);
        const QSizeF wrapped = label.sizeThatFits(QSizeF(60, 0));
        QVERIFY(wrapped.height() > 2 * single.height());
        QVERIFY(wrapped.width() <= 60);
        label.setNumberOfLines(2);
        const QSizeF twoLines = label.sizeThatFits(QSizeF(60, 0));
        QVERIFY(twoLines.height() < wrapped.height());
        QVERIFY(qAbs(twoLines.height() - 2 * single.height()) <= 1);
    }

    // The frame keeps fractions while the widget geometry rounds them: 91.27 becomes 91 and 136.9
    // becomes 137. viewWithTag finds the tagged subview.
    void viewsKeepFractionalFramesAndFindTags()
    {
        View root;
        auto *child = new View;
        child->setTag(314);
        root.addSubview(child);
        child->setFrame(QRectF(3, 3, 91.27, 136.9));
        QCOMPARE(child->frame(), QRectF(3, 3, 91.27, 136.9));
        QCOMPARE(child->geometry(), QRect(3, 3, 91, 137));
        QCOMPARE(root.viewWithTag(314), child);
        child->move(10, 10); // moved behind setFrame's back: the widget tells the truth
        QCOMPARE(child->frame().topLeft(), QPointF(10, 10));
    }

    // With instant mode off, the changes made in the block are held back and run over the 0.05
    // duration; the completion then receives true.
    void animationRunsChangesOverTheDuration()
    {
        Animation::setInstant(false);
        View view;
        view.setFrame(QRectF(0, 0, 10, 10));
        bool finished = false;
        Animation::animate(
            0.05,
            [&] {
                view.setAlpha(0.0);
                view.setFrame(QRectF(0, 0, 20, 20));
            },
            [&](bool done) { finished = done; });
        QCOMPARE(view.alpha(), 1.0); // recorded, not applied yet
        QTRY_VERIFY(finished);
        QCOMPARE(view.alpha(), 0.0);
        QCOMPARE(view.frame(), QRectF(0, 0, 20, 20));

        // With instant mode on, both the block and the completion run before animate returns.
        Animation::setInstant(true);
        bool ranAtOnce = false;
        Animation::animate(
            0.25, [&] { view.setAlpha(1.0); }, [&](bool) { ranAtOnce = true; });
        QVERIFY(ranAtOnce);
        QCOMPARE(view.alpha(), 1.0);
    }

    // Animated, the bar slides from what it shows to the new value, while progress() answers
    // the new value at once; an unanimated change, or any while animations are instant, shows
    // at once and stops a slide under way.
    void progressBarSlidesWhenAnimated()
    {
        Animation::setInstant(false);
        ProgressView bar;
        bar.resize(100, 2);
        bar.setProgress(0.6f, true);
        QCOMPARE(bar.progress(), 0.6f);
        QVERIFY(bar.isAnimating());
        QList<float> shown;
        // QTRY re-evaluates the lambda on each poll, so shown collects every value displayed until
        // the bar reaches 0.6; the timeout allows five animation lengths.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                shown.append(bar.displayedProgress());
                return shown.last() == 0.6f;
            }(),
            5 * ProgressView::kAnimationMilliseconds);
        QVERIFY2(std::any_of(shown.begin(), shown.end(),
                             [](float value) { return value > 0.0f && value < 0.6f; }),
                 "the bar showed values on its way");
        QVERIFY(!bar.isAnimating());

        bar.setProgress(0.8f, true);
        QVERIFY(bar.isAnimating());
        // An unanimated change during a slide stops it and shows the new value at once.
        bar.setProgress(1.0f);
        QVERIFY(!bar.isAnimating());
        QCOMPARE(bar.displayedProgress(), 1.0f);

        Animation::setInstant(true);
        bar.setProgress(0.2f, true);
        QCOMPARE(bar.displayedProgress(), 0.2f);
        QVERIFY(!bar.isAnimating());
    }

    // setOn changes the value without emitting; only a click by the user emits valueChanged, here
    // with the new value false.
    void switchReportsOnlyTheMembersToggle()
    {
        Switch control;
        QSignalSpy changed(&control, &Switch::valueChanged);
        control.setOn(true);
        QCOMPARE(changed.count(), 0);
        control.resize(51, 31);
        QTest::mouseClick(&control, Qt::LeftButton);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toBool(), false);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
