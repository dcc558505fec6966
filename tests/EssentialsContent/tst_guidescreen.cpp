/*
 * Drives the guide screen, the scene-made video play button and the "Essentials" segues. Each test
 * gets a fresh ContentTestEnvironment, while one fake brand server is started for the whole case.
 * Guide tests store a record under GuideId and show the guide screen as the root of a navigation
 * controller. They then check the heading, body, artwork, play button and bar tint. SegueSource
 * plays the screen that opens guide and unlock scenes by segue, and hands its identifier to the
 * destination.
 */
#include "ContentTestEnvironment.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Guide/EssentialsMediaPageView.h"
#include "Templates/Essentials/View/Guide/PulsetideVideoPlayButton.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"
#include "View/Audio/MovieController.h"

#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <cmath>

using namespace pt;
using namespace pt::test;

namespace {

const QString GuideId = QStringLiteral("routine_101");

// Empty artwork or video strings become empty URLs; a save that does not succeed fails the test.
void storeGuide(const QString &title, const QString &body, const QString &artwork,
                const QString &video)
{
    auto guide = RecordStore::make<EssentialsGuide>();
    guide->setIdentifier(GuideId);
    guide->setTitle(title);
    guide->setBody(body);
    guide->setArtworkURL(QUrl(artwork));
    guide->setVideoURL(QUrl(video));
    QCOMPARE(EssentialsGuideService::shared().saveGuide(guide), SaveResult::Succeeded);
}

// Opens the segue from a plain screen of storyboard "Essentials" and answers the destination.
class SegueSource : public ViewController
{
public:
    QString identifier;

protected:
    void prepareForSegue(const StoryboardSegue &segue, const QVariant &) override
    {
        // The guide screen takes the identifier as its guide identifier and the unlock screen as
        // its program identifier. This lets scenesAndSegues check that it arrived.
        if (auto *guide = qobject_cast<EssentialsGuideViewController *>(segue.destination))
            guide->setGuideIdentifier(identifier);
        if (auto *unlock = qobject_cast<EssentialsUnlockViewController *>(segue.destination))
            unlock->setProgramIdentifier(identifier);
    }
};

} // namespace

class TestGuideScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_server.start()); }
    // init builds a new environment for each test, and cleanup destroys it, undoing its shared
    // settings before the next test.
    void init() { m_env.emplace(m_server); }
    void cleanup() { m_env.reset(); }

    void showsTheStoredGuide()
    {
        // Artwork without a video means the artwork aspect ratio is required, the play button
        // stays hidden and the bar tint is white. Exactly one image load is pending, for the
        // artwork URL.
        const QString art = QStringLiteral("https://127.0.0.1:9/guide.png");
        storeGuide(QStringLiteral("Form first"),
                   QStringLiteral("<p>Keep your <i>back</i> straight.</p>"), art, {});
        EssentialsGuideViewController *guide = showGuide();
        QCOMPARE(guide->heading()->attributedText().text(), QStringLiteral("Form first"));
        QCOMPARE(guide->heading()->attributedText().font(),
                 *BrandService::shared().textFontForSize(18));
        // The body is laid out on a worker, so the test waits until its document appears.
        QTRY_VERIFY(guide->body()->document()); // laid out on a worker
        QCOMPARE(guide->body()->attributedText().text().trimmed(),
                 QStringLiteral("Keep your back straight."));
        QCOMPARE(guide->page()->artworkAspectRatio().priority, LayoutConstraint::kRequired);
        QVERIFY(guide->playButton()->isHidden()); // artwork without video
        QCOMPARE(m_env->images->urls(), QList<QUrl>{QUrl(art)});
        QCOMPARE(guide->navigationController()->navigationBar()->tintColor(), QColor(Qt::white));
    }

    // Video without artwork shows the placeholder and a visible play button, and the bar tint is
    // black. Tapping presents a movie controller holding just the video URL.
    void videoWithoutArtworkShowsThePlaceholderAndPlays()
    {
        const QString video = QStringLiteral("http://127.0.0.1:9/guide.mp4");
        storeGuide(QStringLiteral("Form"), {}, {}, video);
        EssentialsGuideViewController *guide = showGuide();
        QCOMPARE(guide->artwork()->image(), EssentialsMediaPageView::placeholderImage());
        QVERIFY(guide->playButton()->isVisibleTo(guide->view()));
        QCOMPARE(guide->navigationController()->navigationBar()->tintColor(), QColor(Qt::black));
        guide->playButton()->tap();
        auto *movie = qobject_cast<MovieController *>(
            Application::shared().rootViewController()->presentedViewController());
        QVERIFY(movie);
        QCOMPARE(movie->movieURLs(), QList<QUrl>{QUrl(video)});
    }

    // With no stored guide the page is empty and the artwork height, not the aspect ratio, is the
    // required constraint. Calling playTapped presents nothing.
    void missingGuideShowsTheEmptyPage()
    {
        EssentialsGuideViewController *guide = showGuide();
        QVERIFY(guide->heading()->text().isEmpty());
        QTRY_VERIFY(guide->body()->document());
        QVERIFY(guide->body()->attributedText().text().trimmed().isEmpty());
        QVERIFY(guide->playButton()->isHidden());
        QVERIFY(guide->artwork()->image().isNull());
        QCOMPARE(guide->page()->artworkHeight().priority, LayoutConstraint::kRequired);
        guide->playTapped();
        QVERIFY(!Application::shared().rootViewController()->presentedViewController());
    }

    // A body from the server with tables past the bounds: what passes them is left out and the
    // log names the guide; the rest is laid out off the main thread and handed to it whole,
    // and the page makes room for it.
    void bodyPastTheTableBoundsIsLeftOut()
    {
        // Each pass wraps the body so far, from level 5 inward to level 1 outermost. Level 3
        // survives and level 4 does not, so the one nested table left out is level 4, with level 5
        // inside it.
        QString body = QStringLiteral("<p>Before</p>deepest");
        for (int level = 5; level >= 1; --level)
            body = QStringLiteral("<table><tr><td>level %1 %2</td></tr></table>")
                       .arg(level)
                       .arg(body);
        body += QStringLiteral("<p>After</p>");
        storeGuide(QStringLiteral("Tables"), body, {}, {});
        // The warning must match exactly, and QTest fails the test if it is never emitted.
        QTest::ignoreMessage(QtWarningMsg,
                             "Page \"guide routine_101\": 0 table rows, 0 table cells and 1 "
                             "nested tables were left out: they pass the bounds of what is laid "
                             "out");
        EssentialsGuideViewController *guide = showGuide();
        QTRY_VERIFY(guide->body()->document());
        QTextDocument *document = guide->body()->document();
        // The document is laid out on a worker but must end up in the main thread.
        QCOMPARE(document->thread(), QThread::currentThread());
        const QString text = guide->body()->text().simplified();
        QVERIFY2(text.contains(QLatin1String("level 3")) && text.contains(QLatin1String("After")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("level 4")), qPrintable(text));
        // The label's frame takes the document height rounded up. QTRY allows for the resize
        // following the handoff.
        QTRY_COMPARE(guide->body()->frame().height(), std::ceil(document->size().height()));
        QVERIFY(guide->body()->frame().height() > 0);
    }

    // The ring belongs to the button a scene makes; the button's styling leaves it round.
    void playButtonRing()
    {
        // Buttons built in code, with or without a frame, have no ring.
        const PulsetideVideoPlayButton inCode;
        QVERIFY(!inCode.ringView());
        const PulsetideVideoPlayButton withFrame(QRectF(0, 0, 64, 64),
                                                 PulsetideVideoPlayButton::Origin::Code);
        QVERIFY(!withFrame.ringView());

        PulsetideVideoPlayButton fromScene(QRectF(10, 20, 64, 64),
                                           PulsetideVideoPlayButton::Origin::Scene);
        View *ring = fromScene.ringView();
        QVERIFY(ring);
        // A 64-point scene button is round. Its ring fills the button's own bounds at 0,0 even
        // though the button sits at 10,20. The ring has a 2-wide, half-transparent white border
        // and lets mouse events through.
        QCOMPARE(fromScene.cornerRadius(), 32.0);
        QCOMPARE(ring->frame(), QRectF(0, 0, 64, 64));
        QCOMPARE(ring->borderWidth(), 2.0);
        QCOMPARE(ring->borderColor().rgb(), QColor(Qt::white).rgb());
        QVERIFY(qAbs(ring->borderColor().alphaF() - 0.5f) < 0.01f);
        QVERIFY(ring->testAttribute(Qt::WA_TransparentForMouseEvents));
        // Theming sets the button's radius to 4 while the ring keeps 32, so the ring stays round.
        BrandService::shared().themeButtonWithClass(&fromScene, QStringLiteral("video_play"));
        QCOMPARE(fromScene.cornerRadius(), 4.0);
        QCOMPARE(ring->cornerRadius(), 32.0);
        QCOMPARE(fromScene.titleLabel()->textColor(), QColor(Qt::white));
    }

    // What the class detail screen and a routine page open by name.
    void scenesAndSegues_data()
    {
        // Each row gives a segue name and the class of the screen it must push; each legacy name
        // leads to the same screen as its plain name.
        QTest::addColumn<QString>("segue");
        QTest::addColumn<QString>("destination");
        QTest::newRow("Guide") << "Guide"
                               << "EssentialsGuideViewController";
        QTest::newRow("GuideLegacy") << "GuideLegacy"
                                     << "EssentialsGuideViewController";
        QTest::newRow("Unlock") << "Unlock"
                                << "EssentialsUnlockViewController";
        QTest::newRow("UnlockLegacy") << "UnlockLegacy"
                                      << "EssentialsUnlockViewController";
    }
    void scenesAndSegues()
    {
        QFETCH(QString, segue);
        QFETCH(QString, destination);
        // Checks both that the "Guide" scene makes a guide screen and that the source can find
        // segues through the storyboard set on it.
        Storyboard *essentials =
            StoryboardRegistry::shared().storyboard(QStringLiteral("Essentials"));
        QVERIFY(essentials);
        auto scene = essentials->instantiateViewController(QStringLiteral("Guide"));
        QVERIFY(qobject_cast<EssentialsGuideViewController *>(scene.get()));

        auto source = std::make_unique<SegueSource>();
        source->identifier = QStringLiteral("42");
        source->setStoryboard(essentials);
        // The raw pointer is taken before ownership moves to the navigation controller.
        SegueSource *from = source.get();
        NavigationController *navigation = m_env->show(std::move(source));
        QVERIFY(from->performSegueWithIdentifier(segue));
        ViewController *top = navigation->topViewController();
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), destination);
        // At most one of these branches applies to a row, matching the destination class.
        if (auto *guide = qobject_cast<EssentialsGuideViewController *>(top))
            QCOMPARE(guide->guideIdentifier(), QStringLiteral("42"));
        if (auto *unlock = qobject_cast<EssentialsUnlockViewController *>(top))
            QCOMPARE(unlock->programIdentifier(), QStringLiteral("42"));
    }

private:
    EssentialsGuideViewController *showGuide()
    {
        // The screen is built directly, not from the storyboard, and laid out once before the test
        // inspects it.
        auto guide = std::make_unique<EssentialsGuideViewController>();
        guide->setGuideIdentifier(GuideId);
        auto *screen = guide.get();
        m_env->show(std::move(guide));
        screen->page()->layoutIfNeeded();
        return screen;
    }

    brandserver::BrandServer m_server;
    // Optional, so the environment is constructed in init and destroyed in cleanup, not with the
    // test object.
    std::optional<ContentTestEnvironment> m_env;
};

QTEST_MAIN(TestGuideScreen)
#include "tst_guidescreen.moc"
