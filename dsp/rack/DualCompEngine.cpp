#include "dsp/rack/DualCompEngine.h"

#include "dsp/rack/RackFilters.h"
#include "dsp/rack/RackSlotParams.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
    using namespace fitted;

    // The colour stage's emphasis: low shelf, peak, high shelf.
    constexpr double emphasisLowHz = 121.23293917452726, emphasisLowQ = 0.7859317817355769, emphasisLowDb = -4.745651562766668;
    constexpr double emphasisPeakHz = 604.7211459044898, emphasisPeakQ = 0.5634900950665315, emphasisPeakDb = 2.6181815197683647;
    constexpr double emphasisHighHz = 4766.123825324007, emphasisHighQ = 2.999999123378474, emphasisHighDb = -0.08425476608826364;

    // The analog tone: high-pass, low peak, high shelf.
    constexpr double analogHighPassHz = 23.97141836014241, analogHighPassQ = 0.652451340917836;
    constexpr double analogPeakHz = 58.971771084628514, analogPeakQ = 0.6251811057915628, analogPeakDb = 1.5531199831676017;
    constexpr double analogShelfHz = 13501.21582792548, analogShelfQ = 0.4309226617513144, analogShelfDb = -1.111585085165458;

    // The side chain's fixed shelves and its high-pass Q.
    constexpr double scLowHz = 167.2195456214782, scLowQ = 0.5736334568189574, scLowDb = -7.088325330883579;
    constexpr double scHighHz = 2887.9991747188415, scHighQ = 0.4533109820803312, scHighDb = -3.4159721904953955;
    constexpr double scHighPassQ = 0.6287612734982682;

    // The colour saturator: unit slope and zero output at rest.
    constexpr double colourK = 0.42031850628779455, colourE0 = 0.16206594829551765;
    constexpr double colourRest = -0.06811931730768692;   // -k e0
    constexpr double colourCubic = 0.001252290023932678;

    /** The nearest attack step as an index 0..10 (halves away from zero). */
    int attackIndex (float attack) noexcept
    {
        const double r = std::round ((double) attack);
        if (! (r >= 1.0))
            return 0;
        return r >= 11.0 ? 10 : (int) r - 1;
    }

    struct ColourConstants
    {
        double rest = fastTanh (colourRest);   // the same evaluation as the samples, so rest maps to 0
        double norm = 1.0 / (colourK * (1.0 - rest * rest));

        /** Where the saturator stops rising, either side: beyond, its cubic turns it back
            and then grows as the cube of the drive (a bay that made 1e5 out of an input of
            15), so it is read no further. */
        double turnLow = turn (-1.0), turnHigh = turn (1.0);

        double curve (double v) const noexcept
        {
            return (fastTanh (colourK * (v - colourE0)) - rest) * norm - colourCubic * v * v * v;
        }

    private:
        double turn (double sign) const noexcept
        {
            // The slope falls monotonically away from the rest point on each side: bisect
            // its sign between the rest point and far past any turn.
            auto slope = [this] (double v)
            {
                const double t = std::tanh (colourK * (v - colourE0));
                return (1.0 - t * t) * colourK * norm - 3.0 * colourCubic * v * v;
            };
            double inside = colourE0, outside = colourE0 + 40.0 * sign;
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (inside + outside);
                (slope (mid) > 0.0 ? inside : outside) = mid;
            }
            return inside;
        }
    };

    const ColourConstants colourConstants;   // built once, with the program

    // A raised drive ramps up over 5 ms; while it does and for 5 ms after it (or after
    // another mode or side-chain filter) the reduction rises at a 1 ms attack.
    constexpr double driveRampSeconds = 0.005, catchSeconds = 0.005, catchAttackMs = 1.0;

    double colour (const DualCompEngine& e, DualCompChannel& c, const ColourConstants& k, double u) noexcept
    {
        double v = u;
        for (int i = 0; i < 3; ++i)
            v = run (e.emphasis[i], c.emphasis[i], v);
        double s = k.curve (std::clamp (v, k.turnLow, k.turnHigh));
        for (int i = 2; i >= 0; --i)
            s = run (e.deemphasis[i], c.deemphasis[i], s);
        return s;
    }

    /** The reduction at which the loop settles on a sample whose detector would read it
        `over` dB above the threshold unreduced: the R with R = (ratio - 1) knee(over - R),
        which rises with `over` (bisected; the knee does not fall). */
    double settledReduction (const DualCompModeFit& fit, double over) noexcept
    {
        const double slope = (double) fit.ratio - 1.0;
        double lo = 0.0, hi = slope * dualCompKneeCurve (fit, over);
        for (int i = 0; i < 40 && hi - lo > 1.0e-6; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (mid < slope * dualCompKneeCurve (fit, over - mid) ? lo : hi) = mid;
        }
        return lo;
    }

    void prepare (DualCompEngine& e, double fs) noexcept
    {
        e.preparedRate = fs;
        designLowShelf (e.emphasis[0], std::min (emphasisLowHz, 0.45 * fs), emphasisLowQ, emphasisLowDb, fs);
        designPeaking (e.emphasis[1], emphasisPeakHz, emphasisPeakQ, emphasisPeakDb, fs);
        designHighShelf (e.emphasis[2], emphasisHighHz, emphasisHighQ, emphasisHighDb, fs);
        for (int i = 0; i < 3; ++i)
            e.deemphasis[i] = inverse (e.emphasis[i]);
        designHighPass (e.analog[0], analogHighPassHz, analogHighPassQ, fs);
        designPeaking (e.analog[1], analogPeakHz, analogPeakQ, analogPeakDb, fs);
        designHighShelf (e.analog[2], analogShelfHz, analogShelfQ, analogShelfDb, fs);
        e.sidechainChoice[0] = e.sidechainChoice[1] = -1;
    }

    void designSidechain (DualCompEngine& e, int k, int choice, double fs) noexcept
    {
        e.sidechainChoice[k] = choice;
        auto* s = e.sidechain[k];
        designLowShelf (s[0], std::min (scLowHz, 0.45 * fs), scLowQ, scLowDb, fs);
        designHighShelf (s[1], std::min (scHighHz, 0.45 * fs), scHighQ, scHighDb, fs);
        if (choice >= 1)
        {
            designHighPass (s[2], dualcomp::sidechainCorner[choice - 1], scHighPassQ, fs);
            s[3] = s[2];
        }
        else
        {
            s[2] = s[3] = BiquadCoeffs {};
        }
    }

    /** What one channel path runs on for the block. */
    struct PathSettings
    {
        int mode = 0;
        bool autoGain = false;
        double drive = 1.0, trim = 1.0, offset = 1.0;
        double outputDb = 0.0;
        const DualCompModeFit* fit = nullptr;
        double attack = 0.0, release = 0.0, smoothing = 0.0;
    };

    /** The drive into the loop in dB: the input knob's (0..20) and the time offset's. */
    double driveDbOf (double knob, double offsetDb) noexcept
    {
        return 2.0 * taper (dualcomp::inputTaper, 21, knob) + offsetDb;
    }

    /** The trim after the loop for an input knob (0..20): it answers the drive (as does
        the automatic gain, which answers the net level), falling as the knob rises. */
    double trimDbOf (const PathSettings& ps, double knob) noexcept
    {
        const double inDb = taper (dualcomp::inputTaper, 21, knob);
        const double netDb = ps.mode >= 1 ? inDb : taper (dualcomp::outModeInputTaper, 21, knob);
        return (double) dualcomp::modeTrim[ps.mode] + netDb - 2.0 * inDb - (ps.autoGain ? netDb : 0.0);
    }

    /** The path's drive and offset for the channel's input knob and offset as played, and
        its trim for the knob's target. A lowered knob is taken at once; under a raised
        one ramping up, the trim that answers it is down at once: following the ramp, the
        path walked through the drives between, which a loop reducing nothing below its
        threshold played unreduced at trims still near the old one ("Out" at a low input to
        "Limit" at a high one played 8 dB above both settings). */
    void setDrive (PathSettings& ps, const DualCompChannel& ch) noexcept
    {
        ps.drive = gainOf (2.0 * taper (dualcomp::inputTaper, 21, ch.knob));
        ps.offset = gainOf (ch.offsetDb);
        ps.trim = gainOf (trimDbOf (ps, ch.knobTarget));
    }

    template <typename Fn>
    void forEachSection (DualCompChannel& c, Fn&& fn) noexcept
    {
        for (auto& s : c.emphasis) fn (s);
        for (auto& s : c.deemphasis) fn (s);
        for (auto& s : c.sidechain) fn (s);
        for (auto& s : c.analog) fn (s);
    }

    DualCompParams sanitised (const DualCompParams& p) noexcept
    {
        const DualCompParams d;
        DualCompParams s = p;
        const std::pair<float*, float> knobs[] {
            { &s.d_in1, d.d_in1 }, { &s.d_in2, d.d_in2 }, { &s.d_out1, d.d_out1 }, { &s.d_out2, d.d_out2 },
            { &s.d_att1, d.d_att1 }, { &s.d_att2, d.d_att2 }, { &s.d_rel1, d.d_rel1 }, { &s.d_rel2, d.d_rel2 },
            { &s.d_width, d.d_width } };
        for (const auto& [field, fallback] : knobs)
            *field = finiteOr (*field, fallback);
        return s;
    }
}

double dualCompKneeCurve (const DualCompModeFit& fit, double over) noexcept
{
    return knee9 (fit.knee, over);
}

float dualCompCurveOffset (int mode, float attack, float release) noexcept
{
    const double r = std::clamp (((double) release - 1.0) / 10.0, 0.0, 1.0) * 5.0;
    double offset = taper (dualcomp::releaseOffset, 6, std::isfinite (r) ? r : 0.0);
    if (mode >= 1)
        offset += (double) dualcomp::attackOffset[std::min (mode, 3) - 1][attackIndex (attack)];
    return (float) offset;
}

void DualCompEngine::reset() noexcept
{
    channel[0] = {};
    channel[1] = {};
    steps[0] = {};
    steps[1] = {};
    preparedRate = 0.0;
    sidechainChoice[0] = sidechainChoice[1] = -1;
    settleOnStart = false;
}

float DualCompEngine::process (DualCompEngine& e, const RackBayContext& state, float* const* channels, int numChannels,
                               int numSamples, const RackSlotParams& params, const float* ramp) noexcept
{
    const auto p = sanitised (params.dualComp);
    const double fs = state.sampleRate > 0.0 && std::isfinite (state.sampleRate) ? state.sampleRate : 48000.0;
    const int count = std::clamp (numChannels, 1, 2);
    const bool held = e.detectorHeld;
    const bool rising = e.detectorRising && ! held;

    // 1. The fixed filters follow the rate; channel states carry on.
    if (fs != e.preparedRate)
        prepare (e, fs);

    // 2. Per-block settings of both paths; with link on both read channel 1's controls.
    const float input[2] { p.d_in1, p.d_in2 }, output[2] { p.d_out1, p.d_out2 };
    const float attack[2] { p.d_att1, p.d_att2 }, release[2] { p.d_rel1, p.d_rel2 };
    const int modeChoice[2] { p.d_mode1, p.d_mode2 }, scChoice[2] { p.d_sc1, p.d_sc2 };

    const int rampLength = std::max (1, (int) std::lround (driveRampSeconds * fs));
    const int catchLength = (int) std::lround (catchSeconds * fs);

    PathSettings path[2];
    for (int k = 0; k < 2; ++k)
    {
        const int src = p.d_link ? 0 : k;
        auto& ps = path[k];
        auto& ch = e.channel[k];
        auto& st = e.steps[k];
        const int m = std::clamp (modeChoice[src], 0, 3);
        ps.mode = m;
        ps.autoGain = p.d_auto;
        const double knob = std::clamp ((double) input[src], 0.0, 1.0) * 20.0;
        const double offsetDb = dualCompCurveOffset (m, attack[src], release[src]);
        ps.outputDb = p.d_auto ? 0.0 : taper (dualcomp::outputTaper, 21, std::clamp ((double) output[src], 0.0, 1.0) * 20.0);

        const int c = std::clamp (scChoice[src], 0, 5);
        const bool sidechainChanged = c != e.sidechainChoice[k];
        if (sidechainChanged)
            designSidechain (e, k, c, fs);

        if (m >= 1)
        {
            const auto& fit = dualCompModeFits[m - 1];
            ps.fit = &fit;
            ps.attack = timeCoefficient (fit.attack[attackIndex (attack[src])], fs);
            ps.release = timeCoefficient (geometric (fit.release, 11, (double) release[src] - 1.0), fs);
            ps.smoothing = timeCoefficient (fit.smoothingTime, fs);
        }

        if (st.mode < 0)
        {
            ch.outputDb = ps.outputDb;
            ch.knob = knob;
            ch.offsetDb = offsetDb;
            st.rampSamples = 0;
        }
        else
        {
            // A lowered drive (the input knob or the time settings' offset) is taken at
            // once; the colour stage's filters, holding their past at the old drive, are
            // rescaled so that the past plays at the level the new drive gives it. Left
            // as it was, a drive lowered tens of dB kept the saturator hot for
            // milliseconds under the trim raised at once with it.
            const double before = driveDbOf (ch.knob, ch.offsetDb);
            if (knob < ch.knob)
                ch.knob = knob;
            if (offsetDb < ch.offsetDb)
                ch.offsetDb = offsetDb;
            const double rho = gainOf (driveDbOf (ch.knob, ch.offsetDb) - before);
            if (rho != 1.0)
                for (auto* sections : { ch.emphasis, ch.deemphasis })
                    for (int i = 0; i < 3; ++i)
                        sections[i].scale (rho);

            // A raised one ramps up over a few milliseconds, and while it does (and
            // after another mode or side-chain filter) the reduction's rises run at the
            // catching attack: at once the hotter drive met the reduction at the path's
            // own attack and played its first tens of milliseconds nearly unreduced.
            const bool raised = knob > ch.knob || offsetDb > ch.offsetDb;
            if (raised && (knob != ch.knobTarget || offsetDb != ch.offsetTargetDb || st.rampSamples == 0))
            {
                st.rampSamples = rampLength;
                ch.knobStep = (knob - ch.knob) / rampLength;
                ch.offsetStepDb = (offsetDb - ch.offsetDb) / rampLength;
            }
            else if (! raised)
                st.rampSamples = 0;
            if (m >= 1 && (raised || m != st.mode || sidechainChanged))
                st.catchSamples = std::max (st.catchSamples, (raised ? st.rampSamples : 0) + catchLength);
        }
        if (e.settleOnStart && ! held && m >= 1)
            st.catchSamples = std::max (st.catchSamples, catchLength);
        ch.knobTarget = knob;
        ch.offsetTargetDb = offsetDb;
        const bool autoSwitched = st.mode >= 0 && ps.autoGain != st.autoGain;
        st.mode = m;
        st.autoGain = ps.autoGain;
        if (autoSwitched)
        {
            // The automatic gain switched moves the trim at once by the net level of the
            // drive as played; where that raises the path, the rise joins the output's
            // glide up. Taken at once, the automatic gain switched on under an input that
            // had been low lifted the path by that much while a raised drive ramped up
            // and the loop's reduction had still to catch it.
            PathSettings was = ps;
            was.autoGain = ! ps.autoGain;
            setDrive (was, ch);
            setDrive (ps, ch);
            ch.outputDb -= std::max (0.0, levelDb (ps.trim / was.trim));
        }
        else
            setDrive (ps, ch);
    }
    e.settleOnStart = e.settleOnStart && held;

    // 3. Block-wide settings.
    const double mix = std::clamp ((double) finiteOr (params.mix, 1.0f), 0.0, 1.0);
    const double widthFactor = taper (dualcomp::widthFactor, 5, std::clamp ((double) p.d_width, 0.0, 2.0) * 2.0);
    const bool applyWidth = count == 2 && std::abs (widthFactor - 1.0) > 1e-6;
    const int sidechainSections = e.sidechainChoice[0] > 0 || e.sidechainChoice[1] > 0 ? 4 : 2;
    const bool midSide = p.d_ms && count == 2;

    const double outputRise = timeCoefficient (15.0, fs);
    const double catchAttack = timeCoefficient (catchAttackMs, fs);
    double outputGain[2] { gainOf (e.channel[0].outputDb), gainOf (e.channel[1].outputDb) };

    double reduction[2] {}, inputPeak = 0.0, outputPeak = 0.0;

    for (int n = 0; n < numSamples; ++n)
    {
        // 4. Inputs, encoded for mid/side.
        const double a = channels[0][n];
        const double b = count == 2 ? (double) channels[1][n] : a;
        inputPeak = std::max ({ inputPeak, std::abs (a), count == 2 ? std::abs (b) : 0.0 });
        const double pathIn[2] { midSide ? (a + b) * 0.5 : a, midSide ? (a - b) * 0.5 : b };

        double w[2] {};
        for (int k = 0; k < count; ++k)
        {
            auto& c = e.channel[k];
            auto& st = e.steps[k];
            auto& ps = path[k];
            if (st.rampSamples > 0)
            {
                if (--st.rampSamples == 0)
                {
                    c.knob = c.knobTarget;
                    c.offsetDb = c.offsetTargetDb;
                }
                else
                {
                    c.knob += c.knobStep;
                    c.offsetDb += c.offsetStepDb;
                }
                setDrive (ps, c);
            }
            const double x = pathIn[k] * ps.drive;
            double wet;
            if (ps.mode == 0)
            {
                wet = colour (e, c, colourConstants, x * ps.offset);
                c.gainDb = 0.0;
                st.catchSamples = 0;
            }
            else
            {
                // 5. The feedback loop: the gain left by the previous sample drives the
                //    colour stage, whose output feeds the detector. The loop is solved by
                //    running the sample twice from the same starting state; the second run
                //    sees the same input and state as the first and reproduces it exactly,
                //    so one run gives the same samples.
                //    While the loop catches up (after another mode, a raised drive), the
                //    sample is first tried at the gain left, on copies of the filters; the
                //    reduction played is then no less than where the loop settles for it.
                //    Entered from "Out" the loop starts from no reduction under the
                //    compressing mode's trim, and at the catching attack alone its first
                //    samples played up to 16 dB above the level it settles at.
                //    Through a phase-mode switch a catch waits: held, the loop stands
                //    still, and spent on the switch's silence the catch left the returning
                //    program to the loop's own attack. While the restarted engines bring
                //    the program back it catches without counting down.
                const auto& fit = *ps.fit;
                const bool catching = st.catchSamples > 0 && ! held;
                st.catchSamples -= catching && ! rising ? 1 : 0;
                if (catching)
                {
                    DualCompChannel trial = c;
                    double d = colour (e, trial, colourConstants, x * gainOf (-c.gainDb) * ps.offset) / ps.offset;
                    for (int i = 0; i < sidechainSections; ++i)
                        d = run (e.sidechain[k][i], trial.sidechain[i], d);
                    const double unreducedOver = levelDb (std::abs (d)) + c.gainDb - (double) fit.threshold;
                    c.gainDb = std::max (c.gainDb, settledReduction (fit, unreducedOver));
                }
                const double y = colour (e, c, colourConstants, x * gainOf (-c.gainDb) * ps.offset);
                double d = y / ps.offset;
                for (int i = 0; i < sidechainSections; ++i)
                    d = run (e.sidechain[k][i], c.sidechain[i], d);
                const double over = levelDb (std::abs (d)) - (double) fit.threshold;
                const double target = ((double) fit.ratio - 1.0) * dualCompKneeCurve (fit, over);
                // Through a phase-mode switch both stages stand still, and while the
                // restarted engines deliver their silence and fade the program in they do
                // not release: the program is not let back in at the full output.
                if (! held && (! rising || target > c.envelope))
                    follow (c.envelope, target,
                            target > c.envelope ? (catching ? std::max (ps.attack, catchAttack) : ps.attack) : ps.release);
                if (! held && (! rising || c.envelope > c.gainDb))
                    follow (c.gainDb, c.envelope, ps.smoothing);
                reduction[k] = std::max (reduction[k], c.gainDb);
                wet = y;
            }

            if (c.outputDb != ps.outputDb)
            {
                follow (c.outputDb, ps.outputDb, ps.outputDb > c.outputDb ? outputRise : 1.0);
                if (std::abs (c.outputDb - ps.outputDb) < 1.0e-7)
                    c.outputDb = ps.outputDb;
                outputGain[k] = gainOf (c.outputDb);
            }
            wet *= ps.trim * outputGain[k];
            if (p.d_analog)
                for (int i = 0; i < 3; ++i)
                    wet = run (e.analog[i], c.analog[i], wet);
            w[k] = wet;
        }

        // 7. Stereo output: decode, mix against the unencoded input, width, IN fade.
        if (count == 1)
            w[1] = w[0];
        else if (midSide)
        {
            const double m = w[0], s = w[1];
            w[0] = m + s;
            w[1] = m - s;
        }
        w[0] = mix * w[0] + (1.0 - mix) * a;
        w[1] = mix * w[1] + (1.0 - mix) * b;
        if (applyWidth)
        {
            const double m = (w[0] + w[1]) * 0.5, s = (w[0] - w[1]) * 0.5 * widthFactor;
            w[0] = m + s;
            w[1] = m - s;
        }
        for (int k = 0; k < count; ++k)
        {
            const double in = channels[k][n];
            const float out = outputSample (in + ramp[n] * (w[k] - in));
            channels[k][n] = out;
            outputPeak = std::max (outputPeak, (double) std::abs (out));
        }
    }

    // A channel driven non-finite starts over on its own; tiny values are cleared before
    // they turn into denormals.
    for (int k = 0; k < 2; ++k)
    {
        auto& c = e.channel[k];
        bool ok = std::isfinite (c.envelope) && std::isfinite (c.gainDb);
        forEachSection (c, [&ok] (const Section& s) { ok = ok && finite (s); });
        if (! ok)
        {
            c = {};
            e.steps[k] = {};
        }
        forEachSection (c, [] (Section& s) { flushTiny (s); });
        flushTiny (c.envelope);
        flushTiny (c.gainDb);
    }

    if (count == 1)
        reduction[1] = reduction[0];
    const float outputDb = 20.0f * std::log10 (std::max ((float) outputPeak, 1.0e-9f));
    state.dualReduction[0].store ((float) reduction[0], std::memory_order_relaxed);
    state.dualReduction[1].store ((float) reduction[1], std::memory_order_relaxed);
    state.gainReduction.store ((float) std::max (reduction[0], reduction[1]), std::memory_order_relaxed);
    state.inputDb.store (20.0f * std::log10 (std::max ((float) inputPeak, 1.0e-9f)), std::memory_order_relaxed);
    state.outputDb.store (outputDb, std::memory_order_relaxed);
    return outputDb;
}
