// screenshot_compare EXPECTED.png TAKEN.png
//
// Whether a browser screenshot shows what an earlier one shows: the same
// size, and every pixel of each, once both are softened by a binomial blur of
// sigma 1 px, within `colour_tolerance` of some pixel of the other at most
// `reach` px away. Two rasterisers draw a glyph's edge with other grey levels
// and may place a line of text a fraction of a pixel, or by rounding of its
// advances a pixel or two, apart; nothing else of a page moves between them.
// A panel that is missing, a control or a curve moved by more than `reach`, a
// curve or a legend entry more or fewer, or another layout leaves pixels that
// no pixel near them matches. Runs of fewer than `least_cluster` such pixels
// (a stray glyph corner) are let pass. Exits 0 where the two agree, 1 naming
// each region where they do not, 2 where a file cannot be read.

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int reach = 2;
constexpr int colour_tolerance = 48; // of 255, in each of R, G and B
constexpr int least_cluster = 8;

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::array<int, 3>> pixels; // row by row, 0..255 per channel

    const std::array<int, 3>& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

bool read_picture(const char* path, picture& read)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return false;
    read.width = static_cast<int>(image.width);
    read.height = static_cast<int>(image.height);
    read.pixels.resize(static_cast<std::size_t>(read.width) * read.height);
    for (std::size_t i = 0; i < read.pixels.size(); ++i)
        read.pixels[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return true;
}

// Weights 1 4 6 4 1 along each axis, the edge pixel standing in beyond the
// edge; in 1/256ths of a level, then rounded back to levels.
picture blurred(const picture& sharp)
{
    constexpr std::array<int, 5> weights{1, 4, 6, 4, 1};
    const auto pass = [&](const picture& from, int dx, int dy) {
        picture to = from;
        for (int y = 0; y < from.height; ++y)
            for (int x = 0; x < from.width; ++x) {
                std::array<int, 3> sum{};
                for (int k = -2; k <= 2; ++k) {
                    const int sx = std::clamp(x + k * dx, 0, from.width - 1);
                    const int sy = std::clamp(y + k * dy, 0, from.height - 1);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += weights[k + 2] * from.at(sx, sy)[c];
                }
                for (int c = 0; c < 3; ++c)
                    to.pixels[static_cast<std::size_t>(y) * from.width + x][c] = (sum[c] + 8) / 16;
            }
        return to;
    };
    return pass(pass(sharp, 1, 0), 0, 1);
}

bool close(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > colour_tolerance)
            return false;
    return true;
}

// Whether `one`'s pixel at (x, y) has a match in `other` within reach.
bool matched(const picture& one, const picture& other, int x, int y)
{
    for (int sy = std::max(0, y - reach); sy <= std::min(other.height - 1, y + reach); ++sy)
        for (int sx = std::max(0, x - reach); sx <= std::min(other.width - 1, x + reach); ++sx)
            if (close(one.at(x, y), other.at(sx, sy)))
                return true;
    return false;
}

struct region {
    int left, top, right, bottom, pixels;
};

// The 8-connected runs of unmatched pixels, largest first.
std::vector<region> unmatched_regions(const picture& a, const picture& b)
{
    std::vector<char> unmatched(a.pixels.size(), 0);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            unmatched[static_cast<std::size_t>(y) * a.width + x] = !matched(a, b, x, y) || !matched(b, a, x, y);
    std::vector<region> regions;
    std::vector<int> stack;
    for (int start = 0; start < static_cast<int>(unmatched.size()); ++start) {
        if (!unmatched[start])
            continue;
        region found{a.width, a.height, -1, -1, 0};
        unmatched[start] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % a.width;
            const int y = at / a.width;
            found = {std::min(found.left, x), std::min(found.top, y), std::max(found.right, x),
                std::max(found.bottom, y), found.pixels + 1};
            for (int ny = std::max(0, y - 1); ny <= std::min(a.height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(a.width - 1, x + 1); ++nx)
                    if (unmatched[static_cast<std::size_t>(ny) * a.width + nx]) {
                        unmatched[static_cast<std::size_t>(ny) * a.width + nx] = 0;
                        stack.push_back(ny * a.width + nx);
                    }
        }
        regions.push_back(found);
    }
    std::sort(regions.begin(), regions.end(), [](const region& p, const region& q) { return p.pixels > q.pixels; });
    return regions;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshot_compare EXPECTED.png TAKEN.png\n");
        return 2;
    }
    picture expected;
    picture taken;
    for (const auto& [path, into] : {std::pair{argv[1], &expected}, std::pair{argv[2], &taken}})
        if (!read_picture(path, *into)) {
            std::fprintf(stderr, "screenshot_compare: %s: not a PNG that can be read\n", path);
            return 2;
        }
    if (expected.width != taken.width || expected.height != taken.height) {
        std::printf("%s is %dx%d, %s %dx%d\n", argv[1], expected.width, expected.height, argv[2], taken.width,
            taken.height);
        return 1;
    }
    const std::vector<region> regions = unmatched_regions(blurred(expected), blurred(taken));
    int shown = 0;
    for (const region& r : regions)
        if (r.pixels >= least_cluster && shown++ < 10)
            std::printf("differs at x %d to %d, y %d to %d: %d pixels without a match within %d px\n", r.left,
                r.right, r.top, r.bottom, r.pixels, reach);
    const int largest = regions.empty() ? 0 : regions.front().pixels;
    std::printf("largest run of unmatched pixels: %d (%d or more fail)\n", largest, least_cluster);
    return largest >= least_cluster ? 1 : 0;
}
