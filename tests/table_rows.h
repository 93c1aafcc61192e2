#pragma once

// Table-driven tests name each row after the row's own `name`, both in the
// test's name and where GoogleTest prints the parameter.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace {

template <class Row>
concept named_row = requires(const Row& row) { std::string(row.name); };

struct row_name {
    template <named_row Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        std::string name = std::to_string(info.index) + "_";
        for (const char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    }
};

template <named_row Row>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace
