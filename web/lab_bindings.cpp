// The lab's library as the page calls it from JavaScript: the catalogue, the
// table of an experiment's options with their reading and checks, the
// library's number reader and texts, the stability of a linear scheme, the comparison
// table of a whole run, and the library's runner, stepped a few steps at a
// time for the animation. Everything numerical is the library's own, so the page's
// numbers are the command line's to the bit.

#include "lab/comparison.h"
#include "lab/boundary.h"
#include "lab/experiment.h"
#include "lab/experiment_check.h"
#include "lab/experiment_options.h"
#include "lab/experiment_runner.h"
#include "lab/number_text.h"
#include "lab/measurement.h"
#include "lab/profile.h"
#include "lab/palette.h"
#include "lab/scheme_catalogue.h"
#include "lab/stability.h"
#include "lab/time_integration.h"

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <optional>
#include <limits>
#include <string>
#include <vector>

namespace {

using emscripten::val;

// The page's experiment is the texts of its controls, each by its option's
// name without the "--" (courant, points, mpdata-passes, ...), set in the
// record through the library's table as the command line sets it. An option
// left out keeps its default; one left empty whose default is the lab's own
// choice keeps that: every scheme for the schemes, as many levels as the
// march affords for measured-levels.
lab::or_fault<lab::experiment_options> options_from_texts(const val& texts)
{
    lab::experiment_options options;
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        if (!option.offered(lab::in_comparison, lab::on_page))
            continue;
        const val given = texts[std::string(option.name.substr(2))];
        if (given.isUndefined() || given.isNull())
            continue;
        const std::string text = val::global("String")(given).as<std::string>();
        if (text.empty() && !option.automatic.empty())
            continue;
        if (const lab::or_fault<void> set = lab::set_option(options, option, text); !set)
            return set.why_not();
    }
    return options;
}

// Above this the page's memory, a 32-bit WebAssembly heap that the live run
// and the whole run may each hold, would not do.
constexpr std::size_t page_run_bytes = std::size_t{1} << 30;

// The experiment, checked as the command line checks it, with its faults;
// and one the page cannot hold.
lab::or_fault<lab::experiment> page_experiment(const val& texts)
{
    const lab::or_fault<lab::experiment_options> options = options_from_texts(texts);
    if (!options)
        return options.why_not();
    lab::or_fault<lab::experiment> chosen = lab::choose_experiment(*options);
    if (!chosen)
        return chosen;
    const std::size_t bytes = lab::experiment_storage_bytes(*chosen, lab::lay_out_grid(*chosen));
    if (bytes > page_run_bytes) {
        // The estimate saturates at the largest size_t, which a 32-bit heap
        // makes 4 GiB: say "more than" there, and round up in whole MB without
        // the sum that would wrap past it.
        constexpr std::size_t megabyte = std::size_t{1} << 20;
        const std::string needed = bytes == std::numeric_limits<std::size_t>::max()
                                       ? "more than " + std::to_string(bytes / megabyte)
                                       : std::to_string(bytes / megabyte + (bytes % megabyte != 0 ? 1 : 0));
        return lab::fault{.option = "--points",
                          .message = "the run needs " + needed + " MB of memory, more than the page's "
                                     + std::to_string(page_run_bytes / megabyte) + " MB; the command line runs it"};
    }
    return chosen;
}

// null, or the fault: {option: "--points", field: "points", message: the
// command line's text}.
val experiment_fault(const val& texts)
{
    const lab::or_fault<lab::experiment> chosen = page_experiment(texts);
    if (chosen)
        return val::null();
    const lab::fault& why_not = chosen.why_not();
    val fault = val::object();
    fault.set("option", why_not.option);
    fault.set("field", why_not.option.starts_with("--") ? why_not.option.substr(2) : std::string{});
    fault.set("message", lab::fault_text(why_not));
    return fault;
}

// What the controls show of an experiment the library accepts: N, dt, N dt,
// the points marched, the output levels and the command line's note where N dt is not T; null
// for one it refuses.
val experiment_grid_of(const val& texts)
{
    const lab::or_fault<lab::experiment> chosen = page_experiment(texts);
    if (!chosen)
        return val::null();
    const lab::experiment_grid grid = lab::lay_out_grid(*chosen);
    val record = val::object();
    record.set("steps", grid.steps);
    record.set("timeStep", grid.time_step);
    record.set("endTime", grid.end_time);
    record.set("domainPoints", grid.domain_points);
    val outputs = val::array();
    for (const int n : grid.output_levels)
        outputs.call<void>("push", n);
    record.set("outputLevels", outputs);
    const std::optional<std::string> note = lab::end_time_note(*chosen, grid);
    record.set("note", note ? val("note: " + *note) : val::null());
    return record;
}

// A number of the page's own (steps per frame, the time t of a link), read
// as every option's number is and checked against its range: {value} or
// {message}, the message as a fault of an option gives it.
val read_page_number(const std::string& text, double low, bool low_included, double high, bool whole,
                     const std::string& symbol)
{
    const lab::number_range range{.low = low, .low_included = low_included, .high = high, .whole = whole};
    const lab::or_fault<double> value = lab::read_in_range(range, symbol, text);
    val record = val::object();
    if (value)
        record.set("value", *value);
    else
        record.set("message", value.why_not().message);
    return record;
}

// The options a comparison takes, in the help's order, with the command
// line's texts: the page's controls, its defaults and its query.
val option_table()
{
    val table = val::array();
    const lab::experiment_options defaults;
    for (const lab::option_descriptor& option : lab::experiment_option_table) {
        if (!option.offered(lab::in_comparison, lab::on_page))
            continue;
        val entry = val::object();
        entry.set("name", std::string(option.name.substr(2)));
        entry.set("option", std::string(option.name));
        entry.set("valueName", std::string(option.value_name));
        entry.set("help", lab::option_help(option));
        entry.set("defaultText", lab::option_text(defaults, option));
        entry.set("takesNumber", option.takes_number());
        entry.set("automatic", std::string(option.automatic));
        if (option.takes_number()) {
            entry.set("low", option.range.low);
            entry.set("high", option.range.high);
            entry.set("whole", option.range.whole);
        }
        table.call<void>("push", entry);
    }
    return table;
}

// A number as every front reads it, or null.
val read_number(const std::string& text)
{
    const lab::or_fault<double> value = lab::read_decimal(text);
    return value ? val(*value) : val::null();
}

val typed_array(const std::vector<double>& values)
{
    val array = val::global("Float64Array").new_(values.size());
    array.call<void>("set", val(emscripten::typed_memory_view(values.size(), values.data())));
    return array;
}

val scheme_catalogue()
{
    val schemes = val::array();
    for (const lab::lab_scheme& scheme : lab::lab_schemes()) {
        val record = val::object();
        record.set("name", std::string(scheme.name));
        record.set("title", std::string(scheme.title));
        record.set("linear", scheme.linear);
        record.set("colour", std::string(lab::scheme_colour(scheme)));
        val dash = val::array();
        for (const double length : lab::dash_lengths(lab::line_of(scheme).dash))
            dash.call<void>("push", length);
        record.set("dash", dash);
        schemes.call<void>("push", record);
    }
    return schemes;
}

val boundary_names()
{
    val names = val::array();
    for (const lab::boundary_rule& rule : lab::boundary_rules())
        names.call<void>("push", std::string(rule.name));
    return names;
}

val time_integrator_names()
{
    val names = val::array();
    for (const lab::time_integrator_record& record : lab::time_integrators())
        names.call<void>("push", std::string(record.name));
    return names;
}

val profile_names()
{
    val names = val::array();
    for (const std::string_view name : lab::built_in_profile_names())
        names.call<void>("push", std::string(name));
    return names;
}

// |G| and the relative phase speed of a linear scheme at c, at the thetas of
// sampled_thetas; nothing for a nonlinear one.
val mode_curves(const std::string& name, double c)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme || !scheme->linear || !scheme->amplification)
        return val::null();
    const lab::mode_curves curves = lab::trace_modes(scheme->amplification, c);
    val record = val::object();
    record.set("amplification", typed_array(curves.amplification));
    record.set("phaseSpeed", typed_array(curves.phase_speed));
    return record;
}

val sampled_thetas()
{
    std::vector<double> theta;
    for (int i = 1; i <= lab::theta_samples; ++i)
        theta.push_back(lab::sampled_theta(i));
    return typed_array(theta);
}

// |G| alone of a linear scheme at c, at the thetas of sampled_thetas: what
// follows the slider; null for a nonlinear one.
val growth_curve(const std::string& name, double c)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme || !scheme->linear || !scheme->amplification)
        return val::null();
    return typed_array(lab::trace_growth(scheme->amplification, c));
}

// A range of c as text ("0 < c <= 1", "none") and as its edge, which the
// page marks on the slider's track: {text, courantMax, includesEnd}.
val range_record(const lab::stable_range& range)
{
    val record = val::object();
    record.set("text", lab::stable_range_text(range));
    record.set("courantMax", range.courant_max);
    record.set("includesEnd", range.includes_end);
    return record;
}

// The range of c over which no mode grows, as advect_lab stability finds it
// from the stability diagram, of a linear scheme; null for another.
val stable_range(const std::string& name)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme || !scheme->linear || !scheme->amplification)
        return val::null();
    return range_record(lab::stable_courant_range(lab::stability_diagram(scheme->amplification)));
}

// What the library states of a nonlinear scheme marched with the time
// integrator of that name (WENO5's), which has no G to find its range from:
// its range with the verdict, {text, courantMax, includesEnd, verdict}; null
// for a linear one.
val stated_range(const std::string& name, const std::string& integrator_name)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme || scheme->linear)
        return val::null();
    const lab::time_integrator_record* integrator = lab::find_time_integrator(integrator_name);
    const lab::stated_stability stated = lab::stated_nonlinear_stability(
        *scheme, integrator ? integrator->integrator : schemes::time_integrator::ssp_rk3);
    val record = range_record({.courant_max = stated.courant_max, .includes_end = true});
    record.set("verdict", std::string(stated.verdict));
    return record;
}

// The largest |G| of a linear scheme unstable at c, or null.
val unstable_growth(const std::string& name, double c)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    if (!scheme)
        return val::null();
    const std::optional<double> growth = lab::unstable_growth(*scheme, c);
    return growth ? val(*growth) : val::null();
}

// advect_lab's warning for a scheme unstable at c, or beyond the c a
// nonlinear one is stated for with the time integrator of that name (WENO5's),
// or an empty text.
std::string instability_warning(const std::string& name, double c, const std::string& integrator_name)
{
    const lab::lab_scheme* scheme = lab::find_scheme(name);
    const lab::time_integrator_record* integrator = lab::find_time_integrator(integrator_name);
    const std::optional<std::string> warning
        = scheme ? lab::instability_warning(*scheme, c,
                                            integrator ? integrator->integrator : schemes::time_integrator::ssp_rk3)
                 : std::nullopt;
    return warning ? "warning: " + *warning : "";
}

// The measures' columns, in the order of every table of them: the title the
// console heads a column with and the name of its CSV column.
val measure_column_list()
{
    val columns = val::array();
    for (const lab::measure_column& column : lab::measure_columns) {
        val record = val::object();
        record.set("title", std::string(column.title));
        record.set("csvName", std::string(column.csv_name));
        columns.call<void>("push", record);
    }
    return columns;
}

// A level's measures in the columns' order, each its value (null for an
// empty cell) and its text as the console prints it.
val measure_cells(const lab::level_measures& measures)
{
    val cells = val::array();
    for (const lab::measure_column& column : lab::measure_columns) {
        const double value = measures.*column.cell;
        const std::optional<double> tabled = lab::tabled(measures, value);
        val cell = val::object();
        cell.set("value", tabled ? val(*tabled) : val::null());
        cell.set("text", lab::measure_text(measures, value));
        cells.call<void>("push", cell);
    }
    return cells;
}

// "finished", "interrupted", or why the run could not go on.
std::string end_text(lab::run_end end, double fault_time)
{
    if (end == lab::run_end::finished)
        return "finished";
    if (end == lab::run_end::interrupted)
        return "interrupted";
    return lab::run_end_message(end, fault_time);
}

// A count or a level from JavaScript, any number at all, as a level within
// 0..N: what is not a number moves nothing.
long long level_within(double level, int current, int steps)
{
    if (std::isnan(level))
        return current;
    return static_cast<long long>(std::clamp(std::floor(level), 0.0, static_cast<double>(steps)));
}

// The points of a figure's curves kept where there are more than
// `most_points`, and each curve there.
struct kept_curves {
    std::vector<int> points;
    val sampled(std::span<const double> values) const
    {
        std::vector<double> kept;
        kept.reserve(points.size());
        for (const int j : points)
            kept.push_back(values[static_cast<std::size_t>(j)]);
        return typed_array(kept);
    }
};

// The u(x) CSV of a level holds at most this many values, a few hundred MB
// of text; the command line's data files hold more.
constexpr double most_level_csv_values = 2e7;

// The library's runner as the page drives it: started from the page's
// options, stepped to the levels the animation asks for, and looked at
// where it stands.
class page_run {
public:
    explicit page_run(const val& texts)
    {
        lab::or_fault<lab::experiment> chosen = page_experiment(texts);
        if (!chosen) {
            fault_ = lab::fault_text(chosen.why_not());
            return;
        }
        lab::or_fault<lab::experiment_runner> started = lab::start_experiment(std::move(*chosen));
        if (!started) {
            fault_ = lab::fault_text(started.why_not());
            return;
        }
        runner_.emplace(std::move(*started));
    }

    // Why there is no run, or an empty text.
    std::string fault() const { return fault_; }
    int steps() const { return runner_ ? runner_->steps() : 0; }
    int level() const { return runner_ ? runner_->level() : 0; }
    double time() const { return runner_ ? runner_->time() : 0.0; }
    double end_time() const { return runner_ ? runner_->grid().end_time : 0.0; }
    double time_step() const { return runner_ ? runner_->grid().time_step : 0.0; }
    double share_done() const { return runner_ ? runner_->share_done() : 0.0; }
    int level_nearest(double time) const { return runner_ ? runner_->level_nearest(time) : 0; }

    // On to level n, or `count` steps on, never past N; `stop`, a function
    // or null, is asked between blocks of steps. "finished", "interrupted"
    // or why the run ended.
    std::string advance_to(double n, val stop)
    {
        if (!runner_)
            return fault_;
        lab::run_control control;
        if (stop.typeOf().as<std::string>() == "function")
            control.stop_requested = [&stop] { return stop().as<bool>(); };
        const lab::run_end end = runner_->advance_to(level_within(n, runner_->level(), runner_->steps()), control);
        return end_text(end, runner_->fault_time());
    }
    std::string advance_by(double count)
    {
        if (!runner_)
            return fault_;
        return advance_to(static_cast<double>(runner_->level()) + std::clamp(count, 0.0, static_cast<double>(steps())),
                          val::null());
    }

    // The level reached at most about `most_points` positions (the extremes
    // of each bucket kept): the exact solution, and each scheme's values
    // while finite, its status and its measures by the columns; its error
    // u - exact at points of its own, kept as the error curves' extremes;
    // its smallest and largest value, whether it has grown past the
    // profile's range, and its largest errors at the measured levels passed
    // from the `measured_from`th on.
    val snapshot(int most_points, int measured_from)
    {
        if (!runner_)
            return val::null();
        lab::experiment_runner& run = *runner_;
        const std::span<const double> exact = run.exact_solution();
        std::vector<lab::level_measures> measures;
        std::vector<std::span<const double>> curves{exact};
        std::vector<std::vector<double>> errors(run.scheme_count());
        std::vector<std::span<const double>> error_curves;
        for (std::size_t i = 0; i < run.scheme_count(); ++i) {
            measures.push_back(run.measures(i));
            if (!measures.back().finite)
                continue;
            const std::span<const double> u = run.values(i);
            curves.push_back(u);
            errors[i].resize(u.size());
            for (std::size_t j = 0; j < u.size(); ++j)
                errors[i][j] = u[j] - exact[j];
            error_curves.push_back(errors[i]);
        }
        const kept_curves kept{lab::kept_points(curves, most_points)};
        const kept_curves kept_errors{lab::kept_points(error_curves, most_points)};
        const auto positions = [&run](const kept_curves& points) {
            std::vector<double> x;
            for (const int j : points.points)
                x.push_back(common::grid_position(j, run.grid().grid_spacing));
            return typed_array(x);
        };
        val record = val::object();
        record.set("level", run.level());
        record.set("time", run.time());
        record.set("x", positions(kept));
        record.set("exact", kept.sampled(exact));
        record.set("errorX", positions(kept_errors));
        record.set("fault", run.end() == lab::run_end::exact_not_finite ? val(end_text(run.end(), run.fault_time()))
                                                                         : val::null());
        val schemes = val::array();
        for (std::size_t i = 0; i < run.scheme_count(); ++i) {
            const lab::scheme_outcome& outcome = run.outcome(i);
            const bool finite = measures[i].finite;
            val entry = val::object();
            entry.set("name", outcome.name);
            entry.set("diverged", !finite);
            // The time the command line reports, once the run has passed the
            // measured level that finds it.
            entry.set("divergedAt", outcome.diverged_at ? val(*outcome.diverged_at) : val::null());
            entry.set("status", finite                ? std::string(lab::comparison_status(outcome, measures[i]))
                                : outcome.diverged_at ? "diverged at t = " + lab::console_number(*outcome.diverged_at)
                                                      : std::string("diverged"));
            entry.set("grows", lab::grows_past_profile(outcome));
            entry.set("largestMeasuredError", run.largest_measured_error(i));
            if (finite) {
                entry.set("u", kept.sampled(run.values(i)));
                entry.set("error", kept_errors.sampled(errors[i]));
                entry.set("smallest", measures[i].smallest_value);
                entry.set("largest", measures[i].largest_value);
            }
            entry.set("cells", measure_cells(measures[i]));
            std::vector<double> times;
            std::vector<double> largest_errors;
            for (std::size_t k = static_cast<std::size_t>(std::max(measured_from, 0)); k < outcome.measured.size(); ++k) {
                times.push_back(outcome.measured[k].time);
                largest_errors.push_back(outcome.measured[k].largest_error);
            }
            entry.set("measuredTime", typed_array(times));
            entry.set("measuredError", typed_array(largest_errors));
            entry.set("measuredCount", static_cast<int>(outcome.measured.size()));
            schemes.call<void>("push", entry);
        }
        record.set("schemes", schemes);
        return record;
    }

    // comparison.csv's bytes, as advect_lab compare writes them, of a run
    // that has reached N; an empty text before. The run ends there: its
    // outcomes go into the table.
    std::string comparison_csv()
    {
        if (!runner_ || runner_->level() < runner_->steps() || runner_->end() != lab::run_end::finished)
            return "";
        const lab::experiment_result result = std::move(*runner_).finish();
        runner_.reset();
        fault_ = "the run has ended in its table";
        return lab::format_comparison_csv(lab::run_kind::compare, result.schemes);
    }

    // The level reached as CSV: the header line "x,exact,upwind,...", then
    // rows first..first + count - 1 of the domain's points, each value in
    // its shortest round trip and a diverged scheme's cells empty. Empty
    // where the table would hold more than most_level_csv_values.
    int level_csv_rows() const
    {
        if (!runner_)
            return 0;
        const double values = static_cast<double>(runner_->grid().domain_points)
                              * static_cast<double>(runner_->scheme_count() + 2);
        return values > most_level_csv_values ? 0 : runner_->grid().domain_points;
    }
    std::string level_csv_header() const
    {
        std::string header = "x,exact";
        for (std::size_t i = 0; runner_ && i < runner_->scheme_count(); ++i)
            header += "," + runner_->outcome(i).name;
        return header + "\n";
    }
    std::string level_csv(int first, int count)
    {
        if (!runner_)
            return "";
        lab::experiment_runner& run = *runner_;
        const std::span<const double> exact = run.exact_solution();
        std::vector<std::span<const double>> columns;
        for (std::size_t i = 0; i < run.scheme_count(); ++i)
            columns.push_back(run.measures(i).finite ? run.values(i) : std::span<const double>{});
        std::string text;
        const int last = std::min(first + std::max(count, 0), level_csv_rows());
        for (int j = std::max(first, 0); j < last; ++j) {
            const auto at = static_cast<std::size_t>(j);
            text += lab::round_trip_text(common::grid_position(j, run.grid().grid_spacing));
            text += "," + lab::round_trip_text(exact[at]);
            for (const std::span<const double> u : columns)
                text += u.empty() ? std::string(",") : "," + lab::round_trip_text(u[at]);
            text += "\n";
        }
        return text;
    }

    // The smallest and largest value at t = 0, which every scheme starts
    // from: the profile's range, which the page's plot keeps.
    val starting_range() const
    {
        val range = val::array();
        if (runner_ && runner_->scheme_count() > 0 && !runner_->outcome(0).outputs.empty()) {
            const lab::level_measures& start = runner_->outcome(0).outputs.front();
            range.call<void>("push", start.smallest_value);
            range.call<void>("push", start.largest_value);
        }
        return range;
    }

    val output_levels() const
    {
        val levels = val::array();
        if (runner_)
            for (const int n : runner_->grid().output_levels)
                levels.call<void>("push", n);
        return levels;
    }

private:
    std::optional<lab::experiment_runner> runner_;
    std::string fault_;
};

} // namespace

EMSCRIPTEN_BINDINGS(advect_lab)
{
    emscripten::function("optionTable", &option_table);
    emscripten::function("readNumber", &read_number);
    emscripten::function("readPageNumber", &read_page_number);
    emscripten::function("consoleNumber", &lab::console_number);
    emscripten::function("roundTripText", &lab::round_trip_text);
    emscripten::function("schemeCatalogue", &scheme_catalogue);
    emscripten::function("profileNames", &profile_names);
    emscripten::function("boundaryNames", &boundary_names);
    emscripten::function("timeIntegratorNames", &time_integrator_names);
    emscripten::function("experimentFault", &experiment_fault);
    emscripten::function("experimentGrid", &experiment_grid_of);
    emscripten::function("sampledThetas", &sampled_thetas);
    emscripten::function("growthCurve", &growth_curve);
    emscripten::function("modeCurves", &mode_curves);
    emscripten::function("stableRange", &stable_range);
    emscripten::function("statedRange", &stated_range);
    emscripten::function("unstableGrowth", &unstable_growth);
    emscripten::function("instabilityWarning", &instability_warning);
    emscripten::function("measureColumns", &measure_column_list);
    emscripten::class_<page_run>("ExperimentRun")
        .constructor<const val&>()
        .function("fault", &page_run::fault)
        .function("steps", &page_run::steps)
        .function("level", &page_run::level)
        .function("time", &page_run::time)
        .function("endTime", &page_run::end_time)
        .function("timeStep", &page_run::time_step)
        .function("shareDone", &page_run::share_done)
        .function("levelNearest", &page_run::level_nearest)
        .function("outputLevels", &page_run::output_levels)
        .function("startingRange", &page_run::starting_range)
        .function("advanceTo", &page_run::advance_to)
        .function("advanceBy", &page_run::advance_by)
        .function("snapshot", &page_run::snapshot)
        .function("comparisonCsv", &page_run::comparison_csv)
        .function("levelCsvRows", &page_run::level_csv_rows)
        .function("levelCsvHeader", &page_run::level_csv_header)
        .function("levelCsv", &page_run::level_csv);
}
