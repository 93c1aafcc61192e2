#pragma once

// A value, or why there is none: what every reader and every check of the
// lab gives back, on every front. The fault is data, the option at fault and
// what is wrong with it, so that a front shows it beside its own field, or
// as the command line's message, without reading it back out of a text.

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

namespace lab {

struct fault {
    // As the command line spells it: "--points", or an environment
    // variable, "ADVECT_LAB_THREADS"; empty where no option is at fault.
    std::string option;
    // What is wrong, in words that follow "--points: ".
    std::string message;

    bool operator==(const fault&) const = default;
};

// "--points: '3' is not a whole number with 4 <= J <= 100000000"; the message
// alone where no option is at fault.
inline std::string fault_text(const fault& why_not)
{
    return why_not.option.empty() ? why_not.message : why_not.option + ": " + why_not.message;
}

// How GoogleTest shows a fault in a failure: the option and the message,
// each quoted, so that an empty option shows as empty.
inline void PrintTo(const fault& why_not, std::ostream* out)
{
    *out << "{option \"" << why_not.option << "\", message \"" << why_not.message << "\"}";
}

template <class T>
class or_fault {
public:
    or_fault(T value) : held_(std::in_place_index<0>, std::move(value)) {}
    or_fault(fault why_not) : held_(std::in_place_index<1>, std::move(why_not)) {}

    explicit operator bool() const { return held_.index() == 0; }
    T& operator*() & { return std::get<0>(held_); }
    const T& operator*() const& { return std::get<0>(held_); }
    T&& operator*() && { return std::get<0>(std::move(held_)); }
    T* operator->() { return &std::get<0>(held_); }
    const T* operator->() const { return &std::get<0>(held_); }
    // Only where there is no value.
    const fault& why_not() const { return std::get<1>(held_); }

private:
    std::variant<T, fault> held_;
};

// A check: nothing, or why not.
template <>
class or_fault<void> {
public:
    or_fault() = default;
    or_fault(fault why_not) : why_not_(std::move(why_not)) {}

    explicit operator bool() const { return !why_not_; }
    const fault& why_not() const { return *why_not_; }

private:
    std::optional<fault> why_not_;
};

} // namespace lab
