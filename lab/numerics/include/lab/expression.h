#pragma once

// A user's u0(x), or an inflow g(t), written as an expression in x (or t) in
// muparser's language, with every value rounded as the expression is written
// and every transcendental function correctly rounded, so that it has the
// same bits on every build.

#include "lab/fault.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace lab {

// A function of the caller's in place of an expression (a notebook's
// callable): the values at each x[i] into values[i], over a whole array at
// once; x and values never overlap. Called from any thread, one call at a
// time or several at once; its values are rounded as it rounds them.
using expression_function = std::function<void(std::span<const double> x, std::span<double> values)>;

class user_expression {
public:
    // The expression in its variable (x, or t), once it has given one finite
    // value at each of a few points, x = 0, 1/4, .., 1 or t = 0 (which also
    // parses it in full); or the fault that says what fails and where in the
    // text, for the option `option`. A name the language does not know is
    // reported with `unknown_name_hint` after it, saying what else the text
    // could have been.
    static or_fault<user_expression> from_text(const std::string& text, const std::string& unknown_name_hint,
                                               const std::string& option, char variable = 'x');

    // The caller's function, named `name` where a text would be shown.
    static user_expression from_function(std::string name, expression_function function);

    // Its value at x; safe to call from several threads at once.
    double operator()(double x) const;

    // Its value at each x[i] into values[i] (which may be x), to the bit.
    void values(std::span<const double> x, std::span<double> values) const;

private:
    user_expression(std::uint64_t id, std::string text, char variable);

    // Each expression has a number of its own, shared by its copies (the text
    // never changes), so that a thread's parser is found for it again and
    // never mistaken for another's at a reused address.
    std::uint64_t id_;
    std::string text_;
    char variable_;
    std::shared_ptr<const expression_function> function_; // none for a text
};

} // namespace lab
