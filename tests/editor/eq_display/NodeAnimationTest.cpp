// Node glides and the Q spring, the dragged node, new bands fading in, and the
// interaction animations: ring hold, solo chip, saturation glow, phase scale, readout.

#include "DisplayTestSupport.h"

#include <cmath>
#include <vector>

using namespace displaytest;

namespace
{
    // The spring written out: n substeps of ln Q.
    float springBy (float step, int n, float shown, float target, float velocity = 0.0f)
    {
        // The spring works on ln Q, so that equal ratios of Q are equal distances, and it computes
        // in double to stay well inside the test's tolerance.
        double y = std::log (shown), v = velocity, h = (double) step / n;
        for (int i = 0; i < n; ++i)
        {
            // The velocity is updated first and the position then moves with the new velocity.
            // Swapping the two lines gives other numbers. The constants fit a spring of 26 rad/s
            // with damping 0.62: 26 x 26 = 676 and 2 x 0.62 x 26 = 32.24.
            v += ((std::log (target) - y) * 676.0 - v * 32.24) * h;
            y += h * v;
        }
        return (float) std::exp (y);
    }
}

TEST (NodeAnimation, SpringSubsteps)
{
    // The expected counts do not simply grow with the step. 0.0167 s in 5 parts makes 3.34 ms
    // each, while 0.05 s is cut into 8 parts of 6.25 ms. The result depends on the count, so a
    // changed subdivision shows up here.
    struct Case { float step; int substeps; };
    for (const auto& c : { Case { 0.05f, 8 }, Case { 0.001f, 1 }, Case { 0.0167f, 5 } })
    {
        float q = 1.0f, v = 0.0f;
        EXPECT_TRUE (NodeAnimation::springQ (c.step, q, v, 4.0f));
        EXPECT_NEAR (q, springBy (c.step, c.substeps, 1.0f, 4.0f), 1e-5f) << c.step;
    }
    float q = 2.0f, v = 0.0f;
    // On the target with no velocity, springQ() returns false, which is how a caller learns that
    // nothing is left to animate.
    EXPECT_FALSE (NodeAnimation::springQ (0.016f, q, v, 2.0f));   // at rest
}

TEST (NodeAnimation, QOvershootsThenSettles)
{
    float q = 1.0f, v = 0.0f, highest = 0.0f;
    int frames = 0;
    // The loop ends when the spring reports rest. The limit of 600 frames keeps a spring that
    // never settles from hanging the test.
    while (NodeAnimation::springQ (1.0f / 60.0f, q, v, 4.0f) && frames < 600)
    {
        highest = std::max (highest, q);
        ++frames;
    }
    EXPECT_GT (highest, 4.05f);    // damping 0.62 overshoots a little
    // In the log domain this damping overshoots by about 8 % of ln 4, which puts the peak near
    // 4.5, between the two bounds.
    EXPECT_LT (highest, 4.8f);
    // The equality is exact: at the end the spring has to land on its target and drop its
    // velocity, not just come close.
    EXPECT_EQ (q, 4.0f);
    EXPECT_EQ (v, 0.0f);
    EXPECT_LT (frames, 120);       // settled within two seconds
}

TEST (NodeAnimation, NodesGlideExceptTheDraggedOne)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 0, 1000.0f, 0.0f, 1.0f);
    addBand (p, 1, 0, 1000.0f, 0.0f, 1.0f);
    double t = 1000.0;
    for (int i = 0; i < 120; ++i)
        d.tick (t += 16.7);
    // After two seconds of ticks the glide has to be exactly on the parameter, so the distances
    // measured below start from a known value.
    ASSERT_EQ (d.model().nodeFrequency[0], 1000.0f);

    // Setting dragBand stands in for a real drag. Both bands get the same new values, so any
    // difference between their nodes comes from the drag alone.
    d.input().dragBand = 1;
    for (int b : { 0, 1 })
    {
        setBand (p, b, "freq", 4000.0f);
        setBand (p, b, "gain", 12.0f);
        setBand (p, b, "q", 3.0f);
    }
    // The target is read back from the parameter, because the stored value may differ slightly
    // from the 4000 that was written.
    const float f = *p.parameters.getRawParameterValue (bandParamId (1, "freq"));
    d.tick (t += 16.7);
    EXPECT_EQ (d.model().nodeFrequency[1], f);
    EXPECT_EQ (d.model().nodeGain[1], *p.parameters.getRawParameterValue (bandParamId (1, "gain")));
    EXPECT_EQ (d.model().nodeQ[1], *p.parameters.getRawParameterValue (bandParamId (1, "q")));
    // The other node covers 1 - e^(-16.7 / 30) of the way in the log domain.
    const float expected = 1000.0f * std::exp ((1.0f - std::exp (-0.0167f / 0.03f)) * std::log (f / 1000.0f));
    // With a time constant of 30 ms one frame covers about 43 % of the way. In the log domain that
    // leads from 1000 to about 1807 Hz, not to the 2281 Hz of a linear glide.
    EXPECT_NEAR (d.model().nodeFrequency[0], expected, 1.0f);
    EXPECT_GT (d.model().nodeGain[0], 0.0f);
    EXPECT_LT (d.model().nodeGain[0], 12.0f);
    for (int i = 0; i < 120; ++i)
        d.tick (t += 16.7);
    EXPECT_EQ (d.model().nodeFrequency[0], f);
    EXPECT_EQ (d.model().nodeGain[0], 12.0f);

    // A cut band's slope eases through its steepness positions; a slope past the list
    // reads as Brickwall.
    setBand (p, 0, "type", 3.0f);
    // One tick after the change the steepness has to be on its way, past the position 7 and not
    // yet at 17.
    setBand (p, 0, "slope", 17.0f);
    d.tick (t += 16.7);
    EXPECT_GT (d.model().nodeSteepness[0], 7.0f);
    EXPECT_LT (d.model().nodeSteepness[0], 17.0f);
    // The gain was exactly 12 dB just before, so a lower value after one tick shows that the node
    // has started towards 0 dB, although the gain parameter was not touched.
    EXPECT_EQ (d.model().nodeGain[0] < 12.0f, true);   // a cut has no gain: the node heads for 0 dB
}

TEST (NodeAnimation, NewBandsFadeIn)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    double t = 1000.0;
    // One tick runs before the band exists, so the display has seen the slot unused and can
    // recognise the band as new on the next tick.
    d.tick (t);
    addBand (p, 5, 0, 300.0f, 6.0f, 2.0f);
    d.tick (t += 16.7);
    EXPECT_EQ (d.model().nodeFrequency[5], 300.0f);      // jumps to the new band's parameters
    EXPECT_LT (d.model().nodeAppear[5], 0.1f);
    EXPECT_LT (d.model().nodeScale[5], 0.2f);
    for (int i = 0; i < 40; ++i)
        d.tick (t += 16.7);
    // 40 frames are about 670 ms, by which time both the fade and the scale have to be exactly 1.
    EXPECT_EQ (d.model().nodeAppear[5], 1.0f);
    EXPECT_EQ (d.model().nodeScale[5], 1.0f);

    // Deleted and re-created while still fading in: it keeps its animated node.
    setBand (p, 5, "used", 0.0f);
    // The tick between deleting and re-creating is needed for the display to see the band gone.
    // Without it the two writes to the used parameter would look like no change.
    d.tick (t += 16.7);
    d.model().nodeAppear[5] = 0.5f;
    setBand (p, 5, "freq", 5000.0f);
    setBand (p, 5, "used", 1.0f);
    d.tick (t += 16.7);
    // A new band would jump straight to 5000 Hz and fade in from the start. This one glides there
    // from its old frequency, and its fade carries on from the 0.5 set above.
    EXPECT_LT (d.model().nodeFrequency[5], 5000.0f);
    EXPECT_GT (d.model().nodeAppear[5], 0.5f);
}

TEST (NodeAnimation, GlidePlot)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 0, 200.0f, -6.0f, 1.0f);
    double t = 1000.0;
    for (int i = 0; i < 30; ++i)
        d.tick (t += 16.7);
    setBand (p, 0, "freq", 5000.0f);
    setBand (p, 0, "gain", 9.0f);
    setBand (p, 0, "q", 4.0f);
    // Each curve starts with the value from before the change, followed by 45 frames, so 46 points
    // are plotted.
    std::vector<float> f { d.model().nodeFrequency[0] }, g { d.model().nodeGain[0] }, q { d.model().nodeQ[0] };
    for (int i = 0; i < 45; ++i)
    {
        d.tick (t += 16.7);
        f.push_back (d.model().nodeFrequency[0]);
        g.push_back (d.model().nodeGain[0]);
        q.push_back (d.model().nodeQ[0]);
    }
    // Frequency and gain have arrived after 0.75 s. Their last samples are therefore the targets,
    // which the plot relies on for its horizontal line.
    EXPECT_EQ (f.back(), 5000.0f);
    EXPECT_EQ (g.back(), 9.0f);

    // The rest of the test draws a picture to look at, and no pixel of it is checked.
    juce::Image image (juce::Image::RGB, 720, 360, true);
    juce::Graphics gr (image);
    gr.fillAll (juce::Colour (0xff101014));
    auto plot = [&] (const std::vector<float>& v, float lo, float hi, bool logScale, juce::Colour c, float top, const char* label)
    {
        const float h = 100.0f;
        // The value becomes a share u between lo and hi, by ratio on a log scale, and the
        // subtraction turns it round because y grows downwards. For example, u = 1 lies on the top
        // edge of the frame.
        auto y = [&] (float x) { const float u = logScale ? std::log (x / lo) / std::log (hi / lo) : (x - lo) / (hi - lo); return top + h - u * h; };
        gr.setColour (juce::Colours::white.withAlpha (0.2f));
        gr.drawRect (20.0f, top, 680.0f, h);
        gr.drawHorizontalLine ((int) y (v.back()), 20.0f, 700.0f);   // the target
        juce::Path path;
        for (size_t i = 0; i < v.size(); ++i)
        {
            // Dividing by the number of gaps, 45, puts the first point on the left edge of the
            // frame and the last one on the right.
            const float x = 20.0f + (float) i / (float) (v.size() - 1) * 680.0f;
            i == 0 ? path.startNewSubPath (x, y (v[i])) : path.lineTo (x, y (v[i]));
        }
        gr.setColour (c);
        gr.strokePath (path, juce::PathStrokeType (2.0f));
        gr.setFont (12.0f);
        gr.drawText (label, 26, (int) top + (int) h - 16, 400, 14, juce::Justification::left);
    };
    plot (f, 150.0f, 8000.0f, true, juce::Colours::white, 10.0f, "frequency 200 -> 5000 Hz (log), 0.75 s of 60 Hz frames");
    plot (g, -8.0f, 13.0f, false, juce::Colours::orange, 125.0f, "gain -6 -> +9 dB");
    plot (q, 0.8f, 6.0f, true, juce::Colours::lightblue, 240.0f, "Q 1 -> 4 (spring, overshoots)");
    savePng (image, "node-glide.png");
}

TEST (InteractionAnimation, RingOpensAfterHold)
{
    Rig rig;
    auto& d = *rig.display;
    int opened = 0;
    d.onRingOpened = [&] { ++opened; };
    addBand (*rig.processor, 0, 0, 1000.0f, 0.0f, 1.0f);   // the ring opens only on a used band
    double t = 1000.0;
    d.tick (t);
    d.ring().ringBand = 0;
    // Arming the ring by hand stands in for a right press. The hold is measured from ringPressTime
    // in the same time that is passed to tick().
    d.ring().ringArmed = true;
    d.ring().ringPressTime = t;
    while (t < 1000.0 + 250.0)
    {
        d.tick (t += 10.0);
        EXPECT_FALSE (d.ring().ringOpen) << t;
    }
    d.tick (t = 1259.0);
    EXPECT_FALSE (d.ring().ringOpen);
    // The hold is 260 ms: the ring is still closed at 259 and opens on the tick that reaches 260.
    // The callback has to come once.
    d.tick (t = 1260.0);
    EXPECT_TRUE (d.ring().ringOpen);
    EXPECT_EQ (opened, 1);
    EXPECT_TRUE (d.isRingShown());
    d.tick (t += 16.7);
    // The fade is checked one frame later, when time has passed since the opening.
    EXPECT_GT (d.ring().ringFade, 0.0f);
}

TEST (InteractionAnimation, SoloChipShowsAfterChangesOnly)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    p.listenLeft = true;
    double t = 1000.0;
    // The first tick takes over the solo mode it finds without showing the chip; a timer of -1
    // means hidden.
    d.tick (t);
    EXPECT_EQ (d.animation().soloMode, 3);
    EXPECT_EQ (d.animation().soloChipTimer, -1.0f);           // not at start
    p.listenLeft = false;
    p.listenRight = true;
    d.tick (t += 16.0);
    EXPECT_EQ (d.animation().soloMode, 4);
    EXPECT_GE (d.animation().soloChipTimer, 0.0f);
    // The change came at 1016. The loop's last tick is at 3384, 2368 ms later, with the chip still
    // there; three more ticks reach 2416 ms, by when it has to be gone. The end lies between those
    // two times.
    while (t + 16.0 < 1016.0 + 2380.0)
    {
        d.tick (t += 16.0);
        ASSERT_GE (d.animation().soloChipTimer, 0.0f) << t;
    }
    for (int i = 0; i < 3; ++i)
        d.tick (t += 16.0);
    EXPECT_EQ (d.animation().soloChipTimer, -1.0f);
    // Turning the listening off is a change of mode as well, so the chip comes back.
    p.listenRight = false;                         // back to none: shows again
    d.tick (t += 16.0);
    EXPECT_GE (d.animation().soloChipTimer, 0.0f);
}

TEST (InteractionAnimation, SaturationGlowFollowsDrive)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    for (int b = 0; b < 3; ++b)
    {
        addBand (p, b, 0, 1000.0f, 0.0f, 1.0f);
        setBand (p, b, "sat_on", 1.0f);
    }
    setBand (p, 0, "sat_drive", -20.0f);
    setBand (p, 1, "sat_drive", 40.0f);
    setBand (p, 2, "sat_drive", 10.0f);
    double t = 1000.0;
    // The glow eases towards its value, so two seconds of frames let it arrive before the exact
    // comparisons.
    for (int i = 0; i < 120; ++i)
        d.tick (t += 16.7);
    EXPECT_EQ (d.animation().satGlow[0], 0.0f);
    EXPECT_EQ (d.animation().satGlow[1], 1.0f);
    // The glow runs linearly from a drive of -20 to one of 40: (10 + 20) / 60 = 0.5.
    EXPECT_NEAR (d.animation().satGlow[2], 0.5f, 0.003f);
    EXPECT_GT (d.animation().satPhase, 1.9f);

    // The aura draws around a glowing node only.
    juce::Image image (juce::Image::ARGB, 200, 100, true);
    {
        juce::Graphics g (image);
        d.painter().drawSaturationAura (g, 0, 50.0f, 50.0f, 5.5f, 1.0f);
        d.painter().drawSaturationAura (g, 1, 150.0f, 50.0f, 5.5f, 1.0f);
    }
    // The image starts transparent, so any alpha 20 pixels beside the centre comes from the aura.
    // The band without glow has to leave its place untouched.
    EXPECT_EQ (image.getPixelAt (50 + 20, 50).getAlpha(), 0);
    EXPECT_GT (image.getPixelAt (150 + 20, 50).getAlpha(), 0);
}

TEST (InteractionAnimation, PhaseScaleStaysWithinItsRange)
{
    Rig rig;
    auto& d = *rig.display;
    d.setShowPhase (true);
    double t = 1000.0;
    d.tick (t);
    ASSERT_GT (d.animation().phaseViewFade, 0.0f);
    // The largest phase is planted by hand before each tick, and the tick works out the scale from
    // it. The far too large and the zero value show the two limits.
    d.animation().phaseMaxShown = 1.0e7f;
    d.tick (t += 16.7);
    EXPECT_EQ (d.animation().phaseScaleTarget, 5760.0f);
    d.animation().phaseMaxShown = 0.0f;
    d.tick (t += 16.7);
    EXPECT_EQ (d.animation().phaseScaleTarget, 45.0f);
    d.animation().phaseMaxShown = 100.0f;
    d.tick (t += 16.7);
    // Between the limits the target is not the largest phase itself but a value with room above
    // it: 100 gives 180.
    EXPECT_EQ (d.animation().phaseScaleTarget, 180.0f);

    // With the phase view hidden a mode change completes at once.
    Rig other;
    addBand (*other.processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    other.display->tick (1000.0);
    setBand (*other.processor, 0, "bphase", 3.0f);
    other.display->tick (1016.0);
    // A blend of 1 means the change of mode is finished, here after a single frame. The parameter
    // value 3 is kept as mode 2.
    EXPECT_EQ (other.display->animation().phaseModeBlend[0], 1.0f);
    EXPECT_EQ (other.display->animation().lastPhaseMode[0], 2);
}

TEST (InteractionAnimation, ReadoutMovesAboveNodesNearTheLaneBottom)
{
    Rig rig;
    auto& d = *rig.display;
    auto& p = *rig.processor;
    addBand (p, 0, 0, 1000.0f, -20.0f, 1.0f);     // y = 24 + 45/50 x 414 = 396.6, 41 px above 438
    d.model().selectedBand = 0;
    double t = 1000.0;
    for (int i = 0; i < 60; ++i)
        d.tick (t += 16.7);
    EXPECT_EQ (d.animation().readoutBand, 0);
    // A negative offset puts the readout above the node. 41 pixels of room are too few for it
    // below, while the 125 pixels of the second position are enough and bring it back to 18 below.
    EXPECT_EQ (d.model().readoutOffset, -38.0f);
    EXPECT_EQ (d.animation().readoutFade, 1.0f);
    setBand (p, 0, "gain", -10.0f);               // y = 313.2, 125 px above
    for (int i = 0; i < 60; ++i)
        d.tick (t += 16.7);
    EXPECT_EQ (d.model().readoutOffset, 18.0f);
}

TEST (InteractionAnimation, BoxPickBadge)
{
    Rig rig;
    auto& d = *rig.display;
    addBand (*rig.processor, 0, 0, 1000.0f, 0.0f, 1.0f);
    d.tick (1000.0);
    // The box is described by its fields alone and the painter is called directly, so no pointer
    // events take part in this test.
    d.input().boxActive = true;
    d.input().boxStart = { 100.0f, 100.0f };
    d.input().boxEnd = { 300.0f, 200.0f };
    juce::Image plain (juce::Image::RGB, 980, 460, true);
    {
        juce::Graphics g (plain);
        d.painter().drawBoxPick (g);
    }
    EXPECT_GT (plain.getPixelAt (200, 100).getBrightness(), 0.3f);     // the outline
    EXPECT_EQ (plain.getPixelAt (320, 215).getBrightness(), 0.0f);     // no badge

    d.model().picked[0] = true;
    // Each picture gets a fresh black image, so nothing of the drawing before it can pass a
    // brightness check.
    juce::Image badge (juce::Image::RGB, 980, 460, true);
    {
        juce::Graphics g (badge);
        d.painter().drawBoxPick (g);
    }
    // The point lies 12 pixels right of and 15 below the box's end corner. With one band picked
    // something is drawn there.
    EXPECT_GT (badge.getPixelAt (312, 215).getBrightness(), 0.02f);    // badge right of and below the corner

    d.input().boxEnd = { 860.0f, 430.0f };                                     // near the lower right corner of the plot
    juce::Image flipped (juce::Image::RGB, 980, 460, true);
    {
        juce::Graphics g (flipped);
        d.painter().drawBoxPick (g);
    }
    EXPECT_GT (flipped.getPixelAt (845, 414).getBrightness(), 0.02f);  // above and to the left
    // This is where the badge would be without the flip, 15 pixels right of and below the corner,
    // and it has to stay black.
    EXPECT_EQ (flipped.getPixelAt (875, 445).getBrightness(), 0.0f);
}
