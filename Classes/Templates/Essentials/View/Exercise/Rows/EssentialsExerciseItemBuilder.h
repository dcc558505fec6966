#pragma once

#include "Platform/UI/RowDataModel.h"
#include "Templates/Essentials/Records/EssentialsRoutine.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// Turns a routine into the rows of its page: the short description as a quick note, one row
// per exercise in the layout of the class's program template, the guide row, and the divider
// rows that frame them and blend their neighbours' shades.
//
// Made per use and kept by nobody. It runs on the global queue: it reads the class and the
// program through their services (safe on any thread) and shares nothing with other threads;
// the rows it answers are finished values.
class EssentialsExerciseItemBuilder
{
public:
    static inline const QString NoContentText = QStringLiteral("No Content");
    static inline const QString GuideIcon = QStringLiteral("ℹ");
    static inline const QString GuideDisclosure = QStringLiteral("▻");

    // The finished rows of a routine's page; none for no routine.
    QList<pt::RowItem> itemsForRoutine(const EssentialsRoutinePtr &routine) const;
    // The rows before the divider passes.
    QList<pt::RowItem> expandedItemsListForRoutine(const EssentialsRoutinePtr &routine) const;
    // The row of one exercise under the template of its routine's class, or nothing.
    std::optional<pt::RowItem> itemWithExerciseInRoutine(const EssentialsExercisePtr &exercise,
                                                         const EssentialsRoutinePtr &routine) const;

    // The cell class (its cell identifier) of a template key, compared exactly; empty for none.
    static QString classForTemplateKey(const QString &templateKey);
    // The cell class of the template of the routine's class's program; empty for none.
    static QString classForRoutine(const EssentialsRoutine &routine);
    // A divider exercise's divider model; otherwise the model of the cell class's builder;
    // nothing (an invalid variant) without a cell class or when the builder gives none.
    static QVariant modelWithExerciseWithClass(const EssentialsExercise &exercise,
                                               const QString &cellClass);
    // A shaded model takes the exercise's shade; other models are left alone.
    static void applyShareToExerciseModelWithExercise(QVariant &model,
                                                      const EssentialsExercise &exercise);

    static pt::RowItem quickNoteItemWithText(const QString &text);
    // The guide's title, or the routine's when the guide has none.
    static pt::RowItem itemWithGuide(const EssentialsGuide &guide, const QString &routineTitle);
    static pt::RowItem createDividerItem();

    // Any run of dividers becomes its first divider; a list left with one lone divider
    // becomes empty.
    static QList<pt::RowItem> collapseDividers(const QList<pt::RowItem> &items);
    // Which halves each divider draws: none towards the ends of the list or the guide row.
    static void applyVisibilityToDividers(QList<pt::RowItem> &items);
    // Each shown half takes its neighbour's shade (white beside a row that is not shaded).
    static void applyShadeToDividers(QList<pt::RowItem> &items);
    // "divider_0", "divider_1", ... in list order.
    static void applyIdentifiersToDividers(QList<pt::RowItem> &items);

    static const pt::RowItem *previousItemInItemsAtCurrentIndex(const QList<pt::RowItem> &items,
                                                                qsizetype index);
    static const pt::RowItem *nextItemInItemsAtCurrentIndex(const QList<pt::RowItem> &items,
                                                            qsizetype index);
    // By cell identifier only; the model's divider flag is not consulted.
    static bool itemIsDivider(const pt::RowItem &item);

private:
    static std::optional<pt::RowItem> itemWithExercise(const EssentialsExercise &exercise,
                                                       const QString &cellClass);
};
