// advect_midpoint: a square pulse advected with leapfrog, written to output.csv.

#include "advect_midpoint/advect_midpoint.h"

int main()
{
    return run_advection_program(advect_midpoint::program);
}
