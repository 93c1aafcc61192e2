// grid_dump PROGRAM FILE: runs PROGRAM's fills and march and writes its whole
// grid to FILE as little-endian doubles in storage order, so that a digest of
// the file pins every bit of the computation on every build.

#include "lab/program_cases.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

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
    for (const lab::program_case& program : lab::program_cases) {
        if (program.program != argv[1])
            continue;
        const std::optional<solution_grid> u = march_square_pulse(program.frame, program.grid_march);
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
