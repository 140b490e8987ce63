// Draws the editor's menu logo, a 320 x 320 RGBA PNG: a ring and, inside it, an
// equaliser curve with three band points, all in white on transparent. The build runs
// it and embeds the file; usage: tool_gen_menu_logo <output.png>
//
// The PNG is written by hand (stored deflate blocks, CRC-32, Adler-32) so the tool needs
// no image library.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
    constexpr int size = 320;

    std::uint32_t crcTable[256];

    void buildCrcTable()
    {
        for (std::uint32_t n = 0; n < 256; ++n)
        {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            crcTable[n] = c;
        }
    }

    std::uint32_t crc32 (const std::uint8_t* data, size_t length, std::uint32_t crc = 0xffffffffu)
    {
        for (size_t i = 0; i < length; ++i)
            crc = crcTable[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
        return crc;
    }

    void putBigEndian (std::vector<std::uint8_t>& out, std::uint32_t v)
    {
        out.push_back ((std::uint8_t) (v >> 24));
        out.push_back ((std::uint8_t) (v >> 16));
        out.push_back ((std::uint8_t) (v >> 8));
        out.push_back ((std::uint8_t) v);
    }

    void putChunk (std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
    {
        putBigEndian (png, (std::uint32_t) data.size());
        std::vector<std::uint8_t> body (type, type + 4);
        body.insert (body.end(), data.begin(), data.end());
        png.insert (png.end(), body.begin(), body.end());
        putBigEndian (png, crc32 (body.data(), body.size()) ^ 0xffffffffu);
    }

    /** A zlib stream of stored (uncompressed) deflate blocks. */
    std::vector<std::uint8_t> zlibStored (const std::vector<std::uint8_t>& raw)
    {
        std::vector<std::uint8_t> z { 0x78, 0x01 };
        size_t pos = 0;
        do
        {
            const size_t n = std::min<size_t> (65535, raw.size() - pos);
            const bool last = pos + n == raw.size();
            z.push_back (last ? 1 : 0);
            z.push_back ((std::uint8_t) (n & 0xff));
            z.push_back ((std::uint8_t) (n >> 8));
            z.push_back ((std::uint8_t) (~n & 0xff));
            z.push_back ((std::uint8_t) ((~n >> 8) & 0xff));
            z.insert (z.end(), raw.begin() + (long) pos, raw.begin() + (long) (pos + n));
            pos += n;
        } while (pos < raw.size());

        std::uint32_t a = 1, b = 0;
        for (auto byte : raw)
        {
            a = (a + byte) % 65521u;
            b = (b + a) % 65521u;
        }
        putBigEndian (z, (b << 16) | a);
        return z;
    }

    /** Coverage of a shape edge at signed distance d (negative inside), one pixel wide. */
    double coverage (double d)
    {
        return std::clamp (0.5 - d, 0.0, 1.0);
    }

    /** The equaliser curve of the mark: a bell up on the left, a dip on the right. */
    double curveY (double x)
    {
        const double cx = 160.0, cy = 168.0;
        const double u = (x - cx) / 70.0;
        return cy - 34.0 * std::exp (-(u + 0.55) * (u + 0.55) * 3.2) + 24.0 * std::exp (-(u - 0.65) * (u - 0.65) * 4.5);
    }

    double distanceToCurve (double px, double py)
    {
        double best = 1.0e9;
        for (double x = 78.0; x <= 242.0; x += 0.5)
        {
            const double dx = px - x, dy = py - curveY (x);
            best = std::min (best, dx * dx + dy * dy);
        }
        return std::sqrt (best);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    buildCrcTable();

    const double c = (size - 1) / 2.0;
    const std::array<double, 3> pointX { 108.0, 160.0, 205.0 };

    std::vector<std::uint8_t> raw;
    raw.reserve ((size_t) size * (size * 4 + 1));
    for (int y = 0; y < size; ++y)
    {
        raw.push_back (0);   // no row filter
        for (int x = 0; x < size; ++x)
        {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt (dx * dx + dy * dy);

            // The ring, brighter towards the top, with a faint inner glow.
            const double ring = coverage (std::abs (r - 128.0) - 9.0) * (0.78 + 0.22 * (-dy / 137.0));
            const double glow = 0.16 * std::exp (-std::pow ((r - 112.0) / 14.0, 2.0));

            // The curve and its three band points.
            double mark = 0.0;
            if (r < 120.0 && x > 70 && x < 250)
                mark = coverage (distanceToCurve (x, y) - 4.5);
            for (double bx : pointX)
            {
                const double by = curveY (bx);
                const double d = std::sqrt ((x - bx) * (x - bx) + (y - by) * (y - by));
                mark = std::max (mark, coverage (d - 11.0));
                mark = std::max (mark, 0.25 * coverage (d - 17.0));
            }

            const double alpha = std::clamp (std::max ({ ring, glow, mark }), 0.0, 1.0);
            const auto grey = (std::uint8_t) std::lround (236.0 + 19.0 * std::clamp (mark, 0.0, 1.0));
            raw.push_back (grey);
            raw.push_back (grey);
            raw.push_back (grey);
            raw.push_back ((std::uint8_t) std::lround (255.0 * alpha));
        }
    }

    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::uint8_t> header;
    putBigEndian (header, size);
    putBigEndian (header, size);
    header.insert (header.end(), { 8, 6, 0, 0, 0 });   // 8-bit RGBA, no interlace
    putChunk (png, "IHDR", header);
    putChunk (png, "IDAT", zlibStored (raw));
    putChunk (png, "IEND", {});

    const std::string path = argv[1];
    if (auto* f = std::fopen (path.c_str(), "wb"))
    {
        const bool ok = std::fwrite (png.data(), 1, png.size(), f) == png.size();
        std::fclose (f);
        if (ok)
            return 0;
    }
    std::fprintf (stderr, "cannot write %s\n", path.c_str());
    return 1;
}
