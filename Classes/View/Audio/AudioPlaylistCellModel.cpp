/*
 * Gives playlist row models value equality and a hash over their three texts, treating a null text
 * as different from an empty one. The index takes part in neither.
 */
#include "View/Audio/AudioPlaylistCellModel.h"

#include <QHash>

namespace {

bool sameText(const QString &a, const QString &b)
{
    // A null text equals only another null text, so null and "" differ here although QString's own
    // == treats them as equal.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

quint64 textHash(const QString &text)
{
    return text.isNull() ? 0 : quint64(qHash(text));
}

} // namespace

bool operator==(const AudioPlaylistCellModel &a, const AudioPlaylistCellModel &b)
{
    return sameText(a.position, b.position) && sameText(a.title, b.title) &&
           sameText(a.duration, b.duration);
}

// Example: with texts hashing to 1, 2 and 3, the result is 961 + 62 + 3 = 1026.
quint64 AudioPlaylistCellModel::hash() const
{
    // Unsigned arithmetic wraps by definition.
    return textHash(position) * 961u + textHash(title) * 31u + textHash(duration);
}
