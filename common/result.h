#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace orvessa {

// The reason an operation failed; converts to a Result with that kind of reason.
template <class E>
struct Failure {
    E reason;
};
template <class E>
Failure(E) -> Failure<E>;
Failure(const char *) -> Failure<std::string>;

// The value of an operation that has nothing to hand back but its success.
struct Done {};

// What an operation that can fail hands back: its value, or the reason it
// failed (by default in words a user can act on). It has no conversion to
// bool, so a success is never read as a failure or the other way round: ask
// ok(). A lookup that may just find nothing, with no reason to give, stays
// a std::optional.
template <class T, class E = std::string>
class Result {
public:
    // Success, for a Result without a value: return {};
    Result()
    {
        static_assert(std::is_same_v<T, Done>, "a Result with a value needs the value");
    }
    Result(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    Result(Failure<E> failure) : m_outcome(std::in_place_index<1>, std::move(failure.reason)) {}

    bool ok() const { return m_outcome.index() == 0; }
    const T &value() const { return std::get<0>(m_outcome); }
    const E &error() const { return std::get<1>(m_outcome); }

private:
    std::variant<T, E> m_outcome;
};

// Success, or why not.
using Status = Result<Done>;

} // namespace orvessa
