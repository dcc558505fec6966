#include "PlatformNet/NetworkModuleFixture.h"

#include "Platform/Core/Modules.h"
#include "Platform/Core/NetworkAccess.h"
#include "Platform/Core/NetworkInformationBackend.h"
#include "Platform/Core/Reachability.h"
#include "Platform/Net/ImageLoader/ImageLoader.h"
#include "Platform/Net/UrlSession/NetworkMonitor.h"
#include "Platform/Net/UrlSession/UrlError.h"
#include "Platform/Net/UrlSession/UrlSession.h"
#include "Platform/Net/UrlSession/UrlSessionDelegate.h"

#include <QTemporaryDir>
#include <atomic>

using namespace pt;

namespace {

class CompletionDelegate : public UrlSessionDelegate
{
public:
    void didFinishDownloadingToFile(UrlSession &, const UrlSessionTaskPtr &,
                                    const QString &) override
    {
    }
    void didCompleteWithError(UrlSession &, const UrlSessionTaskPtr &,
                              const std::optional<Error> &error) override
    {
        code.store(error ? error->code : 0);
        completed.store(true);
    }

    std::atomic_bool completed{false};
    std::atomic_int code{0};
};

} // namespace

// Qt Network lives in a module beside the program, opened on the first network use. Without
// it every kind of request fails with an error and the failure is logged, instead of a crash;
// while the start holds it back, a request waits on its worker until it is let go.
class TestNetworkModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { Modules::setDirectoryForTests({}); }

    // First: once open, the module stays open for the life of the process.
    void withoutTheModuleEveryRequestFails()
    {
        QTemporaryDir empty;
        Modules::setDirectoryForTests(empty.path());
        const test::LoggedWarnings logged;

        QCOMPARE(test::failureOf(HttpClient().send(HttpRequest::get(test::unreachableUrl()))),
                 int(HttpError::NetworkFailed));

        FakeNetworkMonitor wifi(NetworkMonitor::Medium::Wifi);
        UrlSessionConfiguration configuration;
        configuration.stateDirectory = empty.filePath(QStringLiteral("sessions"));
        configuration.networkMonitor = &wifi;
        CompletionDelegate delegate;
        const auto session = UrlSession::create(configuration, &delegate);
        session->downloadTaskWithUrl(test::unreachableUrl())->resume();
        QTRY_VERIFY(delegate.completed.load());
        QCOMPARE(delegate.code.load(), int(UrlError::NotConnectedToInternet));
        session->invalidateAndCancel();

        ImageLoader::Options options;
        options.diskCacheDirectory = empty.filePath(QStringLiteral("images"));
        ImageLoader loader(options);
        int calls = 0;
        std::optional<Error> imageError;
        loader.load(test::unreachableUrl(), ImagePriority::Normal,
                    [&](const QImage &image, bool, std::optional<Error> error) {
                        ++calls;
                        QVERIFY(image.isNull());
                        imageError = std::move(error);
                    });
        QTRY_COMPARE(calls, 1);
        QVERIFY(imageError);
        QCOMPARE(imageError->domain, QStringLiteral("network"));

        // No network information either: the internet counts as unreachable, the monitor
        // lets downloads try (and fail as above), our own machine stays reachable.
        Reachability internet;
        Reachability local(QStringLiteral("127.0.0.1:8080"));
        SystemNetworkMonitor monitor;
        QTRY_COMPARE(local.status(), Reachability::ReachableViaWiFi);
        QTRY_VERIFY(monitor.isKnown());
        QCOMPARE(monitor.medium(), NetworkMonitor::Medium::Wifi);
        QCOMPARE(internet.status(), Reachability::NotReachable);

        const QStringList lines = logged.lines();
        QVERIFY2(lines.filter(QStringLiteral("pulsetide-network could not be opened")).size() > 0,
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("No network: every request fails")));
    }

    void heldModuleOpensOnceReleased()
    {
        holdNetworkModule();
        const auto promise = HttpClient().send(HttpRequest::get(test::unreachableUrl()));
        test::spin(100);
        QVERIFY(promise.isPending());
        releaseNetworkModule();
        // Refused by the port, so the module's network layer sent it.
        QCOMPARE(test::failureOf(promise), int(HttpError::ConnectionRefused));
        QVERIFY(networkModule());
    }
};

QTEST_MAIN(TestNetworkModule)
#include "tst_networkmodule.moc"
