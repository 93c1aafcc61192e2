#include "lab/measurement.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace lab {

std::optional<double> tabled(const level_measures& measures, double value)
{
    return measures.finite && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

bool all_finite(std::span<const double> u)
{
    return std::all_of(u.begin(), u.end(), [](double value) { return std::isfinite(value); });
}

namespace {

// The sums of one level, each value first multiplied by `factor`, a power
// of two. A factor of 1 changes nothing, so those are the plain sums,
// rounded in increasing j.
struct level_sums {
    double largest_error = 0.0;
    double absolute_sum = 0.0;
    double square_sum = 0.0;
    double value_sum = 0.0;
    double variation = 0.0;
};

level_sums sums_at_scale(std::span<const double> u, std::span<const double> exact, bool wraps, double factor)
{
    level_sums sums;
    for (std::size_t j = 0; j < u.size(); ++j) {
        const double value = u[j] * factor;
        const double error = std::fabs(value - exact[j] * factor);
        sums.largest_error = std::max(sums.largest_error, error);
        sums.absolute_sum += error;
        sums.square_sum += error * error;
        sums.value_sum += value;
        if (j > 0)
            sums.variation += std::fabs(value - u[j - 1] * factor);
    }
    if (wraps)
        sums.variation += std::fabs(u.front() * factor - u.back() * factor);
    return sums;
}

// The exponent e of a power of two 2^e at or above every |u| and |exact|.
// Multiplying by 2^-e is exact for every value that matters beside the
// largest, and leaves each error, square and sum far inside the double
// range; multiplying back by 2^e is exact too, or overflows where the
// measure itself does.
int overflow_exponent(std::span<const double> u, std::span<const double> exact)
{
    double largest = 0.0;
    for (std::size_t j = 0; j < u.size(); ++j)
        largest = std::max({largest, std::fabs(u[j]), std::fabs(exact[j])});
    int exponent = 0;
    std::frexp(largest, &exponent);
    return exponent;
}

} // namespace

level_measures measure_level(std::span<const double> u, std::span<const double> exact, double grid_spacing,
                            bool wraps)
{
    level_measures measures{};
    measures.finite = all_finite(u);
    if (!measures.finite || u.empty())
        return measures;
    // Adding +0 turns a -0 into the 0 a reader expects and changes nothing else.
    measures.smallest_value = *std::min_element(u.begin(), u.end()) + 0.0;
    measures.largest_value = *std::max_element(u.begin(), u.end()) + 0.0;
    const level_sums plain = sums_at_scale(u, exact, wraps, 1.0);
    measures.largest_error = plain.largest_error;
    measures.l1_error = grid_spacing * plain.absolute_sum;
    measures.l2_error = std::sqrt(grid_spacing * plain.square_sum);
    measures.mass = grid_spacing * plain.value_sum;
    measures.total_variation = plain.variation;
    // Finite values can still give a sum, a square or a difference beyond
    // the double range. Only the measures that overflowed are taken again,
    // from the scaled values, so every other measure keeps the plain sum's
    // bits; one that is still infinite after scaling back truly exceeds the
    // largest double.
    const bool overflowed = !std::isfinite(plain.largest_error) || !std::isfinite(plain.absolute_sum)
                            || !std::isfinite(plain.square_sum) || !std::isfinite(plain.value_sum)
                            || !std::isfinite(plain.variation);
    if (!overflowed)
        return measures;
    const int exponent = overflow_exponent(u, exact);
    const level_sums scaled = sums_at_scale(u, exact, wraps, std::ldexp(1.0, -exponent));
    if (!std::isfinite(plain.largest_error))
        measures.largest_error = std::ldexp(scaled.largest_error, exponent);
    if (!std::isfinite(plain.absolute_sum))
        measures.l1_error = std::ldexp(grid_spacing * scaled.absolute_sum, exponent);
    if (!std::isfinite(plain.square_sum))
        measures.l2_error = std::ldexp(std::sqrt(grid_spacing * scaled.square_sum), exponent);
    if (!std::isfinite(plain.value_sum))
        measures.mass = std::ldexp(grid_spacing * scaled.value_sum, exponent);
    if (!std::isfinite(plain.variation))
        measures.total_variation = std::ldexp(scaled.variation, exponent);
    return measures;
}

namespace {

// One block of a curve level's points, taken in increasing j.
struct block_measures {
    bool finite = true;
    double largest_error = 0.0;
    double absolute_sum = 0.0;
    double smallest_value = 0.0;
    double largest_value = 0.0;
};

block_measures measure_block(std::span<const double> u, std::span<const double> exact)
{
    block_measures block;
    block.smallest_value = u.front();
    block.largest_value = u.front();
    for (std::size_t j = 0; j < u.size(); ++j) {
        if (!std::isfinite(u[j])) {
            block.finite = false;
            return block;
        }
        const double error = std::fabs(u[j] - exact[j]);
        block.largest_error = std::max(block.largest_error, error);
        block.absolute_sum += error;
        block.smallest_value = std::min(block.smallest_value, u[j]);
        block.largest_value = std::max(block.largest_value, u[j]);
    }
    return block;
}

} // namespace

level_measures measure_curve_level(std::span<const double> u, std::span<const double> exact, double grid_spacing)
{
    // Blocks of a fixed size, their sums added in increasing j: the bits do
    // not depend on how many cores share them.
    constexpr std::size_t points_per_block = 1 << 14;
    level_measures measures{};
    if (u.empty()) {
        measures.finite = true;
        return measures;
    }
    const std::size_t blocks = (u.size() + points_per_block - 1) / points_per_block;
    std::vector<block_measures> measured(blocks);
    tbb::parallel_for(std::size_t{0}, blocks, [&](std::size_t b) {
        const std::size_t start = b * points_per_block;
        const std::size_t count = std::min(points_per_block, u.size() - start);
        measured[b] = measure_block(u.subspan(start, count), exact.subspan(start, count));
    });
    measures.finite = std::all_of(measured.begin(), measured.end(), [](const block_measures& block) { return block.finite; });
    if (!measures.finite)
        return measures;
    double absolute_sum = 0.0;
    measures.smallest_value = measured.front().smallest_value;
    measures.largest_value = measured.front().largest_value;
    for (const block_measures& block : measured) {
        measures.largest_error = std::max(measures.largest_error, block.largest_error);
        absolute_sum += block.absolute_sum;
        measures.smallest_value = std::min(measures.smallest_value, block.smallest_value);
        measures.largest_value = std::max(measures.largest_value, block.largest_value);
    }
    measures.smallest_value += 0.0;
    measures.largest_value += 0.0;
    measures.l1_error = grid_spacing * absolute_sum;
    // An error or a sum past the largest double from finite values is
    // measured as every measure is, from the scaled values.
    if (!std::isfinite(measures.largest_error) || !std::isfinite(measures.l1_error)) {
        const level_measures scaled = measure_level(u, exact, grid_spacing, false);
        measures.largest_error = scaled.largest_error;
        measures.l1_error = scaled.l1_error;
    }
    return measures;
}

std::vector<int> kept_points(std::span<const std::span<const double>> curves, int most_points)
{
    const int points = curves.empty() ? 0 : static_cast<int>(curves.front().size());
    std::vector<int> kept;
    if (points <= most_points) {
        for (int j = 0; j < points; ++j)
            kept.push_back(j);
        return kept;
    }
    const int per_bucket_kept = 2 * static_cast<int>(curves.size());
    const int buckets = std::max(1, most_points / per_bucket_kept);
    const int bucket_size = (points + buckets - 1) / buckets;
    std::vector<int> in_bucket;
    for (int start = 0; start < points; start += bucket_size) {
        const int end = std::min(points, start + bucket_size);
        in_bucket.clear();
        // The curve's two ends stay, so that the figure spans the domain.
        if (start == 0)
            in_bucket.push_back(0);
        if (end == points)
            in_bucket.push_back(points - 1);
        for (const std::span<const double> curve : curves) {
            const auto first = curve.begin() + start;
            const auto last = curve.begin() + end;
            const auto [low, high] = std::minmax_element(first, last);
            in_bucket.push_back(static_cast<int>(low - curve.begin()));
            in_bucket.push_back(static_cast<int>(high - curve.begin()));
        }
        std::sort(in_bucket.begin(), in_bucket.end());
        const auto unique_end = std::unique(in_bucket.begin(), in_bucket.end());
        kept.insert(kept.end(), in_bucket.begin(), unique_end);
    }
    return kept;
}

} // namespace lab
