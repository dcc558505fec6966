/*
 * Checks that the exercise pager, the guide and the unlock screen pass the accessibility audit
 * once they are shown. Each test stores the records its screen reads and hands the screen to a
 * ContentTestEnvironment. init builds that environment fresh on the brand server started once in
 * initTestCase, and each test requires accessibilityProblems on the key window to be empty.
 * cleanup stops audio, drops the environment and uninstalls the fake downloads, in that order, so
 * no test sees another's state. The pager test also turns a page through the accessibility action
 * interface and audits again.
 */
#include "EssentialsContent/ContentTestEnvironment.h"
#include "EssentialsContent/PagerFixture.h"
#include "Platform/UI/PageViewController.h"
#include "Services/Audio/AudioService.h"
#include "Services/Program/Program.h"
#include "Support/AccessibilityAudit.h"
#include "Templates/Essentials/Services/EssentialsGuideService.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseController.h"
#include "Templates/Essentials/View/Exercise/EssentialsExerciseDetailController.h"
#include "Templates/Essentials/View/Guide/EssentialsGuideViewController.h"
#include "Templates/Essentials/View/Unlock/EssentialsUnlockViewController.h"

#include <QAccessible>
#include <QTest>

using namespace pt;
using namespace pt::test;
using namespace pagerfixture;

// The routine pager, guide and unlock screens as a screen reader meets them (the end-to-end
// tour reaches them once the discover grid leads there).
class TestContentAccessibility : public QObject
{
    Q_OBJECT

    static QStringList problems()
    {
        // Audits whatever the key window holds at the moment of the call, so each check comes
        // after a show or a page turn; QVERIFY2 prints the problems joined by newlines.
        return accessibilityProblems(Application::shared().keyWindow());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any screen is built, so playback goes to the named fake sink instead of an
        // audio device.
        qputenv("PT_AUDIO_SINK", "fakesink sync=true");
        QVERIFY(m_server.start());
    }
    void init()
    {
        m_env.emplace(m_server);
        // Playlist downloads go to m_downloads for this test; cleanup installs nullptr again.
        PlaylistDownloads::install(&m_downloads);
    }
    void cleanup()
    {
        // Audio stops while the screen that started it still exists, before the environment
        // holding that screen is destroyed.
        AudioService::shared().stop();
        m_env.reset();
        PlaylistDownloads::install(nullptr);
    }

    // The pager is a page tab list whose page turns with the next-page action.
    void routinePager()
    {
        // Stores the pager fixture's class with default options; its routines include 101 and 102,
        // the pages visited below.
        storeClass({});
        auto pager = std::make_unique<EssentialsExerciseController>();
        pager->setClassIdentifier(exerciserows::ClassId);
        pager->setRoutineIdentifier(QStringLiteral("101"));
        // Kept before ownership moves into the environment, which keeps the screen alive for the
        // rest of the test.
        auto *screen = pager.get();
        m_env->show(std::move(pager));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));

        QAccessibleInterface *pages =
            QAccessible::queryAccessibleInterface(screen->pageController()->view());
        QCOMPARE(pages->role(), QAccessible::PageTabList);
        // The page is turned the way an assistive tool would turn it, through the next-page action
        // rather than a swipe.
        pages->actionInterface()->doAction(QAccessibleActionInterface::nextPageAction());
        // Polled, since the turn from routine 101 to 102 completes asynchronously.
        QTRY_COMPARE(screen->visiblePage()->routineIdentifier(), QStringLiteral("102"));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
    }

    void guide()
    {
        auto record = RecordStore::make<EssentialsGuide>();
        record->setIdentifier(QStringLiteral("routine_101"));
        record->setTitle(QStringLiteral("Form first"));
        record->setBody(QStringLiteral("<p>Keep your back straight.</p>"));
        record->setVideoURL(QUrl(QStringLiteral("http://127.0.0.1:9/guide.mp4")));
        // The guide is saved under the same identifier the screen is then given, so the screen can
        // find it.
        QCOMPARE(EssentialsGuideService::shared().saveGuide(record), SaveResult::Succeeded);
        auto guide = std::make_unique<EssentialsGuideViewController>();
        guide->setGuideIdentifier(QStringLiteral("routine_101"));
        m_env->show(std::move(guide));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
    }

    void unlock()
    {
        auto program = RecordStore::make<Program>();
        program->setIdentifier(QStringLiteral("11"));
        program->setName(QStringLiteral("Essentials"));
        program->setMasterTemplate(QStringLiteral("ESSENTIALS"));
        program->setTemplateKey(QStringLiteral("TEMPLATE_A"));
        program->setCustomerTemplateIdentifier(QStringLiteral("7"));
        program->setUnlockTitle(QStringLiteral("Unlock every class"));
        program->setUnlockBody(QStringLiteral("<p>Join the studio.</p>"));
        program->setUnlockVideo(QUrl(QStringLiteral("http://127.0.0.1:9/unlock.mp4")));
        // Saved first so the unlock screen can load program 11 by its identifier.
        QCOMPARE(program->save(), SaveResult::Succeeded);
        auto unlock = std::make_unique<EssentialsUnlockViewController>();
        unlock->setProgramIdentifier(QStringLiteral("11"));
        m_env->show(std::move(unlock));
        QVERIFY2(problems().isEmpty(), qPrintable(problems().join('\n')));
    }

private:
    brandserver::BrandServer m_server;
    std::optional<ContentTestEnvironment> m_env;
    FakeDownloads m_downloads;
};

QTEST_MAIN(TestContentAccessibility)
#include "tst_contentaccessibility.moc"
