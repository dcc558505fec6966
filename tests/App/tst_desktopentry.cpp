#include "Platform/Core/Bundle.h"
#include "Services/Brand/BrandSetupService.h"
#include "Services/Config/ConfigService.h"
#include "Support/TestSupport.h"

#include <QFile>
#include <QRegularExpression>

// The desktop entry the build installs registers the application for the very scheme its
// reset links carry (the build works it out from the bundle; the application at run time).
class TestDesktopEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryNamesTheConfiguredScheme()
    {
        QFile entry(QStringLiteral(PT_DESKTOP_ENTRY));
        QVERIFY(entry.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString text = QString::fromUtf8(entry.readAll());
        const auto handler =
            QRegularExpression(QStringLiteral("^MimeType=x-scheme-handler/([^;\\n]+);$"),
                               QRegularExpression::MultilineOption)
                .match(text);
        QVERIFY2(handler.hasMatch(), qPrintable(text));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("^Exec=.*pulsetide\"? %u$"),
                                                 QRegularExpression::MultilineOption)));

        pt::test::TempHome home;
        pt::Bundle::main().setRoot(pt::test::sourceBundleDir());
        ConfigService::shared().loadConfig();
        BrandSetupService::shared().loadConfig();
        ConfigService::shared().applyBrand(BrandSetupService::shared().brandLayer());
        const QString scheme = ConfigService::shared().customURLScheme();
        QVERIFY(!scheme.isEmpty());
        QCOMPARE(handler.captured(1), scheme.toLower());
    }
};

QTEST_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
