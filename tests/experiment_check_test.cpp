// The checks an experiment meets in the library, before any work starts,
// whoever calls it: each fault is a message that names the option at fault.

#include "lab/experiment_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace {

lab::experiment textbook_experiment()
{
    return lab::experiment{.schemes = {lab::find_scheme("upwind"), lab::find_scheme("minmod")},
                           .profile = *lab::initial_profile::from_text("gaussian-square")};
}

struct check_case {
    const char* fault;
    std::function<void(lab::experiment&)> change;
    const char* option; // nullptr: the experiment can run
    const char* message;
};

// A failing row names its fault.
void PrintTo(const check_case& row, std::ostream* out)
{
    *out << row.fault;
}

class ExperimentCheck : public testing::TestWithParam<check_case> {};

TEST_P(ExperimentCheck, refuses_the_fault_with_a_message_naming_its_option)
{
    const check_case& row = GetParam();
    SCOPED_TRACE(row.fault);
    lab::experiment settings = textbook_experiment();
    row.change(settings);
    const lab::or_fault<void> checked = lab::check_experiment(settings);
    if (row.option == nullptr) {
        EXPECT_TRUE(checked) << lab::fault_text(checked.why_not());
        return;
    }
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.why_not(), (lab::fault{.option = row.option, .message = row.message}));
}

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

void use_profile(lab::experiment& settings, const char* text)
{
    lab::or_fault<lab::initial_profile> profile = lab::initial_profile::from_text(text);
    ASSERT_TRUE(profile) << lab::fault_text(profile.why_not());
    settings.profile = std::move(*profile);
}

INSTANTIATE_TEST_SUITE_P(
    , ExperimentCheck,
    testing::Values(
        check_case{"none", [](lab::experiment&) {}, nullptr, ""},
        check_case{"no scheme", [](lab::experiment& s) { s.schemes.clear(); }, "--schemes", "no scheme to run"},
        check_case{"c of 0", [](lab::experiment& s) { s.courant_number = 0.0; },
                   "--courant", "'0' is not a number with 0 < C <= 10"},
        check_case{"c not a number", [](lab::experiment& s) { s.courant_number = nan; },
                   "--courant", "'nan' is not a number with 0 < C <= 10"},
        check_case{"c above 10", [](lab::experiment& s) { s.courant_number = 10.5; },
                   "--courant", "'10.5' is not a number with 0 < C <= 10"},
        check_case{"three intervals", [](lab::experiment& s) { s.intervals = 3; },
                   "--points", "'3' is not a whole number with 4 <= J <= 100000000"},
        // A stencil of reach_left + reach_right + 1 points must fit inside
        // the swept points: all J periodic, 1..J-1 with inflow.
        check_case{"a stencil as wide as the periodic sweep", [](lab::experiment& s) { s.intervals = 4; }, nullptr, ""},
        check_case{"a stencil wider than the periodic sweep",
                   [](lab::experiment& s) { s.schemes = {lab::find_scheme("weno5")}, s.intervals = 5; },
                   "--points", "weno5 needs at least 6 points"},
        check_case{"a stencil as wide as the inflow sweep",
                   [](lab::experiment& s) { s.boundary = lab::find_boundary("inflow"), s.intervals = 5; }, nullptr, ""},
        check_case{"a stencil wider than the inflow sweep",
                   [](lab::experiment& s) { s.boundary = lab::find_boundary("inflow"), s.intervals = 4; },
                   "--points", "minmod needs at least 5 points"},
        check_case{"a wide stencil wider than the inflow sweep",
                   [](lab::experiment& s) {
                       s.schemes = {lab::find_scheme("weno5")}, s.boundary = lab::find_boundary("inflow"), s.intervals = 6;
                   },
                   "--points", "weno5 needs at least 7 points"},
        check_case{"no boundary", [](lab::experiment& s) { s.boundary = nullptr; },
                   "--boundary", "no boundary; a boundary is periodic or inflow"},
        check_case{"an endless run", [](lab::experiment& s) { s.end_time = inf; },
                   "--until", "'inf' is not a number with T > 0"},
        check_case{"more steps than an int holds", [](lab::experiment& s) { s.end_time = 1e300; },
                   "--until", "T = 1e+300 takes 1.25e+302 steps of dt = 0.008, more than 2147483647"},
        check_case{"no step", [](lab::experiment& s) { s.end_time = 1e-6; },
                   "--until", "T = 1e-06 is less than half a time step (dt = 0.008)"},
        check_case{"no outputs", [](lab::experiment& s) { s.outputs = 0; }, "--outputs", "'0' is not a whole number with 1 <= K <= 1000000"},
        check_case{"more outputs than steps", [](lab::experiment& s) { s.outputs = 200, s.end_time = 0.1; },
                   "--outputs", "200 outputs are more than the 13 steps"},
        check_case{"a speed below 0", [](lab::experiment& s) { s.speed = -1.0; }, "--speed", "'-1' is not a number with A > 0"},
        check_case{"five passes", [](lab::experiment& s) { s.passes = 5; }, "--mpdata-passes", "'5' is not a whole number with 2 <= P <= 4"},
        check_case{"more measured levels than the range", [](lab::experiment& s) { s.measured_levels = 2'000'000; },
                   "--measured-levels", "'2000000' is not a whole number with 1 <= M <= 1000000"},
        check_case{"a profile not finite at a grid point",
                   // x_3 = 3 (1/20), rounded twice
                   [](lab::experiment& s) { use_profile(s, "x > 0.1 && x < 0.2 ? sqrt(-1) : 0"), s.intervals = 20; },
                   "--profile", "'x > 0.1 && x < 0.2 ? sqrt(-1) : 0' is not a finite number at x = 0.15"},
        // Finite between the grid points as well, but too large to add up.
        check_case{"a profile whose integral is not finite",
                   [](lab::experiment& s) { use_profile(s, "exp(1e6*(x-0.1)*(0.2-x))"), s.intervals = 10; },
                   "--profile", "the integral of 'exp(1e6*(x-0.1)*(0.2-x))' over [0, 1] cannot be brought within 1e-10 of its "
                   "value by adaptive quadrature: it diverges, is not finite, or is too sharp to resolve"},
        // Finite at every grid point, but 1/(x - 0.505) has no integral across 0.505.
        check_case{"a profile whose integral diverges", [](lab::experiment& s) { use_profile(s, "1/(x-0.505)"); },
                   "--profile", "the integral of '1/(x-0.505)' over [0, 1] cannot be brought within 1e-10 of its "
                   "value by adaptive quadrature: it diverges, is not finite, or is too sharp to resolve"}),
    [](const testing::TestParamInfo<check_case>& info) {
        std::string name = info.param.fault;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

} // namespace

// A failing comparison of faults shows both as words, not as their bytes.
TEST(Fault, prints_in_a_failure_as_its_option_and_its_message)
{
    EXPECT_EQ(testing::PrintToString(lab::fault{.option = "--points", .message = "'3' is too few"}),
              R"({option "--points", message "'3' is too few"})");
    EXPECT_EQ(testing::PrintToString(lab::fault{.option = "", .message = "no scheme is chosen"}),
              R"({option "", message "no scheme is chosen"})");
}
