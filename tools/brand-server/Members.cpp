/*
 * Keeps the accounts in a vector behind one mutex. Each lookup scans the vector in order and
 * returns a copy of the first match, so callers hold no reference into it.
 */
#include "tools/brand-server/Members.h"

namespace pt::brandserver {

void Members::load(const QJsonArray &members)
{
    for (const QJsonValue &value : members) {
        const QJsonObject object = value.toObject();
        // Missing fields become empty strings or objects. Members are appended, so loading twice
        // keeps duplicates.
        add(Member{object.value(QStringLiteral("email")).toString(),
                   object.value(QStringLiteral("password")).toString(),
                   object.value(QStringLiteral("reset_token")).toString(),
                   object.value(QStringLiteral("user")).toObject(),
                   object.value(QStringLiteral("subscription")).toObject()});
    }
}

void Members::add(Member member)
{
    std::lock_guard lock(m_mutex);
    m_members.push_back(std::move(member));
}

std::optional<Member> Members::withCredentials(const QString &email, const QString &password) const
{
    std::lock_guard lock(m_mutex);
    for (const Member &member : m_members) {
        // An empty email never signs in. The email matches regardless of case, the password only
        // exactly.
        if (!email.isEmpty() && member.email.compare(email, Qt::CaseInsensitive) == 0 &&
            member.password == password)
            return member;
    }
    return std::nullopt;
}

std::optional<Member> Members::withToken(const QString &token) const
{
    // Checked first, so members without a token can never match an empty one.
    if (token.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    for (const Member &member : m_members) {
        if (member.token() == token)
            return member;
    }
    return std::nullopt;
}

std::optional<Member> Members::resetPassword(const QString &resetToken, const QString &password)
{
    if (resetToken.isEmpty() || password.isEmpty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    for (Member &member : m_members) {
        if (member.resetToken == resetToken) {
            member.password = password;
            // Clearing the token makes it single use; the returned copy already holds the new
            // password.
            member.resetToken.clear();
            return member;
        }
    }
    return std::nullopt;
}

void Members::setSubscriptionStatus(const QString &email, const QString &status)
{
    std::lock_guard lock(m_mutex);
    // Updates every member whose email matches, ignoring case; an unknown email changes nothing.
    for (Member &member : m_members) {
        if (member.email.compare(email, Qt::CaseInsensitive) == 0)
            member.subscription.insert(QStringLiteral("status"), status);
    }
}

} // namespace pt::brandserver
