// Stereo depth bank: the reflection families and their anchors, the family chosen per
// rate, the distance and overlap designs, the tail, and the side-only parts.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/StereoDepthBank.h"

#include <gtest/gtest.h>

#include <memory>

using namespace stereotest;

namespace
{
// Builds an active shape-0 item at full fade; the fields it doesn't set keep the DepthItem
// defaults. Tests that need another shape, fade or active flag overwrite that one field
// afterwards.
DepthItem bell (double hz, double gainDb, double depth, double q = 0.7071)
{
    DepthItem d;
    d.active = true;
    d.shape = 0;
    d.frequency = hz;
    d.q = q;
    d.gainDb = gainDb;
    d.depth = depth;
    d.fade = 1.0f;
    return d;
}

// prepare must come before process. Its block argument is the largest block the tests then hand
// over: none of them processes more than 512 samples per call.
std::unique_ptr<StereoDepthBank> makeBank (double fs, int block = 512)
{
    auto bank = std::make_unique<StereoDepthBank>();
    bank->prepare (fs, block);
    return bank;
}

// One slot per section of the bank, so the array passed to process is always numItems long. The
// slots start as default items, the same value the tail test assigns to switch a band off.
struct Items
{
    DepthItem item[StereoDepthBank::numItems] {};
};
} // namespace

TEST (DepthTapTables, Anchors)
{
    struct Case { int rate, count, first, last; };
    // The rows follow the order of depthtables::families, which isn't sorted by rate: 44100 comes
    // second. Each row is paired with its family by index alone.
    const Case cases[depthtables::numFamilies] { { 48000, 770, 82, 6743 }, { 44100, 776, 75, 6190 },
                                                 { 88200, 766, 150, 12380 }, { 96000, 804, 163, 13477 } };
    for (int f = 0; f < depthtables::numFamilies; ++f)
    {
        const auto& fam = depthtables::families[f];
        const auto& c = cases[f];
        EXPECT_EQ (fam.baseRate, c.rate);
        // Asserted rather than expected, because the count indexes the last tap below and a wrong
        // one would read a different entry.
        ASSERT_EQ (fam.tapCount, c.count);
        EXPECT_EQ (fam.tapDelay[0], c.first);
        EXPECT_EQ (fam.tapDelay[c.count - 1], c.last);
        // Strictly ascending delays make the last tap the longest one. The buffer and tail lengths
        // checked in FamilyPerRate are computed from that last entry.
        for (int t = 1; t < c.count; ++t)
            ASSERT_LT (fam.tapDelay[t - 1], fam.tapDelay[t]) << c.rate << " tap " << t;

        // Gains: about 0.12 at the start, alternating in sign after the opening taps, below
        // 0.001 at the end.
        EXPECT_NEAR (std::abs (fam.tapGain[0]), 0.12, 0.001);
        // The first pair checked is taps 5 and 6. Earlier signs don't alternate: at 48 kHz taps 2
        // to 4 are 0.0658, 0.0362 and 0.1196, all positive.
        for (int t = 6; t < c.count; ++t)
        {
            ASSERT_LT (fam.tapGain[t] * fam.tapGain[t - 1], 0.0f) << c.rate << " tap " << t;
            ASSERT_LE (std::abs (fam.tapGain[t]), 0.1201f);
        }
        EXPECT_LT (std::abs (fam.tapGain[c.count - 1]), 0.001f);
        EXPECT_NEAR (std::abs (fam.tapGain[c.count - 1]), 0.0009f, 1e-6f);
        // Sums magnitudes over the first and last 50 taps; with signed values the alternating
        // gains would largely cancel and the ratio would say little about decay.
        double early = 0.0, late = 0.0;
        for (int t = 0; t < 50; ++t)
        {
            early += std::abs (fam.tapGain[t]);
            late += std::abs (fam.tapGain[c.count - 1 - t]);
        }
        EXPECT_GT (early / late, 50.0) << "gains decay along the pattern";
    }

    const auto& f48 = depthtables::families[0];
    const int delays[6] { 82, 139, 164, 246, 254, 278 };
    const float gains[6] { 0.1196f, -0.1194f, 0.0658f, 0.0362f, 0.1196f, -0.0656f };
    for (int t = 0; t < 6; ++t)
    {
        EXPECT_EQ (f48.tapDelay[t], delays[t]);
        EXPECT_FLOAT_EQ (f48.tapGain[t], gains[t]);
    }
}

TEST (DepthTapTables, SevenTapSets)
{
    // Indexed by family, set and tap, in samples at the family's own rate. The families hold
    // nearly the same times: 349 samples at 48 kHz and 699 at 96 kHz are both about 7.3 ms.
    const int sets[4][4][7] {
        { { 349, 656, 1011, 1434, 2019, 2768, 3517 }, { 435, 723, 1117, 1549, 2154, 2845, 3450 },
          { 286, 538, 829, 1175, 1656, 2270, 2884 }, { 357, 593, 916, 1270, 1766, 2333, 2828 } },
        { { 320, 603, 929, 1317, 1855, 2543, 3231 }, { 400, 664, 1026, 1423, 1979, 2614, 3169 },
          { 262, 494, 762, 1080, 1521, 2085, 2649 }, { 328, 545, 841, 1167, 1622, 2143, 2599 } },
        { { 642, 1207, 1860, 2636, 3712, 5088, 6464 }, { 801, 1330, 2054, 2847, 3959, 5229, 6340 },
          { 526, 989, 1525, 2161, 3043, 4172, 5300 }, { 657, 1091, 1684, 2335, 3246, 4287, 5199 } },
        { { 699, 1314, 2024, 2869, 4040, 5538, 7035 }, { 872, 1448, 2235, 3099, 4309, 5691, 6901 },
          { 573, 1077, 1659, 2352, 3313, 4541, 5769 }, { 715, 1187, 1833, 2541, 3533, 4667, 5658 } } };
    // First and last same-side and cross gain of each set at 48 kHz; every family shares them.
    const float gainAnchors[4][4] { { 0.28598f, 0.071f, 0.04774f, 0.01248f }, { 0.28661f, 0.07128f, 0.04761f, 0.01215f },
                                    { 0.28106f, 0.07468f, 0.02177f, 0.00674f }, { 0.30365f, 0.07586f, 0.02298f, 0.00555f } };
    for (int f = 0; f < depthtables::numFamilies; ++f)
    {
        const auto& fam = depthtables::families[f];
        for (int s = 0; s < 4; ++s)
        {
            for (int j = 0; j < 7; ++j)
                EXPECT_EQ (fam.setDelay[s][j], sets[f][s][j]) << f << " " << s << " " << j;
            // setGain is one flat array: 4 x 7 same-side gains, then 4 x 7 cross gains from index
            // 28 on. Set 2, for example, has its same-side gains at 14 to 20 and its cross gains
            // at 42 to 48.
            EXPECT_FLOAT_EQ (fam.setGain[s * 7], gainAnchors[s][0]);
            EXPECT_FLOAT_EQ (fam.setGain[s * 7 + 6], gainAnchors[s][1]);
            EXPECT_FLOAT_EQ (fam.setGain[28 + s * 7], gainAnchors[s][2]);
            EXPECT_FLOAT_EQ (fam.setGain[28 + s * 7 + 6], gainAnchors[s][3]);
        }
    }
}

TEST (StereoDepthBank, FamilyPerRate)
{
    struct Case { double fs; int baseRate; double scale; bool interpolate; };
    // A rate without its own family borrows one and scales the delays. 192 kHz is exactly twice 96
    // kHz, so delays stay whole and no interpolation is needed; 32 kHz on the 44.1 kHz family
    // gives a factor of about 0.7256 and fractional delays.
    for (auto c : { Case { 48000, 48000, 1, false }, Case { 96000, 96000, 1, false }, Case { 44100, 44100, 1, false },
                    Case { 88200, 88200, 1, false }, Case { 192000, 96000, 2, false },
                    Case { 32000, 44100, 32000.0 / 44100.0, true } })
    {
        auto bank = makeBank (c.fs);
        EXPECT_EQ (bank->family->baseRate, c.baseRate) << c.fs;
        EXPECT_DOUBLE_EQ (bank->scale, c.scale);
        EXPECT_EQ (bank->interpolate, c.interpolate) << c.fs;
        // Scaled delays are rounded down, not to the nearest sample. At 32 kHz the first tap is 75
        // x 0.7256 = 54.42, stored as 54.
        EXPECT_EQ (bank->tapDelay[0], (int) std::floor (bank->family->tapDelay[0] * c.scale));
        // The delay line has to hold a whole block of 512 on top of the longest tap, plus 4
        // further samples.
        EXPECT_GE (bank->mainSize, 512 + 4 + bank->tapDelay[bank->tapCount - 1]);
        // The tail is the longest scaled tap rounded up plus 64 samples: 6743 + 64 = 6807 at 48
        // kHz, 2 x 13477 + 64 = 27018 at 192 kHz.
        EXPECT_EQ (bank->tailLength, (int) std::ceil (bank->family->tapDelay[bank->tapCount - 1] * c.scale) + 64);
        EXPECT_EQ (bank->setDelay[0][0], (int) std::floor (bank->family->setDelay[0][0] * c.scale));
    }
}

TEST (StereoDepthBank, DistanceGrowsWithBoostAndDepth)
{
    const double fs = 48000;
    auto bank = makeBank (fs);
    Items items;
    items.item[3] = bell (1000, 6, 0.5);
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    // Silence is enough here, since the designs follow from the item's parameters and not from the
    // audio. They are made inside process, so the section can't be read before this call.
    bank->process (l.data(), r.data(), 64, items.item);

    // Item and section share their index: the band in slot 3 is designed in section 3, whatever
    // the other slots hold.
    const auto& sec = bank->section[3];
    EXPECT_NEAR (sec.farWeight, 0.432, 0.0005);
    EXPECT_NEAR (sec.nearWeight, 1.0 - sec.farWeight, 1e-15);
    // The cutoff falls as the distance amount grows: 11799 Hz at the 0.432 of this 6 dB,
    // half-depth band, and 6734 Hz for 60 dB at full depth below.
    EXPECT_NEAR (depthDistanceCutoff (sec.farWeight), 11799, 1.0);
    // The distance low-pass: unity at DC, Q 0.7004 at its cutoff.
    EXPECT_NEAR (std::abs (responseAt (sec.distanceFilter, 0.0, fs)), 1.0, 1e-9);
    EXPECT_NEAR (std::abs (responseAt (sec.distanceFilter, 11799.4, fs)), 0.7004, 1e-3);
    // The band filter: 0 dB at the band frequency.
    EXPECT_NEAR (std::abs (responseAt (sec.bandFilter, 1000, fs)), 1.0, 1e-6);
    EXPECT_LT (std::abs (responseAt (sec.bandFilter, 30, fs)), 0.05);

    EXPECT_NEAR (depthDistanceCutoff (depthDistanceAmount (60, 1)), 6734, 1.0);
    // The gain saturates with boost and is linear in depth. For 6 dB the curve gives 1 - exp
    // (-1.991) = 0.8634, and 0.8634 x 0.55156 x 0.5 is about 0.238.
    EXPECT_NEAR (sec.targetGain, (1.0 - std::exp (-6.0 / 3.0137)) * 0.55156 * 0.5, 1e-12);
}

TEST (StereoDepthBank, OverlappingBandsShare)
{
    struct Case { double hz0, hz1; int shape1; double lo, hi; };
    // Two identical bells split evenly at 0.5. Bells six octaves apart (100 x 2^6 = 6400 Hz) keep
    // at least 0.95 each, and a shape-1 neighbour at the same frequency leaves the bell 0.55 to
    // 0.65.
    for (auto c : { Case { 1000, 1000, 0, 0.5, 0.5 }, Case { 100, 6400, 0, 0.95, 1.0 }, Case { 1000, 1000, 1, 0.55, 0.65 } })
    {
        auto bank = makeBank (48000);
        Items items;
        items.item[0] = bell (c.hz0, 6, 1);
        items.item[1] = bell (c.hz1, 6, 1);
        items.item[1].shape = c.shape1;
        std::vector<float> l (64, 0.0f), r (64, 0.0f);
        bank->process (l.data(), r.data(), 64, items.item);
        // The small slack matters for the first case, where both limits are 0.5 and rounding alone
        // could miss them.
        EXPECT_GE (bank->section[0].overlapNorm, c.lo - 1e-12) << c.hz0 << " " << c.hz1;
        EXPECT_LE (bank->section[0].overlapNorm, c.hi + 1e-12) << c.hz0 << " " << c.hz1;
    }
}

TEST (StereoDepthBank, ABandFadingInCountsForItsNeighbours)
{
    // The second band starts at fade 0 and then fades in: the first band's share follows.
    auto bank = makeBank (48000);
    Items items;
    items.item[0] = bell (1000, 6, 1);
    items.item[1] = bell (1000, 6, 1);
    items.item[1].fade = 0.0f;
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    bank->process (l.data(), r.data(), 64, items.item);
    // An active band at fade 0 takes no share at all, so the first band keeps exactly 1.
    EXPECT_EQ (bank->section[0].overlapNorm, 1.0);
    items.item[1].fade = 0.3f;
    bank->process (l.data(), r.data(), 64, items.item);
    // The share doesn't scale with the fade: at 0.3 the second band already counts in full, giving
    // 0.5 as for two identical bands at fade 1. The new fade is seen because process picks it up
    // on the next call.
    EXPECT_EQ (bank->section[0].overlapNorm, 0.5);
}

TEST (StereoDepthBank, OnlyBoostedBandsReachTheBank)
{
    // Each item fails on one point only: a cut, zero depth, shape 3, the active flag off, a NaN
    // frequency, an infinite gain. If one of these conditions stopped excluding items, activeCount
    // would rise above 0.
    auto bank = makeBank (48000);
    Items items;
    items.item[0] = bell (1000, -6, 1);
    items.item[1] = bell (1000, 6, 0);
    items.item[2] = bell (1000, 6, 1);
    items.item[2].shape = 3;
    items.item[3] = bell (1000, 6, 1);
    items.item[3].active = false;
    items.item[4] = bell (std::nan (""), 6, 1);
    items.item[5] = bell (1000, INFINITY, 1);
    auto l = noise (512, 0.5, 1), r = noise (512, 0.5, 2);
    const auto inL = l;
    bank->process (l.data(), r.data(), 512, items.item);
    EXPECT_EQ (bank->activeCount, 0);
    EXPECT_FALSE (bank->isRendering());
    // Exact equality: with nothing active and no tail pending, process must leave the samples as
    // they are.
    EXPECT_EQ (maxDifference (l.data(), inL.data(), 0, 512), 0.0);
}

TEST (StereoDepthBank, TailRingsThenCostsNothing)
{
    const double fs = 48000;
    auto bank = makeBank (fs);
    Items items;
    items.item[10] = bell (2000, 9, 1);
    const int block = 16;
    std::vector<float> l (block), r (block);
    // A new noise seed per block keeps the input from repeating, and 300 blocks of 16 load the
    // delay line before the band is switched off.
    for (int i = 0; i < 4800; i += block)
    {
        auto nl = noise (block, 0.5, (unsigned) i + 1), nr = noise (block, 0.5, (unsigned) i + 7);
        bank->process (nl.data(), nr.data(), block, items.item);
    }
    items.item[10] = DepthItem {};

    int rendered = 0;
    double lateChange = 0.0;
    // The cap only stops the loop from hanging if isRendering never turns false. The buffers are
    // cleared on each pass because process writes its output into them.
    while (bank->isRendering() && rendered < 100000)
    {
        std::fill (l.begin(), l.end(), 0.0f);
        std::fill (r.begin(), r.end(), 0.0f);
        bank->process (l.data(), r.data(), block, items.item);
        // Tested before the counter advances, so it looks at output from sample 6016 on. The
        // longest 48 kHz tap is 6743 samples, so the last noise played is still coming out there.
        if (rendered > 6000)
            lateChange = std::max (lateChange, peak (l.data(), 0, block));
        rendered += block;
    }
    // One more update deactivates the faded section, then the tail runs its length.
    EXPECT_NEAR (rendered, bank->tailLength + block, block);
    EXPECT_GT (lateChange, 0.0) << "the longest taps still ring near the end of the tail";

    auto nl = noise (block), nr = noise (block, 0.5, 3);
    const auto inL = nl, inR = nr;
    bank->process (nl.data(), nr.data(), block, items.item);
    EXPECT_EQ (maxDifference (nl.data(), inL.data(), 0, block), 0.0);
    EXPECT_EQ (maxDifference (nr.data(), inR.data(), 0, block), 0.0);
}

TEST (StereoDepthBank, MultiTapAndDirectPartsArePureSide)
{
    // Before the shortest seven-tap delay, everything the bank adds is equal and opposite on
    // the two sides; the seven-tap sets are what makes the sides differ.
    for (double fs : { 48000.0, 44100.0, 96000.0 })
    {
        auto bank = makeBank (fs);
        Items items;
        items.item[0] = bell (800, 12, 1);
        items.item[1] = bell (5000, 6, 0.5);
        items.item[1].shape = 2;
        const int n = 4096, at = 256;
        std::vector<float> l ((size_t) n, 0.0f), r ((size_t) n, 0.0f);
        // Unequal impulses give the input both a sum (1.25) and a difference (0.75). If the direct
        // or multi-tap parts let the sum through, the two sides would no longer cancel.
        l[at] = 1.0f;
        r[at] = 0.25f;
        const auto inL = l, inR = r;
        for (int i = 0; i < n; i += 64)
            bank->process (l.data() + i, r.data() + i, 64, items.item);

        // Taken over every tap of every set, not just the first entries. At 48 kHz the shortest is
        // 286, so the pure-side window ends at sample 256 + 286 = 542.
        int shortestSet = 1 << 30;
        for (auto& set : bank->setDelay)
            for (int d : set)
                shortestSet = std::min (shortestSet, d);
        double sumChange = 0.0, sideChange = 0.0, laterSum = 0.0;
        for (int i = 0; i < n; ++i)
        {
            const double dl = l[(size_t) i] - inL[(size_t) i], dr = r[(size_t) i] - inR[(size_t) i];
            if (i < at + shortestSet)
            {
                sumChange = std::max (sumChange, std::abs (dl + dr));
                sideChange = std::max (sideChange, std::abs (dl - dr));
            }
            else
            {
                laterSum = std::max (laterSum, std::abs (dl + dr));
            }
        }
        EXPECT_GT (sideChange, 0.01) << fs;
        // The limit is relative to the side change, since rounding error grows with the size of
        // what was added.
        EXPECT_LT (sumChange, 1e-6 * sideChange) << fs;
        // Shows that the sets do add a sum part after the boundary; without it, the check above
        // would also pass on a bank whose sets were silent.
        EXPECT_GT (laterSum, 1e-4) << fs;
    }
}

TEST (StereoDepthBank, DesignHelpers)
{
    // matchedNumerator meets its three targets.
    const double fs = 48000, w = 2.0 * pi * 3000 / fs;
    const auto poles = matchedPoles (w, 2.0);
    // The first three arguments are squared magnitudes at DC, at Nyquist and at w. The two poles
    // must be designed first because the numerator is fitted to them.
    const auto c = matchedNumerator (0.0, 0.01, 1.0, w, poles.a1, poles.a2);
    EXPECT_NEAR (std::abs (responseAt (c, 3000, fs)), 1.0, 1e-9);
    EXPECT_NEAR (std::abs (responseAt (c, 0, fs)), 0.0, 1e-9);
    // The Nyquist target applies to the numerator alone: multiplying by the denominator at z = -1,
    // which is 1 - a1 + a2, removes the poles. What remains is the square root of 0.01, so 0.1.
    EXPECT_NEAR (std::abs (responseAt (c, fs / 2, fs)) * std::abs (1.0 - poles.a1 + poles.a2), 0.1, 1e-9);

    // Over-damped poles take the hyperbolic branch and stay real and stable.
    const auto over = matchedPoles (0.3, 0.2);
    EXPECT_NEAR (over.a2, std::exp (-2.0 * 2.5 * 0.3), 1e-15);
    EXPECT_LT (std::abs (over.a1), 1.0 + over.a2);

    const auto hp = designCutBiquad (true, 1.0, 0.7071, fs);
    // Frequencies are limited at both ends: 1 and 5 Hz give the same high-pass, and 40 kHz gives
    // the same low-pass as 0.49 x 48000 = 23520 Hz.
    EXPECT_EQ (hp, designCutBiquad (true, 5.0, 0.7071, fs));
    EXPECT_EQ (designCutBiquad (false, 40000, 0.7071, fs), designCutBiquad (false, 0.49 * fs, 0.7071, fs));

    const std::uint16_t d[7] { 100, 101, 102, 103, 104, 105, 333 };
    // The whole part is rounded down and the rest kept as a fraction: 101 x 0.5 = 50.5 becomes 50
    // and 0.5, and 333 x 0.5 = 166.5 becomes 166.
    const auto s = scaleTapSet (0.5, d);
    EXPECT_EQ (s.delay[1], 50);
    EXPECT_FLOAT_EQ (s.fraction[1], 0.5f);
    EXPECT_EQ (s.delay[6], 166);
}
