#include "FittedBay.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/VodiduEngine.h"

#include <gtest/gtest.h>

using namespace fittedtest;

namespace
{
    Bay vodiduBay (int mode)
    {
        Bay bay (ModuleKind::vodidu);
        bay.params.vodidu.v_mode = mode;
        return bay;
    }

    /** One side of a jump: the bay's gains, times, mix and (when not negative) its mode
        and side-chain filter. */
    struct VodiduSetting
    {
        float input, output, recovery, thd, mainIn, mainOut, mix;
        int mode = -1;
        float sidechain = -1.0f;
    };

    void applyVodiduSetting (Bay& bay, const VodiduSetting& s)
    {
        auto& v = bay.params.vodidu;
        if (s.mode >= 0)
            v.v_mode = s.mode;
        v.v_in = s.input;
        v.v_out = s.output;
        v.v_rec = s.recovery;
        v.v_thd = s.thd;
        v.v_min = s.mainIn;
        v.v_mout = s.mainOut;
        if (s.sidechain >= 0.0f)
            v.v_sc = s.sidechain;
        bay.params.mix = s.mix;
    }

    /** The small-signal gain of the mode's tone filters at `hz`, as designed. */
    double toneGain (const VodiduEngine& e, double hz)
    {
        return magnitude (e.toneHighPass, hz, 48000.0) * magnitude (e.toneHighShelf, hz, 48000.0)
             * magnitude (e.toneLowShelf, hz, 48000.0) * magnitude (e.toneFirstOrder, hz, 48000.0);
    }
}

TEST (VodiduTables, PinnedValues)
{
    EXPECT_EQ (vodidu::inputTaper[0], -17.86f);
    EXPECT_EQ (vodidu::inputTaper[20], 14.9f);
    EXPECT_EQ (vodidu::outputTaper[0], -10.28f);
    EXPECT_EQ (vodidu::outputTaper[20], 3.31f);
    EXPECT_EQ (vodidu::sidechainKnob[3], 0.55f);
    EXPECT_EQ (vodidu::sidechainHz[3], 387.4241f);
    EXPECT_EQ (vodidu::sidechainDb[6], -4.013144f);
    EXPECT_EQ (vodiduModeTones[0].modeGainDb, 0.21447756692956943);
    EXPECT_EQ (vodiduModeTones[3].modeGainDb, 5.043299038146041);
    EXPECT_EQ (vodiduModeTones[2].highShelfQ, 0.20000000000014428);
    EXPECT_EQ (vodiduModeTones[1].firstOrderHz, 39.99987511812963);
    EXPECT_EQ (vodiduModeFits[0].rmsTime, 144.7829f);
    EXPECT_EQ (vodiduModeFits[1].rmsTime, 0.0f);
    EXPECT_EQ (vodiduModeFits[0].attackTime, 0.05f);
    EXPECT_EQ (vodiduModeFits[2].release[10], 44.20833f);
    EXPECT_EQ (vodiduModeFits[1].envelopeBFall, 19955.08f);
    EXPECT_EQ (vodiduModeFits[2].knee[8], 12.24345f);
}

TEST (VodiduEngine, DeemphasisExactlyInvertsTheEmphasis)
{
    auto bay = vodiduBay (2);
    auto left = sine (1000.0, 0.1, 64), right = left;
    bay.run (left, right);
    const auto& e = bay.state->vodidu;
    for (int i = 0; i < 3; ++i)
        for (double hz : { 10.0, 100.0, 1735.0, 7000.0, 20000.0 })
            EXPECT_NEAR (magnitude (e.emphasis[i], hz, 48000.0) * magnitude (e.deemphasis[i], hz, 48000.0), 1.0, 1e-9) << i << " " << hz;
}

TEST (VodiduEngine, OffKeepsTheColourAndTonesWithoutReducing)
{
    auto bay = vodiduBay (0);
    auto left = sine (1000.0, 0.9, 9600), right = left;
    bay.run (left, right);
    EXPECT_EQ (bay.state->gainReduction.load(), 0.0f);
    EXPECT_EQ (bay.state->vodidu.envelopeA, 0.0);

    // The "Off" tones are designed, and a small signal leaves with the mode gain and the
    // tone filters' response (the emphasis around the saturator cancels).
    const auto& e = bay.state->vodidu;
    const auto& tone = vodiduModeTones[0];
    BiquadCoeffs shelf;
    designHighShelf (shelf, tone.highShelfHz, tone.highShelfQ, tone.highShelfDb, 48000.0);
    EXPECT_TRUE (sameCoefficients (e.toneHighShelf, shelf));

    auto quiet = vodiduBay (0);
    auto l = sine (1000.0, 0.001, 19200), r = l;
    quiet.run (l, r);
    const double expected = dbOf (0.001 / std::sqrt (2.0)) + 0.21447756692956943 + dbOf (toneGain (quiet.state->vodidu, 1000.0));
    EXPECT_NEAR (rmsDb (l, 9600), expected, 0.01);
}

TEST (VodiduEngine, TheDetectorIsAlwaysLinked)
{
    // The right channel is reduced by a loud left one as much as the meter shows.
    auto run = [] (double leftAmplitude)
    {
        auto bay = vodiduBay (2);
        auto left = sine (1000.0, leftAmplitude, 19200), right = sine (1000.0, 0.001, 19200);
        bay.run (left, right);
        return std::pair { rmsDb (right, 14400), bay.state->gainReduction.load() };
    };
    const auto [alone, noReduction] = run (0.0);
    const auto [beside, reduction] = run (0.9);
    EXPECT_LT (noReduction, 0.01f);
    EXPECT_GT (reduction, 3.0f);
    EXPECT_NEAR (alone - beside, reduction, 0.5);
}

TEST (VodiduEngine, MDetectsRmsSoASineReadsItsPeak)
{
    auto m = vodiduBay (1);
    auto left = sine (1000.0, 0.05, 96000), right = left;
    m.run (left, right);
    const auto& e = m.state->vodidu;
    const double detectorGain = magnitude (e.detectorShelf, 1000.0, 48000.0) * magnitude (e.sidechainPeak, 1000.0, 48000.0);
    const double audioGain = std::pow (10.0, vodidu::inputTaper[10] / 20.0);
    EXPECT_NEAR (std::sqrt (2.0 * e.channel[0].meanSquare), 0.05 * audioGain * detectorGain, 0.0005);

    // "V" reads peaks, but keeps the mean square at the program for a switch to "M".
    auto v = vodiduBay (2);
    auto l = sine (1000.0, 0.05, 96000), r = l;
    v.run (l, r);
    EXPECT_NEAR (std::sqrt (2.0 * v.state->vodidu.channel[0].meanSquare), 0.05 * audioGain * detectorGain, 0.0005);
}

TEST (VodiduEngine, SidechainMovesRedesignOnlyBeyondATenThousandth)
{
    auto bay = vodiduBay (2);
    bay.params.vodidu.v_sc = 0.5f;
    auto left = sine (1000.0, 0.5, 4800), right = left;
    bay.run (left, right);
    const auto& e = bay.state->vodidu;
    const auto peak = e.sidechainPeak;
    const auto emphasis = e.emphasis[1];

    bay.params.vodidu.v_sc = 0.50009f;
    auto l = sine (1000.0, 0.5, 512), r = l;
    bay.run (l, r);
    EXPECT_TRUE (sameCoefficients (e.sidechainPeak, peak));
    EXPECT_EQ (e.lastSidechain, 0.5f);

    bay.params.vodidu.v_sc = 0.6f;
    bay.run (l, r);
    EXPECT_FALSE (sameCoefficients (e.sidechainPeak, peak));
    EXPECT_TRUE (sameCoefficients (e.emphasis[1], emphasis));
    EXPECT_GT (e.envelopeA, 1.0);              // the gain carries on
    EXPECT_NE (e.channel[0].emphasis[0].y1, 0.0);
}

TEST (VodiduEngine, DriveOffIsQuieterAndMainInAndThdCancel)
{
    auto levelWith = [] (auto&& set)
    {
        auto bay = vodiduBay (0);
        set (bay.params.vodidu);
        auto left = sine (1000.0, 0.001, 9600), right = left;
        bay.run (left, right);
        return rmsDb (left, 4800);
    };
    const double reference = levelWith ([] (VodiduParams&) {});
    EXPECT_NEAR (levelWith ([] (VodiduParams& p) { p.v_drive = false; }) - reference, -1.862361225195212, 0.005);
    for (float db : { -12.0f, 12.0f, 24.0f })
    {
        EXPECT_NEAR (levelWith ([db] (VodiduParams& p) { p.v_min = db; }), reference, 0.01) << db;
        EXPECT_NEAR (levelWith ([db] (VodiduParams& p) { p.v_thd = db; }), reference, 0.01) << db;
    }
}

TEST (VodiduEngine, ExtremeSettingsUnderLoudNoiseStayBounded)
{
    // Noise at 15 (+24 dB full scale) with every gain at its top, in every mode, the drive
    // on and off. The colour saturator's cubic turns back past its peak and then grew as
    // the cube of the drive (3e7 out); held at its peak the saturator limits.
    std::vector<float> loud (48000);
    unsigned state = 11;
    for (auto& v : loud)
    {
        state = state * 1664525u + 1013904223u;
        v = 15.0f * ((float) (state >> 8) / 8388608.0f - 1.0f);
    }
    for (int mode = 0; mode < 4; ++mode)
        for (bool drive : { false, true })
        {
            auto bay = vodiduBay (mode);
            auto& v = bay.params.vodidu;
            v.v_in = v.v_out = 20.0f;
            v.v_thd = v.v_min = v.v_mout = 24.0f;
            v.v_drive = drive;
            auto left = loud, right = loud;
            bay.run (left, right);
            float peak = 0.0f;
            for (size_t i = 0; i < left.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i]));
                peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            }
            EXPECT_LT (peak, 10.0f) << "mode " << mode << " drive " << drive;
        }
}

TEST (VodiduEngine, AReductionCaughtAtOnceLowersTheEmphasisMemoryWithIt)
{
    // "V" and "M+V" under loud noise, then the main input raised 48 dB with the output
    // after it: some 40 dB of reduction is caught at once, and the emphasis ahead of the
    // saturator, rescaled by the gain into it without that reduction, rang through the
    // saturator and the de-emphasis 40 dB too hot (9.6 and 9.2 dB over both settings).
    const VodiduSetting from { 3.0f, 9.8f, 1.4f, -23.8f, -24.0f, -17.8f, 0.813f };
    const VodiduSetting to { 19.5f, 17.8f, 3.9f, -17.4f, 24.0f, 10.4f, 0.86f };
    for (int mode : { 2, 3 })
    {
        auto bay = vodiduBay (mode);
        auto apply = [&bay] (const VodiduSetting& s) { applyVodiduSetting (bay, s); };
        const auto jump = jumpPeaks (bay, jumpNoise (3037), from, to, apply);
        EXPECT_LE (jump.transition, 2.0 * std::max (jump.before, jump.after))
            << "mode " << mode << ": before " << jump.before << ", after " << jump.after << ", transition " << jump.transition;
    }
}

TEST (VodiduEngine, AModeChangeToTheRmsDetectorFindsItsMeanSquareAtTheProgram)
{
    // "M" reads the mean square over some 145 ms, the other modes read peaks: from "M+V"
    // to "M" with the main input raised 30 dB and its output after it, the mean square,
    // which the peak mode had left at rest, rose from nothing at its own pace, so the
    // reduction built up over a fifth of a second under the raised output (6.3 dB over
    // both settings). The mean square follows the program whatever mode reads it.
    for (int fromMode : { 0, 2, 3 })
    {
        const VodiduSetting from { 13.1f, 18.19f, 0.8f, -7.75f, -23.39f, -18.52f, 0.695f, fromMode, 0.4194f };
        const VodiduSetting to { 9.47f, 15.52f, 4.98f, -17.39f, 6.92f, 23.75f, 0.837f, 1, 0.8922f };
        auto bay = vodiduBay (fromMode);
        auto apply = [&bay] (const VodiduSetting& s) { applyVodiduSetting (bay, s); };
        const auto jump = jumpPeaks (bay, jumpNoise (5468), from, to, apply);
        EXPECT_LE (jump.transition, 1.41 * std::max (jump.before, jump.after))
            << "from mode " << fromMode << ": before " << jump.before << ", after " << jump.after << ", transition "
            << jump.transition;
    }
}
