#include "advect_lab/figure_check.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace lab {

namespace {

constexpr std::string_view png_signature{"\x89PNG\r\n\x1a\n", 8};
constexpr std::size_t chunk_frame = 12; // length, type, CRC
constexpr std::uint32_t largest_chunk_length = 0x7fffffff;
constexpr std::uint32_t ihdr_length = 13;

// The CRC-32 of PNG (and zlib): reflected polynomial 0xedb88320.
constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (const char byte : bytes)
        c = crc_table[(c ^ static_cast<unsigned char>(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

constexpr std::string_view gif87a{"GIF87a"};
constexpr std::string_view gif89a{"GIF89a"};
constexpr std::size_t screen_descriptor_size = 7; // width, height, flags, background, aspect
constexpr std::size_t image_descriptor_size = 9;  // left, top, width, height, flags
constexpr unsigned char extension_introducer = 0x21;
constexpr unsigned char image_separator = 0x2c;
constexpr unsigned char gif_trailer = 0x3b;

// A colour table's bytes from its descriptor's flags: present where the top
// bit is set, 2^(size + 1) colours of three bytes.
std::size_t colour_table_size(unsigned char flags)
{
    return (flags & 0x80) != 0 ? std::size_t{3} << ((flags & 0x07) + 1) : 0;
}

// Sub-blocks, each a size byte and that many bytes, end with a size of 0;
// `rest` is what follows them. False where the bytes end first.
bool skip_sub_blocks(std::string_view blocks, std::string_view& rest)
{
    for (;;) {
        if (blocks.empty())
            return false;
        const auto size = static_cast<unsigned char>(blocks.front());
        blocks.remove_prefix(1);
        if (size == 0) {
            rest = blocks;
            return true;
        }
        if (blocks.size() < size)
            return false;
        blocks.remove_prefix(size);
    }
}

std::uint32_t big_endian(std::string_view four)
{
    std::uint32_t value = 0;
    for (const char byte : four.substr(0, 4))
        value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

} // namespace

std::string_view png_fault(std::string_view bytes)
{
    if (!bytes.starts_with(png_signature))
        return "is not a PNG";
    bytes.remove_prefix(png_signature.size());
    bool first = true;
    while (!bytes.empty()) {
        if (bytes.size() < chunk_frame)
            return "ends inside a chunk";
        const std::uint32_t length = big_endian(bytes);
        if (length > largest_chunk_length)
            return "has a chunk longer than a PNG allows";
        if (bytes.size() - chunk_frame < length)
            return "ends inside a chunk";
        const std::string_view type = bytes.substr(4, 4);
        if (first && (type != "IHDR" || length != ihdr_length))
            return "does not begin with its IHDR chunk";
        if (crc32(bytes.substr(4, 4 + length)) != big_endian(bytes.substr(8 + length)))
            return "has a chunk whose CRC is wrong";
        bytes.remove_prefix(chunk_frame + length);
        if (type == "IEND")
            return bytes.empty() ? std::string_view{} : "goes on past its IEND chunk";
        first = false;
    }
    return "ends before its IEND chunk";
}

std::string_view gif_fault(std::string_view bytes)
{
    if (!bytes.starts_with(gif87a) && !bytes.starts_with(gif89a))
        return "is not a GIF";
    bytes.remove_prefix(gif87a.size());
    if (bytes.size() < screen_descriptor_size)
        return "ends inside its logical screen descriptor";
    const std::size_t global_table = colour_table_size(static_cast<unsigned char>(bytes[4]));
    bytes.remove_prefix(screen_descriptor_size);
    if (bytes.size() < global_table)
        return "ends inside its global colour table";
    bytes.remove_prefix(global_table);
    int images = 0;
    while (!bytes.empty()) {
        const auto introducer = static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        if (introducer == gif_trailer) {
            if (!bytes.empty())
                return "goes on past its trailer";
            return images > 0 ? std::string_view{} : "holds no image";
        }
        if (introducer == extension_introducer) {
            if (bytes.empty() || !skip_sub_blocks(bytes.substr(1), bytes))
                return "ends inside an extension";
            continue;
        }
        if (introducer != image_separator)
            return "has a block that is neither an image nor an extension";
        if (bytes.size() < image_descriptor_size)
            return "ends inside an image descriptor";
        const std::size_t local_table = colour_table_size(static_cast<unsigned char>(bytes[8]));
        bytes.remove_prefix(image_descriptor_size);
        // The local colour table, then the LZW code size before the data.
        if (bytes.size() < local_table + 1)
            return "ends inside an image";
        if (!skip_sub_blocks(bytes.substr(local_table + 1), bytes))
            return "ends inside an image";
        ++images;
    }
    return "ends before its trailer";
}

std::string figure_file_fault(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? "does not exist" : "cannot be read: " + std::generic_category().message(errno);
    struct stat status {};
    std::string bytes;
    std::string fault;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        fault = "is not a regular file";
    } else {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                fault = "cannot be read: " + std::generic_category().message(errno);
                break;
            }
            if (n == 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        if (fault.empty())
            fault = path.extension() == ".gif" ? gif_fault(bytes) : png_fault(bytes);
        // gnuplot does not say that a write failed: a figure cut short on a
        // full file system is named for the cause.
        struct statvfs space {};
        if (!fault.empty() && ::fstatvfs(fd, &space) == 0 && space.f_bavail == 0)
            fault += ": the file system is full (ENOSPC, no space left on device)";
    }
    ::close(fd);
    return fault;
}

} // namespace lab
