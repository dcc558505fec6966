// The version history as the next start finds it in the options file, whatever the file holds,
// and a launch of any version and build text:
//  - the version-history screen shows one row per recorded version (with its build when the
//    two lists are as long), each followed by a thin divider;
//  - recording the launch adds the version and the build to their lists when they are new,
//    keeps what was there in its order, reads the same in the next run, and a second
//    recording of the same launch changes nothing.

#include "FuzzSupport.h"
#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/VersionHistory.h"
#include "View/Settings/SettingsCellModels.h"
#include "View/Settings/SettingsDividerCell.h"
#include "View/Settings/SettingsStandardCell.h"
#include "View/Settings/SettingsVersionHistoryItemBuilder.h"

#include <QJsonObject>

namespace {

struct History
{
    QStringList versions;
    QStringList builds;

    static History read()
    {
        return {pt::VersionHistory::versionHistory(), pt::VersionHistory::buildHistory()};
    }
    friend bool operator==(const History &, const History &) = default;
};

void checkRows(const History &history)
{
    const QList<pt::RowItem> rows = SettingsVersionHistoryItemBuilder().items();
    PT_FUZZ_CHECK(rows.size() == 2 * history.versions.size());
    const bool paired = history.versions.size() == history.builds.size();
    for (qsizetype i = 0; i < history.versions.size(); ++i) {
        const pt::RowItem &row = rows.at(2 * i);
        PT_FUZZ_CHECK(row.cellIdentifier == SettingsStandardCell::cellIdentifier());
        const auto model = row.data.value<SettingsStandardCellModel>();
        const QString text = paired
                                 ? history.versions.at(i) + QLatin1Char('.') + history.builds.at(i)
                                 : history.versions.at(i);
        PT_FUZZ_CHECK(model.text == text && row.identifier == text);
        PT_FUZZ_CHECK(!model.shouldAllowSelection && model.rightIcon.isEmpty());
        const pt::RowItem &divider = rows.at(2 * i + 1);
        PT_FUZZ_CHECK(divider.cellIdentifier == SettingsDividerCell::cellIdentifier());
        PT_FUZZ_CHECK(divider.data.value<SettingsDividerCellModel>().thin);
    }
}

QStringList withLaunch(QStringList list, const QString &value)
{
    if (!value.isEmpty() && !list.contains(value))
        list.append(value);
    return list;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    return fuzz::startApplication(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const fuzz::DeliverPostedEvents delivered;
    FuzzedDataProvider input(data, size);
    const QString version = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const QString build = QString::fromStdString(input.ConsumeRandomLengthString(16));
    const std::string file = input.ConsumeRemainingBytesAsString();

    const QString folder = fuzz::freshFolder();
    const QString bundle = QDir(folder).filePath(QStringLiteral("bundle"));
    QDir().mkpath(bundle);
    const QJsonObject info{{QStringLiteral("CFBundleShortVersionString"), version},
                           {QStringLiteral("CFBundleVersion"), build}};
    fuzz::writeFile(QDir(bundle).filePath(QStringLiteral("Info.json")),
                    QJsonDocument(info).toJson());
    pt::Bundle::main().setRoot(bundle);
    pt::AppPaths::setHome(QDir(folder).filePath(QStringLiteral("home")));
    QDir().mkpath(pt::AppPaths::home());
    if (!fuzz::writeFile(pt::UserDefaults::fileName(), QByteArray::fromStdString(file)))
        return 0;

    const History before = History::read();
    checkRows(before);

    pt::VersionHistory::trackLaunch();
    const History expected{withLaunch(before.versions, pt::VersionHistory::currentVersion()),
                           withLaunch(before.builds, pt::VersionHistory::currentBuild())};
    PT_FUZZ_CHECK(History::read() == expected);
    pt::VersionHistory::trackLaunch();
    PT_FUZZ_CHECK(History::read() == expected);
    checkRows(expected);

    // The next run reads the same file afresh.
    const QString written = pt::UserDefaults::fileName();
    pt::AppPaths::setHome(QDir(folder).filePath(QStringLiteral("next")));
    QDir().mkpath(pt::AppPaths::home());
    QFile::copy(written, pt::UserDefaults::fileName());
    PT_FUZZ_CHECK(History::read() == expected);
    return 0;
}
