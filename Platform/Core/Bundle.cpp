/*
 * Indexes every file below the bundle root by its bare file name and loads Info.json through that
 * index. setRoot() rebuilds both under the one mutex, and lookups by name and type then read the
 * index. infoString() falls back to the built-in defaults for the entries in kInfoTexts, and
 * problems with Info.json end in one warning line.
 */
#include "Platform/Core/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBundle, "pt.bundle")

namespace pt {

namespace {

const QString kInfoFile = QStringLiteral("Info.json");

struct InfoText
{
    QLatin1StringView key;
    QLatin1StringView fallback;
};
// The information entries the application reads as text, and what each reads as when
// Info.json is damaged or lacks it: the shipped name and identifier (the stored sign-in is
// kept under the identifier), a version that says it is none, and a release build, which
// shows no developer rows.
constexpr InfoText kInfoTexts[] = {
    {QLatin1StringView("CFBundleDisplayName"), QLatin1StringView("Pulsetide")},
    {QLatin1StringView("CFBundleIdentifier"), QLatin1StringView("com.pulsetide.Pulsetide")},
    {QLatin1StringView("CFBundleShortVersionString"), QLatin1StringView("0")},
    {QLatin1StringView("CFBundleVersion"), QLatin1StringView("0")},
    {QLatin1StringView("PT_BUILD_TYPE"), QLatin1StringView("release")},
};

const InfoText *infoText(const QString &key)
{
    for (const InfoText &text : kInfoTexts) {
        if (key == text.key)
            return &text;
    }
    return nullptr;
}

// "; using CFBundleVersion "0", ..." for the entries that fall back.
QString fallbackClause(const QList<const InfoText *> &texts)
{
    QStringList used;
    for (const InfoText *text : texts)
        used.append(QStringLiteral("%1 \"%2\"").arg(text->key, text->fallback));
    return QStringLiteral("; using ") + used.join(QLatin1String(", "));
}

Error bundleError(Bundle::JsonFileError code, const QString &message)
{
    // The integer code is the JsonFileError value, so callers can tell a missing file (1) from a
    // parse failure (3).
    return Error{QStringLiteral("bundle"), int(code), message};
}

// Each failing stage gives its own code: a failed open gives Unreadable with the system's message,
// bad syntax gives NotJson with the byte offset, and valid JSON that is an array or scalar gives
// NotAnObject.
Result<QJsonObject> parseJsonObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return bundleError(Bundle::Unreadable, file.errorString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return bundleError(Bundle::NotJson, QStringLiteral("not JSON (%1 at byte %2)")
                                                .arg(parseError.errorString())
                                                .arg(parseError.offset));
    }
    if (!document.isObject())
        return bundleError(Bundle::NotAnObject, QStringLiteral("its top level is not an object"));
    return document.object();
}

} // namespace

Bundle &Bundle::main()
{
    // Has no root until setRoot() runs, so lookups before that find nothing and infoString()
    // answers only fallbacks.
    static Bundle bundle;
    return bundle;
}

void Bundle::setRoot(const QString &dir)
{
    std::lock_guard lock(m_mutex);
    // The lock is held for the whole reindex, so readers on other threads see either the old index
    // or the new one, never a half-built one.
    m_root = QDir(dir).absolutePath();
    indexLocked();
}

QString Bundle::root() const
{
    std::lock_guard lock(m_mutex);
    return m_root;
}

void Bundle::indexLocked()
{
    m_files.clear();
    m_info = {};
    QStringList paths;
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Sorted so that a name present twice resolves the same way on every machine,
    // shallower paths first.
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        // Depth is the count of '/' in the path: for a/Info.json and a/b/Info.json the first wins,
        // and at equal depth the smaller path wins.
        const auto da = a.count(QLatin1Char('/')), db = b.count(QLatin1Char('/'));
        return da != db ? da < db : a < b;
    });
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        // The first insertion wins, so later files with the same name are never reachable through
        // the index.
        if (!m_files.contains(name))
            m_files.insert(name, path);
    }
    QList<const InfoText *> allTexts;
    for (const InfoText &text : kInfoTexts)
        allTexts.append(&text);
    const QString infoPath = m_files.value(kInfoFile);
    if (infoPath.isEmpty()) {
        logUnreadable(kInfoFile, QStringLiteral("it is missing") + fallbackClause(allTexts));
        return;
    }
    auto info = parseJsonObject(infoPath);
    if (!info) {
        logUnreadable(kInfoFile, info.error().message + fallbackClause(allTexts));
        return;
    }
    m_info = std::move(info).value();
    // One line for the whole file, naming every entry that cannot be used.
    QStringList problems;
    QList<const InfoText *> fallingBack;
    for (const InfoText &text : kInfoTexts) {
        // An entry of another JSON type stays in m_info for infoValue(), but it is reported here
        // and infoString() reads it as its fallback.
        const QJsonValue value = m_info.value(text.key);
        if (value.isString())
            continue;
        problems.append(value.isUndefined() ? QStringLiteral("%1 is missing").arg(text.key)
                                            : QStringLiteral("%1 is not text").arg(text.key));
        fallingBack.append(&text);
    }
    if (!problems.isEmpty())
        logUnreadable(kInfoFile, problems.join(QLatin1String(", ")) + fallbackClause(fallingBack));
}

QString Bundle::pathForResource(const QString &name, const QString &type) const
{
    std::lock_guard lock(m_mutex);
    // An empty type looks the name up as given, so ("Info.json", "") and ("Info", "json") find the
    // same file.
    const QString file = type.isEmpty() ? name : name + QLatin1Char('.') + type;
    return m_files.value(file);
}

std::optional<QByteArray> Bundle::dataForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

Result<QJsonObject> Bundle::jsonObjectForResource(const QString &name, const QString &type) const
{
    const QString path = pathForResource(name, type);
    if (path.isEmpty())
        return bundleError(Missing, QStringLiteral("it is missing"));
    return parseJsonObject(path);
}

void Bundle::logUnreadable(const QString &fileName, const QString &reason)
{
    logProblem(fileName, QStringLiteral("cannot be read: %1").arg(reason));
}

void Bundle::logProblem(const QString &fileName, const QString &problem)
{
    qCWarning(lcBundle).noquote() << QStringLiteral("Bundle file \"%1\" %2").arg(fileName, problem);
}

QString Bundle::infoString(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const QJsonValue value = m_info.value(key);
    // An entry that is present but not text is treated as absent, so a numeric CFBundleVersion
    // reads as "0".
    if (value.isString())
        return value.toString();
    const InfoText *text = infoText(key);
    return text ? QString(text->fallback) : QString();
}

QVariant Bundle::infoValue(const QString &key) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_info.constFind(key);
    // Unlike infoString(), there is no fallback here: an absent key gives an invalid QVariant, and
    // a value of any JSON type is converted.
    return it == m_info.constEnd() ? QVariant() : it->toVariant();
}

void Bundle::setInfoValue(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_mutex);
    m_info.insert(key, QJsonValue::fromVariant(value));
}

} // namespace pt
