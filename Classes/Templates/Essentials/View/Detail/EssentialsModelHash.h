#pragma once

#include <QHashFunctions>
#include <QString>
#include <QUrl>

// Content hashes of the row models of the discover and class detail screens. Their hashes are
// the rows' identities and the keys of the row-height cache, so equal values must hash alike
// within a run: Qt's hash with a fixed seed, never the per-process one. A missing (or empty)
// text or URL hashes as 0, matching the models' equality, which treats the two as equal.
namespace EssentialsModelHash {

inline quint64 text(const QString &value)
{
    return value.isEmpty() ? 0 : quint64(qHash(value, 0));
}

inline quint64 url(const QUrl &value)
{
    return value.isEmpty() ? 0 : quint64(qHash(value, 0));
}

// h * 31 + next, in unsigned 64-bit arithmetic that wraps.
inline quint64 combine(quint64 h, quint64 next)
{
    return h * 31u + next;
}

} // namespace EssentialsModelHash
