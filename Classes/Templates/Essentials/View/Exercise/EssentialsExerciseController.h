#pragma once

#include "Platform/UI/ViewController.h"

// The routine pager: one page per routine of a class.
// Being built: the class exists so that the screens that open it can already do so.
class EssentialsExerciseController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit EssentialsExerciseController(QObject *parent = nullptr);
    ~EssentialsExerciseController() override;

    QString classIdentifier() const { return m_classIdentifier; }
    void setClassIdentifier(const QString &identifier) { m_classIdentifier = identifier; }
    QString routineIdentifier() const { return m_routineIdentifier; }
    void setRoutineIdentifier(const QString &identifier) { m_routineIdentifier = identifier; }

private:
    QString m_classIdentifier;
    QString m_routineIdentifier;
};
