// advect_donor: a square pulse advected with upwind, written to output.csv.

#include "advect_donor/advect_donor.h"

int main()
{
    return run_advection_program(advect_donor::program);
}
