/*
 * Builds unsaved routine records from compact text, and stores the program and class they point
 * at, for the exercise-row tests. storeClass saves a program under ProgramId with the given
 * template key, then an empty class under ClassId. makeRoutine gives every routine ClassId, so the
 * class must be stored first for a builder to find its template. makeRoutine splits its exercise
 * text on spaces and passes each piece to makeExercise with a 1-based index, which numbers both
 * the exercise identifiers and the column values.
 */
#pragma once

#include "EssentialsRepositories/EssentialsTree.h"
#include "Platform/Storage/RecordStore.h"
#include "Services/Program/Program.h"

#include <QColor>
#include <QStringList>
#include <QTest>

// Routines described in a line of text, in a stored class whose program has a given template.
//
// An exercise is "<n>" (n columns "r<i>c<j>") or "div", optionally followed by ":<colour>" for
// its shade: "3 div 3:#ff0000 2".
namespace exerciserows {

inline const QString ClassId = QStringLiteral("1");
inline const QString ProgramId = QStringLiteral("11");

inline void storeProgram(const QString &templateKey, const QString &identifier = ProgramId)
{
    auto program = pt::RecordStore::make<Program>();
    program->setIdentifier(identifier);
    program->setName(QStringLiteral("Program ") + identifier);
    program->setMasterTemplate(QStringLiteral("ESSENTIALS"));
    program->setTemplateKey(templateKey);
    program->setCustomerTemplateIdentifier(QStringLiteral("7"));
    QCOMPARE(program->save(), pt::SaveResult::Succeeded);
}

// The class the routines belong to, stored without routines of its own.
inline void storeClass(const QString &templateKey)
{
    storeProgram(templateKey);
    QVERIFY(tree::saveTree(tree::makeClass(ClassId, {})));
}

// The text before the first ':' picks the kind, and the text after it the shade. Text that is not
// a number gives toInt() 0, so the exercise has no columns. For example, "3:#ff0000" at index 1
// gives a red shade and columns r1c0, r1c1 and r1c2; "div" gives a divider with no columns.
inline EssentialsExercisePtr makeExercise(const QString &description, int index)
{
    auto exercise = pt::RecordStore::make<EssentialsExercise>();
    exercise->setIdentifier(QStringLiteral("e%1").arg(index));
    const QStringList parts = description.split(QLatin1Char(':'));
    if (parts.size() > 1)
        exercise->setShade(QColor(parts[1]));
    if (parts[0] == QLatin1String("div")) {
        exercise->setDivider(true);
        return exercise;
    }
    QList<EssentialsExerciseColumnPtr> columns;
    for (int j = 0; j < parts[0].toInt(); ++j) {
        auto column = pt::RecordStore::make<EssentialsExerciseColumn>();
        column->setValue(QStringLiteral("r%1c%2").arg(index).arg(j));
        columns << column;
    }
    exercise->setColumns(columns);
    return exercise;
}

// The routine identifier is always "101", and the guide identifier is derived from it. A null
// guideTitle means no guide; an empty one still makes a guide with an empty title. Divider pieces
// take an index like any other, so in "3 div 3" the second 3-column exercise is e3.
inline EssentialsRoutinePtr makeRoutine(const QString &exercises, const QString &shortDescription,
                                        const QString &guideTitle = {})
{
    auto routine = pt::RecordStore::make<EssentialsRoutine>();
    routine->setIdentifier(QStringLiteral("101"));
    routine->setClassIdentifier(ClassId);
    routine->setShortDescription(shortDescription);
    if (!guideTitle.isNull()) {
        auto guide = pt::RecordStore::make<EssentialsGuide>();
        guide->setIdentifier(EssentialsGuide::routineGuideIdentifier(QStringLiteral("101")));
        guide->setTitle(guideTitle);
        routine->setGuide(guide);
    }
    QList<EssentialsExercisePtr> records;
    const QStringList descriptions = exercises.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < descriptions.size(); ++i)
        records << makeExercise(descriptions[i], i + 1);
    routine->setExercises(records);
    return routine;
}

} // namespace exerciserows
