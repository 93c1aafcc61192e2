// advect_rhombus: a square pulse advected with the rhombus scheme, written to
// output.csv.

#include "advect_rhombus/advect_rhombus.h"

#include <cstdlib>

int main()
{
    using namespace advect_rhombus;

    const double c = compute_courant_number(frame.speed, frame.time_step, frame.grid_spacing);
    bool console_written = report_courant_number(dialect, c);

    std::optional<solution_grid> u = obtain_solution_grid(dialect, frame);
    if (!u)
        return EXIT_FAILURE;
    // The pulse before the boundary: both write 0 at point 0 of the starting
    // levels, so the order changes no value.
    fill_pulse(*u, frame);
    fill_left_boundary(*u);
    run_time_march<point_update<solution_grid>>(*u, c, frame);

    const bool table_written = write_result_table(dialect, *u, c, frame.time_step, frame.grid_spacing);
    console_written = report_finish(dialect) && console_written;
    return table_written && console_written ? EXIT_SUCCESS : EXIT_FAILURE;
}
