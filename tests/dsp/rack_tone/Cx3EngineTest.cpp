#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackLatency.h"
#include "dsp/rack_tone/Cx3Engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
    enum Mode { normal, solo, mute, diff };

    Cx3Params withModes (Mode ambience, Mode voice, Mode reverb)
    {
        Cx3Params p;
        const Mode m[3] { ambience, voice, reverb };
        for (int c = 0; c < 3; ++c)
        {
            p.solo[c] = m[c] == solo;
            p.mute[c] = m[c] == mute;
            p.diff[c] = m[c] == diff;
        }
        return p;
    }

    struct Stereo
    {
        std::vector<float> left, right;
    };

    /** A voice-like signal over a bed of noise: a vibrato tone with harmonics that comes
        and goes, and quiet noise throughout. */
    std::vector<float> program (size_t n, double fs, unsigned seed = 5u)
    {
        std::vector<float> v (n);
        double phase = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / fs;
            phase += 2.0 * M_PI * (180.0 + 6.0 * std::sin (2.0 * M_PI * 5.0 * t)) / fs;
            const double envelope = std::sin (2.0 * M_PI * 1.5 * t) > 0.0 ? 1.0 : 0.0;
            double s = 0.0;
            for (int h = 1; h <= 6; ++h)
                s += std::sin (h * phase) / h;
            seed = seed * 1664525u + 1013904223u;
            v[i] = (float) (0.2 * envelope * s + 0.02 * ((double) (seed >> 8) / 8388608.0 - 1.0));
        }
        return v;
    }

    Stereo render (const Cx3Params& p, Stereo in, double fs, bool zeroLatency = false, float mix = 1.0f, int block = 512)
    {
        auto engine = std::make_unique<Cx3Engine>();
        engine->prepare (fs);
        engine->zeroLatency = zeroLatency;
        std::vector<float> ramp ((size_t) block, 1.0f);
        for (size_t start = 0; start < in.left.size(); start += (size_t) block)
        {
            const int n = (int) std::min<size_t> ((size_t) block, in.left.size() - start);
            float* ch[] { in.left.data() + start, in.right.data() + start };
            engine->process (ch, 2, n, p, ramp.data(), mix);
        }
        return in;
    }

    double maxError (const std::vector<float>& out, const std::vector<float>& in, size_t delay)
    {
        double e = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            e = std::max (e, std::abs ((double) out[i] - (i >= delay ? (double) in[i - delay] : 0.0)));
        return e;
    }
}

TEST (Cx3Latency, FittedRatesScaledAndNeverBelowTheFrame)
{
    struct Case { double rate; int latency; int frame; };
    for (const auto& c : { Case { 44100.0, 1636, 1024 }, Case { 48000.0, 1726, 1024 }, Case { 88200.0, 2764, 2048 },
                           Case { 96000.0, 2942, 2048 }, Case { 176400.0, 5378, 4096 }, Case { 192000.0, 5758, 4096 },
                           Case { 46000.0, 1706, 1024 }, Case { 47000.0, 1690, 1024 }, Case { 150000.0, 4573, 4096 },
                           Case { 22050.0, 1024, 1024 } })
    {
        EXPECT_EQ (cx3LatencySamples (c.rate), c.latency) << c.rate;
        EXPECT_EQ (rackKindLatencySamples (ModuleKind::cx3, c.rate, Sx1Params {}), c.latency) << c.rate;
        EXPECT_EQ (cx3FrameSize (c.rate), c.frame) << c.rate;
    }
    const int kinds[8] { ModuleKind::cx3, 0, 0, 0, 0, 0, 0, 0 };
    const Sx1Params sx1[8] {};
    EXPECT_EQ (rackLatencySamples (kinds, 48000.0, true, sx1), 0);
}

TEST (Cx3Engine, NeutralSettingsGiveTheInputDelayedByTheLatencyOrUndelayed)
{
    for (double fs : { 44100.0, 48000.0, 22050.0, 96000.0 })
    {
        const auto x = program ((size_t) (1.5 * fs), fs);
        const Stereo in { x, x };
        const auto delayed = render (Cx3Params {}, in, fs);
        EXPECT_LT (maxError (delayed.left, x, (size_t) cx3LatencySamples (fs)), 1e-5) << fs;
        EXPECT_LT (maxError (delayed.right, x, (size_t) cx3LatencySamples (fs)), 1e-5) << fs;
        const auto undelayed = render (Cx3Params {}, in, fs, true);
        EXPECT_LT (maxError (undelayed.left, x, 0), 1e-5) << fs;
    }
}

TEST (Cx3Engine, StereoOffPlaysTheMidOnBothSides)
{
    const double fs = 48000.0;
    const auto x = program (48000, fs);
    const Stereo in { x, std::vector<float> (x.size(), 0.0f) };
    const auto out = render (Cx3Params {}, in, fs);
    std::vector<float> half (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        half[i] = 0.5f * x[i];
    EXPECT_LT (maxError (out.left, half, 1726), 1e-5);
    EXPECT_LT (maxError (out.right, half, 1726), 1e-5);

    Cx3Params stereo;
    stereo.cx_stereo = true;
    const auto apart = render (stereo, in, fs);
    EXPECT_LT (maxError (apart.left, x, 1726), 1e-5);
    for (float v : apart.right)
        ASSERT_EQ (v, 0.0f);
}

TEST (Cx3Engine, ModesCombineTheComponentsAsTheirMasksSay)
{
    const double fs = 48000.0;
    const auto x = program (72000, fs);
    const Stereo in { x, x };
    const auto ambience = render (withModes (solo, normal, normal), in, fs).left;
    const auto voice = render (withModes (normal, solo, mute), in, fs).left;   // a Solo outranks a Mute elsewhere
    const auto reverb = render (withModes (normal, normal, solo), in, fs).left;
    const auto voiceDiff = render (withModes (normal, diff, solo), in, fs).left; // and a Diff outranks a Solo

    double voiceEnergy = 0.0, ambienceEnergy = 0.0;
    std::vector<float> sum (x.size()), rest (x.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        sum[i] = ambience[i] + voice[i] + reverb[i];
        rest[i] = voiceDiff[i] + voice[i];
        voiceEnergy += (double) voice[i] * voice[i];
        ambienceEnergy += (double) ambience[i] * ambience[i];
    }
    EXPECT_LT (maxError (sum, x, 1726), 1e-5);    // the masks sum to 1 in every bin
    EXPECT_LT (maxError (rest, x, 1726), 1e-5);   // Diff is the input less the voice
    EXPECT_GT (voiceEnergy, 1e-3);                // both components carry something
    EXPECT_GT (ambienceEnergy, 1e-3);
}

TEST (Cx3Engine, AnAmountOfHalfAThousandthSwitchesAComponentOff)
{
    const double fs = 48000.0;
    const auto x = program (48000, fs);
    const Stereo in { x, x };
    auto p = withModes (normal, solo, normal);
    p.cx_voice = 0.0005f;
    for (float v : render (p, in, fs).left)
        ASSERT_EQ (v, 0.0f);
    p.cx_voice = 0.001f;   // -60 dB and a little: quiet, but on
    double energy = 0.0;
    for (float v : render (p, in, fs).left)
        energy += (double) v * v;
    EXPECT_GT (energy, 0.0);

    // Off in Normal mode: the rest plays as if the voice were muted.
    auto off = withModes (normal, normal, normal);
    off.cx_voice = 0.0f;
    EXPECT_LT (maxError (render (off, in, fs).left, render (withModes (normal, mute, normal), in, fs).left, 0), 1e-7);
}

TEST (Cx3Engine, AKernelChangeCrossfadesOverSixtyFourSamples)
{
    // Voice solo with the voice off: every bin gain sits at the floor of 1e-4, so the
    // first kernel built is 1e-4 times a unit impulse, replacing the unit impulse.
    const double fs = 48000.0;
    auto p = withModes (normal, solo, normal);
    p.cx_voice = 0.0f;
    const Stereo in { std::vector<float> (1024, 0.5f), std::vector<float> (1024, 0.5f) };
    const auto out = render (p, in, fs, true).left;
    const int hop = 256;
    for (int i = 0; i < hop; ++i)
        ASSERT_EQ (out[(size_t) i], 0.5f) << i;   // the unit impulse until the first frame
    // The sample that completes the frame still plays the old kernel in full.
    for (int c = 64; c >= 1; --c)
    {
        const size_t i = (size_t) (hop - 1 + 64 - c);
        EXPECT_NEAR (out[i], 0.5 * c / 64.0 + 0.5e-4 * (1.0 - c / 64.0), 1e-6) << c;
    }
    EXPECT_NEAR (out[(size_t) hop - 1 + 64], 0.5e-4, 1e-6);
}

TEST (Cx3Engine, RackZeroLeavesTheDryPathUndelayed)
{
    const double fs = 44100.0;
    const auto x = program (22050, fs);
    const auto out = render (Cx3Params {}, Stereo { x, x }, fs, true, 0.0f).left;
    EXPECT_EQ (out, x);
    const auto delayed = render (Cx3Params {}, Stereo { x, x }, fs, false, 0.0f).left;
    EXPECT_EQ (maxError (delayed, x, 1636), 0.0);
}

TEST (Cx3Engine, ANonFiniteInputNeverPoisonsTheEngine)
{
    const double fs = 48000.0;
    for (bool zeroLatency : { false, true })
    {
        auto x = program (96000, fs);
        for (size_t i = 1000; i < 1010; ++i)
            x[i] = std::nanf ("");
        auto out = render (Cx3Params {}, Stereo { x, x }, fs, zeroLatency);
        for (size_t i = 0; i < out.left.size(); ++i)
            ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << i;
        // Once the bad samples and the frames that held them have passed, the input
        // comes through exactly again.
        const size_t delay = zeroLatency ? 0 : 1726;
        double e = 0.0;
        for (size_t i = 20000; i < x.size(); ++i)
            e = std::max (e, std::abs ((double) out.left[i] - x[i - delay]));
        EXPECT_LT (e, 1e-5) << zeroLatency;
    }
}

TEST (Cx3Engine, StereoSwitchedOffPlaysTheMidOnBothSidesFromTheFramesAnalysedAfterIt)
{
    // A program on the left and silence on the right, neutral settings, "Stereo" on and
    // then off. Undelayed, both sides play the mid (half the left) from the switch on.
    // Delayed, the switch travels with the frames as every other setting does: each side
    // plays its own input until the frames that hold any of it have left, and the mid
    // (on both sides) from the first input sample after the switch. Going on from the
    // left channel's frames and history alone, the right side once played the whole left
    // channel for a latency and more.
    for (bool zeroLatency : { false, true })
    {
        const double fs = 48000.0;
        const auto x = program (48000, fs);
        Stereo in { x, std::vector<float> (x.size(), 0.0f) };
        auto engine = std::make_unique<Cx3Engine>();
        engine->prepare (fs);
        engine->zeroLatency = zeroLatency;
        Cx3Params stereo, mono;
        stereo.cx_stereo = true;
        std::vector<float> ramp (512, 1.0f);
        constexpr size_t switchAt = 36864;   // a block boundary, the tone sounding
        for (size_t start = 0; start < x.size(); start += 512)
        {
            const int n = (int) std::min<size_t> (512, x.size() - start);
            float* ch[] { in.left.data() + start, in.right.data() + start };
            engine->process (ch, 2, n, start < switchAt ? stereo : mono, ramp.data(), 1.0f);
        }
        const size_t delay = zeroLatency ? 0 : (size_t) cx3LatencySamples (fs);
        const size_t sidesUntil = zeroLatency ? switchAt : switchAt + delay - (size_t) cx3FrameSize (fs);
        double sidesError = 0.0, midError = 0.0;
        for (size_t i = switchAt; i < sidesUntil; ++i)
            sidesError
                = std::max ({ sidesError, std::abs ((double) in.left[i] - x[i - delay]), std::abs ((double) in.right[i]) });
        for (size_t i = switchAt + delay; i < x.size(); ++i)
        {
            const double mid = 0.5 * (double) x[i - delay];
            midError = std::max ({ midError, std::abs (in.left[i] - mid), std::abs (in.right[i] - mid) });
        }
        EXPECT_LT (sidesError, 1e-5) << (zeroLatency ? "undelayed" : "delayed");
        EXPECT_LT (midError, 1e-5) << (zeroLatency ? "undelayed" : "delayed");
    }
}

TEST (Cx3Engine, AStereoSwitchPlaysAsAnEngineThatWasAlwaysSoSet)
{
    // Uncorrelated noise on the two sides: their mid carries half the power of either. A
    // switch of "Stereo" goes on from the statistics gathered on the other signal; taken as
    // they were, the 3 dB step read as a decay (to the mid) or a rise (to the sides), so
    // the reverb or voice share, and whatever a mode takes from it, swung for as long as
    // the power history and the minima remember (up to 1.5 s). The switched engine is
    // heard against one that ran in the new setting from the start.
    struct Case
    {
        Mode ambience, voice, reverb;
    };
    const double fs = 48000.0;
    const size_t length = 168000, switchAt = 250 * 512;   // 2.7 s, past the analysis warm-up
    Stereo noise { std::vector<float> (length), std::vector<float> (length) };
    unsigned seed = 11u;
    for (size_t i = 0; i < length; ++i)
        for (auto* side : { &noise.left, &noise.right })
        {
            seed = seed * 1664525u + 1013904223u;
            (*side)[i] = 0.5f * (float) ((double) (seed >> 8) / 8388608.0 - 1.0);
        }
    for (const Case c : { Case { diff, mute, mute }, Case { mute, mute, solo }, Case { normal, mute, normal } })
        for (bool toMono : { true, false })
            for (bool zeroLatency : { false, true })
            {
                Cx3Params stereo = withModes (c.ambience, c.voice, c.reverb), mono = stereo;
                stereo.cx_stereo = true;
                auto play = [&] (bool switched)
                {
                    auto engine = std::make_unique<Cx3Engine>();
                    engine->prepare (fs);
                    engine->zeroLatency = zeroLatency;
                    std::vector<float> ramp (512, 1.0f);
                    Stereo out = noise;
                    for (size_t start = 0; start < length; start += 512)
                    {
                        const int n = (int) std::min<size_t> (512, length - start);
                        float* ch[] { out.left.data() + start, out.right.data() + start };
                        const bool before = switched && start < switchAt;
                        engine->process (ch, 2, n, before == toMono ? stereo : mono, ramp.data(), 1.0f);
                    }
                    return out.left;
                };
                const auto switched = play (true), always = play (false);
                // 50 ms windows over the first 0.75 s heard after the switch.
                const size_t heard = switchAt + (zeroLatency ? 0 : (size_t) cx3LatencySamples (fs)), window = 2400;
                auto loudestWindow = [&] (const std::vector<float>& x)
                {
                    double loudest = 0.0;
                    for (size_t w = heard; w + window <= heard + 36000; w += window / 2)
                    {
                        double sum = 0.0;
                        for (size_t i = w; i < w + window; ++i)
                            sum += (double) x[i] * x[i];
                        loudest = std::max (loudest, std::sqrt (sum / (double) window));
                    }
                    return loudest;
                };
                const double transition = loudestWindow (switched), steady = loudestWindow (always);
                EXPECT_LT (transition, 1.41 * steady)   // 3 dB
                    << "modes " << c.ambience << c.voice << c.reverb << (toMono ? ", to the mid" : ", to the sides")
                    << (zeroLatency ? ", undelayed" : ", delayed") << ": switched " << transition << ", always so " << steady;
            }
}

TEST (Cx3Engine, AMixMovedOverACancellingWetMovesTheDryShareWithTheFrames)
{
    // Noise is all ambience: "Diff" on a raised ambience turns the wet over, and at a mix
    // of a fifth it cancels most of the dry. From a nearly wet, quiet setting to that one
    // the dry share glided on a curve of its own, linear over half a frame, while the
    // frames' wet came in over their overlap-add, so the moments between cancelled far
    // less than either setting (up to 8 dB over the louder). Switched at each phase of the
    // hop, the first half second after the switch stays within 6 dB of the louder
    // setting's steady peak.
    const double fs = 48000.0;
    const int block = 64;
    const size_t half = 72000, length = 2 * half;
    std::vector<float> noise (length);
    unsigned seed = 3u;
    for (float& v : noise)
    {
        seed = seed * 1664525u + 1013904223u;
        v = 0.5f * (float) ((double) (seed >> 8) / 8388608.0 - 1.0);
    }
    Cx3Params quiet;
    quiet.cx_out = -18.7f;
    Cx3Params cancelling = withModes (diff, normal, normal);
    cancelling.cx_amb = 0.868f;
    cancelling.cx_out = 5.0f;
    auto peak = [] (const std::vector<float>& x, size_t from, size_t to)
    {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max (p, std::abs (x[i]));
        return p;
    };
    for (int phase = 0; phase < 256; phase += block)
    {
        auto engine = std::make_unique<Cx3Engine>();
        engine->prepare (fs);
        std::vector<float> ramp ((size_t) block, 1.0f);
        Stereo out { noise, noise };
        const size_t switchAt = half + (size_t) phase;
        for (size_t start = 0; start < length; start += (size_t) block)
        {
            float* ch[] { out.left.data() + start, out.right.data() + start };
            const bool after = start >= switchAt;
            engine->process (ch, 2, block, after ? cancelling : quiet, ramp.data(), after ? 0.213f : 0.98f);
        }
        const size_t third = length / 6;
        const float before = peak (out.left, half - third, half), steady = peak (out.left, length - third, length);
        const float transition = peak (out.left, switchAt, switchAt + third);
        EXPECT_LE (transition, 2.0f * std::max (before, steady))
            << "phase " << phase << ": before " << before << ", after " << steady;
    }
}
