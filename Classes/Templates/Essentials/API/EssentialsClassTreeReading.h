#pragma once

#include "Platform/Core/Dispatch.h"
#include "Platform/Core/Error.h"
#include "Templates/Essentials/Records/EssentialsClass.h"

#include <QJsonObject>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

// A class detail as the detail sync takes it: the class's own fields at once, and its routines
// read from the JSON into records on reader threads while the sync goes on to the save (which
// looks up the stored rows under the tree meanwhile). whole() then answers exactly what
// EssentialsClassPayloads::wholeClassDetail answers for the same envelope, placed.
class EssentialsClassTreeReading
{
public:
    // The identifiers the routines' JSON lists, in the server's order, for the lookups that run
    // before the records exist. Records read through the models may differ: whoever uses these
    // compares them with the whole tree's.
    struct Listed
    {
        QStringList routines;
        QStringList guidedRoutines; // routines whose "guide" is an object
        QStringList exercises;
    };

    // Reads a valid envelope of the class detail call. A payload whose class cannot be mapped
    // is wholeClassDetail's error at once.
    static pt::Result<EssentialsClassTreeReading> read(const QJsonObject &envelope);

    // The class's own fields, without routines until whole() has answered.
    const EssentialsClassPtr &classFields() const;
    // Nothing when the JSON lists them in a form the straight reading does not take.
    const std::optional<Listed> &listed() const;
    // The whole detail, placed (EssentialsClassTreePlacing), or the mapping error: reads on the
    // calling thread the routines no reader has begun, then waits for the readers' own. The
    // first answer is kept.
    pt::Result<EssentialsClassPtr> whole() const;

    // The reader threads, made on first use and kept (tests hold them busy). A hand-over to one
    // costs the sync's thread about a tenth of what one to the global queue does.
    using Readers = std::array<std::unique_ptr<pt::DispatchQueue>, 3>;
    static const Readers &readers();

private:
    struct State;
    explicit EssentialsClassTreeReading(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
};
