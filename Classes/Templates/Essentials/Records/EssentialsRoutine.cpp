#include "Templates/Essentials/Records/EssentialsRoutine.h"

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
