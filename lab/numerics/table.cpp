/*
 * Turns a table cell into text by testing which type the variant holds. The CSV form keeps numbers
 * in round-trip text and quotes strings where needed, while the console form passes strings
 * through unquoted and shows the caller's placeholder for an empty cell.
 */
#include "lab/table.h"

#include "lab/number_text.h"

namespace lab {

namespace {

std::string quoted_where_needed(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char ch : text) {
        // A quote inside a quoted field is doubled, so a"b is written as "a""b".
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

} // namespace

std::string csv_text(const table_cell& cell)
{
    if (const double* number = std::get_if<double>(&cell))
        return round_trip_text(*number);
    if (const long long* whole = std::get_if<long long>(&cell))
        return std::to_string(*whole);
    if (const std::string* text = std::get_if<std::string>(&cell))
        return quoted_where_needed(*text);
    return {};
}

std::string console_text(const table_cell& cell, std::string_view empty)
{
    if (const double* number = std::get_if<double>(&cell))
        return console_number(*number);
    if (const long long* whole = std::get_if<long long>(&cell))
        return std::to_string(*whole);
    if (const std::string* text = std::get_if<std::string>(&cell))
        return *text;
    return std::string(empty);
}

} // namespace lab
