/*
 * Implements the routine's record hooks: a restorer snapshot of its memory-only guide and
 * exercises, and a merge that copies every field from a server copy, both children included.
 */
#include "Templates/Essentials/Records/EssentialsRoutine.h"

std::function<void()> EssentialsRoutine::memoryOnlyStateRestorer()
{
    auto lock = fieldLock();
    // The record layer holds the record for as long as it keeps the block.
    return [this, guide = m_guide, exercises = m_exercises] {
        auto lock = fieldLock();
        m_guide = guide;
        m_exercises = exercises;
    };
}

void EssentialsRoutine::applyServerChanges(const EssentialsRoutine &serverCopy)
{
    setIdentifier(serverCopy.identifier());
    setPosition(serverCopy.position());
    setClassIdentifier(serverCopy.classIdentifier());
    setTitle(serverCopy.title());
    setShortDescription(serverCopy.shortDescription());
    setLongDescription(serverCopy.longDescription());
    setTotalTimeSeconds(serverCopy.totalTimeSeconds());
    setVideoURL(serverCopy.videoURL());
    setGuide(serverCopy.guide());
    setExercises(serverCopy.exercises());
}
