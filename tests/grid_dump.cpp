// grid_dump PROGRAM FILE: runs PROGRAM's fills and march and writes its whole
// grid to FILE as little-endian doubles in storage order, so that a digest of
// the file pins every bit of the computation on every build.

#include "advect_centred/advect_centred.h"
#include "advect_donor/advect_donor.h"
#include "advect_midpoint/advect_midpoint.h"
#include "advect_rhombus/advect_rhombus.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

struct marched_program {
    std::string_view name;
    const frame_settings& frame;
    point_update_function update;
};

const std::array programs{
    marched_program{.name = "advect_centred", .frame = advect_centred::frame, .update = advect_centred::point_update},
    marched_program{.name = "advect_midpoint", .frame = advect_midpoint::frame, .update = advect_midpoint::point_update},
    marched_program{.name = "advect_donor", .frame = advect_donor::frame, .update = advect_donor::point_update},
    marched_program{.name = "advect_rhombus", .frame = advect_rhombus::frame, .update = advect_rhombus::point_update},
};

std::array<unsigned char, 8> little_endian_bytes(double value)
{
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    std::array<unsigned char, 8> bytes{};
    for (unsigned char& byte : bytes) {
        byte = static_cast<unsigned char>(bits & 0xffu);
        bits >>= 8;
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: grid_dump PROGRAM FILE\n", stderr);
        return EXIT_FAILURE;
    }
    for (const marched_program& program : programs) {
        if (program.name != argv[1])
            continue;
        const std::optional<solution_grid> u = march_square_pulse(program.frame, program.update);
        if (!u)
            return EXIT_FAILURE;

        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out)
            return EXIT_FAILURE;
        for (const double value : u->elements())
            std::fwrite(little_endian_bytes(value).data(), 1, 8, out);
        const bool written = !std::ferror(out);
        return std::fclose(out) == 0 && written ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    std::fprintf(stderr, "grid_dump: no program %s\n", argv[1]);
    return EXIT_FAILURE;
}
