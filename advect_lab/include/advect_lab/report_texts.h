#pragma once

// The prose of advect_lab report, beside the other texts (result_texts.h):
// sentences made from a run's numbers, apart from running it.

#include "advect_lab/run_records.h"

#include <cstddef>
#include <string>

namespace advect_lab {

// What the figures of one scheme show, from its levels at the output times
// (comparison.csv's rows): every number in it is the table's, times in the
// table's own text.
std::string scheme_paragraph(const lab::scheme_outcome& outcome);

// What the growth factor and the modified equation say of one scheme at the
// analysis's c, and how its sine and wave packet fared.
std::string stability_paragraph(const lab::scheme_stability& analysis, double courant_number);

// How the error of scheme s falls over the study's grids.
std::string convergence_paragraph(const convergence_record& record, std::size_t s);

} // namespace advect_lab
