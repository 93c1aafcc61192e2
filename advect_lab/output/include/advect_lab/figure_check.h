#pragma once

// Whether a file gnuplot drew is a whole figure: a drawing cut short by a
// full disk or a file-size limit ends inside a chunk or a block, or before
// the file's end marker, although gnuplot itself may still exit 0.

#include <filesystem>
#include <string>
#include <string_view>

namespace lab {

// Empty for a complete PNG: the 8-byte signature, IHDR first, then chunks
// walked by their lengths, each with its CRC-32, through IEND at the very end.
// Otherwise what is wrong, as a phrase such as "ends before its IEND chunk".
std::string_view png_fault(std::string_view bytes);

// Empty for a complete GIF: the GIF87a or GIF89a header, the logical screen
// descriptor and its global colour table, then extensions and images (each
// image's descriptor, local colour table and data sub-blocks) walked by their
// sizes, at least one image, through the trailer 0x3B as the very last byte.
std::string_view gif_fault(std::string_view bytes);

// The same for the regular file at `path`, checked as a GIF where its name
// ends in ".gif" and as a PNG otherwise; a missing file, or one that is not a
// regular file, is a fault too.
std::string figure_file_fault(const std::filesystem::path& path);

} // namespace lab
