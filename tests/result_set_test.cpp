#include "advect_lab/png_check.h"
#include "advect_lab/result_set.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// A 1x1 grey PNG whose CRCs and IDAT were made by zlib: signature, then
// IHDR at 8, IDAT at 33 and IEND at 55, 67 bytes in all.
const std::string tiny_png{
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a"
    "\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00\x00\x00\x3a\x7e\x9b\x55"
    "\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x68\x00\x00\x00\x82\x00\x81\x77\xcd\x72\xb6"
    "\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67};
constexpr std::size_t idat_at = 33;
constexpr std::size_t iend_at = 55;

TEST(PngCheck, accepts_a_complete_png)
{
    EXPECT_EQ(lab::png_fault(tiny_png), "");
}

TEST(PngCheck, refuses_the_png_cut_off_after_every_byte)
{
    for (std::size_t length = 0; length < tiny_png.size(); ++length) {
        SCOPED_TRACE("the first " + std::to_string(length) + " bytes");
        EXPECT_NE(lab::png_fault(std::string_view{tiny_png}.substr(0, length)), "");
    }
}

struct faulty_png {
    const char* what;
    std::string bytes;
    std::string_view fault;
};

void PrintTo(const faulty_png& png, std::ostream* out)
{
    *out << png.what;
}

std::string with_byte_flipped(std::string bytes, std::size_t at)
{
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

class PngFault : public testing::TestWithParam<faulty_png> {};

TEST_P(PngFault, names_what_is_wrong)
{
    EXPECT_EQ(lab::png_fault(GetParam().bytes), GetParam().fault);
}

INSTANTIATE_TEST_SUITE_P(
    PngCheck, PngFault,
    testing::Values(
        faulty_png{"text", "plot 'data/ftcs.csv'\n", "is not a PNG"},
        faulty_png{"empty", "", "is not a PNG"},
        faulty_png{"signature with a changed byte", with_byte_flipped(tiny_png, 4), "is not a PNG"},
        faulty_png{"signature only", tiny_png.substr(0, 8), "ends before its IEND chunk"},
        faulty_png{"no IEND", tiny_png.substr(0, iend_at), "ends before its IEND chunk"},
        faulty_png{"IEND cut inside", tiny_png.substr(0, iend_at + 6), "ends inside a chunk"},
        faulty_png{"IDAT cut inside", tiny_png.substr(0, idat_at + 15), "ends inside a chunk"},
        faulty_png{"IDAT before IHDR",
                   tiny_png.substr(0, 8) + tiny_png.substr(idat_at, iend_at - idat_at) +
                       tiny_png.substr(8, idat_at - 8) + tiny_png.substr(iend_at),
                   "does not begin with its IHDR chunk"},
        faulty_png{"a data byte changed", with_byte_flipped(tiny_png, idat_at + 10), "has a chunk whose CRC is wrong"},
        faulty_png{"a length past 2^31", tiny_png.substr(0, 8) + "\x80" + tiny_png.substr(9),
                   "has a chunk longer than a PNG allows"},
        faulty_png{"bytes after IEND", tiny_png + std::string(1, '\0'), "goes on past its IEND chunk"}),
    [](const testing::TestParamInfo<faulty_png>& info) {
        std::string name;
        for (const char c : std::string_view{info.param.what})
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct printed_case {
    const char* directory;
    const char* name;
    const char* printed;
};

void PrintTo(const printed_case& row, std::ostream* out)
{
    *out << '"' << row.directory << "\" and \"" << row.name << '"';
}

class PrintedPath : public testing::TestWithParam<printed_case> {};

TEST_P(PrintedPath, joins_the_directory_as_given_with_single_slashes)
{
    const lab::result_set set{GetParam().directory};
    EXPECT_EQ(set.printed_path(GetParam().name), GetParam().printed);
}

INSTANTIATE_TEST_SUITE_P(
    ResultSet, PrintedPath,
    testing::Values(printed_case{"results", "comparison.csv", "results/comparison.csv"},
                    printed_case{"results/", "comparison.csv", "results/comparison.csv"},
                    printed_case{"results//", "figures/ftcs.png", "results/figures/ftcs.png"},
                    printed_case{"a//b/", "", "a/b"},
                    printed_case{".", "x", "./x"},
                    printed_case{"./", "x", "./x"},
                    printed_case{"/", "comparison.csv", "/comparison.csv"},
                    printed_case{"//", "", "/"},
                    printed_case{"/tmp/run", "data//ftcs.csv", "/tmp/run/data/ftcs.csv"},
                    printed_case{"../up", "comparison.csv", "../up/comparison.csv"}),
    [](const testing::TestParamInfo<printed_case>& info) { return "row_" + std::to_string(info.index); });

} // namespace
