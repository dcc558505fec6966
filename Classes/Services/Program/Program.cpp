/*
 * Merges a server copy of a program into this record. It reads every field of the copy first, then
 * writes them all here under this record's field lock.
 */
#include "Services/Program/Program.h"

void Program::mergeUpdatesFromServerProgram(const Program &server)
{
    // Read the copy first: taking both records' locks at once could deadlock against a merge
    // the other way round.
    const QString identifier = server.identifier();
    const uint ordinal = server.ordinal();
    const QString name = server.name();
    const QString masterTemplate = server.masterTemplate();
    const QString templateKey = server.templateKey();
    const QString customerTemplateIdentifier = server.customerTemplateIdentifier();
    const QString unlockTitle = server.unlockTitle();
    const QString unlockBody = server.unlockBody();
    const QUrl unlockArtwork = server.unlockArtwork();
    const QUrl unlockVideo = server.unlockVideo();

    // All ten setters run under one hold of this lock, so code reading under the same lock sees
    // the fields either all old or all merged.
    auto lock = fieldLock();
    setIdentifier(identifier);
    setOrdinal(ordinal);
    setName(name);
    setMasterTemplate(masterTemplate);
    setTemplateKey(templateKey);
    setCustomerTemplateIdentifier(customerTemplateIdentifier);
    setUnlockTitle(unlockTitle);
    setUnlockBody(unlockBody);
    setUnlockArtwork(unlockArtwork);
    setUnlockVideo(unlockVideo);
}
