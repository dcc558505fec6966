/*
 * Holds the fixture documents by name behind one mutex, stamping every replacement with a revision
 * drawn from a counter that all names share.
 */
#include "tools/brand-server/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace pt::brandserver {

bool Fixtures::load(const QString &dir)
{
    bool allParsed = true;
    const auto files = QDir(dir).entryInfoList({QStringLiteral("*.json")}, QDir::Files);
    for (const QFileInfo &info : files) {
        QFile file(info.filePath());
        QJsonParseError error{};
        const QJsonDocument document = file.open(QIODevice::ReadOnly)
                                           ? QJsonDocument::fromJson(file.readAll(), &error)
                                           : QJsonDocument();
        // An unopenable file and a parse error both land here: the file is skipped, loading goes
        // on, and the result becomes false.
        if (document.isNull()) {
            allParsed = false;
            continue;
        }
        set(info.completeBaseName(),
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
    }
    return allParsed;
}

QJsonValue Fixtures::value(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_documents.value(name, QJsonValue(QJsonValue::Undefined));
}

void Fixtures::set(const QString &name, const QJsonValue &value)
{
    std::lock_guard lock(m_mutex);
    m_documents.insert(name, value);
    // Because the counter is shared, revisions increase across all documents, and a replaced
    // document always receives a number it never had before.
    m_revisions.insert(name, ++m_lastRevision);
}

quint64 Fixtures::revision(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    return m_revisions.value(name, 0);
}

} // namespace pt::brandserver
