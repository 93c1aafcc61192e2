#include "lab/measurement.h"

#include <algorithm>
#include <cmath>

namespace lab {

bool all_finite(std::span<const double> u)
{
    return std::ranges::all_of(u, [](double value) { return std::isfinite(value); });
}

level_measures measure_level(std::span<const double> u, std::span<const double> exact, double grid_spacing,
                            bool wraps)
{
    level_measures figures{};
    figures.finite = all_finite(u);
    if (!figures.finite || u.empty())
        return figures;
    double absolute_sum = 0.0;
    double square_sum = 0.0;
    double value_sum = 0.0;
    double variation = 0.0;
    figures.smallest_value = u[0];
    figures.largest_value = u[0];
    for (std::size_t j = 0; j < u.size(); ++j) {
        const double error = std::fabs(u[j] - exact[j]);
        figures.largest_error = std::max(figures.largest_error, error);
        absolute_sum += error;
        square_sum += error * error;
        value_sum += u[j];
        figures.smallest_value = std::min(figures.smallest_value, u[j]);
        figures.largest_value = std::max(figures.largest_value, u[j]);
        if (j > 0)
            variation += std::fabs(u[j] - u[j - 1]);
    }
    if (wraps)
        variation += std::fabs(u.front() - u.back());
    figures.l1_error = grid_spacing * absolute_sum;
    figures.l2_error = std::sqrt(grid_spacing * square_sum);
    figures.mass = grid_spacing * value_sum;
    figures.total_variation = variation;
    // A sum of squares or a mass can still overflow where every value is finite.
    figures.finite = std::isfinite(figures.l2_error) && std::isfinite(figures.mass) && std::isfinite(variation)
                     && std::isfinite(figures.l1_error);
    return figures;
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
        std::ranges::sort(in_bucket);
        const auto unique_end = std::unique(in_bucket.begin(), in_bucket.end());
        kept.insert(kept.end(), in_bucket.begin(), unique_end);
    }
    return kept;
}

} // namespace lab
