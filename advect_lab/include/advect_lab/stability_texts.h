#pragma once

// The texts of advect_lab stability, beside the other runs' (result_texts.h):
// from a run's analyses, its console tables and its files.

#include "advect_lab/run_records.h"
#include "lab/experiment_options.h"

#include <string>

namespace advect_lab {

// The growth table of every scheme asked for; of the linear ones, the
// modified equation and the sine's and wave packet's dispersion.
std::string stability_console_text(const stability_record& record, const lab::experiment_options& options);

// stability.csv; of the linear schemes, dispersion.csv, the figures' data and
// the gnuplot script that draws them.
void add_stability_files(stability_record& record, const lab::experiment_options& options);

} // namespace advect_lab
