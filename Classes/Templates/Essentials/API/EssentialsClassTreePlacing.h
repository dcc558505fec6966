#pragma once

#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QString>

// Gives the records of a fetched class tree their place: class, parent routine or exercise and
// positions from the order the server sent, and so the columns and guides their identifiers.
namespace EssentialsClassTreePlacing {

// The whole tree.
void place(const EssentialsClass &detail);
// One routine at `position` of class `classIdentifier`, with its guide, exercises and columns;
// routines may be placed on any thread before the tree is shared.
void placeRoutine(EssentialsRoutine &routine, const QString &classIdentifier, qsizetype position);
// The class's own guide.
void placeClassGuide(const EssentialsClass &detail);

} // namespace EssentialsClassTreePlacing
