// What the four fitted two-bay compressors (Dual Comp, STARDRIFT, VODIDU, XC-8) share:
// designs that follow the rate, finite output from any input, silence, parameters that
// are not finite, and a start from the reset state when a bay switches to them.

#include "FittedBay.h"

#include "dsp/rack/RackFilters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace fittedtest;

namespace
{
    // Each FittedEngines test loops over this list. DesignsFollowTheRate handles the XC-8 in the
    // default branch of its switch, so a kind added here without its own case there would be held
    // to the XC-8's filters.
    constexpr int fittedKinds[] { ModuleKind::dualComp, ModuleKind::stardrift, ModuleKind::vodidu, ModuleKind::xc8 };

    /** Every stage of the kind switched on, compressing hard. */
    void everyStageOn (RackSlotParams& p)
    {
        // The settings of all four engines are written, whichever kind the bay plays, so the
        // callers need no switch on the kind.
        p.dualComp.d_sc1 = 3;
        p.dualComp.d_sc2 = 5;
        p.dualComp.d_link = false;
        p.dualComp.d_mode2 = 3;
        p.dualComp.d_ms = true;
        p.dualComp.d_width = 1.6f;
        p.stardrift.e_dethp = p.stardrift.e_emp = p.stardrift.e_link = p.stardrift.e_ahp = true;
        p.stardrift.e_dist = 1;
        p.stardrift.e_ratio = 7;
        p.vodidu.v_mode = 1;
        p.vodidu.v_thd = 12.0f;
        p.vodidu.v_sc = 0.7f;
        p.xc8.x_schp = p.xc8.x_scbell = p.xc8.x_sclink = p.xc8.x_thp = p.xc8.x_brit = p.xc8.x_algo = true;
        p.xc8.x_sat = 0.7f;
        p.xc8.x_warm = 0.5f;
        p.xc8.x_width = 1.3f;
        p.xc8.x_mode = 2;
    }

    /** The channel records hold doubles only. */
    template <typename Record>
    constexpr size_t doublesIn (const Record&)
    {
        constexpr size_t doubleSize = sizeof (double);
        // The parameter is a reference, so an array of channel records does not decay to a pointer
        // and sizeof spans all its channels. Two channels of 10 doubles, for example, count as 20.
        return sizeof (Record) / doubleSize;
    }

    /** Every double of the engines' channel records is finite. */
    bool engineStateFinite (const RackSlotState& s)
    {
        auto allFinite = [] (const auto& record)
        {
            // The record is read as one flat run of doubles, so a double added to it is checked
            // without a change here. A member of another type would be misread as part of a
            // double.
            const auto* d = reinterpret_cast<const double*> (&record);
            for (size_t i = 0; i < doublesIn (record); ++i)
                if (! std::isfinite (d[i]))
                    return false;
            return true;
        };
        // The two VODIDU envelopes lie outside its channel records, so the flat scan does not
        // reach them and they are tested by name.
        return allFinite (s.dualComp.channel) && allFinite (s.stardrift.channel) && allFinite (s.vodidu.channel)
            && allFinite (s.xc8.channel) && std::isfinite (s.vodidu.envelopeA) && std::isfinite (s.vodidu.envelopeB);
    }
}

TEST (FittedEngines, DesignsFollowTheRate)
{
    // 48 kHz is also the rate the bay starts at, so that pass covers a second run in which the
    // rate stays the same.
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Start at 48 kHz with some signal, then move to the rate.
        for (int kind : fittedKinds)
        {
            Bay bay (kind);
            // This signal lifts the envelopes above zero, which the later checks for a kept state
            // depend on.
            auto left = sine (1000.0, 0.8, 2048), right = left;
            bay.run (left, right);
            // Nothing but the rate in the slot state changes. The next run has to notice that it
            // differs from the rate the engine was prepared for and design the filters again.
            bay.state->sampleRate = rate;
            // 64 samples are 1.5 ms at 44.1 kHz: enough to make the engine prepare again, and
            // short enough that an envelope it kept is still above zero.
            std::vector<float> l (64, 0.0f), r (64, 0.0f);
            bay.run (l, r);
            const auto& s = *bay.state;

            // Each design call below overwrites this before it is compared. sameCoefficients runs
            // with its default tolerance of 0, so the engine's coefficients must equal the
            // expected ones exactly, not just closely.
            BiquadCoeffs expected;
            switch (kind)
            {
                case ModuleKind::dualComp:
                    EXPECT_EQ (s.dualComp.preparedRate, rate);
                    designLowShelf (expected, 121.23293917452726, 0.7859317817355769, -4.745651562766668, rate);
                    EXPECT_TRUE (sameCoefficients (s.dualComp.emphasis[0], expected)) << rate;
                    designHighPass (expected, 23.97141836014241, 0.652451340917836, rate);
                    EXPECT_TRUE (sameCoefficients (s.dualComp.analog[0], expected)) << rate;
                    designLowShelf (expected, 167.2195456214782, 0.5736334568189574, -7.088325330883579, rate);
                    EXPECT_TRUE (sameCoefficients (s.dualComp.sidechain[1][0], expected)) << rate;
                    // A new rate keeps the channels' states.
                    EXPECT_NE (s.dualComp.channel[0].envelope, 0.0) << rate;
                    break;
                case ModuleKind::stardrift:
                    EXPECT_EQ (s.stardrift.preparedRate, rate);
                    designHighPass (expected, 7.146766360971697, 2.999999816520138, rate);
                    EXPECT_TRUE (sameCoefficients (s.stardrift.outputHighPass[2], expected)) << rate;
                    designLowShelf (expected, 763.787482269164, 0.5646793937855467, -3.2932725357274104, rate);
                    EXPECT_TRUE (sameCoefficients (s.stardrift.emphasis[1], expected)) << rate;
                    EXPECT_NE (s.stardrift.channel[0].envelopeA, 0.0) << rate;
                    break;
                case ModuleKind::vodidu:
                    EXPECT_EQ (s.vodidu.preparedRate, rate);
                    designPeaking (expected, 1735.2298481857836, 3.9999999992222723, -0.23379222553313267, rate);
                    EXPECT_TRUE (sameCoefficients (s.vodidu.emphasis[1], expected)) << rate;
                    // The de-emphasis is expected to be the inverse of the emphasis section just
                    // compared, so `expected` must still hold that peaking design here.
                    EXPECT_TRUE (sameCoefficients (s.vodidu.deemphasis[1], fitted::inverse (expected))) << rate;
                    designHighShelf (expected, 2794.570986536889, 0.20000000000014428, -1.0559270539242778, rate);
                    EXPECT_TRUE (sameCoefficients (s.vodidu.toneHighShelf, expected)) << rate;
                    EXPECT_TRUE (sameCoefficients (s.vodidu.toneFirstOrder, fitted::firstOrderHighPass (39.99998161507507, rate))) << rate;
                    EXPECT_NE (s.vodidu.envelopeA, 0.0) << rate;
                    break;
                default:
                    EXPECT_EQ (s.xc8.preparedRate, rate);
                    designHighShelf (expected, 14748.1396484375, 0.699999988079071, -1.2727789878845215, rate);
                    EXPECT_TRUE (sameCoefficients (s.xc8.scShelf, expected)) << rate;
                    designPeaking (expected, 5585.39794921875, 0.20167650282382965, -0.2869671881198883, rate);
                    EXPECT_TRUE (sameCoefficients (s.xc8.outBell, expected)) << rate;
                    EXPECT_TRUE (sameCoefficients (s.xc8.typeHighPass, fitted::firstOrderHighPass (79.7450180053711, rate))) << rate;
                    // A new rate starts the channels over: silence after it leaves nothing.
                    if (rate != 48000.0)
                    {
                        // At 48 kHz the rate did not change, so the envelope left by the sine may
                        // stay and is not checked.
                        EXPECT_EQ (s.xc8.channel[0].envelope1, 0.0) << rate;
                    }
                    break;
            }
        }
    }
}

TEST (FittedEngines, ExtremeInputGivesFiniteOutputAndState)
{
    // 1.0e30f is finite, but its square does not fit a float, whose limit is about 3.4e38. It
    // therefore tests level detection in another way than the infinities do.
    const float extremes[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, 0.5f };
    for (int kind : fittedKinds)
        for (bool allStages : { false, true })
        {
            Bay bay (kind);
            if (allStages)
                everyStageOn (bay.params);
            std::vector<float> left (2048), right (2048);
            for (size_t i = 0; i < left.size(); ++i)
            {
                left[i] = extremes[i % 6];
                // The right channel runs three entries ahead, so the pairs are NaN with 1e30,
                // infinity with -1e30, and -infinity with 0.5, each also the other way round. A
                // linked detector thus meets the ordinary 0.5 beside an infinity.
                right[i] = extremes[(i + 3) % 6];
            }
            bay.run (left, right);
            // ASSERT leaves the whole test at the first bad sample, so one broken engine does not
            // print thousands of failures, but the kinds after it are not run either.
            for (size_t i = 0; i < left.size(); ++i)
                ASSERT_TRUE (std::isfinite (left[i]) && std::isfinite (right[i])) << kind << " at " << i;
            // Finite output alone is not enough: a NaN kept in a recursive filter or an envelope
            // would feed the samples that follow.
            EXPECT_TRUE (engineStateFinite (*bay.state)) << kind;
            EXPECT_TRUE (std::isfinite (bay.state->outputDb.load())) << kind;

            // The bay plays on afterwards.
            auto l = sine (1000.0, 0.3, 48000), r = l;
            bay.run (l, r);
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << kind;
            // The level is read from sample 40000 on, 833 ms in, to give the detectors time to
            // recover from the huge input. The limit is a thirtieth of the 0.3 tone: it catches a
            // gain stuck near zero, not a small error of level.
            EXPECT_GT (peakOf (l, 40000), 0.01) << kind;
        }
}

TEST (FittedEngines, SilenceInGivesSilenceOut)
{
    for (int kind : fittedKinds)
        for (bool allStages : { false, true })
        {
            Bay bay (kind);
            if (allStages)
                everyStageOn (bay.params);
            std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
            bay.run (left, right);
            // The comparison is with exact zero, so no stage may add noise or an offset of its own
            // to silence, even with every stage on.
            EXPECT_EQ (peakOf (left), 0.0) << kind;
            EXPECT_EQ (peakOf (right), 0.0) << kind;
            // The meters read a floor of -180 dB here, where the logarithm of zero would give
            // minus infinity.
            EXPECT_FLOAT_EQ (bay.state->inputDb.load(), -180.0f) << kind;
            EXPECT_FLOAT_EQ (bay.state->outputDb.load(), -180.0f) << kind;
            EXPECT_EQ (bay.state->gainReduction.load(), 0.0f) << kind;
        }
}

TEST (FittedEngines, DecayingStateNeverTurnsDenormal)
{
    for (int kind : fittedKinds)
    {
        Bay bay (kind);
        everyStageOn (bay.params);
        // Six cycles at a high level charge the filters and envelopes, so that there is something
        // to decay in the silence.
        auto left = sine (60.0, 0.9, 4800), right = left;
        bay.run (left, right);
        // Doubles turn subnormal below about 2.2e-308. A decay from near 1 gets there after some
        // 708 time constants, so 30 s is long enough for time constants up to about 42 ms.
        std::vector<float> l (48000 * 30, 0.0f), r (l.size(), 0.0f);   // 30 s of silence
        bay.run (l, r);
        auto noDenormal = [] (const auto& record)
        {
            const auto* v = reinterpret_cast<const double*> (&record);
            for (size_t i = 0; i < doublesIn (record); ++i)
                if (v[i] != 0.0 && std::fpclassify (v[i]) == FP_SUBNORMAL)
                    return false;
            return true;
        };
        EXPECT_TRUE (noDenormal (bay.state->dualComp.channel)) << kind;
        EXPECT_TRUE (noDenormal (bay.state->stardrift.channel)) << kind;
        EXPECT_TRUE (noDenormal (bay.state->vodidu.channel)) << kind;
        EXPECT_TRUE (noDenormal (bay.state->xc8.channel)) << kind;
        // The output is held to zero or a normal float, which rules out NaN and infinity as well
        // as subnormals.
        for (size_t i = l.size() - 100; i < l.size(); ++i)
            ASSERT_TRUE (l[i] == 0.0f || std::fpclassify (l[i]) == FP_NORMAL) << kind;
    }
}

TEST (FittedEngines, NonFiniteParametersPlayAsTheirDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int kind : fittedKinds)
    {
        Bay plain (kind), broken (kind);
        auto& p = broken.params;
        // The list is kept by hand, so a new float parameter is covered once it is added here. It
        // includes the mix, which for the XC-8 has to fall back to the same 1.0 that Bay's
        // constructor sets.
        for (float* f : { &p.dualComp.d_in1, &p.dualComp.d_in2, &p.dualComp.d_out1, &p.dualComp.d_out2, &p.dualComp.d_att1,
                          &p.dualComp.d_att2, &p.dualComp.d_rel1, &p.dualComp.d_rel2, &p.dualComp.d_width,
                          &p.stardrift.e_in, &p.stardrift.e_att, &p.stardrift.e_rel, &p.stardrift.e_out,
                          &p.vodidu.v_in, &p.vodidu.v_out, &p.vodidu.v_rec, &p.vodidu.v_thd, &p.vodidu.v_min, &p.vodidu.v_mout, &p.vodidu.v_sc,
                          &p.xc8.x_in, &p.xc8.x_att, &p.xc8.x_rel, &p.xc8.x_out, &p.xc8.x_sat, &p.xc8.x_warm,
                          &p.xc8.x_cmix, &p.xc8.x_smix, &p.xc8.x_width, &p.mix })
            *f = nan;
        // The channels carry different tones, which leaves a difference between them. With equal
        // channels, a wrong fallback for a stereo width would not show in the output.
        const auto expected = plain.process (sine (1000.0, 0.7, 4096), sine (300.0, 0.5, 4096));
        const auto got = broken.process (sine (1000.0, 0.7, 4096), sine (300.0, 0.5, 4096));
        // The vectors must match sample for sample, so a NaN setting has to be replaced before it
        // enters any calculation. A NaN in the output fails too, since it never equals itself.
        EXPECT_EQ (got.first, expected.first) << kind;
        EXPECT_EQ (got.second, expected.second) << kind;
        EXPECT_TRUE (engineStateFinite (*broken.state)) << kind;
    }
}

TEST (FittedEngines, AKindSwitchStartsFromResetUnderTheInFade)
{
    for (int kind : fittedKinds)
    {
        // The bay played its kind, then a Compressor; switching back resets it, and the IN
        // fade brings the new module in from the dry signal without a jump.
        Bay bay (kind);
        auto left = sine (1000.0, 0.8, 4800), right = left;
        bay.run (left, right);
        resetSlotEngines (*bay.state);

        // The fields of all four engines are checked whichever kind played, so the reset may not
        // stop at the current one. A prepared rate of 0 matches no real sample rate, so the next
        // block has to design its filters afresh.
        EXPECT_EQ (bay.state->dualComp.preparedRate, 0.0);
        EXPECT_EQ (bay.state->dualComp.sidechainChoice[0], -1);
        EXPECT_EQ (bay.state->dualComp.channel[0].envelope, 0.0);
        EXPECT_EQ (bay.state->stardrift.preparedRate, 0.0);
        EXPECT_EQ (bay.state->stardrift.channel[0].envelopeA, 0.0);
        EXPECT_EQ (bay.state->vodidu.lastMode, -1);
        EXPECT_EQ (bay.state->vodidu.lastSidechain, -1.0f);
        EXPECT_EQ (bay.state->vodidu.envelopeA, 0.0);
        EXPECT_EQ (bay.state->xc8.switchKey, -1);
        EXPECT_EQ (bay.state->xc8.channel[0].level, 0.0);

        // The fade lasts 960 samples, 20 ms at 48 kHz: the ramp is 0 at sample 0, 0.5 at 480, and
        // stays at 1 from 960 to the end of the block.
        const int n = 960;
        auto l = sine (1000.0, 0.5, 2048), r = l;
        const auto dry = l;
        std::vector<float> ramp (2048, 1.0f);
        for (int i = 0; i < n; ++i)
            ramp[(size_t) i] = (float) i / (float) n;
        float* channels[] { l.data(), r.data() };
        // The engine is called directly because Bay::run passes a ramp of ones. The ramp needs one
        // value per sample, so it is as long as the block.
        runSlotEngine (*bay.state, channels, 2, 2048, bay.params, ramp.data());

        EXPECT_EQ (l[0], dry[0]) << kind;
        double largestStep = 0.0, dryStep = 0.0;
        for (size_t i = 1; i < l.size(); ++i)
        {
            largestStep = std::max (largestStep, (double) std::abs (l[i] - l[i - 1]));
            dryStep = std::max (dryStep, (double) std::abs (dry[i] - dry[i - 1]));
        }
        // The 0.5 tone moves by at most about 0.065 from one sample to the next, so the limit is
        // about 0.16. That leaves room for the module's own gain, but not for a jump in the
        // waveform.
        EXPECT_LT (largestStep, 2.5 * dryStep) << kind;
    }
}

TEST (FittedDynamics, SoftClipBendsAsItsFormula)
{
    // The single-precision bend against the formula in double precision, for the
    // sharpness of each clip the engines use.
    for (double sharpness : { 1.8617010116577148, 1.9349570274353027, 2.881387, 9.93893, 11.742810249328613, 47.45192 })
        for (double y = -40.0; y <= 40.0; y += 0.0137)
        {
            // With this level the sweep reaches a ratio of about 31. Raised to the sharpness of
            // 47.45 that is near 1e70, far beyond a float, so the single-precision bend has to
            // cope with a range its own type cannot hold.
            const double level = 1.3;
            // Small inputs pass almost unchanged and large ones approach the level. At y = 1.3 the
            // divisor is 2 to the power of 1 / sharpness, which gives about 0.90 for a sharpness
            // of 1.86 and about 1.28 for 47.45.
            const double expected = y / std::pow (1.0 + std::pow (std::abs (y / level), sharpness), 1.0 / sharpness);
            const double got = fitted::softClip (y, level, sharpness, 1.0 / sharpness, fitted::quietRatioFor (sharpness));
            ASSERT_NEAR (got, expected, 1e-6 * std::max (1.0, std::abs (expected))) << sharpness << " " << y;
        }
    // At a ratio this small the bend is far below the resolution of a double, so the input has to
    // come back exactly.
    EXPECT_EQ (fitted::softClip (1.0e-6, 1.3, 11.742810249328613, 1.0 / 11.742810249328613, fitted::quietRatioFor (11.742810249328613)), 1.0e-6);
    // In the formula the square of this ratio overflows to infinity even in double precision, and
    // dividing by it gives 0. The test pins that result, which is finite and not NaN.
    EXPECT_EQ (fitted::softClip (1.0e300, 1.3, 2.0, 0.5, fitted::quietRatioFor (2.0)), 0.0);
}
