#pragma once

#include "Services/Storage/PTBaseRecord.h"

// One text column of an exercise row. Its key is derived from the exercise and the position,
// so a column that moves takes the key of its new place.
class EssentialsExerciseColumn : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(EssentialsExerciseColumn)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString exerciseIdentifier READ exerciseIdentifier WRITE setExerciseIdentifier)
    Q_PROPERTY(quint64 position READ position WRITE setPosition)
    Q_PROPERTY(QString value READ value WRITE setValue)

public:
    // "<exercise>_<position>", whatever was assigned.
    QString identifier() const;
    // Accepted for the record layer, which assigns the key when it loads a row; ignored.
    void setIdentifier(const QString &) {}
    QString exerciseIdentifier() const { return get(m_exerciseIdentifier); }
    void setExerciseIdentifier(const QString &value);
    quint64 position() const { return get(m_position); }
    void setPosition(quint64 value);
    // Both fields of the column's place, and so its key, under one hold of the lock: a sync
    // places every column of the tree it saves.
    void place(const QString &exerciseIdentifier, quint64 position);
    QString value() const { return get(m_value); }
    void setValue(const QString &value) { set(m_value, value); }

    static QString identifierFor(const QString &exerciseIdentifier, quint64 position);

    void applyServerChanges(const EssentialsExerciseColumn &serverCopy);

private:
    QString m_exerciseIdentifier;
    quint64 m_position = 0;
    QString m_value;
    // The key derived from the two fields above, kept until either changes: the record layer
    // and the sync ask for it several times per save. Null while not derived.
    mutable QString m_identifier;
};

using EssentialsExerciseColumnPtr = std::shared_ptr<EssentialsExerciseColumn>;
