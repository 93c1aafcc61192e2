// Every number the lab reads, and each number option's setter. The
// contract, worked out here apart from the reader: the grammar is written
// once more as a regular expression, and the value is the C library's
// strtod, which rounds correctly by arithmetic of its own. A text is accepted
// exactly when it is in the grammar and its nearest double is finite and,
// for a text with a digit other than 0, not 0; the value is that double, and
// its round trip text reads back to the same bits. A refused text is quoted
// as typed and said to be no decimal number, or, in the grammar, out of
// range. A setter takes the text exactly when the reader does and the value
// lies in the option's range; it then holds that value and shows it in text
// that reads back to it, and otherwise leaves the record as it was and
// names its option.

#include "lab/decimal_number.h"
#include "lab/experiment_options.h"
#include "lab/speed.h"
#include "lab/number_text.h"

#include "fuzz_check.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

// POSIX's matcher, which needs no stack for a long text.
const regex_t& decimal_grammar()
{
    static const regex_t grammar = [] {
        regex_t compiled;
        if (regcomp(&compiled, "^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$", REG_EXTENDED | REG_NOSUB) != 0)
            std::abort();
        return compiled;
    }();
    return grammar;
}

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What the text's number is by the grammar and strtod: nothing where the
// grammar refuses it; out of range where it is not a double.
struct expected_number {
    bool in_grammar = false;
    bool in_range = false;
    double value = 0.0;
};

expected_number expected_of(const std::string& text)
{
    expected_number expected;
    expected.in_grammar = regexec(&decimal_grammar(), text.c_str(), 0, nullptr, 0) == 0;
    if (!expected.in_grammar)
        return expected;
    // The digits before the exponent, where a 1 to 9 makes a number other
    // than 0.
    const std::string significand = text.substr(0, text.find_first_of("eE"));
    const bool not_zero = significand.find_first_of("123456789") != std::string::npos;
    expected.value = std::strtod(text.c_str(), nullptr);
    expected.in_range = std::isfinite(expected.value) && (expected.value != 0.0 || !not_zero);
    return expected;
}

double read_back(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

void check_reader(const std::string& text, const expected_number& expected)
{
    const lab::or_fault<double> read = lab::read_decimal(text);
    if (!read) {
        const lab::fault& why_not = read.why_not();
        require(!expected.in_grammar || !expected.in_range,
                "a decimal number a double holds is accepted: " + why_not.message, text);
        require(why_not.option.empty(), "the reader names no option", text);
        const std::string quoted = "'" + text + "' ";
        require(why_not.message.starts_with(quoted), "the refusal quotes the text as typed", text);
        const std::string_view said = std::string_view(why_not.message).substr(quoted.size());
        require(expected.in_grammar ? said.starts_with("is out of range: ") : said == "is not a number written in decimal",
                "a text in the grammar is refused as out of range, any other as no decimal: " + why_not.message,
                text);
        return;
    }
    require(expected.in_grammar, "only the grammar's texts are accepted", text);
    require(expected.in_range, "no text beyond the doubles is accepted", text);
    require(same_bits(*read, expected.value), "the value is the double nearest the text", text);
    const std::string shown = lab::round_trip_text(*read);
    require(same_bits(read_back(shown), *read), "the round trip text reads back to the same bits: " + shown, text);
    const lab::or_fault<double> again = lab::read_decimal(shown);
    require(again && same_bits(*again, *read), "the reader takes its own round trip text: " + shown, text);
}

std::vector<std::string> texts_of(const lab::experiment_options& options)
{
    std::vector<std::string> texts;
    for (const lab::option_descriptor& option : lab::experiment_option_table)
        texts.push_back(lab::option_text(options, option));
    return texts;
}

void check_setter(const lab::option_descriptor& option, const std::string& text, const expected_number& expected)
{
    const lab::experiment_options defaults;
    lab::experiment_options options;
    const lab::or_fault<void> set = lab::set_option(options, option, text);
    const lab::number_range& range = option.range;
    const double v = expected.value;
    const bool in_option_range = expected.in_grammar && expected.in_range
                                 && (range.low_included ? v >= range.low : v > range.low) && v <= range.high
                                 && (!range.whole || std::trunc(v) == v);
    if (!set) {
        require(!in_option_range, std::string(option.name) + " takes a number in its range: " + set.why_not().message,
                text);
        require(set.why_not().option == option.name, "the fault names its option", text);
        require(set.why_not().message.starts_with("'" + text + "' is "), "the fault quotes the text as typed", text);
        require(texts_of(options) == texts_of(defaults), "a refused text leaves the record as it was", text);
        return;
    }
    require(in_option_range, std::string(option.name) + " takes only numbers in its range", text);
    const double held = option.number != nullptr ? options.*option.number : options.*option.whole_number;
    require(same_bits(held, v), "the option holds the number read", text);
    const std::string shown = lab::option_text(options, option);
    require(same_bits(read_back(shown), held), "the option's text reads back to its value: " + shown, text);
    std::vector<std::string> before = texts_of(defaults);
    std::vector<std::string> after = texts_of(options);
    const auto at = static_cast<std::size_t>(&option - lab::experiment_option_table.data());
    before[at] = after[at];
    require(after == before, "a setter sets its own option alone", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // strtod stops at a NUL, which the grammar refuses anyway.
    const expected_number expected = text.find('\0') == std::string::npos ? expected_of(text) : expected_number{};
    check_reader(text, expected);
    // A text that is no number goes to an option's expression where it has
    // one (a speed a(x)), which the expression's own harness holds.
    for (const lab::option_descriptor& option : lab::experiment_option_table)
        if (option.takes_number() && (option.expression == nullptr || lab::is_constant_speed(text)))
            check_setter(option, text, expected);
    return 0;
}
