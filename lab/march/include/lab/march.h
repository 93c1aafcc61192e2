#pragma once

// The lab's time march on a few levels. It keeps the levels the scheme joins
// plus the one it writes, rotates them, gives each new level its edges, and
// hands the levels the caller asked for to a visitor, which measures them or
// keeps a copy. Memory grows with the number of points, not with the steps.

#include "common/advection_frame.h"
#include "lab/boundary.h"
#include "lab/inflow.h"
#include "schemes/level_window.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace lab {

// How the march gives a level what its sweep does not write.
enum class edge_policy {
    // The boundary rule's edges, then its ghosts, on every new level and on
    // every stage's level; a starting level takes the rule's ghosts.
    boundary_rule,
    // A program's own frame: 0 at point 0 and the program's right-boundary
    // copy at J, before or after the sweep as the program's march makes it;
    // the ghosts keep the zeros the levels were obtained with.
    program_frame,
};

struct march_plan {
    schemes::sweep_function sweep;
    int time_levels; // 2 or 3
    double c;
    edge_policy edges;
    const boundary_rule* boundary; // edge_policy::boundary_rule only
    int domain_points;  // P
    int first_swept;    // the sweep's first and last point
    int last_swept;
    common::right_copy_form right_copy; // edge_policy::program_frame only
    int first_level;    // the last starting level: 0, or 1 for a three-level scheme
    int last_level;     // N
    std::span<const int> visited_levels; // increasing, each in 0..N
    // A scheme of several stages in a step takes `stage` that many times,
    // with each stage's level completed by the boundary as a new level is; its
    // sweep is then none. A method-of-lines scheme's stages are those of
    // `integrator`, which also says whether a step keeps a value per point.
    schemes::stage_function stage = nullptr;
    int stages = 1;
    schemes::time_integrator integrator = schemes::time_integrator::ssp_rk3;
    // Where the speed varies, the local Courant numbers the sweep hands every
    // scheme, per point or per interface; none for one c.
    const double* point_courant = nullptr;
    const double* interface_courant = nullptr;
    // The space operator's own constant (WENO5's epsilon).
    double operator_constant = 0.0;
    // What enters through x = 0 (edge_policy::boundary_rule with a rule that
    // takes an inflow): g at each new level's time n dt, and at each stage's,
    // the time its integrator's stage rule gives (a scheme of passes: the
    // new level's); its ghosts at spacing_time = dx / a apart in time.
    // Without g, 0 enters.
    std::optional<inflow_condition> inflow = std::nullopt;
    double time_step = 0.0;
    double spacing_time = 0.0;
    bool method_of_lines = false;
};

struct lab_scheme;

// A scheme's march on a domain of `points` points (P) at c, up to level N =
// last_level, visiting `visited`: its sweep, or its stages that many times, its
// time levels and the swept points, all from the scheme's and the boundary's
// records.
march_plan scheme_plan(const lab_scheme& scheme, const boundary_rule& rule, int points, double c, int last_level,
                       std::span<const int> visited);

struct march_hooks {
    // Writes starting level n (0..first_level) at the domain's points.
    std::function<void(int n, std::span<double> u)> fill_start;
    // Sees level n once it is complete; false ends the march (a value that
    // is no longer finite, say).
    std::function<bool(int n, std::span<const double> u)> visit;
    // Asked after every step with the number of steps made; false ends the
    // march (an interrupt).
    std::function<bool(int steps)> keep_going;
};

enum class march_end { finished, stopped_by_visitor, interrupted, no_memory };

march_end run_lab_march(const march_plan& plan, const march_hooks& hooks);

// The same march, a piece at a time, for a caller that marches several
// schemes side by side and measures them together at each visited level.
class lab_march {
public:
    explicit lab_march(const march_plan& plan);

    // False where the levels could not be obtained; nothing else works then.
    bool has_storage() const { return storage_ != nullptr; }

    // Writes the next starting level (0, then 1 for a three-level scheme)
    // and makes it the current one.
    void start_level(const std::function<void(int n, std::span<double> u)>& fill);

    // Steps until the current level is `last`, asking keep_going after each
    // step; false once it said stop.
    bool advance_to(int last, const std::function<bool(int steps)>& keep_going);

    int level() const { return level_; }
    std::span<const double> current() const { return {levels_[1], static_cast<std::size_t>(plan_.domain_points)}; }
    // The level before the current one, for a three-level scheme.
    std::span<const double> previous() const { return {levels_[2], static_cast<std::size_t>(plan_.domain_points)}; }

private:
    void rotate();
    void step_in_stages();

    march_plan plan_;
    std::unique_ptr<double[], common::free_storage> storage_;
    // levels_[0] is the one being written, levels_[1] level n, levels_[2] level n - 1.
    std::array<double*, 3> levels_{};
    // The stages' own levels, two at most, which take turns, and the values
    // the stages keep per interface, in one part per block of the sweep.
    std::array<double*, 2> stage_levels_{};
    double* interfaces_ = nullptr;
    double* kept_ = nullptr;
    int level_ = -1;
};

// The levels a march keeps: the scheme's time levels and the one it writes,
// and for a scheme of several stages its stages' levels; such a scheme also
// keeps about one value per point for its interfaces, and one more per point
// where its integrator keeps a running sum (RK4).
int march_arrays(int time_levels, int stages);

// The bytes the march's arrays take for P points; the plan's form counts a
// method-of-lines scheme's interfaces also under a one-stage integrator.
std::size_t march_storage_bytes(int time_levels, int stages, int domain_points, bool keeps_point_values = false);
std::size_t march_storage_bytes(const march_plan& plan);

} // namespace lab
