#include "Platform/UI/TextImport.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <thread>

using namespace pt;

namespace {

QFont pixelFont(int size, bool bold = false, bool italic = false)
{
    QFont font;
    font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace

class TestText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void htmlImportLoadsNoImages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("secret.png");
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path));
        const QUrl fileUrl = QUrl::fromLocalFile(path);
        const QString html =
            QStringLiteral(
                "<p>before<img src=\"%1\">after<img src=\"http://127.0.0.1:9/x.png\"></p>")
                .arg(fileUrl.toString());

        // The fixture is real: an ordinary document would read the file.
        QTextDocument plain;
        plain.setHtml(html);
        QVERIFY(!plain.resource(QTextDocument::ImageResource, fileUrl).isNull());

        auto doc = HtmlImport::document(html);
        QVERIFY(doc->resource(QTextDocument::ImageResource, fileUrl).isNull());
        QCOMPARE(HtmlImport::attributedText(html).text(), QStringLiteral("beforeafter"));
    }

    void styleBlockInFrontOfTheBodyIsApplied()
    {
        const QString html =
            QStringLiteral("<style type=\"text/css\">\n    body {\n        font-size: 15px;\n"
                           "        color: #333;\n    }\n    </style>Hello <b>there</b>");
        const AttributedText text = HtmlImport::attributedText(html, pixelFont(30));
        QCOMPARE(text.text(), QStringLiteral("Hello there"));
        for (int position : {0, 7}) {
            const QTextCharFormat format = text.formatAt(position);
            QCOMPARE(format.font().pixelSize(), 15);
            QCOMPARE(format.foreground().color(), QColor(0x33, 0x33, 0x33));
        }
        QVERIFY(text.formatAt(7).font().bold());
    }

    void markdownUsesTheGivenFontsAndKeepsRawHtmlAsText()
    {
        MarkdownRenderer renderer{pixelFont(17), pixelFont(17, false, true), pixelFont(17, true),
                                  QColor(0x3f, 0x3f, 0x3f)};
        const AttributedText text = renderer.render(
            QStringLiteral("**Strong** and *soft* <b>raw</b> <img src=\"file:///x.png\">"));
        QCOMPARE(text.text(),
                 QStringLiteral("Strong and soft <b>raw</b> <img src=\"file:///x.png\">"));
        QVERIFY(text.formatAt(0).font().bold());
        QVERIFY(!text.formatAt(0).font().italic());
        const int soft = int(text.text().indexOf("soft"));
        QVERIFY(text.formatAt(soft).font().italic());
        const int raw = int(text.text().indexOf("raw"));
        QVERIFY(!text.formatAt(raw).font().bold()); // the <b> tag did nothing
        for (int position : {0, soft, raw}) {
            QCOMPARE(text.formatAt(position).font().pixelSize(), 17);
            QCOMPARE(text.formatAt(position).foreground().color(), QColor(0x3f, 0x3f, 0x3f));
        }
    }

    void measuringOffTheMainThreadMatchesTheMainThread()
    {
        MarkdownRenderer renderer{pixelFont(15), pixelFont(15, false, true), pixelFont(15, true),
                                  Qt::black};
        const AttributedText text =
            renderer.render(QStringLiteral("A long *paragraph* that wraps over a few lines "
                                           "when it is narrow.\n\nAnd a **second** one."));
        const QSizeF onMain = text.boundingSize(120);
        QSizeF onWorker;
        std::thread worker([&] { onWorker = text.boundingSize(120); });
        worker.join();
        QCOMPARE(onWorker, onMain);
        QVERIFY(onMain.width() <= 120);
        QVERIFY(onMain.height() > 3 * QFontMetricsF(pixelFont(15)).height());
    }
};

QTEST_MAIN(TestText)
#include "tst_text.moc"
