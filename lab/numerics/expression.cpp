#include "lab/expression.h"

#include "lab/correctly_rounded.h"
#include "lab/decimal_number.h"
#include "lab/number_text.h"

#include <muParser.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lab {

namespace {

constexpr double nearest_e = 0x1.5bf0a8b145769p+1; // the double nearest e

double add(double a, double b) { return a + b; }
double subtract(double a, double b) { return a - b; }
double multiply(double a, double b) { return a * b; }
double divide(double a, double b) { return a / b; }
double less(double a, double b) { return a < b ? 1.0 : 0.0; }
double greater(double a, double b) { return a > b ? 1.0 : 0.0; }
double less_or_equal(double a, double b) { return a <= b ? 1.0 : 0.0; }
double greater_or_equal(double a, double b) { return a >= b ? 1.0 : 0.0; }
double equal(double a, double b) { return a == b ? 1.0 : 0.0; }
double not_equal(double a, double b) { return a != b ? 1.0 : 0.0; }
double both(double a, double b) { return a != 0.0 && b != 0.0 ? 1.0 : 0.0; }
double either(double a, double b) { return a != 0.0 || b != 0.0 ? 1.0 : 0.0; }

// muparser's language with every value rounded as the expression is written
// and every transcendental function correctly rounded.
void define_lab_language(mu::Parser& parser, char variable, double* value)
{
    // The optimizer folds constants and fuses steps such as a * x + b into one
    // of its own; the result can round differently from the expression as
    // written, so every operation is left where the user put it.
    parser.EnableOptimizer(false);

    // muparser's ^ is std::pow, which is not correctly rounded. Its operators
    // can only be replaced all together, so the others are defined again as
    // they were, one IEEE operation each.
    parser.EnableBuiltInOprt(false);
    parser.DefineOprt("||", either, mu::prLOR, mu::oaLEFT, false);
    parser.DefineOprt("&&", both, mu::prLAND, mu::oaLEFT, false);
    parser.DefineOprt("<", less, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt(">", greater, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("<=", less_or_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt(">=", greater_or_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("==", equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("!=", not_equal, mu::prCMP, mu::oaLEFT, false);
    parser.DefineOprt("+", add, mu::prADD_SUB, mu::oaLEFT, false);
    parser.DefineOprt("-", subtract, mu::prADD_SUB, mu::oaLEFT, false);
    parser.DefineOprt("*", multiply, mu::prMUL_DIV, mu::oaLEFT, false);
    parser.DefineOprt("/", divide, mu::prMUL_DIV, mu::oaLEFT, false);
    parser.DefineOprt("^", correctly_rounded_pow, mu::prPOW, mu::oaRIGHT, false);

    // These replace muparser's own, which call the C library. sqrt, abs,
    // sign, rint, min, max, sum and avg stay: IEEE arithmetic already rounds
    // them exactly.
    const std::pair<const char*, double (*)(double)> functions[] = {
        {"exp", correctly_rounded_exp},     {"sin", correctly_rounded_sin},     {"cos", correctly_rounded_cos},     {"tan", correctly_rounded_tan},
        {"asin", correctly_rounded_asin},   {"acos", correctly_rounded_acos},   {"atan", correctly_rounded_atan},   {"sinh", correctly_rounded_sinh},
        {"cosh", correctly_rounded_cosh},   {"tanh", correctly_rounded_tanh},   {"asinh", correctly_rounded_asinh}, {"acosh", correctly_rounded_acosh},
        {"atanh", correctly_rounded_atanh}, {"ln", correctly_rounded_log},      {"log", correctly_rounded_log},     {"log2", correctly_rounded_log2},
        {"log10", correctly_rounded_log10},
    };
    for (const auto& [name, function] : functions) {
        parser.DefineFun(name, function, false);
    }
    parser.DefineFun("atan2", correctly_rounded_atan2, false);

    // muparser's own _pi has a dozen digits, 7.9e-13 short of pi; here _pi
    // and _e are the doubles nearest pi and e, as pi is.
    parser.DefineConst("pi", nearest_pi);
    parser.DefineConst("_pi", nearest_pi);
    parser.DefineConst("_e", nearest_e);
    parser.DefineVar(std::string(1, variable), value);
}

// A parser of its own for the expression: muparser's evaluation works in
// the parser's own stack and is not safe from two threads at once.
class expression_parser {
public:
    expression_parser(const std::string& text, char variable)
    {
        define_lab_language(parser_, variable, &x_);
        parser_.SetExpr(text);
    }
    expression_parser(const expression_parser&) = delete;
    expression_parser& operator=(const expression_parser&) = delete;

    double operator()(double x)
    {
        x_ = x;
        return parser_.Eval();
    }
    int results() const { return parser_.GetNumResults(); }

private:
    double x_ = 0.0;
    mu::Parser parser_;
};

std::atomic<std::uint64_t> last_expression_id{0};

// A few parsers per thread, the least recently made one giving way.
expression_parser& thread_parser(std::uint64_t id, const std::string& text, char variable)
{
    struct cached_parser {
        std::uint64_t id = 0;
        std::unique_ptr<expression_parser> parser;
    };
    thread_local std::array<cached_parser, 4> cache;
    thread_local std::size_t next_slot = 0;
    for (cached_parser& entry : cache) {
        if (entry.parser && entry.id == id) {
            return *entry.parser;
        }
    }
    cached_parser& slot = cache[next_slot];
    next_slot = (next_slot + 1) % cache.size();
    slot.parser = std::make_unique<expression_parser>(text, variable);
    slot.id = id;
    return *slot.parser;
}

bool starts_name(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// muparser's message, said where in the user's own text it fails.
std::string parse_failure(const mu::Parser::exception_type& error, const std::string& text,
                          const std::string& unknown_name_hint)
{
    std::string token = error.GetToken();
    const auto start = static_cast<std::size_t>(std::max(error.GetPos(), 0));
    if (error.GetCode() == mu::ecUNASSIGNABLE_TOKEN && start < text.size() && starts_name(text[start])) {
        // The whole word as the user wrote it, so that a misspelt name with
        // a hyphen, such as gaussian-square, shows in full.
        auto end = start;
        while (end < text.size() && (starts_name(text[end]) || (text[end] >= '0' && text[end] <= '9') ||
                                     (text[end] == '-' && end + 1 < text.size() && starts_name(text[end + 1])))) {
            ++end;
        }
        return "unknown name \"" + text.substr(start, end - start) + "\" at position " +
               std::to_string(start) + " in '" + text + "': " + unknown_name_hint;
    }
    // muparser quotes the rest of its own copy of the text, which ends in a
    // blank.
    std::string message = error.GetMsg();
    const auto trimmed = token.substr(0, token.find_last_not_of(' ') + 1);
    if (const auto at = message.find('"' + token + '"'); !token.empty() && at != std::string::npos) {
        message.replace(at + 1, token.size(), trimmed);
    }
    if (!message.empty() && message.back() == '.') {
        message.pop_back();
    }
    // Its copy also runs one past the user's text, where it finds the end.
    const auto position = std::to_string(std::min<std::size_t>(static_cast<std::size_t>(error.GetPos()), text.size()));
    if (const auto at = message.find("position "); at != std::string::npos) {
        const auto digits = at + 9;
        const auto digits_end = message.find_first_not_of("0123456789", digits);
        message.replace(digits, digits_end - digits, position);
    } else if (error.GetPos() >= 0) {
        message += " at position " + position;
    } else {
        // What muparser finds only once the text has ended (an if-then-else
        // with no else) fails at the end.
        message += " at position " + std::to_string(text.size());
    }
    return message + " in '" + text + "'";
}

bool continues_a_name(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
}

// The first number written in `text` that no double is near (1e-400, whose
// nearest double is 0): refused as the same number given as a value is,
// rather than read as 0 or infinity inside an expression. A digit that
// continues a name (log10) starts no number.
std::optional<fault> number_out_of_range(const std::string& text)
{
    const auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = digit(i) || (text[i] == '.' && digit(i + 1));
        if (!starts || (i > 0 && continues_a_name(text[i - 1])))
            continue;
        std::size_t end = i;
        while (digit(end))
            ++end;
        if (end < text.size() && text[end] == '.')
            for (++end; digit(end);)
                ++end;
        if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
            std::size_t exponent = end + 1;
            if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
                ++exponent;
            if (digit(exponent)) {
                end = exponent;
                while (digit(end))
                    ++end;
            }
        }
        const or_fault<double> value = read_decimal(std::string_view(text).substr(i, end - i));
        if (!value && value.why_not().message.find(" is out of range") != std::string::npos)
            return fault{.option = {},
                         .message = value.why_not().message + " at position " + std::to_string(i) + " in '" + text + "'"};
        i = end - 1;
    }
    return std::nullopt;
}

} // namespace

user_expression::user_expression(std::uint64_t id, std::string text, char variable)
    : id_(id), text_(std::move(text)), variable_(variable)
{
}

or_fault<user_expression> user_expression::from_text(const std::string& text, const std::string& unknown_name_hint,
                                                     const std::string& option, char variable)
{
    // muparser reads its text as a C string and would stop at a NUL, which
    // a page or a notebook can pass, and then read another expression than
    // the one given.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        return fault{.option = option,
                     .message = "a NUL character at position " + std::to_string(nul) + " in '" + text + "'"};
    if (std::optional<fault> refused = number_out_of_range(text)) {
        refused->option = option;
        return *refused;
    }
    try {
        expression_parser parser(text, variable);
        // Values at a few points, which also parses the text in full: across
        // the domain for u0(x), at the start for g(t), whose end the
        // experiment's check knows.
        constexpr std::array positions{0.0, 0.25, 0.5, 0.75, 1.0};
        const std::span<const double> samples(positions.data(), variable == 'x' ? positions.size() : 1);
        for (const double at : samples)
            if (!std::isfinite(parser(at)))
                return fault{.option = option, .message = "'" + text + "' is not a finite number at "
                                                          + std::string(1, variable) + " = " + round_trip_text(at)};
        if (parser.results() != 1)
            return fault{.option = option,
                         .message = "'" + text + "' gives " + std::to_string(parser.results()) + " values, not one"};
    } catch (const mu::Parser::exception_type& error) {
        return fault{.option = option, .message = parse_failure(error, text, unknown_name_hint)};
    }
    return user_expression(++last_expression_id, text, variable);
}

user_expression user_expression::from_function(std::string name, expression_function function)
{
    user_expression expression(0, std::move(name), 'x');
    expression.function_ = std::make_shared<const expression_function>(std::move(function));
    return expression;
}

double user_expression::operator()(double x) const
{
    if (function_) {
        double value = 0.0;
        (*function_)(std::span<const double>(&x, 1), std::span<double>(&value, 1));
        return value;
    }
    return thread_parser(id_, text_, variable_)(x);
}

void user_expression::values(std::span<const double> x, std::span<double> values) const
{
    if (function_) {
        if (x.data() != values.data()) {
            (*function_)(x, values);
            return;
        }
        const std::vector<double> positions(x.begin(), x.end());
        (*function_)(positions, values);
        return;
    }
    expression_parser& parser = thread_parser(id_, text_, variable_);
    for (std::size_t i = 0; i < x.size(); ++i)
        values[i] = parser(x[i]);
}

} // namespace lab
