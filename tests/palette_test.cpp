// The schemes' colours: CIEDE2000 against Sharma, Wu and Dalal's published
// test pairs, the deuteranope's view against what its simulation must keep,
// and the palette's distances, for full colour vision and for a deuteranope.

#include "lab/palette.h"
#include "lab/scheme_catalogue.h"

#include "colour_difference.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace {

struct sharma_pair {
    lab_colour first, second;
    double difference;
};

// Table 1 of Sharma, Wu and Dalal, "The CIEDE2000 color-difference formula:
// implementation notes, supplementary test data, and mathematical
// observations", Color Res. Appl. 30 (2005) 21-30, to its four decimals.
const sharma_pair sharma_pairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(Ciede2000, gives_sharma_wu_and_dalal_s_differences_either_way_round)
{
    for (std::size_t i = 0; i < std::size(sharma_pairs); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i + 1));
        const sharma_pair& pair = sharma_pairs[i];
        EXPECT_NEAR(ciede2000(pair.first, pair.second), pair.difference, 5e-5);
        EXPECT_NEAR(ciede2000(pair.second, pair.first), pair.difference, 5e-5);
    }
}

TEST(Ciede2000, puts_black_and_white_100_apart_through_the_srgb_conversion)
{
    EXPECT_NEAR(seen_difference("#000000", "#ffffff", false), 100.0, 1e-9);
    const lab_colour white = lab_of(linear_rgb_of("#ffffff"));
    EXPECT_NEAR(white.a, 0.0, 1e-9);
    EXPECT_NEAR(white.b, 0.0, 1e-9);
}

TEST(DeuteranopeView, keeps_greys_and_merges_what_differs_in_the_missing_cone_alone)
{
    // Each row of the matrix sums to 1, to its six decimals.
    for (const char* grey : {"#000000", "#404040", "#808080", "#ffffff"}) {
        SCOPED_TRACE(grey);
        EXPECT_LT(seen_difference(grey, grey, true), 1e-12);
        const linear_rgb seen = deuteranope_view(linear_rgb_of(grey));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(seen[i], linear_rgb_of(grey)[i], 2e-6);
    }
    // The classic confusion: a red and a green that full colour vision
    // tells far apart look nearly alike to a deuteranope.
    EXPECT_GT(seen_difference("#ff0000", "#9e8a00", false), 40.0);
    EXPECT_LT(seen_difference("#ff0000", "#9e8a00", true), 10.0);
}

// Relative luminance of an sRGB colour, as WCAG 2 defines it, and the
// contrast of two colours.
double relative_luminance(std::string_view hex)
{
    const linear_rgb rgb = linear_rgb_of(hex);
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}
double contrast(std::string_view first, std::string_view second)
{
    const double a = relative_luminance(first);
    const double b = relative_luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

TEST(Contrast, gives_wcag_s_21_to_1_for_black_on_white_and_4_5_for_its_grey)
{
    EXPECT_NEAR(contrast("#000000", "#ffffff"), 21.0, 1e-9);
    // #767676 is the lightest grey WCAG's examples give 4.5:1 on white.
    EXPECT_NEAR(contrast("#767676", "#ffffff"), 4.54, 0.01);
}

TEST(SchemeLine, gives_every_scheme_of_the_catalogue_a_line_of_its_own_by_its_name)
{
    std::set<std::string_view> colours;
    for (const lab::lab_scheme& scheme : lab::lab_schemes()) {
        SCOPED_TRACE(std::string(scheme.name));
        EXPECT_EQ(lab::line_of(scheme).scheme, scheme.name);
        EXPECT_TRUE(colours.insert(lab::scheme_colour(scheme)).second);
    }
    // And no line for a scheme the catalogue lacks: a renamed scheme keeps none.
    for (const lab::scheme_line& line : lab::scheme_lines) {
        SCOPED_TRACE(std::string(line.scheme));
        EXPECT_NE(lab::find_scheme(line.scheme), nullptr);
    }
    lab::lab_scheme unknown = lab::lab_schemes()[0];
    unknown.name = "no-such-scheme";
    EXPECT_THROW((void)lab::line_of(unknown), std::invalid_argument);
}

struct vision_row {
    std::string name;
    bool deuteranope;
    double same_dash;  // every pair of lines of one dash
    double between;    // every pair of the palette's colours
    double from_black; // the exact solution and the |G| = 1 line
};

class Palette : public testing::TestWithParam<vision_row> {};

TEST_P(Palette, keeps_lines_of_one_dash_far_apart_every_pair_apart_and_each_away_from_black)
{
    const vision_row& row = GetParam();
    const auto& lines = lab::scheme_lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(std::string(lines[i].scheme) + " " + std::string(lines[i].colour));
        EXPECT_GE(seen_difference(lines[i].colour, "#000000", row.deuteranope), row.from_black);
        for (std::size_t j = i + 1; j < lines.size(); ++j)
            EXPECT_GE(seen_difference(lines[i].colour, lines[j].colour, row.deuteranope),
                      lines[i].dash == lines[j].dash ? row.same_dash : row.between)
                << "and " << lines[j].scheme;
    }
}

INSTANTIATE_TEST_SUITE_P(, Palette,
                         testing::Values(vision_row{"full colour vision", false, 29.0, 14.0, 30.0},
                                         vision_row{"deuteranopia", true, 21.0, 8.0, 28.0}),
                         row_name{});

TEST(PaletteLines, draws_every_line_at_least_3_to_1_on_the_white_background)
{
    for (const lab::scheme_line& line : lab::scheme_lines) {
        SCOPED_TRACE(std::string(line.scheme) + " " + std::string(line.colour));
        EXPECT_GE(contrast(line.colour, "#ffffff"), 3.0);
    }
}

TEST(PaletteLines, gives_each_dash_five_lines_and_a_pattern_that_tells_it_from_the_others)
{
    for (const lab::line_dash dash : {lab::line_dash::solid, lab::line_dash::dashed, lab::line_dash::dash_dot}) {
        SCOPED_TRACE(static_cast<int>(dash));
        EXPECT_EQ(std::count_if(lab::scheme_lines.begin(), lab::scheme_lines.end(),
                                [&](const lab::scheme_line& line) { return line.dash == dash; }),
                  5);
        EXPECT_EQ(lab::dash_lengths(dash).size() % 2, 0U);
    }
    EXPECT_TRUE(lab::dash_lengths(lab::line_dash::solid).empty());
    EXPECT_NE(lab::dash_lengths(lab::line_dash::dashed).size(), lab::dash_lengths(lab::line_dash::dash_dot).size());
}

} // namespace
