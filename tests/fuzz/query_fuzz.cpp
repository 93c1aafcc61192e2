// The page's link: "?courant=0.5&points=200&profile=sine&...". The page
// splits its query as a browser's URLSearchParams does and hands the texts,
// each by its option's name without the "--", to the library, which sets
// the options record through the options table, the comparison's options in
// the table's order, and then chooses the experiment. Here the query is
// split as the browser splits it, and the texts go through the same library
// calls: set_option on each, choose_experiment on the record.
//
// The contract: each text is read on its own, whatever the others hold; a
// refused one names its option, shows a number as typed and leaves the
// record as it was, and the link is refused by the first refused option in
// the table's order; an accepted text shows again as a text that sets the
// same value. An experiment chosen from the record holds every value the
// link gave, each in its own field; one refused is refused by a named
// option of the table or by none; and the record shown again as texts, as
// the page writes its link, gives the same experiment or the same fault.

#include "lab/experiment_options.h"
#include "lab/speed.h"
#include "lab/scheme_catalogue.h"

#include "fuzz_check.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// '+' is a space and %XX a byte; a '%' without two hexadecimal digits
// stands as it is.
std::string form_decoded(std::string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            bytes += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// The browser decodes the bytes as UTF-8, each longest ill-formed piece
// becoming U+FFFD, and the page hands the library the string as UTF-8.
std::string as_utf8(const std::string& bytes)
{
    const std::string replacement = "\xEF\xBF\xBD";
    std::string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // of the second byte
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        if (length == 0) {
            text += replacement;
            ++i;
            continue;
        }
        std::size_t good = 1;
        while (good < length && i + good < bytes.size()) {
            const auto next = static_cast<unsigned char>(bytes[i + good]);
            const bool in_range = good == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!in_range)
                break;
            ++good;
        }
        text += good == length ? bytes.substr(i, length) : replacement;
        i += good;
    }
    return text;
}

// The query's name and value pairs in order, a leading '?' dropped.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query)
{
    if (query.starts_with('?'))
        query.remove_prefix(1);
    std::vector<std::pair<std::string, std::string>> pairs;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (piece.empty())
            continue;
        const std::size_t equals = piece.find('=');
        const std::string_view name = piece.substr(0, equals);
        const std::string_view value = equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
        pairs.emplace_back(as_utf8(form_decoded(name)), as_utf8(form_decoded(value)));
    }
    return pairs;
}

bool offered_on_page(const lab::option_descriptor& option)
{
    return option.offered(lab::in_comparison, lab::on_page);
}

std::vector<std::string> texts_of(const lab::experiment_options& options)
{
    std::vector<std::string> texts;
    for (const lab::option_descriptor& option : lab::experiment_option_table)
        texts.push_back(lab::option_text(options, option));
    return texts;
}

// The page's texts: the defaults, each replaced by the link's first value
// for its name; every scheme where the link names none.
std::map<std::string_view, std::string> page_texts(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    const lab::experiment_options defaults;
    std::map<std::string_view, std::string> texts;
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        if (!offered_on_page(option))
            continue;
        const std::string_view name = option.name.substr(2);
        const auto given = std::ranges::find_if(pairs, [&](const auto& pair) { return pair.first == name; });
        texts[name] = given != pairs.end() ? given->second : lab::option_text(defaults, option);
    }
    if (std::ranges::none_of(pairs, [](const auto& pair) { return pair.first == "schemes"; })) {
        std::string every;
        for (const lab::lab_scheme& scheme : lab::lab_schemes())
            every += (every.empty() ? "" : ",") + std::string(scheme.name);
        texts["schemes"] = every;
    }
    return texts;
}

bool leaves_automatic(const lab::option_descriptor& option, const std::string& text)
{
    return text.empty() && option.takes_number() && !option.automatic.empty();
}

// Sets the record from the texts as the page does, checking each setter's
// contract; the first refusal, if any.
std::optional<lab::fault> set_from_texts(lab::experiment_options& options,
                                         const std::map<std::string_view, std::string>& texts,
                                         const std::string& input)
{
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        if (!offered_on_page(option))
            continue;
        const std::string& text = texts.at(option.name.substr(2));
        if (leaves_automatic(option, text))
            continue;
        lab::experiment_options alone;
        const bool taken_alone = static_cast<bool>(lab::set_option(alone, option, text));
        const std::vector<std::string> before = texts_of(options);
        const lab::or_fault<void> set = lab::set_option(options, option, text);
        require(static_cast<bool>(set) == taken_alone, "a text is read on its own, whatever the others hold", input);
        if (!set) {
            const lab::fault& why_not = set.why_not();
            require(why_not.option == option.name, "a refused text names its option", input);
            require(!why_not.message.empty(), "a refusal says why", input);
            // A text that is no number was read as the option's expression,
            // whose reader says where it stopped in it.
            const bool read_as_expression = option.expression != nullptr && !lab::is_constant_speed(text);
            require(!option.takes_number() || read_as_expression || why_not.message.starts_with("'" + text + "' "),
                    "a refused number is shown as typed", input);
            require(texts_of(options) == before, "a refused text leaves the record as it was", input);
            return why_not;
        }
        const std::string shown = lab::option_text(options, option);
        require(!option.takes_number() ? shown == text : !shown.empty(), "an accepted text shows its value", input);
        lab::experiment_options again;
        require(lab::set_option(again, option, shown) && lab::option_text(again, option) == shown,
                "the text an option shows sets the same value", input);
    }
    return std::nullopt;
}

bool same_bits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

void check_experiment_holds(const lab::experiment& chosen, const lab::experiment_options& options,
                            const std::string& input)
{
    std::string names;
    for (const lab::lab_scheme* scheme : chosen.schemes)
        names += (names.empty() ? "" : ",") + std::string(scheme->name);
    lab::experiment_options listed;
    require(lab::set_option(listed, *lab::find_option("--schemes"), names) && !chosen.schemes.empty(),
            "the experiment's schemes are a list of the catalogue's", input);
    std::string named = "," + options.schemes + ",";
    for (const lab::lab_scheme* scheme : chosen.schemes)
        require(named.find("," + std::string(scheme->name) + ",") != std::string::npos, "each scheme chosen is one the link named",
                input);
    require(same_bits(chosen.courant_number, options.courant_number), "the Courant number is the link's", input);
    require(chosen.intervals == options.intervals, "the points are the link's", input);
    require(chosen.profile.name() == options.profile, "the profile is the link's", input);
    require(chosen.boundary != nullptr && chosen.boundary->name == options.boundary, "the boundary is the link's",
            input);
    require(same_bits(chosen.end_time, options.end_time), "the end time is the link's", input);
    require(chosen.outputs == options.outputs, "the outputs are the link's", input);
    require(same_bits(chosen.speed, options.speed), "the speed is the link's", input);
    require(chosen.passes == options.passes, "the passes are the link's", input);
    require(options.measured_levels == lab::automatic_measured_levels
                || chosen.measured_levels == options.measured_levels,
            "the measured levels are the link's", input);
}

bool is_table_option(const std::string& name)
{
    return name.empty() || lab::find_option(name) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::map<std::string_view, std::string> texts = page_texts(query_pairs(input));
    lab::experiment_options options;
    if (set_from_texts(options, texts, input))
        return 0;
    const lab::or_fault<lab::experiment> chosen = lab::choose_experiment(options);

    // The record as the page writes it back into its link.
    std::map<std::string_view, std::string> shown;
    for (const lab::option_descriptor& option : lab::experiment_option_table)
        if (offered_on_page(option))
            shown[option.name.substr(2)] = lab::option_text(options, option);
    lab::experiment_options again;
    require(!set_from_texts(again, shown, input) && texts_of(again) == texts_of(options),
            "the record's texts set the same record", input);
    const lab::or_fault<lab::experiment> chosen_again = lab::choose_experiment(again);

    if (!chosen) {
        require(is_table_option(chosen.why_not().option), "a refused experiment names an option of the table or none",
                input);
        require(!chosen.why_not().message.empty(), "a refused experiment says why", input);
        require(!chosen_again && chosen_again.why_not() == chosen.why_not(), "the link written back is refused alike",
                input);
        return 0;
    }
    check_experiment_holds(*chosen, options, input);
    require(static_cast<bool>(chosen_again), "the link written back is accepted alike", input);
    return 0;
}
