// advect_centred: a square pulse advected with FTCS, written to output.csv.

#include "advect_centred/advect_centred.h"

int main()
{
    return run_advection_program(advect_centred::program);
}
