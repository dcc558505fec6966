/*
 * Implements the column's derived key. identifier() builds "<exercise>_<position>" on first use
 * and keeps it. Each setter of either part, and place, clears the kept key under the field lock,
 * so the next read rebuilds it from the current values.
 */
#include "Templates/Essentials/Records/EssentialsExerciseColumn.h"

#include <algorithm>
#include <charconv>
#include <iterator>

QString EssentialsExerciseColumn::identifier() const
{
    auto lock = fieldLock();
    // With an empty exercise identifier, identifierFor returns a null string, so the key is
    // derived again on every read.
    if (m_identifier.isNull())
        m_identifier = identifierFor(m_exerciseIdentifier, m_position);
    return m_identifier;
}

void EssentialsExerciseColumn::setExerciseIdentifier(const QString &value)
{
    auto lock = fieldLock();
    m_exerciseIdentifier = value;
    m_identifier = QString();
}

void EssentialsExerciseColumn::setPosition(quint64 value)
{
    auto lock = fieldLock();
    m_position = value;
    m_identifier = QString();
}

void EssentialsExerciseColumn::place(const QString &exerciseIdentifier, quint64 position)
{
    auto lock = fieldLock();
    m_exerciseIdentifier = exerciseIdentifier;
    m_position = position;
    m_identifier = QString();
}

QString EssentialsExerciseColumn::identifierFor(const QString &exerciseIdentifier, quint64 position)
{
    // A column of no exercise has no key, so that saving it fails instead of storing "_0".
    if (exerciseIdentifier.isEmpty())
        return {};
    // Written in place into one allocation: the sync derives the key of every column it saves.
    char digits[24];
    // Writes the decimal digits with no terminator; 24 characters hold the 20 digits of the
    // largest quint64.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), position).ptr;
    const qsizetype length = exerciseIdentifier.size();
    // Exercise "ex42" at position 3 needs 4 + 1 + 1 = 6 characters, giving "ex42_3".
    QString identifier(length + 1 + (end - digits), Qt::Uninitialized);
    QChar *out = identifier.data();
    std::copy_n(exerciseIdentifier.constData(), length, out);
    out[length] = QLatin1Char('_');
    std::copy(std::begin(digits), end, out + length + 1);
    return identifier;
}

void EssentialsExerciseColumn::applyServerChanges(const EssentialsExerciseColumn &serverCopy)
{
    // Uses place, so both parts change and the key is cleared under a single hold of the lock.
    place(serverCopy.exerciseIdentifier(), serverCopy.position());
    setValue(serverCopy.value());
}
