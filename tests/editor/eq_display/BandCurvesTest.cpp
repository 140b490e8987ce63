// Band curves on the display's 320 columns against the audio path's own designs, the
// rate-dependent tables, slope blending and the band phase.

#include "DisplayTestSupport.h"

#include "dsp/eq/BandFilterDesign.h"

#include <cmath>

using namespace displaytest;

namespace
{
    constexpr double pi = 3.14159265358979323846;

    // The design evaluated once more, directly at f.
    double referenceDb (const BiquadCascade& c, double f, double fs)
    {
        // On the unit circle z1 stands for one sample of delay at f, so f = fs / 4 gives a quarter
        // turn back, -j, and z2 a half turn, -1. The fs passed in must be the rate the cascade was
        // designed for, or the whole response lands at the wrong frequencies.
        const auto z1 = std::polar (1.0, -2.0 * pi * f / fs), z2 = z1 * z1;
        double sum = 0.0;
        for (int s = 0; s < c.count; ++s)
        {
            const auto& x = c.sections[(size_t) s];
            const double num = std::norm (x.b0 + x.b1 * z1 + x.b2 * z2);
            // The leading 1.0 means the sections carry no a0: they are already normalised. The
            // floor avoids a division by zero when a pole sits on the unit circle.
            const double den = std::max (1e-30, std::norm (1.0 + x.a1 * z1 + x.a2 * z2));
            // std::norm is the squared magnitude, hence 10 and not 20 times the logarithm. An
            // exact zero, as in the centre of a notch, stops at -180 dB per section instead of
            // reaching minus infinity, so the sum stays finite.
            sum += 10.0 * std::log10 (std::max (1e-18, num / den));
        }
        return sum;
    }

    // The order is frequency before gain, as designBandFilter takes them, while computeBandCurve
    // takes gain before frequency. All are floats, so a swapped pair would compile without a word.
    struct Shape { int code; float freq, gain, q; };
    // One entry for each code from 0 to 9, each at the index equal to its code. drawPlots counts
    // on exactly ten entries for its grid of five by two panels.
    const Shape shapes[10] = { { 0, 1000.0f, 9.0f, 1.4f }, { 1, 200.0f, 6.0f, 0.8f }, { 2, 6000.0f, -8.0f, 0.7f },
                               { 3, 120.0f, 0.0f, 0.7f },  { 4, 5000.0f, 0.0f, 0.9f }, { 5, 2500.0f, 0.0f, 3.0f },
                               { 6, 800.0f, 0.0f, 2.0f },  { 7, 1500.0f, 5.0f, 0.7f }, { 8, 1000.0f, 6.0f, 0.7f },
                               { 9, 3000.0f, 0.0f, 1.0f } };

    // Draws each shape's display curve over the reference designs it is meant to follow and saves
    // the picture under the given name. It asserts nothing: it is there to be looked at.
    void drawPlots (double fs, const juce::String& name)
    {
        BandCurveTables t;
        t.setSampleRate (fs);
        const int pw = 300, ph = 170;
        // 1500 by 362 pixels: two rows of 170 and a strip of 22 below them for the legend.
        juce::Image image (juce::Image::RGB, pw * 5, ph * 2 + 22, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff101014));
        for (int i = 0; i < 10; ++i)
        {
            const auto& s = shapes[i];
            // Integer arithmetic picks the cell before the casts: i = 7 gives column 2 and row 1,
            // so the panel starts at (600, 170).
            const juce::Rectangle<float> panel ((float) (i % 5 * pw), (float) (i / 5 * ph), (float) pw, (float) ph);
            auto x = [&] (int k) { return panel.getX() + 8.0f + (float) k / 319.0f * ((float) pw - 16.0f); };
            // 140 pixels cover 80 dB, or 1.75 pixels per dB. In the top row 0 dB lies at y = 85,
            // +40 dB at 15 and -40 dB at 155; the clamp keeps deep notches and steep cuts inside
            // their own panel.
            auto y = [&] (double db) { return panel.getCentreY() - (float) juce::jlimit (-40.0, 40.0, db) * ((float) ph - 30.0f) / 80.0f; };
            g.setColour (juce::Colours::white.withAlpha (0.15f));
            g.drawRect (panel.reduced (2.0f));
            g.drawHorizontalLine ((int) y (0.0), panel.getX() + 8.0f, panel.getRight() - 8.0f);
            for (double f : { t.curveRate / 4.0, t.curveRate / 2.0 })
                if (f < 25000.0)
                {
                    // The same logarithmic axis as the columns, since 25 kHz / 10 Hz = 2500. For
                    // example, 11,025 Hz gives 7.005 / 7.824 = 0.895 of the 284 pixels, about 254
                    // pixels from the left end of the axis.
                    const float fx = panel.getX() + 8.0f + (float) (std::log (f / 10.0) / std::log (2500.0)) * ((float) pw - 16.0f);
                    g.setColour (juce::Colours::orange.withAlpha (0.5f));
                    g.drawVerticalLine ((int) fx, panel.getY() + 4.0f, panel.getBottom() - 4.0f);
                }
            std::array<float, 320> curve {};
            // The display takes a position in the slope list, which may be fractional, while the
            // designs below take the slope found at that position. Both must mean entry 7 for the
            // lines to be comparable.
            computeBandCurve (t, s.code, s.gain, s.freq, s.q, 7.0f, curve.data(), nullptr);
            const auto design = designBandFilter (s.code, fs, s.freq, s.gain, s.q, slopeAtListPosition[7], nullptr);
            // The same band designed at four times the rate. Its Nyquist frequency is 2 fs, so it
            // still has a response to show where the design at fs ends. It has to be evaluated at
            // 4 fs as well.
            const auto high = designBandFilter (s.code, 4.0 * fs, s.freq, s.gain, s.q, slopeAtListPosition[7], nullptr);
            juce::Path ref, ref4, shown;
            // The high-rate path starts somewhere in the middle of the grid, so k == 0 can't tell
            // its first point as it does for the other two.
            bool highStarted = false;
            for (int k = 0; k < 320; ++k)
            {
                const double f = t.columnFreq[(size_t) k];
                if (f < fs / 2.0)
                    k == 0 ? ref.startNewSubPath (x (k), y (referenceDb (design, f, fs))) : ref.lineTo (x (k), y (referenceDb (design, f, fs)));
                if (f >= fs / 4.0)
                {
                    const float hy = y (referenceDb (high, f, 4.0 * fs));
                    highStarted ? ref4.lineTo (x (k), hy) : ref4.startNewSubPath (x (k), hy);
                    highStarted = true;
                }
                k == 0 ? shown.startNewSubPath (x (k), y (curve[(size_t) k])) : shown.lineTo (x (k), y (curve[(size_t) k]));
            }
            g.setColour (juce::Colour (0xffff5050));
            g.strokePath (ref, juce::PathStrokeType (3.0f));
            // At 192 kHz a quarter of the rate is 48 kHz, past the last column, and this path
            // stays empty.
            if (! ref4.isEmpty())
            {
                g.setColour (juce::Colour (0xff50a0ff));
                g.strokePath (ref4, juce::PathStrokeType (3.0f));
            }
            g.setColour (juce::Colours::white);
            // Drawn last and thinner than the references, so that a matching curve leaves their
            // colour visible on both sides and a deviation steps off the thick line.
            g.strokePath (shown, juce::PathStrokeType (1.2f));
            g.setFont (12.0f);
            g.drawText ("shape " + juce::String (s.code) + " (+-40 dB, 10 Hz - 25 kHz)",
                        panel.reduced (8.0f, 4.0f).toNearestInt(), juce::Justification::topLeft);
        }
        g.setColour (juce::Colours::white);
        g.setFont (12.0f);
        g.drawText ("white: display curve   red: design at " + juce::String (fs / 1000.0, 1)
                        + " kHz up to fs/2   blue: design at 4 fs from fs/4   orange: fs/4, fs/2",
                    8, ph * 2 + 3, pw * 5 - 16, 16, juce::Justification::left);
        savePng (image, name);
    }
}

TEST (BandCurves, RateTables)
{
    BandCurveTables t;
    // Checked before any setSampleRate call: the frequency grid comes with the tables and doesn't
    // wait for a rate.
    EXPECT_FLOAT_EQ (t.columnFreq[0], 10.0f);
    EXPECT_NEAR (t.columnFreq[319], 25000.0f, 0.01f);

    // Column 314 is 22,115 Hz, so at 44.1 kHz the Nyquist frequency falls inside the grid.
    const struct { double fs; int nyquist; } cases[] = { { 44100.0, 314 }, { 48000.0, 318 }, { 96000.0, 320 }, { 192000.0, 320 } };
    for (const auto& c : cases)
    {
        t.setSampleRate (c.fs);
        // The index is the first column at or above fs / 2. At 96 and 192 kHz no column gets that
        // far, and 320, one past the end, says so; it must not be used as an index then.
        EXPECT_EQ (t.nyquistColumn, c.nyquist) << c.fs;
        if (c.nyquist < 320)
        {
            EXPECT_GE (t.columnFreq[(size_t) c.nyquist], c.fs / 2.0);
            EXPECT_LT (t.columnFreq[(size_t) c.nyquist - 1], c.fs / 2.0);
            // Strictly between 0 and 1, because in both of these cases the Nyquist frequency falls
            // between two columns and not on one.
            EXPECT_GT (t.nyquistFraction, 0.0f);
            EXPECT_LT (t.nyquistFraction, 1.0f);
        }
        else
            EXPECT_EQ (t.nyquistFraction, 0.0f);
    }

    // The loop left the tables at 192 kHz. Setting a lower rate again also shows that nothing of
    // the earlier rate stays behind.
    t.setSampleRate (44100.0);
    // A quarter of 44.1 kHz is 11,025 Hz. Column 285 lies near 10,860 Hz and column 286 near
    // 11,130 Hz, so the high-rate design first matters at 286.
    EXPECT_EQ (t.highRateStart, 286);
    EXPECT_GT (t.columnFreq[286], 11025.0f);
    EXPECT_LE (t.columnFreq[285], 11025.0f);
    EXPECT_EQ (t.fadeToHighRate[285], 0.0f);
    // Column 313 is the last one below the Nyquist frequency, where this fade has not begun yet.
    EXPECT_EQ (t.fadeAboveNyquist[313], 1.0f);
    EXPECT_LT (t.fadeAboveNyquist[319], 1.0f);
    t.setSampleRate (192000.0);
    EXPECT_EQ (t.highRateStart, 320);
}

TEST (BandCurves, ShapesMatchTheAudioDesignBelowAQuarterOfTheRate)
{
    // Only 44.1 kHz has columns above its Nyquist frequency. At 96 kHz the quarter mark, 24 kHz,
    // still falls inside the grid; at 192 kHz every column is compared with the design at fs.
    for (double fs : { 44100.0, 96000.0, 192000.0 })
    {
        BandCurveTables t;
        t.setSampleRate (fs);
        for (const auto& s : shapes)
        {
            const bool cut = s.code == 3 || s.code == 4;
            // The two cuts depend on the slope, so they go through all 18 list positions; the
            // other shapes take 0, 6 and 12. That makes 2 * 18 + 8 * 3 = 60 curves per rate.
            for (int position = 0; position < 18; position += cut ? 1 : 6)
            {
                std::array<float, 320> curve {};
                computeBandCurve (t, s.code, s.gain, s.freq, s.q, (float) position, curve.data(), nullptr);
                const auto design = designBandFilter (s.code, fs, s.freq, s.gain, s.q, slopeAtListPosition[(size_t) position], nullptr);
                const auto high = designBandFilter (s.code, 4.0 * fs, s.freq, s.gain, s.q, slopeAtListPosition[(size_t) position], nullptr);
                for (int k = 0; k < 320; ++k)
                {
                    const double f = t.columnFreq[(size_t) k];
                    // Between fs / 4 and fs / 2 nothing is compared, since the curve passes from
                    // one design to the other there and need not equal either. At 44.1 kHz these
                    // are columns 286 to 313.
                    if (f < fs / 4.0)
                    {
                        ASSERT_NEAR (curve[(size_t) k], referenceDb (design, f, fs), 0.01)
                            << "fs " << fs << " shape " << s.code << " position " << position << " column " << k;
                    }
                    else if (f >= fs / 2.0)
                    {
                        ASSERT_NEAR (curve[(size_t) k], referenceDb (high, f, 4.0 * fs), 0.01)
                            << "fs " << fs << " shape " << s.code << " above Nyquist, column " << k;
                    }
                }
            }
        }
    }
    // Reached only if every comparison above held, because a failed ASSERT leaves the test at
    // once.
    drawPlots (44100.0, "curves-44k.png");
    drawPlots (192000.0, "curves-192k.png");
}

TEST (BandCurves, CutSlopeBlendsNeighbouringDesigns)
{
    BandCurveTables t;
    t.setSampleRate (48000.0);
    std::array<float, 320> at3 {}, at4 {}, between {};
    computeBandCurve (t, 3, 0.0f, 300.0f, 0.7f, 3.0f, at3.data(), nullptr);
    computeBandCurve (t, 3, 0.0f, 300.0f, 0.7f, 4.0f, at4.data(), nullptr);
    computeBandCurve (t, 3, 0.0f, 300.0f, 0.7f, 3.25f, between.data(), nullptr);
    bool differs = false;
    for (int k = 0; k < 320; ++k)
    {
        // The blend is linear in decibels, column by column: where the neighbours have -12 and -15
        // dB, position 3.25 has to give -12.75 dB.
        EXPECT_NEAR (between[(size_t) k], at3[(size_t) k] + (at4[(size_t) k] - at3[(size_t) k]) * 0.25f, 1e-3f) << k;
        // Without a clear difference somewhere, the comparison above would also pass for a curve
        // that ignores the slope.
        differs |= std::abs (at3[(size_t) k] - at4[(size_t) k]) > 1.0f;
    }
    EXPECT_TRUE (differs);   // "12 dB/oct" and "15 dB/oct" really are two designs

    // A Bell never blends its slope.
    std::array<float, 320> bell3 {}, bellBetween {};
    computeBandCurve (t, 0, 6.0f, 1000.0f, 1.0f, 3.0f, bell3.data(), nullptr);
    computeBandCurve (t, 0, 6.0f, 1000.0f, 1.0f, 3.6f, bellBetween.data(), nullptr);
    // Compares all 320 values for exact equality, so even a tiny influence of the fraction would
    // show.
    EXPECT_EQ (bell3, bellBetween);
}

TEST (BandCurves, PhaseOfAnAllPassIsContinuousThroughNyquist)
{
    Rig rig (44100.0);
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 9, 9000.0f, 0.0f, 1.0f);
    d.tick (1000.0);
    // Together with the tick before the loop, 60 ticks at 16 ms steps, up to 1944 ms on the
    // display's clock.
    for (int i = 1; i < 60; ++i)
        d.tick (1000.0 + 16.0 * i);
    d.curves().setCurveSampleRate (44100.0);
    // A precondition of the loop below: with the Nyquist frequency between columns 313 and 314,
    // the step from one to the other really crosses it.
    ASSERT_EQ (d.curves().tables.nyquistColumn, 314);

    std::array<float, 320> phase {};
    ASSERT_TRUE (d.curves().computeBandPhase (0, 0, 44100.0, phase.data()));
    EXPECT_NEAR (phase[0], 0.0f, 1.0f);
    for (int k = 1; k < 320; ++k)
        EXPECT_LT (std::abs (phase[(size_t) k] - phase[(size_t) k - 1]), 40.0f) << k;
    EXPECT_LT (phase[313], -180.0f);   // past the centre, turning towards -360
}

TEST (BandCurves, LinearPhaseWithoutMotionOrRotationDrawsNoPhase)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 2, 0, 1000.0f, 6.0f, 1.0f);
    d.tick (1000.0);
    d.curves().setCurveSampleRate (48000.0);

    std::array<float, 320> phase;
    // A marker value: a refused call has to leave the caller's buffer as it was.
    phase.fill (123.0f);
    EXPECT_FALSE (d.curves().computeBandPhase (2, 2, 48000.0, phase.data()));
    EXPECT_EQ (phase[100], 123.0f);
    // Same band, same rate: only the second argument differs, so the refusal above is due to the
    // linear mode and not to the band.
    EXPECT_TRUE (d.curves().computeBandPhase (2, 0, 48000.0, phase.data()));

    // An LFO makes the curve move at run time: it then shows its phase in linear mode too.
    setBand (p, 2, "lfo", 1.0f);
    EXPECT_TRUE (d.curves().computeBandPhase (2, 2, 48000.0, phase.data()));
    // Off again, so that the next case rests on the rotation alone.
    setBand (p, 2, "lfo", 0.0f);

    // A rotation alone draws the rotation.
    set (p, "ph_mode", 1.0f);
    setBand (p, 2, "prot", 90.0f);
    phase.fill (123.0f);
    ASSERT_TRUE (d.curves().computeBandPhase (2, 2, 48000.0, phase.data()));
    // ln 100 / ln 2500 * 319 = 187.8, so column 188, near 1006 Hz. The tolerance below leaves room
    // for this column not lying exactly on 1 kHz.
    const int centre = (int) std::lround (std::log (1000.0 / 10.0) / std::log (2500.0) * 319.0);
    EXPECT_NEAR (phase[(size_t) centre], 90.0f, 8.0f);
    // The rotation is drawn unwrapped: the low end is expected at a full turn, not at 0.
    EXPECT_NEAR (phase[0], 360.0f, 2.0f);
}

TEST (BandCurves, ExtraStagesAddBells)
{
    Rig rig (48000.0);
    auto& d = *rig.display;
    d.curves().setCurveSampleRate (48000.0);
    // The stages are added to what the buffer holds, so starting from zero makes the result their
    // own curve.
    std::array<float, 320> curve {};
    EXPECT_FALSE (d.curves().addBandExtraStages (4, curve.data()));
    // Band indices end at 99; one past the end is refused instead of read.
    EXPECT_FALSE (d.curves().addBandExtraStages (100, curve.data()));

    // The stages come from the processor's live analysis values, not from parameters, so the test
    // plants them there directly.
    auto& live = rig.processor->analysis.bands[4];
    live.specCount.store (2);
    live.specQ.store (2.0f);
    live.specFreq[0].store (1000.0f);
    live.specGain[0].store (-6.0f);
    live.specFreq[1].store (5000.0f);
    live.specGain[1].store (0.004f);   // below 0.005 dB: ignored
    EXPECT_TRUE (d.curves().addBandExtraStages (4, curve.data()));
    const int centre = (int) std::lround (std::log (100.0) / std::log (2500.0) * 319.0);
    EXPECT_NEAR (curve[(size_t) centre], -6.0f, 0.3f);
    EXPECT_NEAR (curve[319], 0.0f, 0.05f);
}
