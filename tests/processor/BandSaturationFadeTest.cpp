// A band's saturation that starts or stops because its band is switched on or off, heard
// through the whole plug-in on loud noise: the saturation's level belongs with the band's
// filter, so while the band fades in or out no stretch of the output may stand far above
// the steady levels of the settings on either side.

#include "PhaseModeDrive.h"

#include "dsp/eq/BandTypes.h"

#include <gtest/gtest.h>

using namespace phasedrive;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr int window = 240;   // 5 ms

    struct SaturatedBand
    {
        int type;
        float freq, gain, q;
        int slope;
        int model;
        float driveDb, mixPercent, outputDb;
    };

    void placeBand (TAVIAudioProcessor& p, const SaturatedBand& s, bool on)
    {
        addBand (p, 0, s.type, s.freq, s.gain, s.q, BandPlace::stereo, s.slope);
        setBand (p, 0, "sat_on", 1.0f);
        setBand (p, 0, "sat_model", (float) s.model);
        setBand (p, 0, "sat_drive", s.driveDb);
        setBand (p, 0, "sat_mix", s.mixPercent);
        setBand (p, 0, "sat_out", s.outputDb);
        setBand (p, 0, "used", on ? 1.0f : 0.0f);
    }

    /** Plays `blocks` blocks of the noise from `position` on, the timer ticking every block,
        and appends each 5 ms window's peak. */
    void playNoise (TAVIAudioProcessor& p, const Signal& noise, int& position, int blocks, std::vector<float>& peaks)
    {
        for (int k = 0; k < blocks; ++k, position += block)
        {
            settleTimer (p);
            Signal x (2);
            for (int c = 0; c < 2; ++c)
                x[(size_t) c].assign (noise[(size_t) c].begin() + position, noise[(size_t) c].begin() + position + block);
            const auto y = process (p, x, block);
            for (int w = 0; w < block; w += window)
            {
                const int n = std::min (window, block - w);
                peaks.push_back (std::max (peak (y[0], (size_t) w, (size_t) (w + n)), peak (y[1], (size_t) w, (size_t) (w + n))));
            }
        }
    }

    float loudest (const std::vector<float>& peaks, size_t from, size_t to)
    {
        return *std::max_element (peaks.begin() + (std::ptrdiff_t) from, peaks.begin() + (std::ptrdiff_t) to);
    }

    /** A change heard on the noise: the 5 ms peaks of a run that plays the settings before
        it for `heldBlocks` blocks and then changes (the change at window `change`), and of
        the settings after it held still from the start. */
    struct ChangeRun
    {
        std::vector<float> peaks, held;
        size_t change = 0;
        bool engaged = false;
    };

    /** `place (processor, after)` sets the settings before (false) or after (true) the change. */
    template<typename Place>
    ChangeRun playChange (const Place& place, const Signal& input, int heldBlocks, int changedBlocks)
    {
        ChangeRun run;
        auto held = makeProcessor (rate, block);
        place (*held, true);
        auto p = makeProcessor (rate, block);
        place (*p, false);
        if (engage (*held, block) < 0 || engage (*p, block) < 0)
            return run;
        run.engaged = true;
        int position = 0;
        playNoise (*held, input, position, heldBlocks + changedBlocks, run.held);
        position = 0;
        playNoise (*p, input, position, heldBlocks, run.peaks);
        run.change = run.peaks.size();
        place (*p, true);
        playNoise (*p, input, position, changedBlocks, run.peaks);
        return run;
    }

    constexpr size_t steadyWindows = (size_t) (0.1 * rate / window);   // 100 ms

    /** No stretch after the change stands more than 6 dB over the steady levels: the loudest
        window of the last 100 ms before the change, and of the held run's last 100 ms. */
    void expectNoStretchFarOver (const ChangeRun& run, const char* name)
    {
        const float before = loudest (run.peaks, run.change - steadyWindows, run.change);
        const float after = loudest (run.held, run.held.size() - steadyWindows, run.held.size());
        const float during = loudest (run.peaks, run.change, run.peaks.size());
        ASSERT_GT (std::min (before, after), 1.0e-3f) << name;
        EXPECT_LT (during, 2.0f * std::max (before, after))
            << name << ": " << 20.0 * std::log10 (during / std::max (before, after)) << " dB over the steady levels (" << before
            << " before, " << after << " after)";
    }
}

// Switched on, a band with a deep cut and a hot saturation brings its saturation in as its
// cut arrives; switched off, a band whose saturation holds its boost down keeps the
// saturation until the boost has left. Out of step, the saturation's full level met the
// band's filter only partly there.
TEST (BandSaturationFade, ASaturationComesAndGoesWithItsBandsFilter)
{
    struct Case
    {
        const char* name;
        SaturatedBand band;
        bool switchesOn;
    };
    // Band: shape, frequency, gain, Q, slope; saturation: model, drive, mix, output.
    const Case cases[] {
        // A low-pass taking the noise 20 dB down, its saturation plain gain 23 dB up.
        { "DeepCutCleanBoostComesOn", { BandShape::highCut, 66.0f, 0.0f, 0.7f, 3, 5, -20.0f, 100.0f, 23.4f }, true },
        // The same saturation driven hard.
        { "DeepCutDrivenBoostComesOn", { BandShape::highCut, 66.0f, 0.0f, 0.7f, 3, 5, 20.0f, 100.0f, 23.4f }, true },
        // A shelf 23 dB up over the whole spectrum, its saturation taking it 24 dB down.
        { "BoostHeldDownGoesOff", { BandShape::tiltShelf, 481.0f, 23.0f, 0.7f, 3, 6, -20.0f, 100.0f, -24.0f }, false },
        { "BoostHeldPartlyDownGoesOff", { BandShape::tiltShelf, 481.0f, 23.0f, 0.7f, 3, 6, 8.2f, 67.6f, -19.6f }, false },
    };
    constexpr int heldBlocks = 40, changedBlocks = 40;
    const auto input = noise (2, (heldBlocks + changedBlocks) * block, 7, 0.5f);

    for (const auto& c : cases)
    {
        const auto run = playChange ([&] (TAVIAudioProcessor& p, bool after) { placeBand (p, c.band, after == c.switchesOn); },
                                     input, heldBlocks, changedBlocks);
        ASSERT_TRUE (run.engaged) << c.name;
        expectNoStretchFarOver (run, c.name);

        // And once the fade is over the band plays as the held settings do: the saturation
        // neither waits nor stays on for good.
        for (size_t w = run.peaks.size() - steadyWindows; w < run.peaks.size(); ++w)
            EXPECT_NEAR (20.0 * std::log10 (run.peaks[w] / run.held[w]), 0.0, 0.5) << c.name << " window " << w;
    }
}

namespace
{
    struct WholeSaturation
    {
        int model;
        float driveDb, mixPercent, outputDb;
        bool on;
    };

    /** A flat tilt shelf (the whole spectrum, no change of its own) carrying a saturation. */
    void placeWholeSaturation (TAVIAudioProcessor& p, int band, const WholeSaturation& s)
    {
        addBand (p, band, BandShape::tiltShelf, 1000.0f, 0.0f, 0.7f, BandPlace::stereo, 3);
        setBand (p, band, "sat_on", s.on ? 1.0f : 0.0f);
        setBand (p, band, "sat_model", (float) s.model);
        setBand (p, band, "sat_drive", s.driveDb);
        setBand (p, band, "sat_mix", s.mixPercent);
        setBand (p, band, "sat_out", s.outputDb);
    }
}

// Saturations in series that change at the same moment, one taking the level up and
// another taking it down, meet only at their ends: while both glide, no stretch stands far
// above the steady levels on either side. Glided in step by their mixes, halfway through
// each passed half of its dry and half of its wet signal: a hard saturation that held the
// level down and gave way while a second one further on started let half the dry signal
// through both, with the gain between them on it; a boost handing over to another one
// played both at half their boost at once.
TEST (BandSaturationFade, SaturationsInSeriesCrossingOverMeetAtTheirEnds)
{
    struct Case
    {
        const char* name;
        WholeSaturation lead, first, gain, second;   // before the change
        float firstMixAfter;
        bool secondOnAfter;
    };
    // Saturation: model, drive, mix, output, on.
    const WholeSaturation boost { 5, -20.0f, 100.0f, 24.0f, true }, level { 5, -20.0f, 100.0f, 0.0f, true };
    const Case cases[] {
        { "HeldDownGivesWayAsTheNextStarts",
          boost,
          { 2, 25.0f, 94.0f, -12.3f, true },
          { 5, -20.0f, 100.0f, 15.0f, true },
          { 2, 30.0f, 99.0f, 12.7f, false },
          2.0f,
          true },
        { "BoostHandsOverToTheNext",
          level,
          { 5, -20.0f, 100.0f, 20.0f, true },
          level,
          { 5, -20.0f, 100.0f, 20.0f, false },
          0.0f,
          true },
    };
    constexpr int heldBlocks = 40, changedBlocks = 40;
    const auto input = noise (2, (heldBlocks + changedBlocks) * block, 11, 0.5f);

    for (const auto& c : cases)
    {
        auto place = [&] (TAVIAudioProcessor& p, bool after)
        {
            placeWholeSaturation (p, 0, c.lead);
            auto first = c.first;
            auto second = c.second;
            if (after)
            {
                first.mixPercent = c.firstMixAfter;
                second.on = c.secondOnAfter;
            }
            placeWholeSaturation (p, 1, first);
            placeWholeSaturation (p, 2, c.gain);
            placeWholeSaturation (p, 3, second);
        };

        const auto run = playChange (place, input, heldBlocks, changedBlocks);
        ASSERT_TRUE (run.engaged) << c.name;
        expectNoStretchFarOver (run, c.name);
    }
}

// A band whose channel is switched off (a Left, Right, Mid or Side band under its channel's
// bypass) is not on anywhere in the band stage, its saturation included: the saturation
// leaves with the band's filter and, once it has, the channel's switch leaves the sound
// as the band without a saturation leaves it. Left running, a muted band's saturation went
// on lifting its region by its output level (23 dB here) under a band no one heard.
TEST (BandSaturationFade, ABandOnASwitchedOffChannelDoesNotSaturate)
{
    struct Case
    {
        const char* name;
        int place;
        const char* channelOff;
    };
    const Case cases[] {
        { "Left", BandPlace::left, "lr_left_off" },
        { "Right", BandPlace::right, "lr_right_off" },
        { "Mid", BandPlace::mid, "ms_mid_off" },
        { "Side", BandPlace::side, "ms_side_off" },
    };
    // A flat tilt shelf carrying a clean 23 dB boost.
    const WholeSaturation boost { 5, -20.0f, 100.0f, 23.4f, true };
    constexpr int heldBlocks = 40, changedBlocks = 40;
    const auto input = noise (2, (heldBlocks + changedBlocks) * block, 7, 0.5f);

    for (const auto& c : cases)
    {
        auto place = [&] (TAVIAudioProcessor& p, bool saturates, bool switchedOff)
        {
            placeWholeSaturation (p, 0, { boost.model, boost.driveDb, boost.mixPercent, boost.outputDb, saturates });
            setBand (p, 0, "place", (float) c.place);
            set (p, c.channelOff, switchedOff ? 1.0f : 0.0f);
        };
        // Switched off while it plays: the saturation goes with the band's filter.
        const auto run
            = playChange ([&] (TAVIAudioProcessor& p, bool after) { place (p, true, after); }, input, heldBlocks, changedBlocks);
        ASSERT_TRUE (run.engaged) << c.name;
        expectNoStretchFarOver (run, c.name);

        // Held switched off, it sounds as the same band without a saturation.
        auto plain = makeProcessor (rate, block);
        place (*plain, false, true);
        ASSERT_GE (engage (*plain, block), 0) << c.name;
        std::vector<float> plainPeaks;
        int position = 0;
        playNoise (*plain, input, position, heldBlocks + changedBlocks, plainPeaks);
        for (size_t w = run.held.size() - steadyWindows; w < run.held.size(); ++w)
            EXPECT_NEAR (20.0 * std::log10 (run.held[w] / plainPeaks[w]), 0.0, 0.5) << c.name << " window " << w;
    }
}
