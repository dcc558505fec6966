#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace pt {

// The one error value of the codebase: a domain ("http", "sqlite", "mapping", ...),
// a code within it and a human-readable message. Never carries secrets.
struct Error
{
    QString domain;
    int code = 0;
    QString message;

    QString toString() const { return domain + QLatin1Char('/') + QString::number(code) + QLatin1String(": ") + message; }
    friend bool operator==(const Error &, const Error &) = default;
};

// A fallible result: the value, or the error that prevented it.
template <typename T>
class Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    const T &value() const & { return std::get<T>(m_data); }
    T &value() & { return std::get<T>(m_data); }
    T &&value() && { return std::get<T>(std::move(m_data)); }
    const Error &error() const { return std::get<Error>(m_data); }

private:
    std::variant<T, Error> m_data;
};

} // namespace pt
