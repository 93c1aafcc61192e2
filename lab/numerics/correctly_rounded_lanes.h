#pragma once

// The array path's loop, one for each vector width the build has
// (correctly_rounded_lanes.cpp): values[i] = f(x[i]) for i < size, x and
// values the same array or apart; returns how many values the lanes left to
// the one-value function. The 4- and 8-lane loops take AVX2 and AVX-512 and
// exist where the build defines ADVECT_LAB_WIDE_LANES.

#include "lab/correctly_rounded_detail.h"

#include <cstddef>

namespace lab::detail {

std::size_t evaluate_in_2_lanes(lane_function f, const double* x, double* values, std::size_t size);
std::size_t evaluate_in_4_lanes(lane_function f, const double* x, double* values, std::size_t size);
std::size_t evaluate_in_8_lanes(lane_function f, const double* x, double* values, std::size_t size);

} // namespace lab::detail
