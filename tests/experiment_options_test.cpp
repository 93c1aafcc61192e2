// The options of an experiment as every front reads them: the one decimal
// grammar, rounded to the nearest double; each option's setter, which takes
// a typed value or refuses it with a fault naming the option; and the
// ADVECT_LAB_* variables, read with the same grammar and one policy.

#include "lab/environment.h"
#include "lab/experiment_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <ostream>
#include <string>

namespace {

// ---- the decimal reader -----------------------------------------------------

struct reading {
    const char* text;
    std::optional<double> value; // nothing: refused
    const char* refusal;         // a part of the message
};

void PrintTo(const reading& row, std::ostream* out)
{
    *out << "'" << row.text << "'";
}

class DecimalReader : public testing::TestWithParam<reading> {};

TEST_P(DecimalReader, reads_the_nearest_double_of_a_decimal_text_and_refuses_any_other)
{
    const reading& row = GetParam();
    SCOPED_TRACE(std::string("'") + row.text + "'");
    const lab::or_fault<double> value = lab::read_decimal(row.text);
    if (row.value) {
        ASSERT_TRUE(value) << value.why_not().message;
        EXPECT_EQ(*value, *row.value);
        return;
    }
    ASSERT_FALSE(value) << *value;
    EXPECT_EQ(value.why_not().option, "");
    EXPECT_NE(value.why_not().message.find(std::string("'") + row.text + "' " + row.refusal), std::string::npos)
        << value.why_not().message;
}

constexpr double denorm_min = std::numeric_limits<double>::denorm_min(); // 2^-1074
constexpr double largest = std::numeric_limits<double>::max();
constexpr const char* not_decimal = "is not a number written in decimal";
constexpr const char* out_of_range = "is out of range";

INSTANTIATE_TEST_SUITE_P(
    , DecimalReader,
    testing::Values(
        // Decimal whatever its form: no leading zero makes octal.
        reading{"010", 10.0, nullptr}, reading{"08", 8.0, nullptr}, reading{"+10", 10.0, nullptr},
        reading{"1e2", 100.0, nullptr}, reading{"-0.5", -0.5, nullptr}, reading{".5", 0.5, nullptr},
        reading{"5.", 5.0, nullptr}, reading{"2E-3", 0.002, nullptr},
        // The double nearest the decimal value, as the compiler reads it.
        reading{"0.1", 0.1, nullptr}, reading{"0.30000000000000004", 0.30000000000000004, nullptr},
        // Half of 2^-1074 lies between these two: the first rounds to 0, so it
        // is out of range; the second to 2^-1074.
        reading{"2.4703282292062327e-324", std::nullopt, out_of_range},
        reading{"2.4703282292062328e-324", denorm_min, nullptr},
        // Halfway from the largest double to 2^1024 lies between these two.
        reading{"1.7976931348623158e308", largest, nullptr},
        reading{"1.7976931348623159e308", std::nullopt, out_of_range},
        reading{"1e400", std::nullopt, out_of_range}, reading{"-1e400", std::nullopt, out_of_range},
        reading{"1e-400", std::nullopt, out_of_range}, reading{"0e-400", 0.0, nullptr},
        reading{"0x10", std::nullopt, not_decimal}, reading{"0x1p-3", std::nullopt, not_decimal},
        reading{" 10", std::nullopt, not_decimal}, reading{"10 ", std::nullopt, not_decimal},
        reading{"nan", std::nullopt, not_decimal}, reading{"inf", std::nullopt, not_decimal},
        reading{"", std::nullopt, not_decimal}, reading{"+", std::nullopt, not_decimal},
        reading{"1e", std::nullopt, not_decimal}, reading{"e5", std::nullopt, not_decimal},
        reading{"1.2.3", std::nullopt, not_decimal}, reading{"--1", std::nullopt, not_decimal}));

// ---- the options' setters ---------------------------------------------------

struct setting {
    const char* option;
    const char* text;
    const char* read_back; // the field's text once set; nullptr: refused
    const char* message;   // the fault's, after "--option: "
};

void PrintTo(const setting& row, std::ostream* out)
{
    *out << row.option << " '" << row.text << "'";
}

class OptionSetter : public testing::TestWithParam<setting> {};

TEST_P(OptionSetter, sets_a_typed_value_or_leaves_the_record_and_names_the_option)
{
    const setting& row = GetParam();
    SCOPED_TRACE(std::string(row.option) + " '" + row.text + "'");
    const lab::option_descriptor* option = lab::find_option(row.option);
    ASSERT_NE(option, nullptr);
    lab::experiment_options options;
    const lab::or_fault<void> set = lab::set_option(options, *option, row.text);
    if (row.read_back != nullptr) {
        ASSERT_TRUE(set) << lab::fault_text(set.why_not());
        EXPECT_EQ(lab::option_text(options, *option), row.read_back);
        return;
    }
    ASSERT_FALSE(set);
    EXPECT_EQ(set.why_not(), (lab::fault{.option = row.option, .message = row.message}));
    EXPECT_EQ(lab::option_text(options, *option), lab::option_text(lab::experiment_options{}, *option))
        << "a refused value changed the record";
}

// The catalogue's names, in its order, as the message lists them.
const std::string empty_scheme_list_message = "the list is empty: give one scheme or more from " + lab::scheme_name_list();

INSTANTIATE_TEST_SUITE_P(
    , OptionSetter,
    testing::Values(
        setting{"--courant", "0.5", "0.5", nullptr}, setting{"--courant", "10", "10", nullptr},
        setting{"--courant", "0", nullptr, "'0' is not a number with 0 < C <= 10"},
        // The next double above 10.
        setting{"--courant", "10.000000000000002", nullptr, "'10.000000000000002' is not a number with 0 < C <= 10"},
        setting{"--courant", "1e-400", nullptr,
                "'1e-400' is out of range: a number other than 0 lies between 4.94066e-324 and 1.79769e+308 in "
                "magnitude"},
        setting{"--points", "010", "10", nullptr}, setting{"--points", "1e2", "100", nullptr},
        setting{"--points", "4", "4", nullptr}, setting{"--points", "100000000", "100000000", nullptr},
        setting{"--points", "3", nullptr, "'3' is not a whole number with 4 <= J <= 100000000"},
        setting{"--points", "100000001", nullptr, "'100000001' is not a whole number with 4 <= J <= 100000000"},
        setting{"--points", "12.5", nullptr, "'12.5' is not a whole number with 4 <= J <= 100000000"},
        // Beyond an int, and beyond an unsigned 64-bit number: shown as typed.
        setting{"--points", "2147483648", nullptr, "'2147483648' is not a whole number with 4 <= J <= 100000000"},
        setting{"--points", "18446744073709551617", nullptr,
                "'18446744073709551617' is not a whole number with 4 <= J <= 100000000"},
        setting{"--points", " 10", nullptr, "' 10' is not a number written in decimal"},
        setting{"--until", "0.3", "0.3", nullptr}, setting{"--until", "0", nullptr, "'0' is not a number with T > 0"},
        setting{"--speed", "-1", nullptr, "'-1' is not a number with A > 0"},
        setting{"--speed", "1+0.5*sin(2*pi*x)", "1+0.5*sin(2*pi*x)", nullptr},
        setting{"--speed", "1e-400", nullptr,
                "'1e-400' is out of range: a number other than 0 lies between 4.94066e-324 and 1.79769e+308 in "
                "magnitude"},
        setting{"--speed", "1+y", nullptr,
                "unknown name \"y\" at position 2 in '1+y': a speed is a number, or an expression in x"},
        setting{"--form", "conservative", "conservative", nullptr},
        setting{"--form", "flux", nullptr, "unknown form 'flux'; the forms are advective, conservative"},
        setting{"--outputs", "0", nullptr, "'0' is not a whole number with 1 <= K <= 1000000"},
        setting{"--mpdata-passes", "4", "4", nullptr},
        setting{"--mpdata-passes", "5", nullptr, "'5' is not a whole number with 2 <= P <= 4"},
        setting{"--measured-levels", "20", "20", nullptr},
        setting{"--measured-levels", "0", nullptr, "'0' is not a whole number with 1 <= M <= 1000000"},
        setting{"--refinements", "13", nullptr, "'13' is not a whole number with 2 <= K <= 12"},
        setting{"--wavelength-points", "2", nullptr, "'2' is not a whole number with 3 <= M <= 100000000"},
        setting{"--schemes", "upwind,minmod", "upwind,minmod", nullptr},
        setting{"--schemes", "", nullptr, empty_scheme_list_message.c_str()},
        setting{"--profile", "sine", "sine", nullptr},
        setting{"--profile", "sine ", nullptr, "unknown profile 'sine '; a profile is one of square, sine, "
                                               "gaussian-square, wave-packet, written without spaces, or an "
                                               "expression in x"},
        setting{"--boundary", "inflow", "inflow", nullptr},
        setting{"--boundary", "open", nullptr, "unknown boundary 'open'; a boundary is periodic or inflow"},
        setting{"--inflow", "sin(t)", "sin(t)", nullptr}));

TEST(OptionValueSetter, takes_a_value_as_a_notebook_gives_it_and_refuses_it_as_the_command_line_would)
{
    lab::experiment_options options;
    const lab::option_descriptor& courant = *lab::find_option("--courant");
    const lab::option_descriptor& points = *lab::find_option("--points");
    EXPECT_TRUE(lab::set_option(options, courant, 0.25));
    EXPECT_EQ(options.courant_number, 0.25);
    EXPECT_EQ(lab::set_option(options, courant, std::numeric_limits<double>::quiet_NaN()).why_not().message,
              "'nan' is not a number with 0 < C <= 10");
    EXPECT_EQ(lab::set_option(options, points, 1e10).why_not().message,
              "'10000000000' is not a whole number with 4 <= J <= 100000000");
    EXPECT_EQ(lab::set_option(options, points, 40.5).why_not().message,
              "'40.5' is not a whole number with 4 <= J <= 100000000");
    EXPECT_TRUE(lab::set_option(options, points, 40.0));
    EXPECT_EQ(options.intervals, 40);
    EXPECT_EQ(lab::set_option(options, *lab::find_option("--profile"), 1.0).why_not(),
              (lab::fault{.option = "--profile", .message = "takes a NAME, not a number"}));
}

// Every option's default is a value its own setter takes back as it stands,
// and the defaults make an experiment that can run.
TEST(OptionTable, gives_defaults_that_read_back_through_their_setters_and_make_an_experiment)
{
    for (const lab::experiment_options& defaults : {lab::experiment_options{}, lab::convergence_defaults()}) {
        for (const lab::option_descriptor& option : lab::experiment_option_table) {
            SCOPED_TRACE(std::string(option.name));
            const std::string text = lab::option_text(defaults, option);
            if (text.empty()) {
                EXPECT_FALSE(option.automatic.empty()) << "an empty default that is no choice of the lab's";
                continue;
            }
            lab::experiment_options options = defaults;
            EXPECT_TRUE(lab::set_option(options, option, text));
            EXPECT_EQ(lab::option_text(options, option), text);
        }
        const lab::or_fault<lab::experiment> chosen = lab::choose_experiment(defaults);
        EXPECT_TRUE(chosen) << lab::fault_text(chosen.why_not());
    }
}

TEST(ChooseExperiment, refuses_a_field_set_in_code_as_its_setter_would)
{
    lab::experiment_options options;
    options.wavelength_points = 2;
    EXPECT_EQ(lab::choose_experiment(options).why_not(),
              (lab::fault{.option = "--wavelength-points",
                          .message = "'2' is not a whole number with 3 <= M <= 100000000"}));
    options = {};
    options.boundary = "open";
    EXPECT_EQ(lab::choose_experiment(options).why_not().option, "--boundary");
    options = {};
    options.schemes = "upwind,weno5";
    options.intervals = 5; // upwind's stencil fits, weno5's does not
    const lab::or_fault<lab::experiment> chosen = lab::choose_experiment(options);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(lab::fault_text(chosen.why_not()), "--points: weno5 needs at least 6 points");
}

// ---- the environment --------------------------------------------------------

struct variable_row {
    const lab::environment_number* variable;
    const char* text; // nullptr: unset
    std::optional<double> value;
    const char* message;
};

void PrintTo(const variable_row& row, std::ostream* out)
{
    *out << row.variable->name << "=" << (row.text ? row.text : "(unset)");
}

class EnvironmentVariable : public testing::TestWithParam<variable_row> {
protected:
    void TearDown() override { ::unsetenv(std::string(GetParam().variable->name).c_str()); }
};

TEST_P(EnvironmentVariable, reads_as_an_option_reads_or_is_a_fault_that_names_it)
{
    const variable_row& row = GetParam();
    const std::string name(row.variable->name);
    SCOPED_TRACE(name + "=" + (row.text ? row.text : "(unset)"));
    if (row.text)
        ::setenv(name.c_str(), row.text, 1);
    else
        ::unsetenv(name.c_str());
    const lab::or_fault<double> value = lab::read_environment_number(*row.variable);
    const lab::or_fault<void> checked = lab::check_environment();
    if (row.value) {
        ASSERT_TRUE(value) << lab::fault_text(value.why_not());
        EXPECT_EQ(*value, *row.value);
        EXPECT_TRUE(checked);
        return;
    }
    ASSERT_FALSE(value);
    EXPECT_EQ(value.why_not(), (lab::fault{.option = name, .message = row.message}));
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.why_not(), value.why_not());
}

INSTANTIATE_TEST_SUITE_P(
    , EnvironmentVariable,
    testing::Values(
        variable_row{&lab::thread_count_variable, nullptr, 0.0, nullptr},
        variable_row{&lab::thread_count_variable, "", 0.0, nullptr},
        variable_row{&lab::thread_count_variable, "4", 4.0, nullptr},
        variable_row{&lab::thread_count_variable, "0", std::nullopt,
                     "'0' is not a whole number with 1 <= N <= 1024"},
        variable_row{&lab::thread_count_variable, "1e9", std::nullopt,
                     "'1e9' is not a whole number with 1 <= N <= 1024"},
        variable_row{&lab::thread_count_variable, "two", std::nullopt, "'two' is not a number written in decimal"},
        variable_row{&lab::gnuplot_timeout_variable, nullptr, 60.0, nullptr},
        variable_row{&lab::gnuplot_timeout_variable, "30", 30.0, nullptr},
        variable_row{&lab::gnuplot_timeout_variable, "abc", std::nullopt, "'abc' is not a number written in decimal"},
        variable_row{&lab::gnuplot_timeout_variable, "2.5", std::nullopt,
                     "'2.5' is not a whole number with 1 <= S <= 2147483647"},
        variable_row{&lab::progress_after_variable, "0", 0.0, nullptr},
        variable_row{&lab::progress_after_variable, "0.5", 0.5, nullptr},
        variable_row{&lab::progress_after_variable, "-1", std::nullopt, "'-1' is not a number with S >= 0"}));

TEST(InstructionSetVariable, names_an_instruction_set_the_lab_does_not_know)
{
    ::setenv("ADVECT_LAB_ISA", "sse5", 1);
    const lab::or_fault<void> checked = lab::check_environment();
    ::unsetenv("ADVECT_LAB_ISA");
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.why_not(),
              (lab::fault{.option = "ADVECT_LAB_ISA",
                          .message = "'sse5' names no instruction set: sse2, avx2 or avx512"}));
}

// Each number that the experiment holds reaches it as the option set it:
// every one moved off its default to a value no other number takes, then
// each field of the experiment read against its option's.
TEST(ChosenExperiment, holds_every_number_option_as_it_was_set)
{
    lab::experiment_options options;
    double shrink = 0.5;
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        SCOPED_TRACE(option.name);
        if (option.number != nullptr) {
            ASSERT_TRUE(lab::set_option(options, option, options.*option.number * shrink));
            shrink *= 0.9;
        } else if (option.whole_number != nullptr) {
            ASSERT_TRUE(lab::set_option(options, option, option.automatic.empty() ? options.*option.whole_number + 1.0
                                                                                  : option.range.low));
        }
    }
    const lab::or_fault<lab::experiment> chosen = lab::choose_experiment(options);
    ASSERT_TRUE(chosen) << lab::fault_text(chosen.why_not());
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        SCOPED_TRACE(option.name);
        if (option.experiment_number != nullptr) {
            EXPECT_EQ(*chosen.*option.experiment_number, options.*option.number);
        }
        if (option.experiment_whole_number != nullptr) {
            EXPECT_EQ(*chosen.*option.experiment_whole_number, options.*option.whole_number);
        }
    }
}

// An option offered by one front to one run is offered by no other.
TEST(OptionFronts, offer_an_option_only_where_its_row_says)
{
    lab::option_descriptor command_line_only = *lab::find_option("--outputs");
    command_line_only.used_by = lab::in_comparison;
    command_line_only.fronts = lab::on_command_line;
    EXPECT_TRUE(command_line_only.offered(lab::in_comparison, lab::on_command_line));
    EXPECT_FALSE(command_line_only.offered(lab::in_comparison, lab::on_page));
    EXPECT_FALSE(command_line_only.offered(lab::in_comparison, lab::in_python));
    EXPECT_FALSE(command_line_only.offered(lab::in_stability, lab::on_command_line));
}

} // namespace
