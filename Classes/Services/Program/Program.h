/*
 * Declares the stored Program record, all exposed as properties: its identifier, ordinal and name,
 * its template fields, and the unlock title, body, artwork and video. It also declares a merge
 * that takes every field from a server copy.
 */
#pragma once

#include "Platform/Storage/Record.h"

#include <QString>
#include <QUrl>
#include <memory>

// One of the brand's programs, kept in the server's order: which template shows it, how its
// exercise rows are laid out, and what people without a membership see instead.
class Program : public pt::Record
{
    // A field is stored only if it has a Q_PROPERTY line here. Server updates reach it only if
    // mergeUpdatesFromServerProgram also copies it.
    Q_GADGET
    PT_RECORD(Program)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(uint ordinal READ ordinal WRITE setOrdinal)
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString masterTemplate READ masterTemplate WRITE setMasterTemplate)
    Q_PROPERTY(QString templateKey READ templateKey WRITE setTemplateKey)
    Q_PROPERTY(QString customerTemplateIdentifier READ customerTemplateIdentifier WRITE
                   setCustomerTemplateIdentifier)
    Q_PROPERTY(QString unlockTitle READ unlockTitle WRITE setUnlockTitle)
    Q_PROPERTY(QString unlockBody READ unlockBody WRITE setUnlockBody)
    Q_PROPERTY(QUrl unlockArtwork READ unlockArtwork WRITE setUnlockArtwork)
    Q_PROPERTY(QUrl unlockVideo READ unlockVideo WRITE setUnlockVideo)

public:
    // Accessors pass through the base record's get and set instead of touching the fields
    // directly.
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &value) { set(m_identifier, value); }
    // The program's place in the server's order, as an unsigned value.
    uint ordinal() const { return get(m_ordinal); }
    void setOrdinal(uint value) { set(m_ordinal, value); }
    QString name() const { return get(m_name); }
    void setName(const QString &value) { set(m_name, value); }
    QString masterTemplate() const { return get(m_masterTemplate); }
    void setMasterTemplate(const QString &value) { set(m_masterTemplate, value); }
    QString templateKey() const { return get(m_templateKey); }
    void setTemplateKey(const QString &value) { set(m_templateKey, value); }
    QString customerTemplateIdentifier() const { return get(m_customerTemplateIdentifier); }
    void setCustomerTemplateIdentifier(const QString &value)
    {
        set(m_customerTemplateIdentifier, value);
    }
    QString unlockTitle() const { return get(m_unlockTitle); }
    void setUnlockTitle(const QString &value) { set(m_unlockTitle, value); }
    QString unlockBody() const { return get(m_unlockBody); }
    void setUnlockBody(const QString &value) { set(m_unlockBody, value); }
    // The unlock media are URLs; each stays an empty QUrl until a server copy sets it.
    QUrl unlockArtwork() const { return get(m_unlockArtwork); }
    void setUnlockArtwork(const QUrl &value) { set(m_unlockArtwork, value); }
    QUrl unlockVideo() const { return get(m_unlockVideo); }
    void setUnlockVideo(const QUrl &value) { set(m_unlockVideo, value); }

    // Takes every field of the server's copy, the identifier and position included.
    void mergeUpdatesFromServerProgram(const Program &server);

private:
    QString m_identifier;
    // 0 until a server copy is merged in.
    uint m_ordinal = 0;
    QString m_name;
    QString m_masterTemplate;
    QString m_templateKey;
    QString m_customerTemplateIdentifier;
    QString m_unlockTitle;
    QString m_unlockBody;
    QUrl m_unlockArtwork;
    QUrl m_unlockVideo;
};

using ProgramPtr = std::shared_ptr<Program>;
using ProgramList = QList<ProgramPtr>;
