/*
 * Maps one program entry of the server's JSON onto the model's properties, and copies a decoded
 * model into a new Program record. Dotted paths reach into the nested unlock_content object for
 * the unlock text and media links.
 */
#include "Services/Program/ProgramAPIModelV1.h"

#include "Platform/Storage/RecordStore.h"

QHash<QString, QString> ProgramAPIModelV1::JSONKeyPathsByPropertyKey()
{
    // Starts from the base's mapping; QHash::insert of a hash overwrites equal keys, so an entry
    // below replaces any base entry for the same property.
    auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
    paths.insert({
        {QStringLiteral("identifier"), QStringLiteral("id")},
        {QStringLiteral("templateKey"), QStringLiteral("template_key")},
        {QStringLiteral("masterTemplate"), QStringLiteral("master_template")},
        {QStringLiteral("customerTemplateIdentifier"), QStringLiteral("customer_template_id")},
        {QStringLiteral("unlockTitle"), QStringLiteral("unlock_content.title")},
        {QStringLiteral("unlockBody"), QStringLiteral("unlock_content.body")},
        {QStringLiteral("unlockArtwork"), QStringLiteral("unlock_content.photo_url")},
        {QStringLiteral("unlockVideo"), QStringLiteral("unlock_content.video_url")},
    });
    return paths;
}

ProgramPtr ProgramAPIModelV1::program() const
{
    // The record is made through RecordStore and not saved here: ProgramService either saves it or
    // merges it into a stored one. Its ordinal is not set here; v1_fetchPrograms sets it.
    auto result = pt::RecordStore::make<Program>();
    result->setIdentifier(identifier);
    result->setName(name);
    result->setTemplateKey(templateKey);
    result->setMasterTemplate(masterTemplate);
    result->setCustomerTemplateIdentifier(customerTemplateIdentifier);
    result->setUnlockTitle(unlockTitle);
    result->setUnlockBody(unlockBody);
    result->setUnlockArtwork(unlockArtwork);
    result->setUnlockVideo(unlockVideo);
    return result;
}
