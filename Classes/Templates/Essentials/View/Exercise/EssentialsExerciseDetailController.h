#pragma once

#include "Platform/UI/RowDataModel.h"
#include "Platform/UI/ViewController.h"

// A routine page: the rows of one routine, built once off the main thread when the page's
// view first loads. Only the guide row can be selected; it opens the routine's guide.
class EssentialsExerciseDetailController : public pt::ViewController
{
    Q_OBJECT

public:
    explicit EssentialsExerciseDetailController(const QString &routineIdentifier,
                                                QObject *parent = nullptr);
    ~EssentialsExerciseDetailController() override;

    quint64 index() const { return m_index; }
    void setIndex(quint64 index) { m_index = index; }
    QString routineIdentifier() const { return m_routineIdentifier; }
    const pt::RowDataModel &model() const { return m_model; }
    // Whether the rows of the first build have been handed to the page.
    bool isPopulated() const { return m_populated; }

Q_SIGNALS:
    // The page took its rows (on the main thread).
    void populated();

protected:
    void viewDidLoad() override;

private:
    void populate();
    void applyModel(const pt::RowDataModel &model);

    quint64 m_index = 0;
    QString m_routineIdentifier;
    pt::RowDataModel m_model;
    bool m_populated = false;
};
