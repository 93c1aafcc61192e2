#pragma once

// A table as the list of its columns: each column's name in the CSV files,
// its title on the console, and its cell of a row. One writer makes a CSV's
// header and lines from a list, another the console's rows, so a header
// cannot drift from its lines nor a title from its cells: a new column is
// one entry of its table's list.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lab {

// An empty cell, a number, a whole number, or a text.
using table_cell = std::variant<std::monostate, double, long long, std::string>;

// A number, or an empty cell where there is none.
inline table_cell number_cell(const std::optional<double>& value)
{
    return value ? table_cell(*value) : table_cell();
}

// The cell of a row is std::invoke(cell, row): a member of the row, as a
// level's measures are, or a function of it.
template <class Cell>
struct table_column {
    std::string_view csv_name; // empty: a column of the console alone
    std::string_view title;    // empty: a column of the CSV alone
    Cell cell;
};

// A column whose cell is worked out from the row.
template <class Row>
using row_column = table_column<table_cell (*)(const Row& row)>;

// A number as its shortest round-trip text, a whole number in decimal, a text
// as it is, or in double quotes (its own doubled) where it holds a comma, a
// quote or a line break; nothing for an empty cell.
std::string csv_text(const table_cell& cell);

// A number in the console's six digits, `empty` for an empty cell.
std::string console_text(const table_cell& cell, std::string_view empty = {});

// "name,name,..." of the columns that have a CSV name, no line end.
template <class Cell>
std::string csv_names(std::span<const table_column<Cell>> columns)
{
    std::string line;
    for (const table_column<Cell>& column : columns) {
        if (column.csv_name.empty())
            continue;
        if (!line.empty())
            line += ',';
        line += column.csv_name;
    }
    return line;
}

// The CSV file: the names, then one line per row, every line ended by "\n".
template <class Row>
std::string csv_table(std::span<const row_column<Row>> columns, std::span<const Row> rows)
{
    std::string csv = csv_names(columns) + "\n";
    for (const Row& row : rows) {
        bool first = true;
        for (const row_column<Row>& column : columns) {
            if (column.csv_name.empty())
                continue;
            if (!first)
                csv += ',';
            first = false;
            csv += csv_text(std::invoke(column.cell, row));
        }
        csv += '\n';
    }
    return csv;
}

// The console's table: the titles, then one row of texts per row, of the
// columns that have a title.
template <class Row>
std::vector<std::vector<std::string>> console_rows(std::span<const row_column<Row>> columns, std::span<const Row> rows,
                                                   std::string_view empty = {})
{
    std::vector<std::vector<std::string>> table(1);
    for (const row_column<Row>& column : columns)
        if (!column.title.empty())
            table.front().emplace_back(column.title);
    for (const Row& row : rows) {
        std::vector<std::string>& cells = table.emplace_back();
        for (const row_column<Row>& column : columns)
            if (!column.title.empty())
                cells.push_back(console_text(std::invoke(column.cell, row), empty));
    }
    return table;
}

} // namespace lab
