// Writes the reflection families of the stereo depth bank: for each base rate a long,
// sparse, ascending multi-tap pattern with alternating-sign gains that decay from about
// 0.12 to below 0.001, and the four seven-tap sets.
//
// The pattern is deterministic: fixed opening taps, a density that grows with the delay
// (reflections thicken as they arrive later), a seeded jitter on delays and gains, and an
// exponential decay fitted so that the last tap sits at 0.0009.
//
// Usage: tool_gen_depth_tap_tables <output .cpp path>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
struct FamilySpec
{
    int baseRate, tapCount, firstDelay, lastDelay;
    int sets[4][7];
};

// The opening taps of the 48 kHz pattern and their gains; the other rates open with the
// same taps scaled to their rate.
constexpr int openingDelays48k[6] { 82, 139, 164, 246, 254, 278 };
constexpr double openingGains[6] { 0.1196, -0.1194, 0.0658, 0.0362, 0.1196, -0.0656 };
constexpr double lastGain = 0.0009;

const FamilySpec families[4] {
    { 48000, 770, 82, 6743,
      { { 349, 656, 1011, 1434, 2019, 2768, 3517 }, { 435, 723, 1117, 1549, 2154, 2845, 3450 },
        { 286, 538, 829, 1175, 1656, 2270, 2884 }, { 357, 593, 916, 1270, 1766, 2333, 2828 } } },
    { 44100, 776, 75, 6190,
      { { 320, 603, 929, 1317, 1855, 2543, 3231 }, { 400, 664, 1026, 1423, 1979, 2614, 3169 },
        { 262, 494, 762, 1080, 1521, 2085, 2649 }, { 328, 545, 841, 1167, 1622, 2143, 2599 } } },
    { 88200, 766, 150, 12380,
      { { 642, 1207, 1860, 2636, 3712, 5088, 6464 }, { 801, 1330, 2054, 2847, 3959, 5229, 6340 },
        { 526, 989, 1525, 2161, 3043, 4172, 5300 }, { 657, 1091, 1684, 2335, 3246, 4287, 5199 } } },
    { 96000, 804, 163, 13477,
      { { 699, 1314, 2024, 2869, 4040, 5538, 7035 }, { 872, 1448, 2235, 3099, 4309, 5691, 6901 },
        { 573, 1077, 1659, 2352, 3313, 4541, 5769 }, { 715, 1187, 1833, 2541, 3533, 4667, 5658 } } },
};

// Same-side then cross gains of the four sets; every family uses these.
const double setGains[2][4][7] {
    { { 0.28598, -0.18458, 0.16215, 0.12269, -0.10163, 0.09148, 0.071 },
      { 0.28661, -0.18338, 0.16219, 0.12177, -0.10147, 0.0909, 0.07128 },
      { 0.28106, -0.19759, 0.17314, 0.13079, -0.10783, 0.0977, 0.07468 },
      { 0.30365, -0.19635, 0.17277, 0.12911, -0.10932, 0.0976, 0.07586 } },
    { { 0.04774, -0.03139, 0.02866, 0.0205, -0.01782, 0.01587, 0.01248 },
      { 0.04761, -0.03238, 0.02856, 0.02136, -0.01799, 0.01644, 0.01215 },
      { 0.02177, -0.01517, 0.01301, 0.00922, -0.00907, 0.00737, 0.00674 },
      { 0.02298, -0.0152, 0.0135, 0.0106, -0.00768, 0.00751, 0.00555 } },
};

struct SplitMix
{
    std::uint64_t state;
    double next() noexcept   // uniform in [0, 1)
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return (double) (z >> 11) * (1.0 / 9007199254740992.0);
    }
};

struct Pattern
{
    std::vector<int> delays;
    std::vector<double> gains;
};

Pattern makePattern (const FamilySpec& f)
{
    Pattern p;
    SplitMix rng { 0x7A11D3E5ull + (std::uint64_t) f.baseRate };
    const double scale = f.baseRate / 48000.0;
    const int n = f.tapCount;
    const double span = f.lastDelay - f.firstDelay;
    // Delay density grows with time: position k of n sits at (k / (n - 1))^0.7 of the span.
    constexpr double densityExponent = 0.7;
    // Gain envelope: 0.12 at the first tap falling exponentially to lastGain at the last.
    const double decay = std::log (0.12 / lastGain) / span;

    for (int k = 0; k < 6; ++k)
    {
        const int d = k == 0 ? f.firstDelay : (int) std::lround (openingDelays48k[k] * scale);
        p.delays.push_back (d);
        p.gains.push_back (openingGains[k]);
    }
    for (int k = 6; k < n - 1; ++k)
    {
        const double u = std::pow ((double) k / (n - 1), densityExponent);
        const double spacing = span * (std::pow ((double) (k + 1) / (n - 1), densityExponent) - u);
        const double jitter = (rng.next() - 0.5) * 0.8 * spacing;
        int d = (int) std::lround (f.firstDelay + span * u + jitter);
        const int lowest = p.delays.back() + 1;
        const int highest = f.lastDelay - (n - 1 - k);
        d = d < lowest ? lowest : (d > highest ? highest : d);
        p.delays.push_back (d);
        const double envelope = 0.12 * std::exp (-decay * (d - f.firstDelay));
        const double magnitude = envelope * (0.55 + 0.45 * rng.next());
        p.gains.push_back (k % 2 == 0 ? magnitude : -magnitude);
    }
    p.delays.push_back (f.lastDelay);
    p.gains.push_back ((n - 1) % 2 == 0 ? lastGain : -lastGain);
    return p;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <output.cpp>\n", argv[0]);
        return 1;
    }
    FILE* out = std::fopen (argv[1], "w");
    if (out == nullptr)
    {
        std::perror (argv[1]);
        return 1;
    }

    std::fprintf (out, "// Generated by tools/gen_depth_tap_tables.cpp; do not edit.\n");
    std::fprintf (out, "// Re-run: ninja -C <build> tool_gen_depth_tap_tables && "
                       "<build>/tools/tool_gen_depth_tap_tables dsp/eq/tables/DepthTapTables.cpp\n");
    std::fprintf (out, "#include \"dsp/eq/tables/DepthTapTables.h\"\n\nnamespace depthtables\n{\nnamespace\n{\n");

    for (const auto& f : families)
    {
        const auto p = makePattern (f);
        std::fprintf (out, "const std::uint16_t delays%d[%d] {", f.baseRate, f.tapCount);
        for (int k = 0; k < f.tapCount; ++k)
            std::fprintf (out, "%s%d,", k % 16 == 0 ? "\n    " : " ", p.delays[(size_t) k]);
        std::fprintf (out, "\n};\nconst float gains%d[%d] {", f.baseRate, f.tapCount);
        for (int k = 0; k < f.tapCount; ++k)
            std::fprintf (out, "%s%.6gf,", k % 8 == 0 ? "\n    " : " ", p.gains[(size_t) k]);
        std::fprintf (out, "\n};\n");
    }
    std::fprintf (out, "} // namespace\n\nconst DepthFamily families[numFamilies] {\n");
    for (const auto& f : families)
    {
        std::fprintf (out, "    { %d, %d, delays%d, gains%d,\n      {", f.baseRate, f.tapCount, f.baseRate, f.baseRate);
        for (int s = 0; s < 4; ++s)
        {
            std::fprintf (out, " {");
            for (int j = 0; j < 7; ++j)
                std::fprintf (out, " %d%s", f.sets[s][j], j < 6 ? "," : " ");
            std::fprintf (out, "}%s", s < 3 ? "," : " ");
        }
        std::fprintf (out, "},\n      {");
        for (int side = 0; side < 2; ++side)
            for (int s = 0; s < 4; ++s)
            {
                std::fprintf (out, "\n       ");
                for (int j = 0; j < 7; ++j)
                    std::fprintf (out, " %.5gf,", setGains[side][s][j]);
            }
        std::fprintf (out, " } },\n");
    }
    std::fprintf (out, "};\n} // namespace depthtables\n");
    std::fclose (out);
    return 0;
}
