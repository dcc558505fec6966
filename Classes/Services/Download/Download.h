#pragma once

#include "Services/Storage/PTBaseRecord.h"

#include <QUrl>
#include <memory>

// A track download whose task moved to another session or failed, and whose file is not yet
// in place. A download that starts and finishes in the foreground never gets a row.
class Download : public PTBaseRecord
{
    Q_GADGET
    PT_RECORD(Download)
    Q_PROPERTY(QString identifier READ identifier WRITE setIdentifier)
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
    Q_PROPERTY(QString session READ session WRITE setSession)
    Q_PROPERTY(qulonglong bytes READ bytes WRITE setBytes)
    Q_PROPERTY(bool error READ error WRITE setError)
    Q_PROPERTY(qint64 errorCode READ errorCode WRITE setErrorCode)

public:
    // The file name of the download: key of the row, of both tables and of the file on disk.
    QString identifier() const { return get(m_identifier); }
    void setIdentifier(const QString &v) { set(m_identifier, v); }
    QUrl url() const { return get(m_url); }
    void setUrl(const QUrl &v) { set(m_url, v); }
    // The name of the session running the task ("ForegroundWifi", ...).
    QString session() const { return get(m_session); }
    void setSession(const QString &v) { set(m_session, v); }
    qulonglong bytes() const { return get(m_bytes); }
    void setBytes(qulonglong v) { set(m_bytes, v); }
    // The task ended with a failure other than a cancel.
    bool error() const { return get(m_error); }
    void setError(bool v) { set(m_error, v); }
    qint64 errorCode() const { return get(m_errorCode); }
    void setErrorCode(qint64 v) { set(m_errorCode, v); }

private:
    QString m_identifier;
    QUrl m_url;
    QString m_session;
    qulonglong m_bytes = 0;
    bool m_error = false;
    qint64 m_errorCode = 0;
};

using DownloadPtr = std::shared_ptr<Download>;
