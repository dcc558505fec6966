/*
 * Implements the exercise row's record hooks. The restorer covers its memory-only columns, and the
 * server merge copies every field. The shade converts between a QColor and hex text for storage.
 * The two database hooks and convertsPropertyItself send only the shade through shadeText and
 * shadeFromText; every other property falls through to the base.
 */
#include "Templates/Essentials/Records/EssentialsExercise.h"

#include "Platform/Core/CssColor.h"

#include <cmath>

namespace {

const QString kShade = QStringLiteral("shade");

// Scales a 0–1 component to 0–255, rounding to nearest: 0.5 gives 127.5, which lround rounds away
// from zero to 128.
int channel(float component)
{
    return int(std::lround(component * 255.0f));
}

} // namespace

std::function<void()> EssentialsExercise::memoryOnlyStateRestorer()
{
    // The column list is copied under the lock; the block later writes that list back and leaves
    // every other field as it then is.
    auto lock = fieldLock();
    // The record layer holds the record for as long as it keeps the block.
    return [this, columns = m_columns] {
        auto lock = fieldLock();
        m_columns = columns;
    };
}

// Copies all seven fields, the identifier included; the columns are replaced by the server copy's
// list.
void EssentialsExercise::applyServerChanges(const EssentialsExercise &serverCopy)
{
    setIdentifier(serverCopy.identifier());
    setClassIdentifier(serverCopy.classIdentifier());
    setRoutineIdentifier(serverCopy.routineIdentifier());
    setPosition(serverCopy.position());
    setColumns(serverCopy.columns());
    setDivider(serverCopy.divider());
    setShade(serverCopy.shade());
}

QString EssentialsExercise::shadeText(const QColor &shade)
{
    if (!shade.isValid())
        return {};
    // Turns an HSV, HSL or CMYK colour into RGB first, so the components read below are red, green
    // and blue.
    const QColor rgb = shade.toRgb();
    const uint red = uint(channel(rgb.redF()));
    const uint green = uint(channel(rgb.greenF()));
    const uint blue = uint(channel(rgb.blueF()));
    const uint alpha = uint(channel(rgb.alphaF()));
    // Packs the channels as 0xRRGGBB: red 255, green 128, blue 0 gives 0xff8000.
    const uint opaque = (red << 16) | (green << 8) | blue;
    // Opaque gives six zero-padded digits, so blue 1 alone is "#000001"; with alpha 128 the same
    // orange becomes "#80ff8000".
    if (alpha == 255)
        return QStringLiteral("#%1").arg(opaque, 6, 16, QLatin1Char('0'));
    return QStringLiteral("#%1").arg((alpha << 24) | opaque, 8, 16, QLatin1Char('0'));
}

QColor EssentialsExercise::shadeFromText(const QString &text)
{
    // Whitespace-only text counts as empty as well, and so becomes black rather than no shade.
    if (text.trimmed().isEmpty())
        return QColor(Qt::black);
    // Text the parser rejects gives the invalid colour, which reads as no shade.
    return pt::CssColor::parse(text).value_or(QColor());
}

QVariant EssentialsExercise::serializedDatabaseRepresentationOfValueForPropertyNamed(
    const QVariant &value, const QString &propertyName)
{
    if (propertyName == kShade) {
        const QString text = shadeText(value.value<QColor>());
        // No shade is stored as a null value rather than as an empty text.
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    return PTBaseRecord::serializedDatabaseRepresentationOfValueForPropertyNamed(value,
                                                                                 propertyName);
}

QVariant EssentialsExercise::unserializedRepresentationOfDatabaseValueForPropertyNamed(
    const QVariant &storedValue, const QString &propertyName)
{
    if (propertyName == kShade) {
        // A missing or null stored value reads back as no shade, not as the black that an empty
        // text would give.
        if (!storedValue.isValid() || storedValue.isNull())
            return QVariant::fromValue(QColor());
        return QVariant::fromValue(shadeFromText(storedValue.toString()));
    }
    return PTBaseRecord::unserializedRepresentationOfDatabaseValueForPropertyNamed(storedValue,
                                                                                   propertyName);
}

bool EssentialsExercise::convertsPropertyItself(const QString &propertyName)
{
    return propertyName == kShade || PTBaseRecord::convertsPropertyItself(propertyName);
}

bool EssentialsExercise::storesPropertyAsDateText(const QString &propertyName)
{
    // Answers false for the shade whatever the base says, so its hex text is never handled as a
    // date.
    return propertyName != kShade && PTBaseRecord::storesPropertyAsDateText(propertyName);
}
