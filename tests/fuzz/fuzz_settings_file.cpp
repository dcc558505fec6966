// The member's options file (UserDefaults.ini) as the next start finds it, whatever it holds:
// every option and the version history read, and storing one option changes that option
// alone: the other option and the history read as before, in this run and in the next one.
// The first byte picks the option and its new value; the rest is the file.
//
// Left out: files with keys in an empty section ("[]"). QSettings reads those keys under a
// leading "/", where no reader finds them, and writes them back under [General], where they
// are found: a quirk of its own with such files, not one a caller can change.

#include "FuzzSupport.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VersionHistory.h"
#include "Services/Download/UserConfigService.h"

#include <QSettings>

namespace {

struct Options
{
    bool allowCellular = false;
    bool autoMusic = false;
    QStringList versions;
    QStringList builds;

    static Options read()
    {
        return {UserConfigService::allowCellularDownloads(), UserConfigService::autoDownloadMusic(),
                pt::VersionHistory::versionHistory(), pt::VersionHistory::buildHistory()};
    }
    friend bool operator==(const Options &, const Options &) = default;
};

// The options as a later run reads the file: a new reader of the same bytes under a new name.
Options readAfresh()
{
    QFile written(pt::UserDefaults::fileName());
    if (!written.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = written.readAll();
    pt::AppPaths::setHome(fuzz::freshFolder());
    fuzz::writeFile(pt::UserDefaults::fileName(), bytes);
    return Options::read();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    return fuzz::startApplication(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::DeliverPostedEvents delivered;
    if (size == 0)
        return 0;
    pt::AppPaths::setHome(fuzz::freshFolder());
    if (!fuzz::writeFile(pt::UserDefaults::fileName(), data + 1, size - 1))
        return 0;
    const QStringList keys =
        QSettings(pt::UserDefaults::fileName(), QSettings::IniFormat).allKeys();
    if (std::any_of(keys.begin(), keys.end(),
                    [](const QString &key) { return key.startsWith(QLatin1Char('/')); }))
        return 0;
    const bool cellular = data[0] & 1;
    const bool value = data[0] & 2;

    const Options before = Options::read();
    PT_FUZZ_CHECK(Options::read() == before);
    if (cellular)
        UserConfigService::setAllowCellularDownloads(value);
    else
        pt::UserDefaults::standard().setValue(UserConfigService::AutoMusicDownloadKey, value);

    Options expected = before;
    (cellular ? expected.allowCellular : expected.autoMusic) = value;
    PT_FUZZ_CHECK(Options::read() == expected);
    PT_FUZZ_CHECK(readAfresh() == expected);
    return 0;
}
