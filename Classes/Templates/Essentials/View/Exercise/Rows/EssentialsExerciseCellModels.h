#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The value models of a routine page's rows. Texts and colours may be null (nil): a null text
// shows nothing, an invalid colour is no colour. The models define no equality of their own:
// rows are told apart only by the identifiers the row builder gives them.

// The cell identifier of each row kind: the name of the cell class that draws it.
namespace EssentialsExerciseCellIdentifier {
inline const QString A = QStringLiteral("EssentialsExerciseACell");
inline const QString B = QStringLiteral("EssentialsExerciseBCell");
inline const QString C = QStringLiteral("EssentialsExerciseCCell");
inline const QString D = QStringLiteral("EssentialsExerciseDCell");
inline const QString Divider = QStringLiteral("EssentialsExerciseDividerCell");
inline const QString QuickNotes = QStringLiteral("EssentialsExerciseQuickNotesCell");
inline const QString Guide = QStringLiteral("EssentialsExerciseGuideCell");
} // namespace EssentialsExerciseCellIdentifier

struct EssentialsExerciseDividerCellModel
{
    bool divider = false;
    QColor topColor;
    QColor bottomColor;
    bool showTop = false;
    bool showBottom = false;
};

// What the four template models share: a row background and the divider flag.
struct EssentialsExerciseShadedFields
{
    QColor shade;
    bool divider = false;
};

struct EssentialsExerciseACellModel : EssentialsExerciseShadedFields
{
    QString value1;
    QString value2;
};

struct EssentialsExerciseBCellModel : EssentialsExerciseShadedFields
{
    QString value1;
    QString value2;
    QString value3;
};

struct EssentialsExerciseCCellModel : EssentialsExerciseShadedFields
{
    QString value1;
    QString value2;
    QString value3;
    QString value4;
};

struct EssentialsExerciseDCellModel : EssentialsExerciseShadedFields
{
    QString value1;
    QString value2;
    QString value3;
    QString value4;
    QString value5;
    QString value6;
    QString value7;
};

struct EssentialsExerciseQuickNotesCellModel
{
    QString text;
};

struct EssentialsExerciseGuideCellModel
{
    QString icon;
    QString title;
    QString disclosure;
};

Q_DECLARE_METATYPE(EssentialsExerciseDividerCellModel)
Q_DECLARE_METATYPE(EssentialsExerciseACellModel)
Q_DECLARE_METATYPE(EssentialsExerciseBCellModel)
Q_DECLARE_METATYPE(EssentialsExerciseCCellModel)
Q_DECLARE_METATYPE(EssentialsExerciseDCellModel)
Q_DECLARE_METATYPE(EssentialsExerciseQuickNotesCellModel)
Q_DECLARE_METATYPE(EssentialsExerciseGuideCellModel)

// The models with a divider flag: the divider model and the four template models.
namespace EssentialsExerciseCellModel {
bool isCellModel(const QVariant &model);
bool isDivider(const QVariant &model);
} // namespace EssentialsExerciseCellModel

// The shaded models: the four template models. A row whose model is one is a shaded row.
namespace EssentialsExerciseShadedCellModel {
bool isShaded(const QVariant &model);
// The model's shade; an invalid colour for no shade or a model that is not shaded.
QColor shade(const QVariant &model);
// Sets the shade of a shaded model; other models are left alone.
void setShade(QVariant &model, const QColor &shade);
} // namespace EssentialsExerciseShadedCellModel
