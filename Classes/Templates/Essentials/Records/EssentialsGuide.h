/*
 * Declares the guide record, with a title, an HTML body, artwork and a video, each stored through
 * the base's get and set. Two helpers build its key from the owner's identifier. The class service
 * looks a class's guide up under classGuideIdentifier, so a guide is found only under the key
 * these helpers build.
 */
#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>

// The guide of a class ("class_<id>") or of a routine ("routine_<id>"); never a server id.
class EssentialsGuide : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(EssentialsGuide)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString body READ body WRITE setBody)
    Q_PROPERTY(QUrl artworkURL READ artworkURL WRITE setArtworkURL)
    Q_PROPERTY(QUrl videoURL READ videoURL WRITE setVideoURL)

public:
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    QString title() const { return get(m_title); }
    void setTitle(const QString &value) { set(m_title, value); }
    // HTML, shown through the page template.
    QString body() const { return get(m_body); }
    void setBody(const QString &value) { set(m_body, value); }
    QUrl artworkURL() const { return get(m_artworkURL); }
    void setArtworkURL(const QUrl &value) { set(m_artworkURL, value); }
    QUrl videoURL() const { return get(m_videoURL); }
    void setVideoURL(const QUrl &value) { set(m_videoURL, value); }

    // Class "42" gives "class_42"; an empty identifier still gives "class_".
    static QString classGuideIdentifier(const QString &classIdentifier)
    {
        return QStringLiteral("class_") + classIdentifier;
    }
    // Routine "7" gives "routine_7", so it cannot collide with a class guide of the same number.
    static QString routineGuideIdentifier(const QString &routineIdentifier)
    {
        return QStringLiteral("routine_") + routineIdentifier;
    }

    void applyServerChanges(const EssentialsGuide &serverCopy);

private:
    QString m_identifier;
    QString m_title;
    QString m_body;
    QUrl m_artworkURL;
    QUrl m_videoURL;
};

using EssentialsGuidePtr = std::shared_ptr<EssentialsGuide>;
