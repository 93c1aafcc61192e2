/*
 * Turns scheme outcomes into status words and a CSV table with one row per scheme and output
 * level. Growth is judged against the first output of the same scheme, so outputs must stay in
 * level order.
 */
#include "lab/comparison.h"

#include "lab/number_text.h"

#include <cmath>

namespace lab {

std::string_view status_text(const level_measures& measures)
{
    return measures.finite ? "ok" : "diverged";
}

std::string_view comparison_status(const scheme_outcome& outcome, const level_measures& measures)
{
    if (!measures.finite)
        return "diverged";
    return !outcome.outputs.empty() && grown_past_profile(outcome.outputs.front(), measures) ? "growing" : "bounded";
}

std::string measure_text(const level_measures& measures, double value)
{
    if (!measures.finite)
        return "";
    // The values of a level can be finite while a measure formed from them overflows a double, so
    // the measure is tested by itself.
    return std::isfinite(value) ? console_number(value) : "> 1.8e308";
}

std::string format_comparison_csv(run_kind kind, std::span<const scheme_outcome> outcomes)
{
    std::string csv = kind == run_kind::programs ? "program,scheme," : "scheme,";
    csv += "courant_number,time,status," + csv_names<double level_measures::*>(measure_columns) + "\n";
    for (const scheme_outcome& outcome : outcomes) {
        for (const level_measures& measures : outcome.outputs) {
            if (kind == run_kind::programs)
                csv += outcome.name + "," + outcome.title + ",";
            else
                csv += outcome.name + ",";
            csv += round_trip_text(outcome.courant_number) + "," + round_trip_text(measures.time) + ",";
            csv += comparison_status(outcome, measures);
            for (const measure_column& column : measure_columns) {
                csv += ',';
                // The comma is already written, so a measure without a value leaves an empty cell
                // and the later columns stay under their headings.
                if (const std::optional<double> value = tabled(measures, measures.*column.cell))
                    csv += round_trip_text(*value);
            }
            csv += '\n';
        }
    }
    return csv;
}

} // namespace lab
