// A bundle folder with one file from the input, loaded as start-up loads the bundle: the
// information file and the configuration layers with their endpoint table. The first byte
// picks the file.

#include "FuzzSupport.h"
#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"

#include <QFile>

namespace {

void write(const QString &name, const QByteArray &contents)
{
    QFile file(fuzz::scratchPath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const files[] = {"Info.json", "config.json", "config_debug.json",
                                        "endpoints.json"};
    const QString target = QString::fromLatin1(files[data[0] % 4]);
    const QByteArray contents = fuzz::bytes(data + 1, size - 1);
    // The others are sound, so that loading reaches the damaged one.
    write(QStringLiteral("Info.json"), R"({"PT_BUILD_TYPE": "debug"})");
    write(QStringLiteral("config.json"), R"({"development": true, "endpoint": "local",
        "keys": {}, "features": {}, "settings": {"sync_retry_interval_seconds": 30}})");
    write(QStringLiteral("config_debug.json"), R"({"development": true, "endpoint": "local"})");
    write(QStringLiteral("endpoints.json"),
          R"({"endpoints": {"local": {"host": "127.0.0.1:1", "secure": false}}})");
    write(target, contents);

    pt::Bundle::main().setRoot(fuzz::scratchPath(QString()));
    ConfigService &service = ConfigService::shared();
    service.reset();
    service.loadConfig();
    service.customURLScheme();
    if (const auto config = service.config())
        config->currentEndpoint();
    return 0;
}
