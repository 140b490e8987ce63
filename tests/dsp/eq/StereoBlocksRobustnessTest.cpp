// The four stereo and saturation blocks under switching and hostile input: no click beyond
// what the signal itself does, no NaN or denormal out, identities at every common rate.

#include "StereoBlockTestUtils.h"

#include "dsp/eq/PhaseRotator.h"
#include "dsp/eq/SaturationBand.h"
#include "dsp/eq/StereoDepthBank.h"
#include "dsp/eq/Widener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace stereotest;

namespace
{
constexpr double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };

/** A stereo engine under test: processes one block in place; the switch argument says
    which of two settings the block runs with. */
using Engine = std::function<void (float*, float*, int, bool)>;

struct Stereo
{
    std::vector<float> l, r;
};

// The channels differ in frequency, level and phase, so their sum and their difference both carry
// signal and a stereo process has something to act on.
Stereo tones (double fs, int n)
{
    return { sine (200, fs, n, 0.5), sine (330, fs, n, 0.4, 1.0) };
}

/** Largest step of either channel when the engine runs in one setting throughout. */
double steadyStep (const std::function<Engine()>& make, bool setting, double fs, int block)
{
    const int n = (int) (0.5 * fs);
    auto s = tones (fs, n);
    auto e = make();
    for (int i = 0; i < n; i += block)
        e (s.l.data() + i, s.r.data() + i, std::min (block, n - i), setting);
    // Counting starts at 0.2 s, sample 9600 of 24000 at 48 kHz, so an engine settling from rest
    // does not raise the figure that becomes the click bound.
    const int from = (int) (0.2 * fs);
    return std::max (maxStep (s.l.data(), from, n), maxStep (s.r.data(), from, n));
}

/** Largest step of either channel while the setting flips every 100 ms. */
double switchingStep (const std::function<Engine()>& make, double fs, int block)
{
    const int n = (int) (1.0 * fs), period = (int) (0.1 * fs);
    auto s = tones (fs, n);
    auto e = make();
    // The setting is chosen from the block's first sample, so a flip lands on a block boundary. At
    // 48 kHz the period is 4800 samples: blocks of 16 flip exactly there, blocks of 512 at 5120,
    // the first start past it.
    for (int i = 0; i < n; i += block)
        e (s.l.data() + i, s.r.data() + i, std::min (block, n - i), (i / period) % 2 == 1);
    // The whole run counts here, onset included. It starts at 1 because a step needs the sample
    // before it.
    return std::max (maxStep (s.l.data(), 1, n), maxStep (s.r.data(), 1, n));
}

// Takes a factory rather than an engine, because both steady runs and the switching run must start
// from fresh state; a shared engine would carry memories from one measurement into the next.
void expectNoClick (const char* name, const std::function<Engine()>& make, int block)
{
    for (double fs : { 48000.0, 96000.0 })
    {
        // The livelier setting has the larger natural steps, so the larger of the two sets the
        // bound. Steady steps of 0.02 and 0.03 would allow a switching step below 0.0375.
        const double bound = 1.25 * std::max (steadyStep (make, false, fs, block), steadyStep (make, true, fs, block));
        EXPECT_LT (switchingStep (make, fs, block), bound) << name << " at " << fs;
    }
}

// The returned engine owns its state through shared pointers: the state must outlive this call,
// and std::function needs a copyable callable. Copies of one engine therefore share one widener.
Engine widenerEngine (double fs, bool band)
{
    auto w = std::make_shared<WidenerBand>();
    w->prepare (fs);
    w->reset();
    w->setFilter (band ? 1 : 0, 250.0, 0.7);
    auto scratch = std::make_shared<std::vector<float>> (4 * 512);
    // Starts false, so the off blocks before the first switch-on return early and leave the signal
    // untouched.
    auto active = std::make_shared<bool> (false);
    return [w, scratch, active, band] (float* l, float* r, int n, bool on)
    {
        WidenerParams p;
        p.width = 2.5f;
        p.rotation = 0.4f;
        p.pan = -0.3f;
        p.level = 1.4f;
        if (band)
        {
            // A band widener that switches off stops running once its tail is 0, and is
            // reset when it is wanted again.
            if (on && ! *active)
            {
                w->reset();
                *active = true;
            }
            if (! *active)
                return;
            // Runs before the tail is checked, so the first block after switch-off still goes
            // through the widener with amount 0. Returning as soon as the switch is off would drop
            // the effect in one step.
            w->process (l, r, n, p, on ? 1.0f : 0.0f, scratch->data());
            if (! on && w->widener.tailLength() == 0)
                *active = false;
        }
        else
        {
            // Without a band the widener runs on every block, off or on, and the switch reaches it
            // through the last argument alone.
            w->widener.process (l, r, n, p, on ? 1.0f : 0.0f);
        }
    };
}
} // namespace

TEST (StereoBlocks, SwitchingNeverClicks)
{
    expectNoClick ("widener on/off", [] { return widenerEngine (48000, false); }, 512);
    expectNoClick ("band widener activation", [] { return widenerEngine (48000, true); }, 512);

    expectNoClick ("rotator sign change", []
    {
        auto r = std::make_shared<PhaseRotator>();
        r->prepare (48000);
        return Engine ([r] (float* l, float* rr, int n, bool negative)
        {
            float* ch[2] { l, rr };
            // One rotator serves all blocks, so its memories meet the new design when the angle
            // jumps between 120 and -120 degrees.
            r->process (ch, 2, n, designPhaseRotator (negative ? -120.0 : 120.0, 250.0, 1.0, 48000), true);
        });
    }, 16);

    expectNoClick ("depth sections", []
    {
        auto bank = std::make_shared<StereoDepthBank>();
        bank->prepare (48000, 512);
        // The bank receives a bare pointer with no count, so the array has the full numItems
        // entries even though two are used.
        auto items = std::make_shared<std::vector<DepthItem>> (StereoDepthBank::numItems);
        return Engine ([bank, items] (float* l, float* r, int n, bool on)
        {
            for (int b : { 2, 7 })
            {
                auto& it = (*items)[(size_t) b];
                // Only this field changes between the settings. The fade below stays at 1, which
                // leaves any smoothing of the switch to the bank.
                it.active = on;
                it.shape = b == 2 ? 0 : 1;
                it.frequency = b == 2 ? 300.0 : 200.0;
                it.q = 0.7;
                it.gainDb = 12.0;
                it.depth = 1.0;
                it.fade = 1.0f;
            }
            bank->process (l, r, n, items->data());
        });
    }, 16);
}

TEST (StereoBlocks, HostileInputStaysFinite)
{
    for (double fs : rates)
    {
        const int n = (int) (0.3 * fs);
        // Each block under test gets its own copy, since processing happens in place.
        auto makeInput = [n]
        {
            Stereo s { noise (n, 0.5, 11), noise (n, 0.5, 12) };
            const float bad[] { std::nanf (""), INFINITY, -INFINITY, 1.0e30f, -1.0e30f };
            // Both channels receive all five values, at different times and in a different order:
            // NaN hits the left at sample 1000, minus infinity the right at 1200. The last one
            // falls at 2400, well before the stretch measured for recovery, which starts at 9134
            // at 44.1 kHz.
            for (int k = 0; k < 5; ++k)
            {
                s.l[(size_t) (1000 + 300 * k)] = bad[k];
                s.r[(size_t) (1200 + 300 * k)] = bad[(k + 2) % 5];
            }
            return s;
        };

        {
            SaturationBand sat;
            sat.prepare (1, fs, 1, 1000, 1);
            auto s = makeInput();
            SaturationBandParams p;
            p.driveDb = 40.0f;
            for (int i = 0; i < n; i += 512)
            {
                float* ch[2] { s.l.data() + i, s.r.data() + i };
                double energy[2] {};
                sat.process (ch, 2, std::min (512, n - i), p, p, nullptr, energy);
            }
            EXPECT_TRUE (clean (s.l.data(), n) && clean (s.r.data(), n)) << "saturation at " << fs;
            // Silence would also count as finite, so the last 4096 samples must carry signal
            // again. The input noise itself has an rms of about 0.29.
            EXPECT_GT (rms (s.l.data(), n - 4096, n), 0.01) << "saturation recovers";
        }
        {
            Widener w;
            w.prepare (fs);
            auto s = makeInput();
            // One widener plays the three types in turn, a third of the signal each, so state
            // passes from one to the next. The bad samples all lie in the first third; types 1 and
            // 2 run on what they left behind.
            for (int type = 0; type < 3; ++type)
            {
                WidenerParams p;
                p.width = 3.0f;
                p.fxOn = true;
                p.fxType = type;
                p.bassBypass = true;
                p.rotation = 0.7f;
                for (int i = type * n / 3; i < (type + 1) * n / 3; i += 512)
                    w.process (s.l.data() + i, s.r.data() + i, std::min (512, (type + 1) * n / 3 - i), p, 1.0f);
            }
            EXPECT_TRUE (clean (s.l.data(), n) && clean (s.r.data(), n)) << "widener at " << fs;
            EXPECT_GT (rms (s.l.data(), n - 4096, n), 0.01) << "widener recovers";
        }
        {
            PhaseRotator r;
            r.prepare (fs);
            auto s = makeInput();
            for (int i = 0; i < n; i += 16)
            {
                float* ch[2] { s.l.data() + i, s.r.data() + i };
                r.process (ch, 2, std::min (16, n - i), designPhaseRotator (90, 1000, 1, fs), true);
            }
            EXPECT_TRUE (clean (s.l.data(), n) && clean (s.r.data(), n)) << "rotator at " << fs;
            // The memories are doubles and the samples floats, so a clean output does not prove
            // clean memories; they are checked against the double limits.
            for (auto& channel : r.state)
                EXPECT_TRUE (cleanDouble (channel[0]) && cleanDouble (channel[1]));
        }
        {
            auto bank = std::make_unique<StereoDepthBank>();
            bank->prepare (fs, 512);
            std::vector<DepthItem> items (StereoDepthBank::numItems);
            items[0].active = true;
            items[0].frequency = 2000;
            items[0].q = 1;
            items[0].gainDb = 12;
            items[0].depth = 1;
            items[0].fade = 1;
            auto s = makeInput();
            for (int i = 0; i < n; i += 16)
                bank->process (s.l.data() + i, s.r.data() + i, std::min (16, n - i), items.data());
            EXPECT_TRUE (clean (s.l.data(), n) && clean (s.r.data(), n)) << "depth bank at " << fs;
            // Item 0 is the one made active, so its section is the one inspected.
            for (double v : bank->section[0].state)
                EXPECT_TRUE (cleanDouble (v));
        }
    }
}

TEST (StereoBlocks, IdentitiesAtEveryRate)
{
    for (double fs : rates)
    {
        const int n = 8192;
        const auto in = noise (n, 0.5, 21);

        // Saturation at mix 0 passes the input; at low drive the residual vanishes.
        SaturationBand sat;
        sat.prepare (4, fs, 2, 400, 1);
        auto x = in;
        SaturationBandParams dry;
        dry.mix = 0.0f;
        float* ch[1] { x.data() };
        sat.process (ch, 1, n, dry, dry, nullptr, nullptr);
        EXPECT_EQ (maxDifference (x.data(), in.data(), 0, n), 0.0) << fs;
        SaturationBandParams clean;
        clean.driveDb = -40.0f;
        double energy[2] {};
        // The buffer is reused, as mix 0 has just left it equal to the input.
        sat.process (ch, 1, n, clean, clean, nullptr, energy);
        // The first energy must lie more than 60 dB below the second. Being strict, the comparison
        // also fails if both were left at zero.
        EXPECT_LT (energy[0], 1.0e-6 * energy[1]) << fs;

        // A rotation below a twentieth of a degree, and a depth bank with no bands, do nothing.
        PhaseRotator r;
        r.prepare (fs);
        auto y = in;
        float* one[1] { y.data() };
        r.process (one, 1, n, designPhaseRotator (0.04, 1000, 1, fs), true);
        EXPECT_EQ (maxDifference (y.data(), in.data(), 0, n), 0.0) << fs;

        auto bank = std::make_unique<StereoDepthBank>();
        bank->prepare (fs, 512);
        std::vector<DepthItem> items (StereoDepthBank::numItems);
        auto l = in, rr = noise (n, 0.5, 22);
        // Processing overwrites rr, so a copy is kept to compare with.
        const auto inR = rr;
        bank->process (l.data(), rr.data(), n, items.data());
        EXPECT_EQ (maxDifference (l.data(), in.data(), 0, n), 0.0) << fs;
        EXPECT_EQ (maxDifference (rr.data(), inR.data(), 0, n), 0.0) << fs;

        // The rotator's angle at the band frequency holds at every rate.
        PhaseRotator turn;
        turn.prepare (fs);
        const int m = (int) (0.2 * fs);
        const auto tone = sine (1000, fs, m);
        auto t = tone;
        for (int i = 0; i < m; i += 16)
        {
            float* c1[1] { t.data() + i };
            turn.process (c1, 1, std::min (16, m - i), designPhaseRotator (90, 1000, 1, fs), true);
        }
        // The second half of the tone is 0.1 s, 100 whole cycles of 1 kHz, which keeps the fit
        // exact and leaves out the onset. Both phases are taken over the same sample range, so the
        // time reference cancels in the difference.
        EXPECT_NEAR (phaseDifferenceDegrees (measureTone (t.data(), m / 2, m, 1000, fs).phase,
                                             measureTone (tone.data(), m / 2, m, 1000, fs).phase), 90.0, 1.0) << fs;
    }
}
