// The lab's Fourier analysis against closed forms: the largest growth per
// step, the verdicts, the stable ranges of c and the phase speed, and the
// complex arithmetic beneath them.

#include "lab/amplification.h"
#include "lab/scheme_catalogue.h"
#include "lab/stability.h"

#include "scheme_named.h"
#include "table_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace lab;

struct growth_case {
    std::string_view scheme;
    double c;
    double largest; // the closed form
};

std::string growth_case_name(const testing::TestParamInfo<growth_case>& info)
{
    std::string name = std::string(info.param.scheme) + "_at_c_" + std::to_string(info.param.c);
    for (char& ch : name)
        if (ch == '.' || ch == '-')
            ch = '_';
    return name;
}

class LargestGrowth : public testing::TestWithParam<growth_case> {};

TEST_P(LargestGrowth, is_the_closed_form_over_theta_and_both_roots)
{
    const growth_case& row = GetParam();
    SCOPED_TRACE(std::string(row.scheme) + " at c = " + std::to_string(row.c));
    const largest_growth growth = find_largest_growth(scheme_named(row.scheme).amplification, row.c);
    EXPECT_NEAR(growth.amplification, row.largest, 1e-14 * row.largest);
    EXPECT_EQ(growth.verdict == stability_verdict::unstable, row.largest > 1.0 + growth_tolerance);
}

double ftcs_growth(double c) { return std::sqrt(1.0 + c * c); }
double leapfrog_growth(double c) { return c + std::sqrt(c * c - 1.0); }

INSTANTIATE_TEST_SUITE_P(
    ClosedForms, LargestGrowth,
    testing::Values(
        // sqrt(1 + c^2) at theta = pi/2, below and above 1.
        growth_case{"ftcs", 0.1, ftcs_growth(0.1)}, growth_case{"ftcs", 0.5, ftcs_growth(0.5)},
        growth_case{"ftcs", 0.8, ftcs_growth(0.8)}, growth_case{"ftcs", 1.0, ftcs_growth(1.0)},
        growth_case{"ftcs", 1.5, ftcs_growth(1.5)}, growth_case{"ftcs", 3.0, ftcs_growth(3.0)},
        // |1 - 2c| at theta = pi once c > 1.
        growth_case{"upwind", 1.25, 1.5}, growth_case{"upwind", 1.5, 2.0}, growth_case{"upwind", 2.5, 4.0},
        // c + sqrt(c^2 - 1) at theta = pi/2 once c > 1.
        growth_case{"leapfrog", 1.25, leapfrog_growth(1.25)}, growth_case{"leapfrog", 2.0, leapfrog_growth(2.0)},
        growth_case{"leapfrog", 3.0, leapfrog_growth(3.0)},
        // max(1, c): 1 at theta = pi, c at theta = pi/2.
        growth_case{"lax-friedrichs", 0.5, 1.0}, growth_case{"lax-friedrichs", 0.8, 1.0},
        growth_case{"lax-friedrichs", 1.5, 1.5}, growth_case{"lax-friedrichs", 2.5, 2.5},
        // |1 - 2c^2| at theta = pi once c > 1.
        growth_case{"lax-wendroff", 1.25, 2.125}, growth_case{"lax-wendroff", 1.5, 3.5},
        growth_case{"lax-wendroff", 3.0, 17.0},
        // At c = 2 it shifts by two points: G = e^{-2i theta}.
        growth_case{"beam-warming", 2.0, 1.0},
        // Both roots of modulus 1 below 1.
        growth_case{"leapfrog", 0.5, 1.0}, growth_case{"leapfrog", 0.8, 1.0}, growth_case{"rhombus", 0.6, 1.0},
        // beta = 1 - 2c: at theta = pi the roots are beta +- sqrt(beta^2 - 1); -2 - sqrt(3) at c = 1.5.
        growth_case{"rhombus", 1.5, 2.0 + std::sqrt(3.0)}),
    growth_case_name);

struct verdict_case {
    std::string_view scheme;
    double c;
    stability_verdict verdict;
};

class Verdict : public testing::TestWithParam<verdict_case> {};

TEST_P(Verdict, follows_the_largest_and_smallest_root_moduli)
{
    const verdict_case& row = GetParam();
    SCOPED_TRACE(std::string(row.scheme) + " at c = " + std::to_string(row.c));
    EXPECT_EQ(find_largest_growth(scheme_named(row.scheme).amplification, row.c).verdict, row.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Verdict,
    testing::Values(verdict_case{"leapfrog", 0.001, stability_verdict::neutral},
                    verdict_case{"leapfrog", 0.5, stability_verdict::neutral},
                    verdict_case{"leapfrog", 0.8, stability_verdict::neutral},
                    // G = -i twice at theta = pi/2: a mode grows like n (-i)^n.
                    verdict_case{"leapfrog", 1.0, stability_verdict::weakly_unstable},
                    verdict_case{"leapfrog", 1.001, stability_verdict::unstable},
                    verdict_case{"rhombus", 0.3, stability_verdict::neutral},
                    verdict_case{"rhombus", 0.6, stability_verdict::neutral},
                    // G = -1 twice at theta = pi.
                    verdict_case{"rhombus", 1.0, stability_verdict::weakly_unstable},
                    verdict_case{"upwind", 0.5, stability_verdict::stable},
                    // At c = 1 every mode moves one point per step unchanged.
                    verdict_case{"upwind", 1.0, stability_verdict::neutral},
                    verdict_case{"lax-wendroff", 0.8, stability_verdict::stable},
                    verdict_case{"lax-wendroff", 1.0, stability_verdict::neutral},
                    verdict_case{"lax-friedrichs", 0.8, stability_verdict::stable},
                    verdict_case{"beam-warming", 1.5, stability_verdict::stable},
                    verdict_case{"beam-warming", 2.0, stability_verdict::neutral},
                    verdict_case{"ftcs", 0.001, stability_verdict::unstable},
                    verdict_case{"ftcs", 0.8, stability_verdict::unstable}));

struct range_case {
    std::string_view scheme;
    double courant_max;
    bool includes_end;
};

class StableRange : public testing::TestWithParam<range_case> {};

TEST_P(StableRange, ends_where_the_first_mode_starts_to_grow_and_excludes_a_double_root)
{
    const range_case& row = GetParam();
    SCOPED_TRACE(std::string(row.scheme));
    const std::vector<largest_growth> diagram = stability_diagram(scheme_named(row.scheme).amplification);
    ASSERT_EQ(diagram.size(), static_cast<std::size_t>(courant_samples));
    const stable_range range = stable_courant_range(diagram);
    EXPECT_EQ(range.courant_max, row.courant_max);
    EXPECT_EQ(range.includes_end, row.includes_end);
}

INSTANTIATE_TEST_SUITE_P(Schemes, StableRange,
                         testing::Values(range_case{"upwind", 1.0, true},
                                         // Weakly unstable at c = 1: stable for c < 1.
                                         range_case{"leapfrog", 1.0, false}, range_case{"rhombus", 1.0, false},
                                         range_case{"lax-friedrichs", 1.0, true}, range_case{"lax-wendroff", 1.0, true},
                                         range_case{"maccormack", 1.0, true}, range_case{"beam-warming", 2.0, true},
                                         range_case{"fromm", 1.0, true},
                                         // Unstable at every c > 0: not even the first step is stable.
                                         range_case{"ftcs", 0.0, false}));

TEST(StableRange, reads_as_an_interval_of_c)
{
    EXPECT_EQ(stable_range_text({.courant_max = 1.0, .includes_end = true}), "0 < c <= 1");
    EXPECT_EQ(stable_range_text({.courant_max = 1.0, .includes_end = false}), "0 < c < 1");
    EXPECT_EQ(stable_range_text({.courant_max = 0.0, .includes_end = false}), "none");
}

// A growth factor whose largest value lies between two samples:
// G = 1 + 1e-6 e^{-((theta - theta_0) / w)^2}, theta_0 half-way between
// samples 700 and 701 and w half their spacing, so that the samples see
// only 1 + 1e-6 / e.
std::complex<double> g_between_samples(double theta)
{
    const double spacing = std::numbers::pi / theta_samples;
    const double theta_0 = 700.5 * spacing;
    const double x = (theta - theta_0) / (0.5 * spacing);
    return 1.0 + 1e-6 * std::exp(-x * x);
}

amplification_roots peak_between_samples(double, std::complex<double> shift)
{
    const double theta = -std::atan2(shift.imag(), shift.real());
    return {.count = 1, .root = {g_between_samples(theta), 0.0}};
}

TEST(LargestGrowth, finds_a_growth_that_lies_between_two_samples_and_where_it_is)
{
    const largest_growth growth = find_largest_growth(peak_between_samples, 0.5);
    EXPECT_NEAR(growth.amplification, 1.0 + 1e-6, 1e-14);
    EXPECT_NEAR(growth.at_theta, 700.5 * std::numbers::pi / theta_samples, 1e-7);
    EXPECT_EQ(growth.verdict, stability_verdict::unstable);
}

TEST(Catalogue, gives_every_linear_scheme_its_growth_factor_and_no_nonlinear_one_any)
{
    for (const lab_scheme& scheme : lab_schemes()) {
        SCOPED_TRACE(std::string(scheme.name));
        EXPECT_EQ(scheme.linear, scheme.amplification != nullptr);
        if (scheme.amplification) {
            EXPECT_EQ(scheme.amplification(0.5, {1.0, 0.0}).count, scheme.time_levels - 1);
        }
    }
}

// Each linear scheme's growth factors as the textbooks write them (LeVeque,
// Trefethen), with s = e^{-i theta}: the residual that vanishes at each G, G
// minus the closed form for a two-level scheme, the quadratic whose roots are
// the two G for a three-level one. Fromm's update is the mean of
// Lax-Wendroff's and Beam-Warming's, so its G is the mean of theirs;
// MacCormack's stages multiply out to Lax-Wendroff's G.
using complex = std::complex<double>;

complex lax_wendroff_g(double c, double theta)
{
    return complex(1.0 - c * c * (1.0 - std::cos(theta)), -c * std::sin(theta));
}

complex beam_warming_g(double c, double theta)
{
    const complex s = std::polar(1.0, -theta);
    return 1.0 - c / 2.0 * (3.0 - 4.0 * s + s * s) + c * c / 2.0 * (1.0 - 2.0 * s + s * s);
}

struct growth_closed_form {
    std::string_view scheme;
    complex (*residual)(complex g, double c, double theta);
};

const growth_closed_form growth_closed_forms[] = {
    {"ftcs", [](complex g, double c, double theta) { return g - complex(1.0, -c * std::sin(theta)); }},
    {"leapfrog",
     [](complex g, double c, double theta) { return g * g + complex(0.0, 2.0 * c * std::sin(theta)) * g - 1.0; }},
    {"upwind", [](complex g, double c, double theta) { return g - (1.0 - c * (1.0 - std::polar(1.0, -theta))); }},
    {"rhombus",
     [](complex g, double c, double theta) {
         const complex s = std::polar(1.0, -theta);
         return g * g - (1.0 - 2.0 * c) * (1.0 - s) * g - s;
     }},
    {"lax-friedrichs",
     [](complex g, double c, double theta) { return g - complex(std::cos(theta), -c * std::sin(theta)); }},
    {"lax-wendroff", [](complex g, double c, double theta) { return g - lax_wendroff_g(c, theta); }},
    {"maccormack", [](complex g, double c, double theta) { return g - lax_wendroff_g(c, theta); }},
    {"beam-warming", [](complex g, double c, double theta) { return g - beam_warming_g(c, theta); }},
    {"fromm",
     [](complex g, double c, double theta) { return g - (lax_wendroff_g(c, theta) + beam_warming_g(c, theta)) / 2.0; }},
};

struct linear_scheme_row {
    std::string name;
    const lab_scheme* scheme;
};

std::vector<linear_scheme_row> linear_scheme_rows()
{
    std::vector<linear_scheme_row> rows;
    for (const lab_scheme& scheme : lab_schemes())
        if (scheme.linear)
            rows.push_back({std::string(scheme.name), &scheme});
    return rows;
}

class LinearScheme : public testing::TestWithParam<linear_scheme_row> {};

TEST_P(LinearScheme, has_the_textbook_growth_factor_at_every_theta_and_c)
{
    const lab_scheme& scheme = *GetParam().scheme;
    const auto form = std::ranges::find(growth_closed_forms, scheme.name, &growth_closed_form::scheme);
    ASSERT_NE(form, std::end(growth_closed_forms)) << "no closed form for " << scheme.name;
    for (const double c : {0.1, 0.5, 0.8, 1.0, 1.3, 2.0, 3.0}) {
        for (int i = -64; i <= 64; ++i) {
            const double theta = i * std::numbers::pi / 64.0;
            SCOPED_TRACE("c = " + std::to_string(c) + ", theta = " + std::to_string(theta));
            const amplification_roots roots = scheme.amplification(c, {std::cos(theta), -std::sin(theta)});
            ASSERT_EQ(roots.count, scheme.time_levels - 1);
            for (int r = 0; r < roots.count; ++r) {
                const complex g = roots.root[static_cast<std::size_t>(r)];
                const double scale = (1.0 + c) * (1.0 + c) * (1.0 + std::norm(g));
                EXPECT_LE(std::abs(form->residual(g, c, theta)), 16.0 * DBL_EPSILON * scale) << "G = " << g;
            }
        }
    }
}

// The catalogue's step and its G belong together: the step taken by its
// sweep on the real and imaginary parts of a mode, on levels n (and n - 1)
// filled with G^n e^{ij theta}, moves the mode on by G.
TEST_P(LinearScheme, s_sweep_multiplies_a_fourier_mode_by_its_growth_factor)
{
    const lab_scheme& scheme = *GetParam().scheme;
    ASSERT_NE(scheme.sweep, nullptr);
    constexpr int points = 8;
    constexpr int margin = schemes::ghost_points;
    for (const double c : {0.3, 0.8, 1.0, 1.7}) {
        for (const double theta : {0.05, 0.7, 1.9, 3.0}) {
            SCOPED_TRACE("c = " + std::to_string(c) + ", theta = " + std::to_string(theta));
            const amplification_roots roots = scheme.amplification(c, {std::cos(theta), -std::sin(theta)});
            for (int r = 0; r < roots.count; ++r) {
                const complex g = roots.root[static_cast<std::size_t>(r)];
                // Level n - 1 holds e^{ij theta}, level n G e^{ij theta}; a
                // two-level step reads level n alone.
                std::array<std::vector<double>, 2> current, previous, next;
                for (int part = 0; part < 2; ++part) {
                    for (std::vector<double>* level : {&current[part], &previous[part], &next[part]})
                        level->assign(points + 2 * margin, 0.0);
                    for (int j = -margin; j < points + margin; ++j) {
                        const complex mode = std::polar(1.0, j * theta);
                        const complex grown = g * mode;
                        current[part][static_cast<std::size_t>(j + margin)] = part == 0 ? grown.real() : grown.imag();
                        previous[part][static_cast<std::size_t>(j + margin)] = part == 0 ? mode.real() : mode.imag();
                    }
                    const schemes::level_window window{.current = current[part].data() + margin,
                                                       .previous = previous[part].data() + margin, .n = 1};
                    scheme.sweep(window, next[part].data() + margin, 0, points - 1, {.c = c});
                }
                for (int j = 0; j < points; ++j) {
                    const complex stepped(next[0][static_cast<std::size_t>(j + margin)],
                                          next[1][static_cast<std::size_t>(j + margin)]);
                    const complex expected = g * g * std::polar(1.0, j * theta);
                    const double scale = (1.0 + c) * (1.0 + c) * (1.0 + std::norm(g));
                    EXPECT_LE(std::abs(stepped - expected), 64.0 * DBL_EPSILON * scale) << "G = " << g << " at point " << j;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(, LinearScheme, testing::ValuesIn(linear_scheme_rows()), row_name{});

// MacCormack's two stages multiply out to Lax-Wendroff's one for the linear
// equation; only the order of the roundings differs.
TEST(GrowthFactor, of_maccormack_is_lax_wendroffs_to_rounding)
{
    const amplification_function maccormack = scheme_named("maccormack").amplification;
    const amplification_function lax_wendroff = scheme_named("lax-wendroff").amplification;
    for (const double c : {0.1, 0.5, 0.8, 1.0, 1.7}) {
        SCOPED_TRACE("c = " + std::to_string(c));
        for (const std::complex<double> shift : sampled_shifts()) {
            const std::complex<double> difference = maccormack(c, shift).root[0] - lax_wendroff(c, shift).root[0];
            EXPECT_LE(modulus(difference), 8.0 * DBL_EPSILON * (1.0 + c) * (1.0 + c)) << "at " << shift;
        }
    }
}

TEST(SampleGrids, hold_pi_over_2_pi_and_the_courant_numbers_1_and_2_exactly)
{
    EXPECT_EQ(sampled_theta(theta_samples / 2), std::numbers::pi / 2.0);
    EXPECT_EQ(sampled_theta(theta_samples), std::numbers::pi);
    EXPECT_EQ(sampled_courant(courant_divisions), 1.0);
    EXPECT_EQ(sampled_courant(2 * courant_divisions), 2.0);
    EXPECT_EQ(sampled_courant(courant_samples), 3.0);
    EXPECT_EQ(sampled_shifts().size(), static_cast<std::size_t>(theta_samples));
    // sin(pi/2) rounds to 1 exactly, and cos(pi) to -1.
    EXPECT_EQ(sampled_shifts()[theta_samples / 2 - 1].imag(), -1.0);
    EXPECT_EQ(sampled_shifts()[theta_samples - 1].real(), -1.0);
}

TEST(PhaseSpeed, of_leapfrog_is_asin_of_c_sin_theta_over_c_theta)
{
    const double c = 0.8;
    const mode_curves curves = trace_modes(scheme_named("leapfrog").amplification, c);
    for (int i = 1; i <= theta_samples; i += 97) {
        const double theta = sampled_theta(i);
        SCOPED_TRACE("theta = " + std::to_string(theta));
        EXPECT_NEAR(curves.phase_speed[static_cast<std::size_t>(i - 1)], std::asin(c * std::sin(theta)) / (c * theta),
                    1e-12);
        EXPECT_NEAR(curves.amplification[static_cast<std::size_t>(i - 1)], 1.0, 1e-15);
    }
}

TEST(PhaseSpeed, of_every_linear_scheme_tends_to_1_as_theta_tends_to_0)
{
    for (const lab_scheme& scheme : lab_schemes()) {
        if (!scheme.linear)
            continue;
        SCOPED_TRACE(std::string(scheme.name));
        const mode_curves curves = trace_modes(scheme.amplification, 0.8);
        EXPECT_NEAR(curves.phase_speed.front(), 1.0, 1e-5);
        EXPECT_NEAR(curves.amplification.front(), 1.0, 1e-5);
    }
}

TEST(Catalogue, reports_the_limited_schemes_as_nonlinear_with_no_growth_factor)
{
    for (const std::string_view name : {"minmod", "superbee", "mc", "van-leer"}) {
        SCOPED_TRACE(std::string(name));
        EXPECT_FALSE(scheme_named(name).linear);
        EXPECT_FALSE(unstable_growth(scheme_named(name), 5.0));
    }
}

TEST(PhaseSpeed, of_upwind_at_theta_pi_is_one_over_c)
{
    // G(pi) = 1 - 2c < 0: the 2 dx wave turns by pi per step, as if moving 1/c too fast.
    const mode_curves curves = trace_modes(scheme_named("upwind").amplification, 0.8);
    EXPECT_NEAR(curves.phase_speed.back(), 1.25, 1e-15);
}

TEST(PhaseSpeed, of_the_rhombus_scheme_follows_its_physical_root_through_theta_pi)
{
    // At theta = pi the roots are beta +- i sqrt(1 - beta^2), where the
    // principal square root jumps sides; the physical mode, moving right, is
    // the one with arg G = -acos(beta).
    const double c = 0.8;
    const double beta = 1.0 - 2.0 * c;
    const mode_curves curves = trace_modes(scheme_named("rhombus").amplification, c);
    EXPECT_NEAR(curves.phase_speed.back(), std::acos(beta) / (c * std::numbers::pi), 1e-12);
}

TEST(PrincipalSqrt, gives_the_root_with_nonnegative_real_part_and_squares_back)
{
    struct row {
        std::complex<double> z, root;
    };
    for (const row& r : {row{{-4.0, 0.0}, {0.0, 2.0}}, row{{-4.0, -0.0}, {0.0, -2.0}}, row{{3.0, 4.0}, {2.0, 1.0}},
                         row{{-3.0, 4.0}, {1.0, 2.0}}, row{{-3.0, -4.0}, {1.0, -2.0}}, row{{0.0, 2.0}, {1.0, 1.0}},
                         row{{0.0, 0.0}, {0.0, 0.0}}, row{{9.0, 0.0}, {3.0, 0.0}}}) {
        SCOPED_TRACE(std::to_string(r.z.real()) + " + " + std::to_string(r.z.imag()) + "i");
        const std::complex<double> root = principal_sqrt(r.z);
        EXPECT_EQ(root.real(), r.root.real());
        EXPECT_EQ(root.imag(), r.root.imag());
    }
}

TEST(MonicQuadraticRoots, have_the_sum_minus_p_and_the_product_q)
{
    const std::complex<double> p{0.3, -1.7};
    const std::complex<double> q{-0.6, 0.8};
    const amplification_roots roots = monic_quadratic_roots(p, q);
    ASSERT_EQ(roots.count, 2);
    const std::complex<double> sum = roots.root[0] + roots.root[1];
    const std::complex<double> product = schemes::complex_product(roots.root[0], roots.root[1]);
    EXPECT_NEAR(sum.real(), -p.real(), 1e-15);
    EXPECT_NEAR(sum.imag(), -p.imag(), 1e-15);
    EXPECT_NEAR(product.real(), q.real(), 1e-15);
    EXPECT_NEAR(product.imag(), q.imag(), 1e-15);
}

TEST(UnstableGrowth, names_the_largest_growth_of_an_unstable_scheme_only)
{
    const std::optional<double> ftcs = unstable_growth(scheme_named("ftcs"), 0.8);
    ASSERT_TRUE(ftcs);
    EXPECT_NEAR(*ftcs, std::sqrt(1.64), 1e-15);
    EXPECT_FALSE(unstable_growth(scheme_named("upwind"), 0.8));
    EXPECT_FALSE(unstable_growth(scheme_named("upwind"), 1.0));
    // Weakly unstable, with no |G| > 1: no growth factor to name.
    EXPECT_FALSE(unstable_growth(scheme_named("leapfrog"), 1.0));
}

TEST(GrowthCurve, of_upwind_is_the_closed_form_sqrt_of_1_minus_4c_1_minus_c_sin2_half_theta)
{
    const double c = 0.8;
    const std::vector<double> growth = trace_growth(scheme_named("upwind").amplification, c);
    ASSERT_EQ(growth.size(), static_cast<std::size_t>(theta_samples));
    for (int i = 1; i <= theta_samples; i += 89) {
        const double theta = sampled_theta(i);
        SCOPED_TRACE("theta = " + std::to_string(theta));
        const double half = std::sin(theta / 2.0);
        EXPECT_NEAR(growth[static_cast<std::size_t>(i - 1)], std::sqrt(1.0 - 4.0 * c * (1.0 - c) * half * half), 1e-14);
    }
}

TEST(InstabilityWarning, names_a_linear_scheme_that_grows_and_a_nonlinear_one_beyond_its_stated_c)
{
    using schemes::time_integrator;
    struct row {
        std::string_view scheme;
        double c;
        time_integrator integrator;
        std::string_view warning; // empty: none
    };
    for (const row& r : {
             row{"ftcs", 0.8, time_integrator::ssp_rk3, "ftcs is unstable at c = 0.8: a mode grows by up to 1.280625 per step"},
             row{"upwind", 1.0, time_integrator::ssp_rk3, ""},
             row{"upwind", 1.5, time_integrator::ssp_rk3, "upwind is unstable at c = 1.5: a mode grows by up to 2.000000 per step"},
             row{"minmod", 1.0, time_integrator::ssp_rk3, ""},
             row{"minmod", 1.5, time_integrator::rk4,
                 "minmod is beyond its stated range at c = 1.5: nonlinear, total-variation diminishing for 0 <= c <= 1"},
             row{"mpdata", 1.01, time_integrator::ssp_rk3,
                 "mpdata is beyond its stated range at c = 1.01: nonlinear, positive for 0 <= c <= 1"},
             row{"weno5", 0.5, time_integrator::ssp_rk3, ""},
             // WENO5's stated range is its integrator's.
             row{"weno5", 1.2, time_integrator::ssp_rk3,
                 "weno5 is beyond its stated range at c = 1.2: nonlinear, stable for c up to about 1"},
             row{"weno5", 1.2, time_integrator::rk4, ""},
         }) {
        SCOPED_TRACE(std::string(r.scheme) + " at c = " + std::to_string(r.c));
        const std::optional<std::string> warning = instability_warning(scheme_named(r.scheme), r.c, r.integrator);
        EXPECT_EQ(warning.value_or(""), r.warning);
    }
}

} // namespace
