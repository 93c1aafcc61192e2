// The prose of advect_lab report: what each section's figures and tables
// show, in sentences whose every number is the run's own, as its files give
// it.

#include "advect_lab/report_texts.h"

#include "advect_lab/result_texts.h"
#include "lab/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace advect_lab {

namespace {

// With the fewest significant digits, three at least, that tell them apart,
// so that a sentence never calls two different numbers the same.
std::pair<std::string, std::string> note_numbers_apart(double a, double b)
{
    // Forty bytes are enough: at 17 digits %g writes a sign, a point, the digits and an exponent,
    // fewer than 30 characters.
    const auto text = [](double value, int digits) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        return std::string(buffer);
    };
    // 0.98214 and 0.98179 both print as 0.982, so a fourth digit is added and they read 0.9821 and
    // 0.9818. Seventeen digits separate two different doubles, so the bound is there for values
    // such as NaN, which is unequal to itself yet prints the same text at every length.
    int digits = 3;
    while (digits < 17 && a != b && text(a, digits) == text(b, digits))
        ++digits;
    return {text(a, digits), text(b, digits)};
}

// Paired with itself, an ordinary value passes the a == b test at once and keeps three digits.
std::string note_number(double value)
{
    return note_numbers_apart(value, value).first;
}

// Within rounding of each other, relative to the larger.
bool nearly_equal(double a, double b)
{
    // The <= lets two zeros pass, as both sides are then 0. Against exactly 0 nothing else passes,
    // however small, because the bound scales with the larger value; a NaN makes the test false.
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

// "falls from 1 to 0.982 by t = 1", "stays at 0 up to t = 1"; without the
// time where `time` is empty.
std::string change_text(double from, double to, const std::string& time)
{
    // The two texts are made as a pair, so a change too small for three digits still shows in the
    // sentence.
    const auto [from_text, to_text] = note_numbers_apart(from, to);
    const bool stays = nearly_equal(from, to);
    const std::string when = time.empty() ? "" : (stays ? " up to t = " : " by t = ") + time;
    // Exact equality has to be tested before `stays`, which is true for equal numbers too and
    // would print the same text twice.
    if (from == to)
        return "stays at " + from_text + when;
    // From 1 to 0.9999999999999998 reads "stays at 1 to rounding (0.9999999999999998)": the digits
    // grow to 16 before the texts differ.
    if (stays)
        return "stays at " + from_text + " to rounding (" + to_text + ")" + when;
    return std::string(to > from ? "rises" : "falls") + " from " + from_text + " to " + to_text + when;
}

// A measure as its table cell reads back: NaN where the cell is empty.
double table_value(const lab::level_measures& measures, double lab::level_measures::*member)
{
    return tabled(measures, measures.*member).value_or(std::nan(""));
}

} // namespace

// What the figures of one scheme show, from its levels at the output times
// (comparison.csv's rows): every number in it is the table's, times in the
// table's own text.
std::string scheme_paragraph(const lab::scheme_outcome& outcome)
{
    const std::vector<lab::level_measures>& rows = outcome.outputs;
    // front() needs at least one output row; the first row is the reference that every later
    // comparison is made against.
    const lab::level_measures& first = rows.front();
    const auto finite = [](const lab::level_measures& measures) { return measures.finite; };
    // Searched from the back, so the paragraph compares the first row with the latest finite one,
    // even where later rows have overflowed.
    const auto last_ok = std::ranges::find_if(rows.rbegin(), rows.rend(), finite);
    if (last_ok == rows.rend())
        return "No output time has finite values.";
    const lab::level_measures& last = *last_ok;
    const std::string time = lab::console_number(last.time);
    std::string text;
    // This search runs forwards and finds the first row that is not finite, which gives the time
    // of divergence; `time` stays that of the last finite row.
    const auto diverged = std::ranges::find_if_not(rows, finite);
    if (diverged != rows.end())
        text += "It diverges: at t = " + lab::console_number(diverged->time)
                + " its values are no longer finite, and the figures end at t = " + time + ". ";

    const auto at_first = [&](double lab::level_measures::*member) { return table_value(first, member); };
    const auto at_last = [&](double lab::level_measures::*member) { return table_value(last, member); };
    const double largest0 = at_first(&lab::level_measures::largest_value);
    const double largest = at_last(&lab::level_measures::largest_value);
    const double smallest0 = at_first(&lab::level_measures::smallest_value);
    const double smallest = at_last(&lab::level_measures::smallest_value);
    const double variation0 = at_first(&lab::level_measures::total_variation);
    const double variation = at_last(&lab::level_measures::total_variation);
    text += "Its largest value " + change_text(largest0, largest, time) + ", and its smallest "
            + change_text(smallest0, smallest, "") + ". Its total variation "
            + change_text(variation0, variation, "");
    // The floor of 1 keeps the tolerance at 1e-12 or more for a profile of small range. For a
    // profile from 0 to 1, a largest value of 1.0000000000000002 is rounding, while 1.001 is a new
    // extreme.
    const double scale = std::max(1.0, largest0 - smallest0);
    const bool new_extremes = largest > largest0 + 1e-12 * scale || smallest < smallest0 - 1e-12 * scale;
    // The test for growth comes first because a scheme that grows this far has new extremes as
    // well. For a profile from 0 to 1, a largest value of 12 counts as growth, and 1.2 only as
    // leaving the range.
    if (std::max(std::fabs(largest), std::fabs(smallest)) > 10.0 * std::max(std::fabs(largest0), std::fabs(smallest0)))
        text += ": it grows far beyond the profile's values";
    else if (new_extremes)
        text += ": it leaves the profile's range, the ripples of a scheme that is not monotone";
    else if (variation < variation0 && !nearly_equal(variation, variation0))
        text += ": with no new extreme and less variation, it smears the profile";
    else
        text += ": it stays within the profile's range";
    text += ". Its largest error at t = " + time + " is " + note_number(at_last(&lab::level_measures::largest_error))
            + " and its L1 error " + note_number(at_last(&lab::level_measures::l1_error)) + "; ";
    const double mass = at_last(&lab::level_measures::mass);
    const double mass_change = at_last(&lab::level_measures::mass_change);
    // mass - mass_change is the mass the run began with. With a mass of 0.2, a change of 1e-15
    // lies under the bound of 2e-13 and counts as kept, while a change of 0.01 is reported with
    // the exact integral beside it.
    text += nearly_equal(mass - mass_change, mass)
                ? "its mass " + note_number(mass) + " is kept to rounding (change " + note_number(mass_change) + ")."
                : "its mass changes by " + note_number(mass_change) + " to " + note_number(mass)
                      + ", against an exact integral of " + note_number(at_last(&lab::level_measures::exact_integral)) + ".";
    return text;
}

// What the growth factor and the modified equation say of one scheme at the
// analysis's c, and how its sine and wave packet fared.
std::string stability_paragraph(const lab::scheme_stability& analysis, double courant_number)
{
    const std::string verdict(lab::verdict_of(analysis));
    const std::string c = lab::console_number(courant_number);
    // A nonlinear scheme returns here, before the growth factor, the range of c or the modified
    // equation is read, since those figures describe linear schemes.
    if (!analysis.scheme->linear)
        return "It is " + verdict + ": " + std::string(analysis.scheme->nonlinear_cause)
               + " each step depend on the solution itself, so no one growth factor per mode describes it.";
    const std::string growth = note_number(analysis.growth.amplification);
    const std::string theta = note_number(analysis.growth.at_theta);
    std::string text = "At c = " + c + " it is " + verdict + ": ";
    // Each case ends its own sentence, so the range of c can follow whichever one was chosen.
    switch (analysis.growth.verdict) {
    case lab::stability_verdict::unstable:
        text += "a mode grows by up to " + growth + " per step, at theta = " + theta + ".";
        break;
    case lab::stability_verdict::weakly_unstable:
        text += "no |G| exceeds 1, but two roots meet on |G| = 1, so a mode grows like n G^n.";
        break;
    case lab::stability_verdict::neutral:
        text += "every mode keeps its size, |G| within " + note_number(lab::growth_tolerance)
                + " of 1 at every theta (largest " + growth + ").";
        break;
    case lab::stability_verdict::stable:
        text += "no mode grows, and the largest |G| is " + growth + ", at theta = " + theta + ".";
        break;
    }
    // An end of 0 is no range at all among the sampled c.
    text += analysis.range.courant_max == 0.0
                ? " It is stable for no c in (0, " + note_number(lab::sampled_courant(lab::courant_samples)) + "]."
                : " It is stable for " + stable_range_text(analysis.range) + ".";
    const lab::modified_equation& equation = analysis.equation;
    text += " Its modified equation has mu2 = " + note_number(equation.mu2) + ", mu3 = " + note_number(equation.mu3)
            + " and mu4 = " + note_number(equation.mu4) + ".";
    // The dispersion run is optional; without it the paragraph ends after the modified equation.
    if (analysis.dispersion) {
        const lab::dispersion_row& row = *analysis.dispersion;
        text += " A sine of " + std::to_string(row.wavelength_points) + " points per wavelength keeps "
                + note_number(row.measured.amplitude) + " of its amplitude in the run (" + note_number(row.predicted.amplitude_exact)
                + " from G)";
        // The phase is optional in its own right. Its clause is an insertion: the packet's clause
        // after it begins with a semicolon and so reads correctly with or without it.
        if (row.measured.phase)
            text += " and leads by " + note_number(*row.measured.phase) + " radians ("
                    + note_number(row.predicted.phase_exact) + " from G)";
        text += "; a wave packet of its wavenumber travels at " + note_number(row.packet_speed) + " a (group velocity "
                + note_number(row.predicted.group_velocity_exact) + " a from G).";
    }
    return text;
}

// How the error of scheme s falls over the study's grids.
std::string convergence_paragraph(const convergence_record& record, std::size_t s)
{
    // Outcomes are indexed by grid first and by scheme second. back() needs at least one output on
    // each grid, and the spelled-out return type hands back a reference instead of a copy.
    const auto final_level = [&](std::size_t g) -> const lab::level_measures& { return record.outcomes[g][s].outputs.back(); };
    const auto intervals = [&](std::size_t g) { return std::to_string(record.grids[g].settings.intervals); };
    // An order the table leaves empty reads back as NaN.
    const auto order = [&](std::size_t g, double lab::level_measures::*error) {
        // Valid only for g of 1 or more: the order compares a grid with the one before it, and g -
        // 1 would wrap around at 0.
        return lab::observed_order(final_level(g - 1), final_level(g), lab::error_norm_of(error)).value_or(std::nan(""));
    };
    constexpr auto l1 = &lab::level_measures::l1_error;
    constexpr auto l2 = &lab::level_measures::l2_error;
    constexpr auto largest = &lab::level_measures::largest_error;
    const std::size_t grids = record.grids.size();
    // Counts the finite grids from the first one on, and so ends as the index of the first that
    // diverged. If the third of four diverges, it is 2 and the finest usable grid is 1; if none
    // does, it equals `grids`.
    std::size_t diverged = 0;
    while (diverged < grids && final_level(diverged).finite)
        ++diverged;
    if (diverged == 0)
        return "It diverges on every grid, from J = " + intervals(0) + ".";
    // Cannot wrap, because a count of 0 has returned above.
    const std::size_t finest = diverged - 1;
    // Formatted as a pair, so that the errors on the first and the finest grid never look equal
    // when they differ.
    const auto [from, to] = note_numbers_apart(table_value(final_level(0), l2), table_value(final_level(finest), l2));
    std::string text = "Its L2 error at T is " + from + " on J = " + intervals(0) + " and " + to + " on J = " + intervals(finest);
    // finest > 0 is tested first, as it guards the g - 1 inside. The whole clause is dropped where
    // the L2 order cannot be formed, so p below is a real number.
    if (finest > 0 && lab::observed_order(final_level(finest - 1), final_level(finest), lab::error_norm_of(l2))) {
        const double p = order(finest, l2);
        text += "; the observed L2 order between J = " + intervals(finest - 1) + " and J = " + intervals(finest) + " is "
                + note_number(p) + " (L1 " + note_number(order(finest, l1)) + ", largest error "
                + note_number(order(finest, largest)) + ")";
        // An order of 1.93 is within 0.15 of 2 and reads "close to 2"; 0.67 gets no remark. The
        // test on the rounded value keeps 0.1 from being called close to 0, and lets -0.05 reach
        // the branch for a growing error.
        if (std::fabs(p - std::round(p)) < 0.15 && std::round(p) >= 1.0)
            text += ", close to " + note_number(std::round(p));
        else if (p < 0.0)
            text += ": the error grows as the grid is refined";
    }
    text += ".";
    // Here `diverged` is the index of a grid that failed; "and finer" is added unless it is the
    // last one.
    if (diverged != grids)
        text += " It diverges on J = " + intervals(diverged) + (diverged + 1 == grids ? "" : " and finer")
                + ", where its orders are left empty.";
    return text;
}

} // namespace advect_lab
