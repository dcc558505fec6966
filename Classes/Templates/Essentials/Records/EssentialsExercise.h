#pragma once

#include "Services/Storage/PTBaseRecord.h"
#include "Templates/Essentials/Records/EssentialsExerciseColumn.h"

#include <QColor>
#include <QList>

// One exercise row of a routine. Its columns live only in memory: the JSON conversion or the
// exercise repository attaches them.
class EssentialsExercise : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(EssentialsExercise)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString classIdentifier READ classIdentifier WRITE setClassIdentifier)
    Q_PROPERTY(QString routineIdentifier READ routineIdentifier WRITE setRoutineIdentifier)
    Q_PROPERTY(quint64 position READ position WRITE setPosition)
    Q_PROPERTY(QColor shade READ shade WRITE setShade)
    Q_PROPERTY(bool divider READ divider WRITE setDivider)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString classIdentifier() const { return get(m_classIdentifier); }
    void setClassIdentifier(const QString &value) { set(m_classIdentifier, value); }
    QString routineIdentifier() const { return get(m_routineIdentifier); }
    void setRoutineIdentifier(const QString &value) { set(m_routineIdentifier, value); }
    quint64 position() const { return get(m_position); }
    void setPosition(quint64 value) { set(m_position, value); }
    // The row's background; an invalid colour is no shade.
    QColor shade() const { return get(m_shade); }
    void setShade(const QColor &value) { set(m_shade, value); }
    bool divider() const { return get(m_divider); }
    void setDivider(bool value) { set(m_divider, value); }

    QList<EssentialsExerciseColumnPtr> columns() const { return get(m_columns); }
    void setColumns(const QList<EssentialsExerciseColumnPtr> &value)
    {
        setMemoryOnly(m_columns, value);
    }

    std::function<void()> memoryOnlyStateRestorer() override;
    void applyServerChanges(const EssentialsExercise &serverCopy);

    QVariant
    serializedDatabaseRepresentationOfValueForPropertyNamed(const QVariant &value,
                                                            const QString &propertyName) override;
    QVariant
    unserializedRepresentationOfDatabaseValueForPropertyNamed(const QVariant &storedValue,
                                                              const QString &propertyName) override;
    // The shade, and the base's dates.
    bool convertsPropertyItself(const QString &propertyName) override;
    // The base's dates: the shade is converted by the hooks above.
    bool storesPropertyAsDateText(const QString &propertyName) override;

    // "#rrggbb" when opaque, "#aarrggbb" otherwise; an empty text for no shade.
    static QString shadeText(const QColor &shade);
    // The stored or received text read as a colour: an empty text is black, text that is no
    // colour gives no shade.
    static QColor shadeFromText(const QString &text);

private:
    QString m_identifier;
    QString m_classIdentifier;
    QString m_routineIdentifier;
    quint64 m_position = 0;
    QColor m_shade;
    bool m_divider = false;
    QList<EssentialsExerciseColumnPtr> m_columns;
};

using EssentialsExercisePtr = std::shared_ptr<EssentialsExercise>;
