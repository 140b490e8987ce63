// The home page: its two cards, their live miniatures, the hover easing, the cached
// vignette and shadows, and the faceplate pictures refreshed in turn.

#include "editor/shell/HomePage.h"

#include "editor/look/BackgroundMedia.h"
#include "editor/look/UiFont.h"
#include "editor/rack/RackModule.h"
#include "editor/rack/RackStyle.h"
#include "parameters/ParameterLayout.h"
#include "processor/BayOperations.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    constexpr float cardW = 330.0f, cardH = 206.0f;
    const juce::Colour dimText (0xff8d8d8du), brightText (0xffeeeeeeu);

    /** A 1 px line whose white fades in from both ends to alpha at its middle. */
    void fadedLine (juce::Graphics& g, juce::Rectangle<float> line, bool vertical, float alpha)
    {
        const auto clear = juce::Colours::white.withAlpha (0.0f);
        // The gradient runs along the line's length, so its end point keeps x for a vertical line
        // and y for a horizontal one. With the stop at the middle, a quarter of the way along has
        // half of alpha.
        juce::ColourGradient grad (clear, line.getX(), line.getY(), clear,
                                   vertical ? line.getX() : line.getRight(), vertical ? line.getBottom() : line.getY(), false);
        grad.addColour (0.5, juce::Colours::white.withAlpha (alpha));
        g.setGradientFill (grad);
        g.fillRect (line);
    }
}

HomePage::HomePage (const EditorServices& p)
    : processor (p)
{
    // An opaque component must cover every pixel itself, as JUCE does not paint what lies behind
    // it. paint does so either with the backdrop's solid gradient or with the fill under a media
    // frame.
    setOpaque (true);
}

double HomePage::readClock() const
{
    // A supplied clock has to count in milliseconds like the JUCE one, because refreshSnapshots
    // compares differences with a limit in that unit.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

float HomePage::paramValue (const juce::String& id) const
{
    // An unknown id reads as 0, which the callers' tests against 0.5 take as off.
    auto* v = processor.parameters.getRawParameterValue (id);
    return v != nullptr ? v->load() : 0.0f;
}

juce::Rectangle<float> HomePage::cardBounds (int card) const noexcept
{
    // 688 is two cards of 330 and a gap of 28, and 358 is one card plus the gap. A page 1000 wide
    // puts the cards at x = 156 and 514. The start is rounded to a whole pixel, and on a page
    // narrower than 688 it turns negative, so the pair overhangs both sides equally.
    const float x = (float) juce::roundToInt ((getWidth() - 688) / 2.0) + 358.0f * (float) card;
    const float y = (float) juce::roundToInt ((getHeight() - 206) / 2.0);
    return { x, y, cardW, cardH };
}

int HomePage::cardAt (juce::Point<float> p) const noexcept
{
    // Right and bottom edges are excluded, and the gap or margin gives -1. The test uses the
    // resting bounds without the hover lift, so the target does not move away from the pointer as
    // a card rises.
    for (int i = 0; i < numCards; ++i)
    {
        const auto c = cardBounds (i);
        if (p.x >= c.getX() && p.x < c.getRight() && p.y >= c.getY() && p.y < c.getBottom())
            return i;
    }
    return -1;
}

// --- Mouse -----------------------------------------------------------------------------------

void HomePage::mouseMove (const juce::MouseEvent& e)
{
    const int card = cardAt (e.position);
    // Cursor and tooltip change only when the pointer crosses into another card or out of one.
    // hoveredCard is just the target here; tick eases the visible amount towards it.
    if (card == hoveredCard)
        return;
    hoveredCard = card;
    setMouseCursor (card >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    setTooltip (card == eqCard ? "Open the TAVI EQ" : (card == rackCard ? "Open the TAVI RACK" : ""));
}

void HomePage::mouseExit (const juce::MouseEvent&)
{
    hoveredCard = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void HomePage::mouseDown (const juce::MouseEvent& e)
{
    const int card = cardAt (e.position);
    if (card < 0)
        return;
    // Opening a card can take the page off the screen, so the hover is cleared at once instead of
    // being left to fade, and no glow is left over when the page is next shown. The callback comes
    // last, so nothing here is touched after it.
    hoveredCard = -1;
    hoverAmount = { 0.0f, 0.0f };
    if (onOpen)
        onOpen (card);
}

// --- Status ----------------------------------------------------------------------------------

juce::String HomePage::eqStatus() const
{
    // Bypass wins over the band count. Without a thumbnail, or with no band in use, the result is
    // empty and paint draws no status.
    if (paramValue ("bypass") > 0.5f)
        return "BYPASSED";
    const auto* thumb = thumbSource ? thumbSource() : nullptr;
    if (thumb != nullptr && thumb->usedCount != 0)
        return juce::String (thumb->usedCount) + (thumb->usedCount == 1 ? " BAND" : " BANDS");
    return {};
}

juce::String HomePage::rackStatus() const
{
    // findBayOwner gives the first bay of the module covering a bay, or a negative number for a
    // free bay. Counting bays that own themselves therefore counts each module once. A single
    // two-unit module in bays 2 and 3 gives "1 UNIT" and "6 FREE".
    int units = 0, free = 0;
    for (int bay = 0; bay < 8; ++bay)
    {
        const int owner = processor.bayOperations.findBayOwner (bay);
        units += owner == bay ? 1 : 0;
        free += owner < 0 ? 1 : 0;
    }
    if (units < 1)
        return {};
    return juce::String (units) + (units == 1 ? " UNIT" : " UNITS") + "   |   " + juce::String (free) + " FREE";
}

// --- Frame -----------------------------------------------------------------------------------

void HomePage::tick (float dt)
{
    ++ticks;
    // The hooks and the faceplate refresh come before the early returns further down, so the
    // miniatures keep up while background media is playing. The rack ticks first, so faceplates
    // rendered in this call come after its update.
    if (snapshotRequest)
        snapshotRequest();
    if (rackTick)
        rackTick (dt);
    refreshSnapshots();

    // Exponential easing with a time constant of 45 ms, with dt in seconds. It takes the same time
    // at any frame rate: at 60 frames per second e is about 0.31, so a hover goes 0, 0.31, 0.52
    // and on towards 1.
    const float e = 1.0f - std::exp (-dt / 0.045f);
    for (int i = 0; i < numCards; ++i)
    {
        const float target = hoveredCard == i ? 1.0f : 0.0f;
        hoverAmount[(size_t) i] += (target - hoverAmount[(size_t) i]) * e;
        // The easing only ever approaches its target, so the last 0.002 is closed by hand to reach
        // exactly 0 or 1.
        if (std::abs (target - hoverAmount[(size_t) i]) < 0.002f)
            hoverAmount[(size_t) i] = target;
    }

    // A new background frame repaints the whole page.
    const bool hasMedia = mediaHolder != nullptr && mediaHolder->mode() != BackgroundMedia::none;
    if (hasMedia)
    {
        // The holder is compared as well as the frame number, because a different holder could
        // happen to be at the same count. The full repaint includes the cards, so the smaller
        // repaints below are skipped.
        const int frame = (int) mediaHolder->frameCounter();
        if (frame != lastMediaFrame || mediaHolder != lastMediaHolder)
        {
            lastMediaFrame = frame;
            lastMediaHolder = mediaHolder;
            mediaSeen = true;
            repaint();
            return;
        }
    }
    else if (mediaSeen)
    {
        // When the media goes away, one full repaint removes its last picture from the whole page.
        // Setting the frame to -1 makes the next media count as new.
        mediaSeen = false;
        lastMediaHolder = mediaHolder;
        lastMediaFrame = -1;
        repaint();
        return;
    }

    for (int i = 0; i < numCards; ++i)
    {
        const auto c = cardBounds (i);
        // The live miniatures are repainted every tick, with a margin of 44 around the card for
        // the lift and the glow: 330 + 88 = 418 and 206 + 88 = 294. Rounding outwards keeps partly
        // covered pixels inside the area.
        const int x0 = (int) std::floor (c.getX() - 44.0f), y0 = (int) std::floor (c.getY() - 44.0f);
        const int x1 = (int) std::ceil (c.getX() - 44.0f + 418.0f), y1 = (int) std::ceil (c.getY() - 44.0f + 294.0f);
        repaint (x0, y0, x1 - x0, y1 - y0);
    }
}

void HomePage::refreshSnapshots()
{
    if (! getRackModule)
        return;

    // This has to equal the factor c that drawRackMiniature works out for its 306 by 116 picture:
    // 76 / 300 = 0.2533. Multiplied by the display scale, it gives faceplates at the pixel size
    // they are drawn at. If the picture's size changes, this number must change with it.
    const float scale = 0.25333333f * displayScale;
    // A new scale makes every stored picture the wrong size, so all are dropped. The loop below
    // then sees them as stale and renders them again.
    if (std::abs (scale - snapshotScale) > 0.001f)
    {
        snapshotScale = scale;
        for (auto& s : snapshots)
            s = {};
    }
    if (snapshotScale <= 0.0f)
        return;

    // Rendering faceplates is limited per call, so a full rack is refreshed over several ticks.
    // nextSnapshotBay remembers where the next round starts.
    const double start = readClock();
    int rendered = 0, lastRendered = -1;
    for (int n = 0; n < 8; ++n)
    {
        const int bay = (nextSnapshotBay + n) % 8;
        // Free bays and the second bay of a wide module hold no picture of their own. Clearing
        // them here means a module placed there later starts as stale.
        if (processor.bayOperations.findBayOwner (bay) != bay)
        {
            snapshots[(size_t) bay] = {};
            snapshotKinds[(size_t) bay] = 0;
            continue;
        }
        auto* module = getRackModule (bay);
        if (module == nullptr)
            continue;
        const int units = processor.bayOperations.bayUnitCount (bay);
        // Stale means missing, or showing another kind of module or another width. Such a picture
        // would be plainly wrong, so it is rendered even when the limit is used up; the limit of
        // three pictures or 2.5 ms holds back routine refreshes. Stale renders still count towards
        // it.
        const bool stale = ! snapshots[(size_t) bay].isValid() || (int) module->kind != snapshotKinds[(size_t) bay]
                           || units != snapshotUnits[(size_t) bay];
        if (! stale && (rendered >= 3 || readClock() - start > 2.5))
            continue;
        snapshots[(size_t) bay] = renderFaceplate ? renderFaceplate (*module, snapshotScale) : module->renderSnapshot (snapshotScale);
        snapshotKinds[(size_t) bay] = (int) module->kind;
        snapshotUnits[(size_t) bay] = units;
        ++snapshotGeneration;
        ++rendered;
        lastRendered = bay;
    }
    // The next call starts after the last bay rendered, so every module gets its turn. If the
    // count is what stops each round, eight single modules refresh as 0, 1, 2, then 3, 4, 5, then
    // 6, 7, 0.
    if (lastRendered >= 0)
        nextSnapshotBay = (lastRendered + 1) % 8;
}

// --- Painting --------------------------------------------------------------------------------

void HomePage::drawBackdrop (juce::Graphics& g, bool withBackground)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // These are all the inputs of the cached picture. The card positions follow from the size, and
    // the hover plays no part because the shadows stay put while a card lifts. Anything new drawn
    // into the cache that can change must be added to this test.
    if (! backdropCache.isValid() || backdropWidth != getWidth() || backdropHeight != getHeight()
        || std::abs (backdropScale - displayScale) > 0.001f || backdropHasBackground != withBackground)
    {
        backdropWidth = getWidth();
        backdropHeight = getHeight();
        backdropScale = displayScale;
        backdropHasBackground = withBackground;
        ++backdropBuilds;
        // The image is sized in physical pixels, and the transform below lets the drawing code
        // keep using component coordinates. It starts out transparent, so a media frame shows
        // through where no background is painted. The minimum of 1 keeps the image valid for a
        // component of zero size.
        backdropCache = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (W * displayScale)),
                                     juce::jmax (1, juce::roundToInt (H * displayScale)), true);
        juce::Graphics b (backdropCache);
        b.addTransform (juce::AffineTransform::scale (displayScale));
        if (withBackground)
        {
            // Without a picture behind, the page's own gradient never changes either.
            juce::ColourGradient grad (juce::Colour (0xff222222u), W * 0.5f, 1.1f * H, juce::Colour (0xff050505u), W * 0.5f, -0.05f * H, true);
            grad.addColour (0.45, juce::Colour (0xff0f0f0fu));
            b.setGradientFill (grad);
            b.fillRect (0.0f, 0.0f, W, H);
        }
        // The radius runs from the centre to a corner, so the darkening reaches full strength, 158
        // of 255, right at the four corners.
        b.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), W * 0.5f, H * 0.5f,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 0x9e), 0.0f, 0.0f, true));
        b.fillRect (0.0f, 0.0f, W, H);
        for (int i = 0; i < numCards; ++i)
        {
            const auto c = cardBounds (i);
            const float cx = c.getX() + 165.0f, cy = c.getY() + 103.0f, r = 0.78f * cardW;
            juce::Graphics::ScopedSaveState s (b);
            // The round gradient is squashed about the card's centre to the card's proportions: a
            // radius of 257.4 across becomes about 160.7 down. The saved state undoes this for
            // each card; otherwise the second shadow would be scaled twice.
            b.addTransform (juce::AffineTransform::scale (1.0f, cardH / cardW, cx, cy));
            juce::ColourGradient shadow (juce::Colours::black.withAlpha ((juce::uint8) 0x80), cx, cy,
                                         juce::Colours::black.withAlpha ((juce::uint8) 0), cx + r, cy, true);
            shadow.addColour (0.55, juce::Colours::black.withAlpha ((juce::uint8) 0x52));
            b.setGradientFill (shadow);
            b.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        }
    }
    // The cache already has the size of the screen pixels, so the cheapest resampling is enough.
    // The opacity is reset because drawImage would otherwise use the alpha of whatever colour was
    // set last.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImage (backdropCache, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void HomePage::paint (juce::Graphics& g)
{
    // The true pixel scale is known only while painting, so it is stored here for the backdrop and
    // for the next refreshSnapshots. Changes of 0.001 or less are ignored to keep the caches from
    // being rebuilt for rounding noise.
    const float scale = juce::jlimit (0.5f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (std::abs (scale - displayScale) > 0.001f)
        displayScale = scale;

    // Media can be switched on and still have no valid frame. The test below therefore looks at
    // the frame itself, and without one the page falls back to its own gradient.
    const auto frame = mediaHolder != nullptr && mediaHolder->mode() != BackgroundMedia::none ? mediaHolder->currentFrame() : juce::Image();
    if (frame.isValid())
    {
        g.fillAll (juce::Colour (0xff050505u));
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        // fillDestination keeps the picture's proportions and crops what overhangs, so no bare
        // strip is left. The dark layer after it keeps the text readable on a bright picture.
        g.drawImage (frame, getLocalBounds().toFloat(), juce::RectanglePlacement::centred | juce::RectanglePlacement::fillDestination);
        g.fillAll (juce::Colours::black.withAlpha (0.38f));
    }
    drawBackdrop (g, ! frame.isValid());

    for (int i = 0; i < numCards; ++i)
    {
        const float h = hoverAmount[(size_t) i];
        const auto c = cardBounds (i);
        // The lift reaches 3 px and is rounded to whole screen pixels, so fine lines stay sharp
        // while moving. At scale 1.5 and h = 0.5, 2.25 rounds to 2 screen pixels, which is a lift
        // of 1.33.
        const float lift = (float) juce::roundToInt (h * 3.0f * displayScale) / displayScale;
        const juce::Rectangle<float> art (c.getX() + 12.0f, c.getY() - lift + 12.0f, 306.0f, 116.0f);

        {
            juce::Graphics::ScopedSaveState s (g);
            // The clip leaves 4 px above and below the picture, the same margin that
            // drawEqMiniature allows its curve.
            g.reduceClipRegion (juce::Rectangle<float> (art.getX(), art.getY() - 4.0f, 306.0f, 124.0f).toNearestInt());
            if (i == eqCard)
                drawEqMiniature (g, art, h);
            else
                drawRackMiniature (g, art);
        }

        // The glow is six outlines, each 1.5 px further out and fainter than the one before. The
        // stroke of 1.6 is a little wider than the step, so no gaps show between them. The
        // innermost goes from an alpha of about 0.039 at rest to 0.086 under the pointer.
        for (int n = 1; n <= 6; ++n)
        {
            const float grow = 6.0f + 1.5f * (float) n;
            g.setColour (juce::Colours::white.withAlpha ((1.0f - (float) n / 7.0f) * (0.045f + 0.055f * h)));
            g.drawRoundedRectangle (art.expanded (grow), 10.0f + 1.5f * (float) n, 1.6f);
        }
        g.setColour (juce::Colours::white.withAlpha (0.42f + 0.4f * h));
        // The frame lies 6 px outside the picture, making it 318 by 128. The half-pixel offset and
        // the size reduced by 1 put the 1 px stroke on whole pixels.
        g.drawRoundedRectangle (art.getX() - 6.0f + 0.5f, art.getY() - 6.0f + 0.5f, 317.0f, 127.0f, 10.0f, 1.0f);

        const float tx = c.getX() + 16.0f;
        const juce::Rectangle<float> titleLine (tx, art.getBottom() + 10.0f, 298.0f, 17.0f);
        g.setFont (makeUiFont (12.0f, 0.18f, true));
        g.setColour (brightText);
        g.drawText (i == eqCard ? "TAVI EQ" : "TAVI RACK", titleLine, juce::Justification::centredLeft, false);
        g.setFont (makeUiFont (7.5f, 0.22f, true));
        g.setColour (dimText.interpolatedWith (brightText, 0.35f * h));
        g.drawText (i == eqCard ? eqStatus() : rackStatus(), titleLine, juce::Justification::centredRight, false);

        g.setFont (makeUiFont (8.0f, 0.04f, false));
        g.setColour (dimText);
        g.drawFittedText (i == eqCard ? "Bands, the analyzer, dynamics and the ADVANCED modules"
                                      : "Compressors, preamps, EQs and colour in eight bays",
                          juce::Rectangle<float> (tx, titleLine.getY() + 17.0f, 218.0f, 22.0f).toNearestInt(),
                          juce::Justification::topLeft, 2, 1.0f);

        const juce::Rectangle<float> pill (c.getX() + 248.0f, c.getY() - lift + 172.0f, 66.0f, 20.0f);
        g.setColour (juce::Colours::white.withAlpha (0.06f + 0.84f * h));
        g.fillRoundedRectangle (pill, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.25f * (1.0f - h)));
        g.drawRoundedRectangle (pill.getX() + 0.5f, pill.getY() + 0.5f, 65.0f, 19.0f, 10.0f, 1.0f);
        g.setFont (makeUiFont (8.0f, 0.28f, true));
        // The pill fills up to 90 % white as the hover grows, so the text has to turn dark halfway
        // to stay legible.
        g.setColour (h > 0.5f ? juce::Colour (0xff111111u) : brightText);
        g.drawText ("OPEN", pill, juce::Justification::centred, false);
    }
}

void HomePage::drawEqMiniature (juce::Graphics& g, juce::Rectangle<float> art, float hover)
{
    const auto* thumb = thumbSource ? thumbSource() : nullptr;
    if (thumb == nullptr)
        return;

    const juce::Rectangle<float> plot (art.getX(), art.getY() + 8.0f, art.getWidth(), juce::jmax (0.0f, art.getHeight() - 16.0f));
    const float y0 = plot.getY() + plot.getHeight() * juce::jlimit (0.0f, 1.0f, thumb->zeroDbY);
    // Curves taken at a wide range would look flat in so small a picture, so distances from the
    // zero line are enlarged. A snapshotRange of 25 gives a factor of 2.08, while 12 or less stays
    // at 1.
    const float k = juce::jmax (thumb->snapshotRange / 12.0f, 1.0f);

    for (float f : { -0.5f, -0.25f, 0.25f, 0.5f })
        fadedLine (g, { plot.getX(), y0 + f * plot.getHeight(), plot.getWidth(), 1.0f }, false, 8.0f / 255.0f);

    // The decade marks: 10 kHz lies as far past 1 kHz as 1 kHz past 100 Hz on the log axis.
    const float marks[3] = { thumb->x100Hz, thumb->x1kHz, 2.0f * thumb->x1kHz - thumb->x100Hz };
    const char* labels[3] = { "100", "1K", "10K" };
    for (int m = 0; m < 3; ++m)
    {
        const float x = (float) juce::roundToInt (plot.getX() + plot.getWidth() * marks[m]);
        fadedLine (g, { x, art.getY(), 1.0f, art.getHeight() }, true, 11.0f / 255.0f);
        g.setFont (makeUiFont (7.0f, 0.12f, true));
        g.setColour (dimText.withAlpha (115.0f / 255.0f));
        g.drawText (labels[m], juce::Rectangle<float> (x + 3.0f, art.getBottom() - 12.0f, 30.0f, 10.0f), juce::Justification::centredLeft, false);
    }

    const auto specA = juce::Colour (processor.specColA.load());
    if (thumb->hasSpectrum)
    {
        juce::Path line, area;
        // 320 points span 319 steps, so the first lies on the left edge and the last on the right.
        // The area follows the same points but starts and ends at the bottom of the picture, so
        // that it closes into a fillable shape.
        for (int j = 0; j < 320; ++j)
        {
            const float x = plot.getX() + (float) j * plot.getWidth() / 319.0f;
            const float y = plot.getY() + plot.getHeight() - juce::jlimit (0.0f, 1.0f, thumb->spectrum[(size_t) j]) * plot.getHeight();
            if (j == 0) { line.startNewSubPath (x, y); area.startNewSubPath (x, art.getBottom()); }
            line.lineTo (x, y);
            area.lineTo (x, y);
        }
        area.lineTo (plot.getRight(), art.getBottom());
        area.closeSubPath();
        g.setGradientFill (juce::ColourGradient (specA.withAlpha ((juce::uint8) 0x42), 0.0f, plot.getY(),
                                                 specA.withAlpha ((juce::uint8) 0x08), 0.0f, art.getBottom(), false));
        g.fillPath (area);
        g.setColour (specA.withAlpha ((juce::uint8) 0x8c));
        g.strokePath (line, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    fadedLine (g, { plot.getX(), y0, plot.getWidth(), 1.0f }, false, 0.16f);

    // Heights come in as fractions from the top of the plot and are stretched about the zero line.
    // With a plot 100 high, zero at 0.5 and k = 2.08, a value of 0.3 goes from 20 px above the
    // line to about 41.6. The limit lets a steep curve run out to the clip's edge instead of
    // flattening inside the picture.
    auto curveY = [&] (float ny) {
        return juce::jlimit (art.getY() - 4.0f, art.getBottom() + 4.0f, y0 + (plot.getY() + ny * plot.getHeight() - y0) * k);
    };
    juce::Path curve, fill;
    for (int j = 0; j < 320; ++j)
    {
        const float x = plot.getX() + juce::jlimit (0.0f, 1.0f, thumb->curveX[(size_t) j]) * plot.getWidth();
        const float y = curveY (thumb->curveY[(size_t) j]);
        if (j == 0) { curve.startNewSubPath (x, y); fill.startNewSubPath (x, y0); }
        curve.lineTo (x, y);
        fill.lineTo (x, y);
    }
    // The fill returns along the zero line rather than the bottom, so cuts are shaded below the
    // line just as boosts are above it.
    fill.lineTo (plot.getRight(), y0);
    fill.closeSubPath();
    g.setColour (rackAccentColour (processor).withAlpha (0.16f + 0.06f * hover));
    g.fillPath (fill);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xf5));
    g.strokePath (curve, juce::PathStrokeType (1.7f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    static constexpr float greys[6] = { 1.0f, 0.52f, 0.8f, 0.36f, 0.92f, 0.64f };
    for (int band = 0; band < CurveThumb::numBands; ++band)
    {
        const int state = thumb->bandState[(size_t) band];
        // State 0 draws nothing, 1 draws at full strength and any other value at 38 %. The greys
        // repeat every six bands, so bands 0 and 6 look alike.
        if (state == 0)
            continue;
        const float x = plot.getX() + juce::jlimit (0.0f, 1.0f, thumb->nodeX[(size_t) band]) * plot.getWidth();
        // Points are held 6 px inside the picture although the curve may leave it, so a band with
        // a large gain still shows its dot at the edge.
        const float y = juce::jlimit (art.getY() + 6.0f, art.getBottom() - 6.0f, curveY (thumb->nodeY[(size_t) band]));
        const float o = state == 1 ? 1.0f : 0.38f;
        const auto grey = juce::Colour::greyLevel (greys[band % 6]);
        g.setColour (grey.withAlpha (0.22f * o));
        g.fillEllipse (x - 7.0f, y - 7.0f, 14.0f, 14.0f);
        g.setColour (grey.withAlpha (o));
        g.fillEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f);
        g.setColour (juce::Colours::black.withAlpha (0.55f * o));
        g.drawEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f, 1.0f);
    }
}

void HomePage::drawRackMiniature (juce::Graphics& g, juce::Rectangle<float> art)
{
    const float w = art.getWidth(), h = art.getHeight();
    const float wp = juce::jmax (0.0f, w - 20.0f);
    const float m = juce::jmax (0.035f * wp, 8.0f);
    const float inner = juce::jmax (0.0f, h - 16.0f) - 24.0f;
    // The rack is laid out as 640 by 300 units, eight bays of 80, and c is the largest scale at
    // which both the width and the height fit. For the 306 by 116 picture the width would allow
    // about 0.39 and the height 76 / 300 = 0.253, so the height decides and a bay is about 20 px
    // wide. The floor of 0.05 keeps the sizes positive in a tiny area.
    const float c = juce::jmax (0.05f, juce::jmin ((wp - 2.0f * m - 16.0f) / 640.0f, inner / 300.0f));
    const float rx = (float) juce::roundToInt (wp / 2.0f + art.getX() + 10.0f - 320.0f * c);
    const float ry = (float) juce::roundToInt ((inner - 300.0f * c) / 2.0f + art.getY() + 23.0f);
    const float rw = 640.0f * c, rh = 300.0f * c, b = 80.0f * c;
    const auto accent = rackAccentColour (processor);

    // Ears with their holes.
    const juce::Rectangle<float> chassis (rx - 8.0f, ry - 13.0f, rw + 16.0f, rh + 24.0f);
    for (int side = 0; side < 2; ++side)
    {
        // The ears stand outside the chassis with a gap of 1 px on either side; their width m was
        // already taken off when c was worked out.
        const float ex = side == 0 ? chassis.getX() - 1.0f - m : chassis.getRight() + 1.0f;
        const juce::Rectangle<float> ear (ex, ry - 10.0f, m, rh + 18.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3a3eu), ear.getX(), ear.getY(),
                                                 juce::Colour (0xff222225u), ear.getRight(), ear.getBottom(), false));
        g.fillRoundedRectangle (ear, 2.0f);
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x14));
        g.drawRoundedRectangle (ear.reduced (0.5f), 2.0f, 0.8f);
        g.setColour (juce::Colour (0xff050506u));
        for (float at : { 0.14f, 0.86f })
            g.fillRoundedRectangle (ear.getCentreX() - 2.5f, ear.getY() + at * ear.getHeight() - 4.0f, 5.0f, 8.0f, 2.5f);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff27272bu), 0.0f, chassis.getY(), juce::Colour (0xff141416u), 0.0f, chassis.getBottom(), false));
    g.fillRoundedRectangle (chassis, 3.0f);
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x17));
    g.drawRoundedRectangle (chassis.reduced (0.5f), 3.0f, 0.8f);
    g.setColour (juce::Colour (0xff09090au));
    // Slots are 10 wide with gaps of 5, and the loop stops before a slot would come within 6 px of
    // the chassis edge, so the row is never cut off part way.
    for (float vx = rx + 2.0f; vx + 10.0f <= chassis.getRight() - 6.0f; vx += 15.0f)
        g.fillRoundedRectangle (vx, ry - 9.0f, 10.0f, 3.0f, 1.5f);
    g.fillRect (rx, ry, rw, rh);

    const auto& bays = processor.bayOperations;
    for (int j = 0; j < 8; ++j)
    {
        const float bx = rx + (float) j * b;
        const int owner = bays.findBayOwner (j);
        if (owner < 0)
        {
            g.setColour (juce::Colour (0xff2e2e30u));
            g.fillRect (bx + b * 0.5f - 1.0f, ry + 0.32f * rh, 2.0f, 0.36f * rh);
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0a));
            g.fillRect (bx + b - 1.0f, ry, 1.0f, rh);
            g.setColour (juce::Colour (0xff1c1c1eu));
            g.fillEllipse (bx + b * 0.5f - 2.0f, ry + rh + 4.0f, 4.0f, 4.0f);
            continue;
        }
        if (owner != j)
            continue;   // the second bay of a two-unit module

        // A module takes up at least one bay even if the count comes back as 0, so it still gets a
        // visible place and a lamp.
        const int units = juce::jmax (bays.bayUnitCount (j), 1);
        const bool on = paramValue (bayParamId (j, "on")) > 0.5f;
        const juce::Rectangle<float> place (bx, ry, (float) units * b, rh);
        // Pictures are made in tick, not while painting, so a module may be drawn before it has
        // one. A plain grey plate fills its place until then.
        if (snapshots[(size_t) j].isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            g.drawImage (snapshots[(size_t) j], place, juce::RectanglePlacement::stretchToFit);
        }
        else
        {
            g.setColour (juce::Colour (0xff2c2c2eu));
            g.fillRoundedRectangle (place, 1.0f);
        }
        // The dimming is laid over the picture instead of being part of it, so switching a module
        // on or off shows at once without rendering the faceplate again.
        if (! on)
        {
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            g.fillRect (place);
        }
        // A wide module gets one lamp under each bay it covers. The faint halo is drawn first, and
        // the colour set last in either branch is the one the shared lamp below is filled with.
        for (int u = 0; u < units; ++u)
        {
            const float lx = bx + ((float) u + 0.5f) * b - 2.0f, ly = ry + rh + 4.0f;
            if (on)
            {
                g.setColour (accent.withAlpha ((juce::uint8) 0x40));
                g.fillEllipse (lx - 2.0f, ly - 2.0f, 8.0f, 8.0f);
                g.setColour (accent);
            }
            else
            {
                g.setColour (juce::Colour (0xff1c1c1eu));
            }
            g.fillEllipse (lx, ly, 4.0f, 4.0f);
        }
    }
}
