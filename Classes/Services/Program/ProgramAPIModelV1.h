#pragma once

#include "Services/API/PTBaseAPIModel.h"
#include "Services/Program/Program.h"

#include <QUrl>

// One program of the server's list under "response"."programs".
class ProgramAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    // Server numbers arrive as decimal text: exact however large they grow.
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString templateKey MEMBER templateKey)
    Q_PROPERTY(QString masterTemplate MEMBER masterTemplate)
    Q_PROPERTY(QString customerTemplateIdentifier MEMBER customerTemplateIdentifier)
    Q_PROPERTY(QString unlockTitle MEMBER unlockTitle)
    Q_PROPERTY(QString unlockBody MEMBER unlockBody)
    Q_PROPERTY(QUrl unlockArtwork MEMBER unlockArtwork)
    Q_PROPERTY(QUrl unlockVideo MEMBER unlockVideo)

public:
    QString identifier;
    QString name;
    QString templateKey;
    QString masterTemplate;
    QString customerTemplateIdentifier;
    QString unlockTitle;
    QString unlockBody;
    QUrl unlockArtwork;
    QUrl unlockVideo;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();

    // A new, unsaved program with the model's values; the caller gives its position.
    ProgramPtr program() const;
};
