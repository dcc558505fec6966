/*
 * Checks that HtmlImport keeps server HTML away from files and the network: pictures named by
 * relative path, absolute path, file URL or web URL are neither loaded nor opened. Data images are
 * shown for PNG and JPEG media types whose bytes match, and not for mismatched bytes, SVG or
 * non-image types. FileOpenWatch watches the test folder with inotify, so opens that go around
 * QTextDocument's resource lookup are caught as well. Further tests check that the page's style
 * sheet beats embedded style blocks, that MarkdownRenderer applies its given fonts and colour
 * while leaving raw HTML as literal text, and that measuring on another thread matches the main
 * thread.
 */
#include "Platform/UI/TextImport.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

using namespace pt;

namespace {

// Records every file opened inside a folder (inotify), so a test sees reads that go around
// the document's resource hook.
class FileOpenWatch
{
public:
    // IN_NONBLOCK makes read return at once when no event is queued, which ends the loop in
    // openedFiles; a failed init leaves m_fd negative.
    explicit FileOpenWatch(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_folder(folder)
    {
        // Only IN_OPEN is watched, and only on the folder itself; opens inside subfolders are not
        // reported.
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN);
    }
    ~FileOpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is deleted because the object owns the descriptor that the destructor closes.
    FileOpenWatch(const FileOpenWatch &) = delete;
    FileOpenWatch &operator=(const FileOpenWatch &) = delete;

    QStringList openedFiles() const
    {
        // Without inotify the list holds a marker line, so a comparison with an empty list fails
        // instead of passing unchecked.
        if (m_fd < 0)
            return {QStringLiteral("(inotify unavailable)")};
        QStringList names;
        // Aligned for inotify_event so the casts below read aligned headers.
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            // Drains every queued event; on the non-blocking descriptor an empty queue ends the
            // loop.
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // The folder itself is listed by anything that looks around in it; only files
                // count.
                if (event->len > 0)
                    names << QString::fromLocal8Bit(event->name);
                // Each event is a fixed header followed by len bytes of name, so the next one
                // starts after both.
                offset += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int m_fd;
    QString m_folder;
};

bool containsRed(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Loose thresholds accept scaled or blended pixels of the red fixtures while ignoring
            // the white background and dark text.
            if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
                return true;
        }
    }
    return false;
}

QFont pixelFont(int size, bool bold = false, bool italic = false)
{
    QFont font;
    // Pixel sizes let the format checks compare exact pixelSize values.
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
        // Shows the fixture works: a plain QTextDocument does load the file as an image resource.
        QVERIFY(!plain.resource(QTextDocument::ImageResource, fileUrl).isNull());

        auto doc = HtmlImport::document(html);
        QVERIFY(doc->resource(QTextDocument::ImageResource, fileUrl).isNull());
        // The images add no characters to the imported text.
        QCOMPARE(HtmlImport::attributedText(html).text(), QStringLiteral("beforeafter"));
    }

    void htmlImportOpensNoFileWhenLaidOutAndDrawn_data()
    {
        QTest::addColumn<QString>("source"); // %1: the picture's absolute path
        QTest::addColumn<bool>("inBrowser"); // shown by a text browser, as content pages are
        QTest::newRow("relative") << QStringLiteral("probe.png") << false;
        QTest::newRow("relative in a folder") << QStringLiteral("./pictures/../probe.png") << false;
        QTest::newRow("absolute") << QStringLiteral("%1") << false;
        QTest::newRow("file URL") << QStringLiteral("file://%1") << false;
        // The quote closes src early and adds width and height attributes, so the picture's size
        // is given in the markup.
        QTest::newRow("relative, sized")
            << QStringLiteral("probe.png\" width=\"4\" height=\"4") << false;
        QTest::newRow("relative, in a text browser") << QStringLiteral("probe.png") << true;
    }
    void htmlImportOpensNoFileWhenLaidOutAndDrawn()
    {
        QFETCH(QString, source);
        QFETCH(bool, inBrowser);
        // A picture in the working directory: relative names resolve there.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("probe.png"));
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(path));
        // The pictures folder must exist for "./pictures/../probe.png" to reach probe.png.
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("pictures"))));
        const QString previousDirectory = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Restores the working directory on every exit, including the early return of a failed
        // check.
        const auto restoreDirectory =
            qScopeGuard([&previousDirectory] { QDir::setCurrent(previousDirectory); });
        // Only sources containing %1 take the picture's absolute path.
        const QString name = source.contains(QLatin1String("%1")) ? source.arg(path) : source;
        const QString html = QStringLiteral("<p>before<img src=\"%1\">after</p>").arg(name);

        // The fixture is real: an ordinary document reads the file while it lays out.
        QTextDocument plain;
        plain.setHtml(html);
        QImage canvas(200, 100, QImage::Format_ARGB32);
        {
            QPainter painter(&canvas);
            plain.drawContents(&painter);
        }
        // src ends at the first quote, so the sized row's extra attributes are cut off to get the
        // resource name.
        const QUrl resource(name.section(QLatin1Char('"'), 0, 0));
        QVERIFY(!plain.resource(QTextDocument::ImageResource, resource).isNull());

        // Started after the plain document's reads, so only what the imported document opens is
        // recorded.
        const FileOpenWatch watch(dir.path());
        auto doc = HtmlImport::document(html);
        QTextBrowser browser;
        if (inBrowser) {
            browser.setDocument(doc.get());
            browser.resize(200, 100);
            // grab paints the browser, which lays out and draws the document.
            QVERIFY(!browser.grab().isNull());
        } else {
            doc->setTextWidth(200);
            // Asking for the size lays the document out at width 200.
            QVERIFY(doc->size().height() > 0);
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            doc->drawContents(&painter);
        }
        // Qt's handler keeps what it read as a resource; nothing may be there, nor opened.
        QVERIFY(doc->resource(QTextDocument::ImageResource, resource).isNull());
        QCOMPARE(watch.openedFiles(), QStringList());
    }

    void htmlImportShowsDataImages_data()
    {
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("shown");
        QTest::newRow("png") << QStringLiteral("image/png") << QByteArray("PNG") << true;
        QTest::newRow("jpeg") << QStringLiteral("image/jpeg") << QByteArray("JPEG") << true;
        // The bytes must match the declared type; PNG bytes labelled JPEG are not shown.
        QTest::newRow("png bytes named jpeg")
            << QStringLiteral("image/jpeg") << QByteArray("PNG") << false;
        // SVG is not shown even though its markup draws red.
        QTest::newRow("svg") << QStringLiteral("image/svg+xml") << QByteArray() << false;
        QTest::newRow("not an image") << QStringLiteral("text/plain") << QByteArray("PNG") << false;
    }
    void htmlImportShowsDataImages()
    {
        QFETCH(QString, mediaType);
        QFETCH(QByteArray, format);
        QFETCH(bool, shown);
        QByteArray bytes;
        // The fixture is a 12 by 6 red picture encoded in the row's format; an empty format means
        // SVG markup that draws the same red instead.
        if (format.isEmpty()) {
            bytes = "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='6'>"
                    "<rect width='12' height='6' fill='red'/></svg>";
        } else {
            QImage picture(12, 6, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QBuffer buffer(&bytes);
            QVERIFY(picture.save(&buffer, format.constData()));
        }
        const QString html = QStringLiteral("<p><img src=\"data:%1;base64,%2\"></p>")
                                 .arg(mediaType, QString::fromLatin1(bytes.toBase64()));

        auto doc = HtmlImport::document(html);
        QImage canvas(80, 80, QImage::Format_ARGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            doc->drawContents(&painter);
        }
        // Red on the white canvas means the picture was drawn.
        QCOMPARE(containsRed(canvas), shown);
    }

    // The page's own style sheet styles the body; a style block the server's text brings is
    // dropped with its rules.
    void pageStyleSheetStylesTheBodyAndServerStylesAreDropped()
    {
        const QString sheet = QStringLiteral("body { font-size: 15px; color: #333; }");
        const QString html = QStringLiteral(
            "<style>body { color: #f00; font-size: 40px; }</style>Hello <b>there</b>");
        // The sheet's 15px overrides the 30px base font, and the embedded 40px and red rules have
        // no effect.
        const AttributedText text = HtmlImport::attributedText(html, pixelFont(30), sheet);
        QCOMPARE(text.text(), QStringLiteral("Hello there"));
        // Positions 0 and 7 fall in the plain "Hello" and the bold "there".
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
        // The asterisks are consumed as emphasis markers while the tags stay exactly as typed.
        QCOMPARE(text.text(),
                 QStringLiteral("Strong and soft <b>raw</b> <img src=\"file:///x.png\">"));
        QVERIFY(text.formatAt(0).font().bold());
        QVERIFY(!text.formatAt(0).font().italic());
        const int soft = int(text.text().indexOf("soft"));
        QVERIFY(text.formatAt(soft).font().italic());
        const int raw = int(text.text().indexOf("raw"));
        QVERIFY(!text.formatAt(raw).font().bold()); // the <b> tag did nothing
        // Every run, bold, italic or plain, uses the renderer's 17px size and colour.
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
        // The worker measures the same AttributedText; join makes its result visible before the
        // comparison.
        std::thread worker([&] { onWorker = text.boundingSize(120); });
        worker.join();
        QCOMPARE(onWorker, onMain);
        QVERIFY(onMain.width() <= 120);
        // A height above three lines of the base font shows that the text wrapped at 120.
        QVERIFY(onMain.height() > 3 * QFontMetricsF(pixelFont(15)).height());
    }
};

QTEST_MAIN(TestText)
#include "tst_text.moc"
