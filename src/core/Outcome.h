#pragma once
// Small result types used across module borders instead of exceptions.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace wavelo {

// An error a user can read: what went wrong and where (file, line, field).
// `textId` names the language text ("M51") when the message comes from one.
struct Error {
    std::string message;
    std::string where;
    std::string textId;

    std::string text() const { return where.empty() ? message : where + ": " + message; }
};

template <typename T> class Outcome {
public:
    Outcome(T value) : m_data(std::move(value)) {}
    Outcome(Error error) : m_data(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(m_data); }
    T& value() & { return std::get<T>(m_data); }
    T&& value() && { return std::get<T>(std::move(m_data)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }
    const Error& error() const { return std::get<Error>(m_data); }

private:
    std::variant<T, Error> m_data;
};

// Result of an operation without a value.
class Status {
public:
    Status() = default;
    Status(Error error) : m_error(std::move(error)) {}
    static Status success() { return {}; }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *m_error; }

private:
    std::optional<Error> m_error;
};

inline Error makeError(std::string message, std::string where = {}, std::string textId = {}) {
    return Error{std::move(message), std::move(where), std::move(textId)};
}

} // namespace wavelo
