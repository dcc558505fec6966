#pragma once

#include "Api/ApiTestEnvironment.h"
#include "Platform/Core/ImageSource.h"
#include "Platform/Core/MemoryWarning.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/MailComposer.h"
#include "Platform/UI/NavigationBar.h"
#include "Platform/UI/NavigationController.h"
#include "Services/Brand/BrandService.h"
#include "Templates/Essentials/View/Exercise/EssentialsContentStoryboard.h"
#include "tests/PlatformUI/UiTestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>

namespace pt::test {

// Image loads that the test answers by hand.
class ManualImageSource : public ImageSource
{
public:
    struct Load
    {
        QUrl url;
        int priority = 0;
        Done done;
    };
    QHash<quint64, Load> loads;
    quint64 nextId = 1;

    quint64 load(const QUrl &url, int priority, Done done) override
    {
        loads.insert(nextId, {url, priority, std::move(done)});
        return nextId++;
    }
    void cancel(quint64 id) override { loads.remove(id); }
    QList<QUrl> urls() const
    {
        QList<QUrl> result;
        for (const Load &load : loads)
            result << load.url;
        return result;
    }
    // Answers every pending load of the URL; a null image is a failed download.
    void answer(const QUrl &url, const QImage &image)
    {
        const QList<quint64> ids = loads.keys();
        for (quint64 id : ids) {
            if (loads.value(id).url != url)
                continue;
            const Done done = loads.take(id).done;
            done(image, true,
                 image.isNull() ? std::optional<Error>(Error{QStringLiteral("test"), 404, {}})
                                : std::nullopt);
        }
    }
};

// The routine content screens against a fresh database and bundle: the demo brand's fonts,
// theme and placeholder images, the real "Essentials" scenes and segues of the routine
// content, images loaded by hand, and a mail composer that records the links it would open.
class ContentTestEnvironment
{
public:
    static inline const QString SupportEmail = QStringLiteral("support@pulsetide.test");

    explicit ContentTestEnvironment(brandserver::BrandServer &server) : m_api(server)
    {
        resetUi();
        MemoryPressure::purgeAll();
        AlertRecorder::clearHistory();
        addDemoBrandFiles(SupportEmail);
        EssentialsContentStoryboard::registerContentScreens();
        ImageSource::setShared(images);
        MailComposer::setCanSendMailOverride(true);
        MailComposer::setUrlOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
    }

    ~ContentTestEnvironment()
    {
        while (AlertRecorder::tapTopAlert(0)) {
        }
        Application::shared().resetForTests();
        StoryboardRegistry::shared().reset();
        ImageSource::setShared(nullptr);
        MailComposer::setUrlOpener({});
        MailComposer::setCanSendMailOverride(std::nullopt);
        NavigationBar::appearance() = {};
        spin(0);
    }

    // The demo brand's theme, icon font and placeholder images in the test's bundle, with the
    // given support address (none when empty).
    static void addDemoBrandFiles(const QString &supportEmail)
    {
        const QDir source(sourceBundleDir());
        const QDir root(Bundle::main().root());
        root.mkpath(QStringLiteral("images"));
        root.mkpath(QStringLiteral("fonts"));
        for (const QString &name :
             {QStringLiteral("images/essentials_guide_no_image.png"),
              QStringLiteral("images/essentials_discover_no_image.png"),
              QStringLiteral("fonts/PulsetideIcons.ttf"), QStringLiteral("fonts.json")}) {
            QFile::remove(root.filePath(name));
            QFile::copy(source.filePath(name), root.filePath(name));
        }
        QJsonObject customer = readJson(root.filePath(QStringLiteral("customer.json")));
        customer.insert(QStringLiteral("theme"),
                        readJson(source.filePath(QStringLiteral("customer.json")))
                            .value(QStringLiteral("theme")));
        if (supportEmail.isEmpty())
            customer.remove(QStringLiteral("support_email"));
        else
            customer.insert(QStringLiteral("support_email"), supportEmail);
        QFile file(root.filePath(QStringLiteral("customer.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(customer).toJson());
        file.close();
        Bundle::main().setRoot(root.path());
        BrandService::shared().reset();
        BrandService::shared().loadConfig();
        BrandService::shared().loadTheme();
    }

    // The screen as the only screen of a navigation controller in the shown window.
    NavigationController *show(std::unique_ptr<ViewController> screen)
    {
        auto *navigation = new NavigationController(screen.release());
        Application::shared().setRootViewController(navigation);
        Application::shared().applyScreenSize();
        Application::shared().keyWindow()->show();
        return navigation;
    }

    static QStringList stackNames(const NavigationController *navigation)
    {
        QStringList names;
        for (const ViewController *screen : navigation->viewControllers())
            names << screen->objectName();
        return names;
    }

    std::shared_ptr<ManualImageSource> images = std::make_shared<ManualImageSource>();
    QList<QUrl> openedUrls;

private:
    static QJsonObject readJson(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    ApiTestEnvironment m_api;
};

} // namespace pt::test
