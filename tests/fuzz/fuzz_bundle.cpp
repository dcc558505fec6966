// A bundle folder with one file from the input, loaded as start-up loads the bundle: the
// information file and the configuration layers with their endpoint table. The first byte
// picks the file. The same files always load the same configuration, and a configuration or
// endpoints file that cannot be used leaves out its own layer and nothing else: what loads is
// what loads without that file.

#include "FuzzSupport.h"
#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"

#include <QFile>

namespace {

const char *const kFiles[] = {"Info.json", "config.json", "config_debug.json", "endpoints.json"};

void write(const QString &name, const QByteArray &contents)
{
    QFile file(fuzz::scratchPath(name));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(contents);
}

// Sound files, so that loading reaches the damaged one.
void writeSoundBundle()
{
    write(QStringLiteral("Info.json"), R"({"PT_BUILD_TYPE": "debug"})");
    write(QStringLiteral("config.json"), R"({"development": true, "endpoint": "local",
        "keys": {}, "features": {}, "settings": {"sync_retry_interval_seconds": 30}})");
    write(QStringLiteral("config_debug.json"), R"({"development": true, "endpoint": "local"})");
    write(QStringLiteral("endpoints.json"),
          R"({"endpoints": {"local": {"host": "127.0.0.1:1", "secure": false}}})");
}

// The configuration start-up builds from the folder as it is now, as JSON; nothing without one.
std::optional<QJsonObject> loadedConfiguration()
{
    pt::Bundle::main().setRoot(fuzz::scratchPath(QString()));
    ConfigService &service = ConfigService::shared();
    service.reset();
    service.loadConfig();
    service.customURLScheme();
    const auto config = service.config();
    if (!config)
        return std::nullopt;
    config->currentEndpoint();
    const auto json = pt::JsonMapper::toJson(*config);
    PT_FUZZ_CHECK(json.ok());
    return json.value();
}

// Whether the file, as the service reads it, gives its layer.
bool givesItsLayer(const QString &file)
{
    const QString name = file.chopped(int(qstrlen(".json")));
    if (name != QLatin1String("endpoints"))
        return ConfigService::shared().loadConfigForFilename(name).has_value();
    const auto json = pt::Bundle::main().jsonObjectForResource(name, QStringLiteral("json"));
    return json && pt::JsonMapper::fromJson<Endpoints>(json.value()).ok();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString target = QString::fromLatin1(kFiles[data[0] % 4]);
    writeSoundBundle();
    write(target, fuzz::bytes(data + 1, size - 1));

    const auto loaded = loadedConfiguration();
    PT_FUZZ_CHECK(loadedConfiguration() == loaded);
    // The information file names the build type, which picks the layers: no layer of its own.
    if (target == QLatin1String("Info.json") || givesItsLayer(target))
        return 0;
    QFile::remove(fuzz::scratchPath(target));
    PT_FUZZ_CHECK(loadedConfiguration() == loaded);
    return 0;
}
