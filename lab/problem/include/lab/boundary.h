#pragma once

// The boundaries the lab marches with, one rule each: which points a grid of
// J intervals has, which of them a sweep writes, how the rest of a level and
// its ghost points are filled, and where the exact solution's characteristics
// come from. The march, the exact solution, the measures and the captions ask
// the rule, so a new boundary is one more rule in the table.

#include "lab/fault.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lab {

class inflow_condition;

// What enters through x = 0 at the time of the level being completed: g(t)
// at x = 0 and, at the ghost point k spacings before it, g(t + k dx / a),
// where its characteristic reaches x = 0; 0 without an inflow of the user's.
struct entering_values {
    const inflow_condition* inflow = nullptr;
    double time = 0.0;         // of the level, or of a stage's values
    double spacing_time = 0.0; // dx / a
    // What enters `spacings` grid spacings before x = 0.
    double at(int spacings) const;
};

// Gives a level, stored with `ghosts` ghost points on each side of its
// `points` domain points (level[0] is point 0), its values outside the domain:
// level[-ghosts .. -1] and level[points .. points + ghosts - 1]. The march
// calls it on every level it completes, and a multi-stage scheme on every
// stage, after the edge fill.
using ghost_fill = void (*)(double* level, int points, int ghosts, const entering_values& entering);

// Gives a level the domain points that the sweep does not write, from the
// points it did write (an inflow value, an outflow copy).
using edge_fill = void (*)(double* level, int points, const entering_values& entering);

// Where the characteristic through x at the given shift a t >= 0 started, in
// [0, 1], with a point within tolerance of an edge taken at the edge; nothing
// where it entered through a boundary, which brings in 0.
using characteristic_foot = std::optional<double> (*)(double x, double shift, double tolerance);

// foot for each position x[i] in place, to the bit, with NaN where there is
// none, written so that the compiler takes several points at once.
using characteristic_feet = void (*)(std::span<double> x, double shift, double tolerance);

// The grid point whose starting value the characteristic brings to a point
// `source` = j - m when the shift is a whole number m of grid spacings:
// `source` itself, wrapped into 0..points-1 where the domain wraps; nothing
// where it lies before the inflow edge, which brings in 0. Neighbours come
// from neighbours, except across the wrap and the inflow edge.
using shifted_point = std::optional<int> (*)(long long source, int points);

// The part of the starting profile's domain [low, high] that is still inside
// the domain at the given shift: its integral is the exact solution's.
struct profile_span {
    double low;
    double high;
};
using integral_span = profile_span (*)(double shift);

struct boundary_rule {
    std::string_view name;    // as --boundary takes it
    std::string_view caption; // as titles and captions name the boundary
    int points_past_intervals; // P = J + this: 0 where x = 1 is x = 0 again
    int unswept_left;          // the sweep writes points unswept_left ..
    int unswept_right;         // .. P - 1 - unswept_right; edge_fill the rest
    edge_fill fill_edges;
    ghost_fill fill_ghosts;
    // x = 1 is x = 0 again: the total variation adds |u_0 - u_{P-1}|, and a
    // figure's curve ends at x = 1 with the value at x = 0.
    bool wraps;
    characteristic_foot foot;
    characteristic_feet feet;
    shifted_point moved_from;
    integral_span integrated;
    // Whether the domain has an inflow edge at x = 0, through which a user's
    // g(t) may enter, and the part of [0, 1] whose characteristics came in
    // through it by the given shift: where the exact solution is g, and its
    // integral g's.
    bool takes_inflow;
    integral_span entered;
};

std::span<const boundary_rule> boundary_rules();

// The rule of that name, or nothing.
const boundary_rule* find_boundary(std::string_view name);

// The rule --boundary names, or the fault that names the valid ones: the one
// message of an unknown boundary on every front.
or_fault<const boundary_rule*> choose_boundary(std::string_view name);

// The first rule of the table, the periodic boundary: an experiment's default.
const boundary_rule& default_boundary();

// "periodic or inflow", for the option's help.
std::string boundary_name_list();

int domain_points(const boundary_rule& rule, int intervals);
int first_swept_point(const boundary_rule& rule);
int last_swept_point(const boundary_rule& rule, int points);

// The fewest intervals J whose swept points hold `stencil_points` points side
// by side, so that a stencil that wide fits inside the sweep.
int fewest_intervals_sweeping(const boundary_rule& rule, int stencil_points);

// What a level needs once a sweep (or a stage of a scheme) has written its
// swept points: the edges, then the ghosts.
void complete_level(const boundary_rule& rule, double* level, int points, int ghosts,
                    const entering_values& entering = {});

} // namespace lab
