/*
 * Drives the unlock screen for one stored program against a local brand server, with a fresh
 * environment per test. Each test stores a program through storeProgram, with a title, an HTML
 * body, an artwork link and a video link, then shows the screen through showUnlock at 320 by 568
 * and checks one part of it: the sign-in row against the stored account, the artwork area's
 * constraints, the heading and body styling, that the body never fetches a resource, the help
 * button's mail paths, sign-in navigation, video playback and the navigation bar tint. Empty
 * strings in UnlockContent mean the field is absent.
 */
#include "ContentTestEnvironment.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/LayoutConstraint.h"
#include "Services/Brand/BrandService.h"
#include "Services/Program/Program.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"
#include "Utility/UI/HtmlPageTemplate.h"
#include "View/Audio/MovieController.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QSemaphore>
#include <QTest>
#include <QUrlQuery>
#include <memory>

using namespace pt;
using namespace pt::test;

namespace {

// Used both by storeProgram and as showUnlock's default, so a test that passes another identifier
// ("404") finds no program.
const QString ProgramId = QStringLiteral("11");
// Short names for the constraint priorities that the artwork tests expect.
constexpr float Required = LayoutConstraint::kRequired;
constexpr float Low = LayoutConstraint::kDefaultLow;

// Empty fields mean absent; artwork and video are turned into QUrl values when stored.
struct UnlockContent
{
    QString title;
    QString body;
    QString artwork;
    QString video;
};

// Saves a program with fixed template settings and the given unlock content; the test fails if the
// save does not succeed.
void storeProgram(const UnlockContent &content)
{
    auto program = RecordStore::make<Program>();
    program->setIdentifier(ProgramId);
    program->setName(QStringLiteral("Essentials"));
    program->setMasterTemplate(QStringLiteral("ESSENTIALS"));
    program->setTemplateKey(QStringLiteral("TEMPLATE_A"));
    program->setCustomerTemplateIdentifier(QStringLiteral("7"));
    program->setUnlockTitle(content.title);
    program->setUnlockBody(content.body);
    program->setUnlockArtwork(QUrl(content.artwork));
    program->setUnlockVideo(QUrl(content.video));
    QCOMPARE(program->save(), SaveResult::Succeeded);
}

// A single-colour test image, 40 by 20 by default.
QImage solid(const QColor &color, const QSize &size = QSize(40, 20))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

class TestUnlockScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    void init() { m_env.emplace(m_server); }
    void cleanup() { m_env.reset(); }

    void signInRowFollowsTheStoredAccount_data()
    {
        QTest::addColumn<int>("account"); // 0 none, 1 signed in, 2 stored without a token
        QTest::addColumn<double>("rowHeight");
        QTest::addColumn<bool>("signInShown");
        // The row is 44 high and the sign-in button shows unless a stored account also has a
        // token.
        QTest::newRow("guest") << 0 << 44.0 << true;
        QTest::newRow("signed-in member without membership") << 1 << 0.0 << false;
        QTest::newRow("signed out, account kept") << 2 << 44.0 << true;
    }
    void signInRowFollowsTheStoredAccount()
    {
        QFETCH(int, account);
        QFETCH(double, rowHeight);
        QFETCH(bool, signInShown);
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        // Row 1 stores the account with a token, so it counts as signed in; row 2 stores it
        // without one, so it counts as signed out.
        if (account > 0)
            QVERIFY(ApiTestEnvironment::storeAccount(
                QStringLiteral("1001"), ApiTestEnvironment::DemoEmail,
                account == 1 ? std::optional<QString>(ApiTestEnvironment::DemoToken)
                             : std::nullopt));
        EssentialsUnlockViewController *unlock = showUnlock();
        // The constraint constant and the button's laid-out frame must collapse together, to 0 or
        // 44.
        QCOMPARE(unlock->signInHeight().constant, rowHeight);
        QCOMPARE(unlock->primary()->isVisibleTo(unlock->view()), signInShown);
        QCOMPARE(unlock->primary()->frame().height(), signInShown ? 44.0 : 0.0);
    }

    // The artwork area: the picture's proportions (aspect ratio at 1000) or the fixed height
    // (height at 1000). Links other than http(s) count as none.
    void artworkAndVideo_data()
    {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QString>("video");
        QTest::addColumn<float>("aspectPriority");
        QTest::addColumn<float>("heightPriority");
        QTest::addColumn<bool>("playShown");
        QTest::addColumn<bool>("placeholder");
        const QString art = QStringLiteral("http://127.0.0.1:9/unlock.png");
        const QString video = QStringLiteral("https://127.0.0.1:9/unlock.mp4");
        // The aspect ratio is required whenever usable artwork or video exists, and the
        // placeholder image shows in those same cases; with neither, the fixed height is required
        // and the image stays null. Only an http(s) video shows play.
        QTest::newRow("artwork and video") << art << video << Required << Low << true << true;
        QTest::newRow("artwork only") << art << "" << Required << Low << false << true;
        QTest::newRow("video only: scene's settings")
            << "" << video << Required << Low << true << true;
        QTest::newRow("neither") << ""
                                 << "" << Low << Required << false << false;
        QTest::newRow("file artwork counts as none") << "file:///etc/passwd"
                                                     << "" << Low << Required << false << false;
        QTest::newRow("file artwork, web video")
            << "file:///etc/passwd" << video << Required << Low << true << true;
        QTest::newRow("other scheme video counts as none")
            << ""
            << "javascript:alert(1)" << Low << Required << false << false;
    }
    void artworkAndVideo()
    {
        QFETCH(QString, artwork);
        QFETCH(QString, video);
        QFETCH(float, aspectPriority);
        QFETCH(float, heightPriority);
        QFETCH(bool, playShown);
        QFETCH(bool, placeholder);
        storeProgram({QStringLiteral("Unlock"), {}, artwork, video});
        EssentialsUnlockViewController *unlock = showUnlock();
        EssentialsMediaPageView *page = unlock->page();
        QCOMPARE(page->artworkAspectRatio().priority, aspectPriority);
        QCOMPARE(page->artworkHeight().priority, heightPriority);
        QCOMPARE(unlock->playButton()->isVisibleTo(page), playShown);
        QCOMPARE(!unlock->artwork()->image().isNull(), placeholder);
        if (placeholder)
            QCOMPARE(unlock->artwork()->image(), EssentialsMediaPageView::placeholderImage());
        // Only web artwork reaches the image loader; a file link must request nothing.
        const bool webArtwork = artwork.startsWith(QLatin1String("http"));
        QCOMPARE(m_env->images->urls(), webArtwork ? QList<QUrl>{QUrl(artwork)} : QList<QUrl>{});
        if (webArtwork)
            QCOMPARE(m_env->images->loads.begin()->priority, int(ImageSource::High));
        const qreal width = unlock->view()->width();
        // The area height follows whichever constraint is required: width times the ratio
        // constant, or the fixed height constant.
        QCOMPARE(page->artworkAreaHeight(), aspectPriority == Required
                                                ? width * page->artworkAspectRatio().constant
                                                : page->artworkHeight().constant);
    }

    void downloadedArtworkReplacesThePlaceholder_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("received") << true;
        QTest::newRow("failed: placeholder stays") << false;
    }
    void downloadedArtworkReplacesThePlaceholder()
    {
        QFETCH(bool, succeeds);
        const QUrl art(QStringLiteral("http://127.0.0.1:9/unlock.png"));
        storeProgram({QStringLiteral("Unlock"), {}, art.toString(), {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        const QImage received = solid(Qt::red, QSize(40, 20));
        // A null image stands for a failed download.
        m_env->images->answer(art, succeeds ? received : QImage());
        // Lays out again so the ratio taken from the received picture takes effect before it is
        // measured.
        unlock->page()->layoutIfNeeded();
        if (succeeds) {
            QCOMPARE(unlock->artwork()->image(), received);
            // The area keeps the picture's proportions.
            QCOMPARE(unlock->page()->artworkAreaHeight(), unlock->view()->width() / 2);
        } else {
            QCOMPARE(unlock->artwork()->image(), EssentialsMediaPageView::placeholderImage());
        }
    }

    void headingAndBody()
    {
        storeProgram({QStringLiteral("Unlock every class"),
                      QStringLiteral("<p>Become a <b>member</b>.</p>"),
                      {},
                      {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        const AttributedText heading = unlock->heading()->attributedText();
        QCOMPARE(heading.text(), QStringLiteral("Unlock every class"));
        // The heading uses the brand's text font at size 18.
        QCOMPARE(heading.font().pixelSize(),
                 BrandService::shared().textFontForSize(18)->pixelSize());
        QCOMPARE(heading.font().family(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(heading.color(), QColor(QStringLiteral("#333333")));
        // QTRY because the body's document appears only once a worker has finished it.
        QTRY_VERIFY(unlock->body()->document()); // laid out on a worker
        const AttributedText body = unlock->body()->attributedText();
        QCOMPARE(body.text().trimmed(), QStringLiteral("Become a member."));
        QCOMPARE(body.formatAt(0).foreground().color(), QColor(QStringLiteral("#333333")));
        // "Become a " is 9 characters long, so index 9 is the "m" of "member", inside the bold
        // tag.
        QVERIFY(body.formatAt(9).fontWeight() >= QFont::Bold);
    }

    void missingProgramShowsTheEmptyPage()
    {
        // No program is stored under "404", so the screen must fall back to empty text, no play
        // button and the fixed-height artwork area.
        EssentialsUnlockViewController *unlock = showUnlock(QStringLiteral("404"));
        QVERIFY(unlock->heading()->text().isEmpty());
        QTRY_VERIFY(unlock->body()->document());
        QVERIFY(unlock->body()->attributedText().text().trimmed().isEmpty());
        QVERIFY(unlock->playButton()->isHidden());
        QCOMPARE(unlock->page()->artworkAreaHeight(), unlock->page()->artworkHeight().constant);
    }

    // The body is server HTML: a picture it names is never fetched, from a file or the web.
    void bodyLoadsNoResource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("web image") << "http://127.0.0.1:%1/artwork/class-1.png";
        QTest::newRow("relative path") << "../../etc/passwd";
    }
    void bodyLoadsNoResource()
    {
        QFETCH(QString, source);
        // The web row's URL carries the server's port, filled in here so a request for it would
        // reach the test server.
        if (source.contains(QLatin1String("%1")))
            source = source.arg(m_server.port());
        const QString body =
            QStringLiteral("<p>Before</p><img src=\"%1\"><p>After</p>").arg(source);
        const auto document = HtmlPageTemplate::document(body);
        // First at the template level: the built document must not hold the image.
        QVERIFY(document->resource(QTextDocument::ImageResource, QUrl(source)).isNull());

        // Earlier traffic is cleared so only requests made by this screen count.
        m_server.clearRequests();
        storeProgram({QStringLiteral("Unlock"), body, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        QTRY_VERIFY(unlock->body()->document());
        // Grabbing forces layout and painting, the point at which an image would be loaded.
        unlock->view()->grab(); // lays out and paints the body
        // Gives any request that painting started time to reach the server before checking.
        spin(50);
        QVERIFY(m_server.requests(QStringLiteral("/artwork/class-1.png")).isEmpty());
        // The text after the picture must still show.
        QVERIFY(unlock->body()->attributedText().text().contains(QLatin1String("After")));
    }

    // A body as the server writes it: an unclosed stylesheet link in front, a list, a picture
    // carried in the text and one on the server. Everything after the link shows, the list
    // keeps its bullets and the paragraphs their spacing, the carried picture shows, and
    // nothing is requested.
    void richBodyShowsWhole()
    {
        QByteArray png;
        QBuffer buffer(&png);
        // A solid red 40 by 20 PNG, embedded below as a base64 data URL.
        QVERIFY(solid(QColor(220, 0, 0)).save(&buffer, "PNG"));
        const QString body =
            QStringLiteral(
                "<link rel=\"stylesheet\" href=\"http://127.0.0.1:%1/media/unlock.css\">"
                "<p>Become a member.</p><ul><li>every class</li><li>its music</li></ul>"
                "<p><img src=\"data:image/png;base64,%2\"></p>"
                "<p><img src=\"http://127.0.0.1:%1/media/unlock.png\">Sign in.</p>")
                .arg(m_server.port())
                .arg(QString::fromLatin1(png.toBase64()));
        m_server.clearRequests();
        storeProgram({QStringLiteral("Unlock"), body, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        Label *label = unlock->body();
        QTRY_VERIFY(label->document());
        // simplified() folds the line breaks between blocks into single spaces.
        QCOMPARE(label->text().simplified(),
                 QStringLiteral("Become a member. every class its music Sign in."));
        const QTextDocument *document = label->document();
        QVERIFY(document);
        int listItems = 0;
        // Counts the blocks that belong to a list; the two list items must keep theirs.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            listItems += block.textList() ? 1 : 0;
        QCOMPARE(listItems, 2);
        // Taller than its lines of text alone: paragraph spacing and the picture.
        QTRY_VERIFY(label->frame().height() >
                    5 * QFontMetricsF(document->defaultFont()).lineSpacing() + 20);

        const QImage shot = unlock->view()->grab().toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Counts strongly red pixels, which only the carried picture can supply, so any
                // count above zero shows it was painted.
                red += pixel.red() > 180 && pixel.green() < 40 && pixel.blue() < 40 ? 1 : 0;
            }
        }
        QVERIFY(red > 0);
        spin(50);
        // Neither the stylesheet link nor the server picture may be requested.
        QVERIFY(m_server.requests(QStringLiteral("/media/unlock.css")).isEmpty());
        QVERIFY(m_server.requests(QStringLiteral("/media/unlock.png")).isEmpty());
    }

    void helpWritesToSupport()
    {
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        QVERIFY(unlock->secondary()->isVisibleTo(unlock->view()));
        unlock->secondary()->tap();
        QCOMPARE(m_env->openedUrls.size(), 1);
        const QUrl mail = m_env->openedUrls.first();
        // Help opens a mailto link addressed to the environment's support address.
        QCOMPARE(mail.scheme(), QStringLiteral("mailto"));
        QCOMPARE(mail.path(), ContentTestEnvironment::SupportEmail);
        const QUrlQuery query(mail);
        QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                 QStringLiteral("Need Help Signing In"));
        QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
                 QStringLiteral("I need help signing in."));
        // A successful send shows no alert.
        QVERIFY(AlertRecorder::history().isEmpty());
    }

    void helpWithoutMail_data()
    {
        QTest::addColumn<int>("situation");
        QTest::addColumn<bool>("sorry");
        // 0: mail lost after the screen appeared; 1: no support address; 2: the desktop
        // refuses to open the link.
        QTest::newRow("mail unavailable on tap") << 0 << true;
        QTest::newRow("no support address") << 1 << false;
        QTest::newRow("link refused") << 2 << true;
    }
    void helpWithoutMail()
    {
        QFETCH(int, situation);
        QFETCH(bool, sorry);
        if (situation == 1)
            ContentTestEnvironment::addDemoBrandFiles(QString());
        if (situation == 2)
            MailComposer::setUrlOpener([](const QUrl &) { return false; });
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        if (situation == 0)
            MailComposer::setCanSendMailOverride(false);
        unlock->secondaryButtonTapped();
        // In no situation may a link be opened.
        QVERIFY(m_env->openedUrls.isEmpty());
        if (!sorry) {
            // Without a support address the tap does nothing, not even the apology.
            QVERIFY(AlertRecorder::history().isEmpty());
            return;
        }
        QCOMPARE(AlertRecorder::history().size(), 1);
        const AlertContent alert = AlertRecorder::history().first();
        QCOMPARE(alert.title, QStringLiteral("Sorry"));
        QCOMPARE(alert.message, QStringLiteral("Your device is not configured to send email"));
        QCOMPARE(alert.cancelButton, QStringLiteral("OK"));
        QVERIFY(alert.otherButtons.isEmpty());
    }

    void helpHiddenWhereMailCannotBeSent()
    {
        // Mail is ruled out before the screen exists, so help is never shown.
        MailComposer::setCanSendMailOverride(false);
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        QVERIFY(unlock->secondary()->isHidden());
    }

    // The desktop answers late: the help button shows once it has, and a tap before then
    // waits for the answer instead of saying mail cannot be sent.
    void helpWaitsForTheDesktopsAnswer()
    {
        // Shared with the probe's thread, which may outlive this frame when a check fails.
        const auto answer = std::make_shared<QSemaphore>();
        // Clears any override so the probe alone decides whether mail can be sent.
        MailComposer::setCanSendMailOverride(std::nullopt);
        // The probe blocks on the semaphore, which keeps the answer pending until the test
        // releases it.
        MailComposer::setMailHandlerProbe([answer] {
            answer->acquire();
            return true;
        });
        // Releases the probe even on an early return so its thread does not stay blocked, then
        // removes the probe.
        const auto release = qScopeGuard([answer] {
            answer->release();
            MailComposer::setMailHandlerProbe({});
        });
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        // Hidden while the answer is pending.
        QVERIFY(unlock->secondary()->isHidden());
        unlock->secondaryButtonTapped();
        // A tap before the answer must not report that mail cannot be sent.
        QVERIFY(AlertRecorder::history().isEmpty());
        // Lets the probe answer true.
        answer->release();
        QTRY_VERIFY(!unlock->secondary()->isHidden());
        // The tap made while waiting is carried out once the answer arrives, opening exactly one
        // link.
        QCOMPARE(m_env->openedUrls.size(), 1);
        QVERIFY(AlertRecorder::history().isEmpty());
    }

    void signInReturnsToTheWelcomeScreen()
    {
        storeProgram({QStringLiteral("Unlock"), {}, {}, {}});
        // The Launch storyboard's initial scene is a plain screen named "Welcome", which sign-in
        // is expected to go back to.
        StoryboardRegistry::shared()
            .registerStoryboard(QStringLiteral("Launch"))
            .setInitialScene(QStringLiteral("Welcome"), [] {
                auto screen = std::make_unique<ViewController>();
                screen->setObjectName(QStringLiteral("Welcome"));
                return screen;
            });
        auto first = std::make_unique<ViewController>();
        first->setObjectName(QStringLiteral("Detail"));
        NavigationController *navigation = m_env->show(std::move(first));
        auto unlock = std::make_unique<EssentialsUnlockViewController>();
        unlock->setProgramIdentifier(ProgramId);
        auto *screen = unlock.get();
        navigation->pushViewController(std::move(unlock), false);
        screen->primary()->tap();
        // Sign-in replaces the whole stack, including the Detail screen below, with the Welcome
        // screen alone.
        QCOMPARE(ContentTestEnvironment::stackNames(navigation), QStringList{"Welcome"});
    }

    void playPresentsTheUnlockVideo_data()
    {
        QTest::addColumn<QString>("video");
        QTest::addColumn<bool>("presented");
        // Only the https video is presented; an empty link and a file link present nothing.
        QTest::newRow("web video") << "https://127.0.0.1:9/unlock.mp4" << true;
        QTest::newRow("no video") << "" << false;
        QTest::newRow("file video") << "file:///dev/zero" << false;
    }
    void playPresentsTheUnlockVideo()
    {
        QFETCH(QString, video);
        QFETCH(bool, presented);
        storeProgram({QStringLiteral("Unlock"), {}, {}, video});
        EssentialsUnlockViewController *unlock = showUnlock();
        unlock->playTapped();
        ViewController *root = Application::shared().rootViewController();
        auto *movie = qobject_cast<MovieController *>(root->presentedViewController());
        QCOMPARE(movie != nullptr, presented);
        if (movie)
            QCOMPARE(movie->movieURLs(), QList<QUrl>{QUrl(video)});
    }

    void navigationBarOverArtworkOrWhite_data()
    {
        QTest::addColumn<QString>("artwork");
        QTest::addColumn<QColor>("tint");
        // A white tint over artwork, black without; the bar is translucent in both cases.
        QTest::newRow("artwork: transparent") << "http://127.0.0.1:9/a.png" << QColor(Qt::white);
        QTest::newRow("none: black") << "" << QColor(Qt::black);
    }
    void navigationBarOverArtworkOrWhite()
    {
        QFETCH(QString, artwork);
        QFETCH(QColor, tint);
        storeProgram({QStringLiteral("Unlock"), {}, artwork, {}});
        EssentialsUnlockViewController *unlock = showUnlock();
        NavigationBar *bar = unlock->navigationController()->navigationBar();
        QCOMPARE(bar->tintColor(), tint);
        QVERIFY(bar->isTranslucent());
        QVERIFY(unlock->navigationItem()->title().isEmpty());
    }

private:
    // Shows the screen, sizes its view to 320 by 568 and lays out the page, if there is one, so
    // that constraint-based heights are computed before any check reads them.
    EssentialsUnlockViewController *showUnlock(const QString &programId = ProgramId)
    {
        auto unlock = std::make_unique<EssentialsUnlockViewController>();
        unlock->setProgramIdentifier(programId);
        auto *screen = unlock.get();
        m_env->show(std::move(unlock));
        screen->view()->resize(320, 568);
        if (auto *page = screen->page())
            page->layoutIfNeeded();
        return screen;
    }

    brandserver::BrandServer m_server;
    std::optional<ContentTestEnvironment> m_env;
};

QTEST_MAIN(TestUnlockScreen)
#include "tst_unlockscreen.moc"
