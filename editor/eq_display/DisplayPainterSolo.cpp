// The SOLO chip: its timeline, its texts and its drawing.

#include "editor/eq_display/DisplayPainter.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/SoloChip.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <cmath>

namespace solochip
{
    // Three phases in the units of t: entry up to 0.32, hold up to 1.82, exit over the last 0.55,
    // ending at 2.37. Outside that range the default Pose is returned unchanged. The phases meet
    // at offset 0, scale 1 and opacity 1, so changing one end value means changing its neighbour,
    // or the chip jumps.
    Pose poseAt (float t) noexcept
    {
        Pose p;
        if (t < 0.0f || t > 2.37f)
            return p;
        p.visible = true;
        if (t < 0.32f)
        {
            const float a = t / 0.32f, u = a - 1.0f;
            p.offset = -10.0f * (1.0f - a) * (1.0f - a);
            // Overshoots before settling: the scale starts at 0.86, peaks near 1.014 and ends at
            // 1. Opacity is already full at t = 0.2.
            p.scale = 0.86f + 0.14f * (1.0f + 2.70158f * u * u * u + 1.70158f * u * u);
            p.opacity = std::min (1.6f * a, 1.0f);
        }
        else if (t < 1.82f)
        {
            p.offset = 0.0f;
            p.scale = 1.0f;
            p.opacity = 1.0f;
        }
        else
        {
            float a = (t - 1.82f) / 0.55f;
            // Smoothstep, so the exit starts and stops gently. At its midpoint, t = 2.095, the
            // offset is -4, the scale 0.975 and the opacity 0.5.
            a = a * a * (3.0f - 2.0f * a);
            p.offset = -8.0f * a;
            p.scale = 1.0f - 0.05f * a;
            p.opacity = 1.0f - a;
        }
        return p;
    }

    juce::String title (int mode)
    {
        // The mode is the index, so the order must follow SoloLane's values, here and in the
        // subtitles. Out-of-range modes are clamped to the nearest end.
        static const char* names[SoloLane::count] = { "OFF", "MID", "SIDE", "LEFT", "RIGHT" };
        return juce::String ("SOLO  ") + names[juce::jlimit ((int) SoloLane::none, (int) SoloLane::right, mode)];
    }

    juce::String subtitle (int mode)
    {
        static const char* lines[SoloLane::count]
            = { "back to the full mix", "only the centre of the stereo image", "only the stereo difference",
                "the left channel, on both speakers", "the right channel, on both speakers" };
        return lines[juce::jlimit ((int) SoloLane::none, (int) SoloLane::right, mode)];
    }
}

void DisplayPainter::drawSoloChip (juce::Graphics& g)
{
    const auto pose = solochip::poseAt (animation.soloChipTimer);
    // A negative soloMode suppresses the chip even while the timer is within its timeline.
    if (! pose.visible || animation.soloMode < 0)
        return;
    trace ("soloChip");
    const int mode = animation.soloMode;
    const float b = pose.opacity;
    const auto titleFont = makeUiFont (11.0f, 0.3f, true), subtitleFont = makeUiFont (8.0f, 0.08f, false);
    const auto title = solochip::title (mode), subtitle = solochip::subtitle (mode);
    // The wider text decides, plus 20 px on each side: texts of 70.2 and 150.6 px give 151 + 40 =
    // 191.
    const float w = std::max (std::ceil (titleFont.getStringWidthFloat (title)), std::ceil (subtitleFont.getStringWidthFloat (subtitle))) + 40.0f;
    // 76 is the chip's middle, its top at 57 plus half of its height of 38. Both carry the offset,
    // so the chip scales about its own centre while it slides.
    const float centreX = (float) display.component.getWidth() / 2.0f, centreY = 76.0f + pose.offset;
    const juce::Rectangle<float> chip (centreX - w / 2.0f, 57.0f + pose.offset, w, 38.0f);

    g.saveState();
    // Stays in force for all the drawing below, until restoreState undoes it.
    g.addTransform (juce::AffineTransform::scale (pose.scale, pose.scale, centreX, centreY));
    g.setColour (paletteWithAlpha (paletteShadow, 0.18f * b));
    g.fillRoundedRectangle (chip, 19.0f);
    g.setGradientFill (juce::ColourGradient (paletteWithAlpha (paletteWhite, 0.07f * b), 0.0f, chip.getY(),
                                             paletteWithAlpha (paletteWhite, 0.02f * b), 0.0f, chip.getBottom(), false));
    g.fillRoundedRectangle (chip, 19.0f);
    g.setColour (paletteWithAlpha (paletteWhite, (mode == solochip::SoloLane::none ? 0.12f : 0.22f) * b));
    // Inset by half a pixel, so that the 1 px stroke lies wholly inside the chip.
    g.drawRoundedRectangle (chip.getX() + 0.5f, chip.getY() + 0.5f, w - 1.0f, 37.0f, 19.0f, 1.0f);
    g.setFont (titleFont);
    g.setColour (paletteWithAlpha (paletteText, (mode == solochip::SoloLane::none ? 0.6f : 0.95f) * b));
    // The two text boxes overlap on purpose of layout: centred text puts the title's middle about
    // 14 px below the chip's top and the subtitle's about 26.5 px.
    g.drawText (title, juce::Rectangle<float> (chip.getX(), chip.getY() + 3.0f, w, 22.04f), juce::Justification::centred, false);
    g.setFont (subtitleFont);
    g.setColour (paletteWithAlpha (paletteTextDim, 0.9f * b));
    g.drawText (subtitle, juce::Rectangle<float> (chip.getX(), chip.getY() + 17.9f, w, 17.1f), juce::Justification::centred, false);
    g.restoreState();
}
