/*
 * Keeps a walk's release-date floor in the user defaults as ISO 8601 text: `set` writes it,
 * `current` parses it back, `clear` removes it.
 */
#include "Templates/Essentials/Sync/ReleaseWalkFloor.h"

#include "Platform/Core/Iso8601.h"
#include "Platform/Core/UserDefaults.h"

namespace ReleaseWalkFloor {

std::optional<QDateTime> current()
{
    const QString text = pt::UserDefaults::standard().value(DefaultsKey).toString();
    return text.isEmpty() ? std::nullopt : pt::Iso8601::parse(text);
}

void set(const QDateTime &anchor)
{
    const int fraction = anchor.time().msec();
    // Rounds a fraction up to the next whole second, so 12:00:00.250 becomes 12:00:01.000 after
    // adding 750 ms.
    const QDateTime whole = fraction == 0 ? anchor : anchor.addMSecs(1000 - fraction);
    pt::UserDefaults::standard().setValue(DefaultsKey, pt::Iso8601::format(whole));
}

void clear()
{
    pt::UserDefaults::standard().remove(DefaultsKey);
}

} // namespace ReleaseWalkFloor
