#pragma once

// Whether a file gnuplot drew is a whole PNG: a drawing cut short by a full
// disk or a file-size limit ends inside a chunk or before IEND, although
// gnuplot itself may still exit 0.

#include <filesystem>
#include <string>
#include <string_view>

namespace lab {

// Empty for a complete PNG: the 8-byte signature, IHDR first, then chunks
// walked by their lengths, each with its CRC-32, through IEND at the very end.
// Otherwise what is wrong, as a phrase such as "ends before its IEND chunk".
std::string_view png_fault(std::string_view bytes);

// The same for the regular file at `path`; a missing file, or one that is
// not a regular file, is a fault too.
std::string png_file_fault(const std::filesystem::path& path);

} // namespace lab
