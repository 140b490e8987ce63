// The whole display with the Unmask overlays (the measured cut on the trace and the band
// curve) and with the resonance-control curve, over a live analyser.

#include "InputTestSupport.h"

#include <cmath>
#include <random>

using namespace displaytest;

namespace
{
    /** A band-pass biquad (constant peak gain) for carving a dip out of the track. */
    struct BandPass
    {
        // The coefficients are divided by a0 here, so process() needs no division. The numerator's
        // middle term is zero, which is why there is no b1. With f = 2000, q = 1.2 and rate =
        // 44100, w is about 0.285, alpha 0.117 and b0 0.105, and the gain at f is exactly 1.
        BandPass (double f, double q, double rate)
        {
            const double w = 6.283185307179586 * f / rate, alpha = std::sin (w) / (2.0 * q), a0 = 1.0 + alpha;
            b0 = alpha / a0; b2 = -alpha / a0; a1 = -2.0 * std::cos (w) / a0; a2 = (1.0 - alpha) / a0;
        }
        float process (float x)
        {
            const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value moves on before the newer one overwrites it; swapping either pair
            // would lose one sample of delay.
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            return (float) y;
        }
        double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    struct OverlayRig : InputRig
    {
        OverlayRig() { d().setSize (980, 460); }

        /** Noise in the analyser's rings and the masking rings, the track dipped around 2 kHz. */
        void push (int n)
        {
            auto& a = p().analysis;
            for (int i = 0; i < n; ++i)
            {
                const float x = nd (rng) * 0.2f, s = nd (rng) * 0.2f;
                // The band-pass has gain 1 at its centre, so taking half of it away leaves half
                // the amplitude at 2 kHz, a cut of about 6 dB. Far from 2 kHz the track stays
                // almost as it was.
                const float after = x - 0.5f * dip.process (x);
                const float post[4] = { after, 0.0f, after, after };
                for (int c = 0; c < 4; ++c)
                    write (a.postRings[(size_t) c], post[c]);
                const float mask[6] = { s, s, x, x, after, after };
                for (int c = 0; c < 6; ++c)
                    write (a.scRings[(size_t) c], mask[c]);
            }
            // write() moves only the write index, so the count of written samples is raised here,
            // once per push and after the samples are in place.
            for (auto& r : a.postRings) r.written.fetch_add (n);
            for (auto& r : a.scRings) r.written.fetch_add (n);
        }

        static void write (AnalysisRing& r, float v)
        {
            r.samples[(size_t) r.writeIndex] = v;
            // Wrapping with a bit mask works only while the ring's length is a power of two.
            r.writeIndex = (r.writeIndex + 1) & AnalysisRing::mask;
        }

        void play (int frames)
        {
            // A long first push fills the rings before the first frame. After it each frame brings
            // 735 samples, which is 44100 / 60 and so matches the 16.7 ms step.
            push (40000);
            for (int i = 0; i < frames; ++i)
            {
                push (735);
                frame (16.7);
            }
        }

        juce::Image shot()
        {
            juce::Image image (juce::Image::RGB, d().getWidth(), d().getHeight(), true);
            juce::Graphics g (image);
            d().paintEntireComponent (g, false);
            return image;
        }

        // A fixed seed gives the same noise on every run with the same standard library.
        std::mt19937 rng { 11u };
        std::normal_distribution<float> nd { 0.0f, 1.0f };
        BandPass dip { 2000.0, 1.2, 44100.0 };
    };
}

TEST (UnmaskScreenshot, TheMeasuredCutAndTheBandCurve)
{
    OverlayRig rig;
    auto& o = rig.d().unmask();
    rig.d().unmaskPlaced = true;
    set (rig.p(), "mask_on", 1.0f);
    rig.p().analysis.sideChainPresent.store (true);
    o.sideChainSignal = [] (int) { return true; };
    for (auto& bank : o.unmaskBanks)
        for (int i = 0; i < 32; ++i)
        {
            // Centres are spaced evenly in octaves: i = 0 gives 40 Hz and i = 31 gives 40 * 2^9 =
            // 20480 Hz.
            bank.centre[(size_t) i] = 40.0f * std::pow (2.0f, (float) i * 9.0f / 31.0f);
            bank.q[(size_t) i] = 2.5f;
            bank.weight[(size_t) i] = 1.0f;
            // A bell over octaves: -4 dB at 2 kHz, about -1.5 dB one octave to either side.
            bank.liveDb[(size_t) i] = -4.0f * std::exp (-std::pow (std::log2 (bank.centre[(size_t) i] / 2000.0f), 2.0f));
        }
    rig.play (80);
    EXPECT_EQ (rig.d().analyser().maskFade, 1.0f);
    EXPECT_EQ (o.maskOverlayFade, 1.0f);
    const int bin2k = (int) std::lround (2000.0 / (44100.0 / rig.d().analyser().fftSize));
    // Halving the amplitude is 20 * log10(2) = 6.02 dB; the wide tolerance leaves room for the
    // noise.
    EXPECT_NEAR (o.spectra[0][2][(size_t) bin2k], 6.0f, 1.5f);
    savePng (rig.shot(), "unmask-overlays.png");
}

TEST (UnmaskScreenshot, TheResonanceCuts)
{
    OverlayRig rig;
    auto& o = rig.d().unmask();
    rig.d().resonancePlaced = true;
    set (rig.p(), "res_on", 1.0f);
    const float centres[] = { 180.0f, 740.0f, 2600.0f, 5400.0f };
    const float cuts[] = { -3.0f, -7.5f, -5.0f, -2.0f };
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 4; ++i)
        {
            auto& bank = o.resonanceBanks[(size_t) b];
            bank.centre[(size_t) i] = centres[i];
            bank.q[(size_t) i] = 9.0f;
            bank.weight[(size_t) i] = 1.0f;
            // The second bank cuts less, and the curve is expected to show the deeper of the two:
            // for -7.5 and -4.5 dB it must read -7.5, where a mean would give -6.
            bank.liveDb[(size_t) i] = cuts[i] * (b == 0 ? 1.0f : 0.6f);
        }
    rig.play (60);
    EXPECT_EQ (o.resonanceOverlayFade, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (o.resonanceCurve (centres[i]), cuts[i], 0.1f) << centres[i];
    savePng (rig.shot(), "resonance-overlay.png");
}
