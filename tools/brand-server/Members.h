#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <mutex>
#include <optional>
#include <vector>

namespace pt::brandserver {

// One member of the demo brand: sign-in credentials, the user object the server sends
// (with "id" and "token"), the membership, and an outstanding password-reset token.
struct Member
{
    QString email;
    QString password;
    QString resetToken;
    QJsonObject user;
    QJsonObject subscription;

    QString token() const { return user.value(QStringLiteral("token")).toString(); }
    qint64 id() const { return user.value(QStringLiteral("id")).toInteger(); }
};

// The server's accounts, loaded from the "members" fixture and changed by password resets.
// Safe to use from the server's threads and from tests.
class Members
{
public:
    void load(const QJsonArray &members);
    void add(Member member);
    std::optional<Member> withCredentials(const QString &email, const QString &password) const;
    // Nothing for an empty or unknown token.
    std::optional<Member> withToken(const QString &token) const;
    // Sets the new password for the member holding the reset token and uses the token up.
    std::optional<Member> resetPassword(const QString &resetToken, const QString &password);
    void setSubscriptionStatus(const QString &email, const QString &status);

private:
    mutable std::mutex m_mutex; // guards m_members; server threads and tests
    std::vector<Member> m_members;
};

} // namespace pt::brandserver
