// advect_rhombus: a square pulse advected with the rhombus scheme, written to
// output.csv.

#include "advect_rhombus/advect_rhombus.h"

int main()
{
    return run_advection_program(advect_rhombus::program);
}
