// advect_donor: a square pulse advected with upwind, written to output.csv.

#include "advect_donor/advect_donor.h"

#include <cstdlib>

int main()
{
    using namespace advect_donor;

    const double c = compute_courant_number(frame.speed, frame.time_step, frame.grid_spacing);
    bool console_written = report_courant_number(dialect, c);

    std::optional<solution_grid> u = obtain_solution_grid(dialect, frame);
    if (!u)
        return EXIT_FAILURE;
    fill_left_boundary(*u);
    fill_pulse(*u, frame);
    run_time_march<point_update<solution_grid>>(*u, c, frame);

    const bool table_written = write_result_table(dialect, *u, c, frame.time_step, frame.grid_spacing);
    console_written = report_finish(dialect) && console_written;
    return table_written && console_written ? EXIT_SUCCESS : EXIT_FAILURE;
}
