// The cable overlay: where jacks and cables sit, what the mouse does with them and how
// they are drawn. Every list is rebuilt from the processor's links on every paint and
// mouse event, so what shows is always what the song holds.

#include "editor/modules/LinkLayer.h"

#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/DisplayInput.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/KeptCoverage.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/UiFont.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkModel.h"
#include "editor/modules/LinkPixelCalls.h"
#include "editor/modules/RangeBar.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/ModulationSources.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
    // The row of the published tables for whatever belongs to no band. It is also the highest
    // valid row, which the range checks in sourceLevel() and linkOffset() rely on.
    constexpr int globalRow = ModulationMatrix::globalRow;
    constexpr double messageMs = 2200.0;

    // The alpha is clamped, so callers can add up highlights and levels without checking the sum.
    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }
    juce::Colour grey (std::uint32_t rgb, float alpha) { return juce::Colour (0xff000000u | rgb).withAlpha (juce::jlimit (0.0f, 1.0f, alpha)); }

    /** Whether the component and every parent up to (not including) top are visible. */
    bool shownWithin (const juce::Component* c, const juce::Component* top)
    {
        // Walking off the root leaves c null, so a component that is not inside top counts as not
        // shown even when every parent is visible.
        for (; c != nullptr && c != top; c = c->getParentComponent())
            if (! c->isVisible())
                return false;
        return c == top;
    }

    // Whether this end of a link belongs to one particular band. Such an end takes the selected
    // band when a link is made, and its cable shows only while that band is selected.
    bool bandBoundEnd (bool isOutput, int kind)
    {
        return isOutput ? links::isBandBoundSource (kind) : links::isPerBandModTarget (kind);
    }

    int moduleOf (bool isOutput, int kind)
    {
        return isOutput ? links::linkSourceModule (kind) : links::linkTargetModule (kind);
    }

    /** A parameter that exists and stands below half way (a switch that is off). */
    bool isOff (const EditorServices& p, const juce::String& id)
    {
        // An id without a parameter counts as not off, so connectHint() gives no advice to switch
        // it on.
        auto* param = p.parameters.getParameter (id);
        return param != nullptr && param->getValue() < 0.5f;
    }
}

namespace
{
    using SoftwareState = keptcoverage::SoftwareState;

    using links::PixelCalls;

    // Draws recorded pixel operations straight into the state's image. The clip is not passed on,
    // so the caller has to know that the shape lies inside it. fillCoveragePair() falls back to
    // two separate fills when this returns false.
    bool replayInto (SoftwareState& state, const PixelCalls& calls, juce::PixelARGB c0, juce::PixelARGB c1)
    {
        return calls.replay (juce::Image::BitmapData (state.image, juce::Image::BitmapData::readWrite), c0, c1);
    }

    /** A shape's scanline coverage, in the form the software renderer fills, with the pixel
        operations a fill of it makes once it has been filled from here. */
    struct Coverage
    {
        using Region = SoftwareState::EdgeTableRegionType;

        Coverage() = default;
        // Lets a coverage be reset with `= nullptr`, which drops the region and its recorded
        // operations together.
        Coverage (std::nullptr_t) {}
        explicit Coverage (Region* r) : region (r) {}

        Region* get() const noexcept { return region.get(); }
        Region* operator->() const noexcept { return region.get(); }
        Region& operator*() const noexcept { return *region; }
        explicit operator bool() const noexcept { return region != nullptr; }
        bool operator== (std::nullptr_t) const noexcept { return region == nullptr; }

        juce::ReferenceCountedObjectPtr<Region> region;
        // Recorded by the first fill that can use it, through a const reference, hence mutable. It
        // belongs to this very region: replace the whole Coverage, not the region alone, or old
        // pixels are replayed for a new shape.
        mutable std::shared_ptr<PixelCalls> calls;
    };
}

// All that is worked out for one cable's course. The two ends and the floor identify it; the
// outlines and coverages are filled in later by drawCables() and paintCableMarks(). Cables and the
// layer's `shapes` list share it by pointer, so it outlives a single collectCables().
struct LinkLayer::CableShape
{
    juce::Point<float> from, to;
    // The y that the curve's control points may not go below on screen, taken from floorY(). It is
    // part of the identity because it changes the curve.
    float floor = 0.0f;
    juce::Path path;
    std::vector<juce::Point<float>> points;   // the path flattened
    std::vector<float> lengths;               // length along it at each point
    float length = 0.0f;
    juce::Point<float> mid;

    // The shadow and the line as the last paint drew them: their outlines, and where the
    // software renderer draws, their scanline coverage, for one device transform.
    bool drawn = false;
    // The device transform that the outlines and coverages below were made for. A paint under
    // another transform makes them anew.
    juce::AffineTransform drawnFor;
    juce::Path shadowOutline, lineOutline;
    Coverage shadowCoverage, lineCoverage;
    std::shared_ptr<PixelCalls> cableCalls;   // the shadow's and line's pixels, side by side
    // The amount arc on the badge, for the amount it was drawn for.
    float arcAmount = 0.0f;
    juce::Path arcOutline;
    Coverage arcCoverage;

    // The point at a distance along the flattened line, clamped to its two ends; without any
    // points it is the start.
    juce::Point<float> pointAt (float distance) const
    {
        if (points.empty())
            return from;
        if (distance <= 0.0f)
            return points.front();

        // Binary search of the segment holding the distance.
        const auto it = std::lower_bound (lengths.begin(), lengths.end(), distance);
        if (it == lengths.end())
            return points.back();
        const auto i = (size_t) std::distance (lengths.begin(), it);
        if (i == 0)
            return points.front();
        // With lengths 0, 10 and 25, a distance of 16 finds index 2: the segment is 15 long and t
        // is 6 / 15 = 0.4, two fifths of the way from point 1 to point 2.
        const float segment = lengths[i] - lengths[i - 1];
        const float t = segment > 0.0f ? (distance - lengths[i - 1]) / segment : 0.0f;
        return points[i - 1] + (points[i] - points[i - 1]) * t;
    }
};

/** The coverage of one circle or ring of the last paint, in the order the paint drew
    them: jacks and badges mostly stay where they were. */
struct LinkLayer::KeptFill
{
    // Area, thickness and transform are the key: when all three match the circle being drawn,
    // outline and coverage are used again as they are.
    juce::Rectangle<float> area;
    float thickness = 0.0f;   // 0: a filled circle
    juce::AffineTransform transform;
    juce::Path outline;
    Coverage coverage;
};

// Without a shape every distance gives the cable's start.
juce::Point<float> LinkLayer::Cable::pointAt (float distance) const
{
    return shape != nullptr ? shape->pointAt (distance) : from;
}

namespace
{
    /** The coverage a fill of the outline would give under the transform (the shared kept
        coverage's), before any fill of it has been recorded. A cable's coverage is worked out
        once and filled again from there, which the renderer's public calls cannot do: they
        turn the outline into coverage on every fill, and that is most of what a frame of
        cables costs. */
    Coverage coverageOf (const juce::Path& outline, const juce::AffineTransform& transform, bool kept = true)
    {
        // A fresh Coverage has no recorded operations, so assigning the result to a kept one also
        // drops the operations of the old shape.
        Coverage coverage;
        coverage.region = keptcoverage::coverageOf (outline, transform, kept);
        return coverage;
    }

    /** What g.fillPath (outline) draws, from the coverage worked out beforehand. A kept
        coverage is filled as it is where the clip is plain rectangles that hold all of it
        (the fill then leaves it unchanged), else from a copy, which the clip may cut. */
    void fillCoverage (juce::Graphics& g, SoftwareState* state, const Coverage& coverage, const juce::Path& outline,
                       bool kept = true)
    {
        // A kept coverage is drawn again from the pixel operations its first fill made.
        const auto replay = [] (SoftwareState& s, void* context)
        {
            auto& drawn = *static_cast<const Coverage*> (context);
            // A replay takes plain colours, so any other kind of fill is declined here.
            if (! s.fillType.isColour())
                return false;
            // Recorded once and then kept with the coverage. The colour is given at replay, so a
            // cable mark that changes brightness needs no new recording.
            if (drawn.calls == nullptr)
                drawn.calls = PixelCalls::record (drawn->edgeTable, nullptr);
            return replayInto (s, *drawn.calls, s.fillType.colour.getPixelARGB(), {});
        };
        // The callback takes a plain void pointer, hence the cast. Nothing but the mutable `calls`
        // is changed through it.
        keptcoverage::fillCoverage (g, state, coverage.region, outline, kept, replay, const_cast<Coverage*> (&coverage));
    }

    /** Two kept coverages filled one straight after the other in their own colours, as two
        fillCoverage calls fill them; in one pass over the pixels where the clip is plain
        rectangles holding both. The pair's pixel operations are kept in `pair`. */
    void fillCoveragePair (juce::Graphics& g, SoftwareState* state,
                           const Coverage& a, const juce::Path& outlineA, juce::Colour colourA,
                           const Coverage& b, const juce::Path& outlineB, juce::Colour colourB,
                           std::shared_ptr<PixelCalls>& pair)
    {
        if (state != nullptr && a && b && state->clip != nullptr)
        {
            auto* rectangles = dynamic_cast<SoftwareState::RectangleListRegionType*> (state->clip.get());
            // replay() is given no clip, so both shapes must lie wholly inside the clip's
            // rectangles. A shape that is cut, even by one pixel, takes the separate fills below.
            if (rectangles != nullptr && rectangles->clip.containsRectangle (a->edgeTable.getMaximumBounds())
                && rectangles->clip.containsRectangle (b->edgeTable.getMaximumBounds()))
            {
                // Setting the colours through g gives the fill types as the renderer's state holds
                // them. The first is copied because the second setColour() overwrites
                // state->fillType.
                g.setColour (colourA);
                const auto fillA = state->fillType;
                g.setColour (colourB);
                const auto& fillB = state->fillType;
                if (fillA.isColour() && fillB.isColour())
                {
                    // The recording covers both shapes, so whoever replaces either coverage must
                    // reset `pair` too, as drawCables() does.
                    if (pair == nullptr)
                        pair = PixelCalls::record (a->edgeTable, &b->edgeTable);
                    if (replayInto (*state, *pair, fillA.colour.getPixelARGB(), fillB.colour.getPixelARGB()))
                        return;
                }
            }
        }
        // The order matters: a lies under b, which for a cable means the shadow under the line.
        g.setColour (colourA);
        fillCoverage (g, state, a, outlineA);
        g.setColour (colourB);
        fillCoverage (g, state, b, outlineB);
    }

    /** g.fillPath, g.fillEllipse and g.drawEllipse of a circle, each drawing the same
        pixels, with the coverage worked out over the shape's own few rows instead of the
        whole overlay's: the overlay's many small shapes then cost what they cover. */
    struct Filler
    {
        /** The renderer's state and device transform are looked up on every fill: a
            restored state replaces the state object. */
        SoftwareState* state() const { return keptcoverage::softwareStateOf (g); }
        juce::AffineTransform transform() const
        {
            auto* s = state();
            return keptcoverage::deviceTransformOf (s);
        }

        // Fills an outline that is not worth keeping, such as the flow dots that move on every
        // frame. Nothing is stored for the next paint.
        void path (const juce::Path& p) const
        {
            auto* s = state();
            // Without a software state or a clip there is nothing to fill by hand, so the renderer
            // does it.
            if (s == nullptr || s->clip == nullptr || p.isEmpty())
            {
                g.fillPath (p);
                return;
            }
            const auto t = s->transform.getTransformWith ({});
            // The device bounds, grown by a pixel for soft edges, must lie inside the clip's
            // bounds; otherwise the renderer draws the shape. The two `false` arguments below say
            // that the coverage is not a kept one.
            if (! s->clip->getClipBounds().contains (p.getBoundsTransformed (t).getSmallestIntegerContainer().expanded (1)))
                g.fillPath (p);
            else
                fillCoverage (g, s, coverageOf (p, t, false), p, false);
        }

        void ellipse (juce::Rectangle<float> area) const { circle (area, 0.0f); }

        /** A circle's outline, as g.drawEllipse draws a circle. */
        void ring (juce::Rectangle<float> area, float thickness) const
        {
            // The two ellipses of a ring are meant for circles, so a debug build stops on an
            // oblong area.
            jassert (area.getWidth() == area.getHeight());
            circle (area, thickness);
        }

        // Draws a disc when thickness is 0, else a ring, and keeps its coverage under its place in
        // the drawing order. Everything here goes through that one path, so discs and rings share
        // the same list.
        void circle (juce::Rectangle<float> area, float thickness) const
        {
            // A lambda, so that the path is built only when no kept outline can be used.
            auto outline = [area, thickness] {
                juce::Path p;
                if (thickness > 0.0f)
                {
                    // The even-odd rule leaves the inner ellipse open. A badge 12 wide with
                    // thickness 1 gives an outer circle 13 wide and an inner one 11 wide.
                    p.addEllipse (area.expanded (thickness * 0.5f));
                    p.addEllipse (area.reduced (thickness * 0.5f));
                    p.setUsingNonZeroWinding (false);
                }
                else
                {
                    p.addEllipse (area);
                }
                return p;
            };

            // A circle outside the area being painted lays no pixel: it is skipped, and keeps
            // its place in the kept list for the paints that do reach it.
            const size_t i = next++;
            if (! g.clipRegionIntersects (area.expanded (thickness + 2.0f).getSmallestIntegerContainer()))
                return;
            auto* s = state();
            if (s == nullptr || s->clip == nullptr || kept == nullptr)
            {
                path (outline());
                return;
            }
            // The full transform to device pixels. It is part of the key, so a scroll or a change
            // of scale makes the coverage anew.
            const auto t = s->transform.getTransformWith ({});
            // Entries added for circles that were skipped have no coverage, and so are worked out
            // when they are first drawn.
            if (i >= kept->size())
                kept->resize (i + 1);
            auto& k = (*kept)[i];
            // A circle that stays keeps its outline and coverage: nothing is worked out anew.
            if (! k.coverage || k.area != area || k.thickness != thickness || k.transform != t)
            {
                k.area = area;
                k.thickness = thickness;
                k.transform = t;
                k.outline = outline();
                k.coverage = coverageOf (k.outline, t);
            }
            fillCoverage (g, s, k.coverage, k.outline);
        }

        juce::Graphics& g;
        // Null means that nothing is kept, and circles are then filled through path().
        std::vector<LinkLayer::KeptFill>* kept = nullptr;
        // The place of the next circle in `kept`. Circles are matched by drawing order alone; when
        // the order shifts, the key comparison fails and the coverage is made anew, so a wrong
        // shape is not drawn.
        mutable size_t next = 0;
    };
}

LinkLayer::LinkLayer (const EditorServices& p, DevicePanel& strip)
    : processor (p),
      devicePanel (strip)
{
    // The layer takes the mouse itself and its children do not. hitTest() then narrows this to the
    // jacks and badges.
    setInterceptsMouseClicks (true, false);
    setRepaintsOnMouseActivity (false);
}

LinkLayer::~LinkLayer()
{
    // Stopped before the members go, so that no tick reaches a layer that is being taken apart.
    stopTimer();
}

// --- Reading the processor -------------------------------------------------------------

std::vector<links::Link> LinkLayer::links() const
{
    // Returned by value, so callers can go on walking the list while the processor's links change.
    return processor.linkSet.copyLinkList();
}

float LinkLayer::sourceLevel (int row, int kind) const
{
    // Any row or kind outside the table reads as silence, so callers may pass kinds without a
    // check. globalRow itself is a valid row.
    if (row < 0 || row > globalRow || kind < 0 || kind >= modsource::count)
        return 0.0f;
    // Relaxed order is enough: the value is only shown, and no other data is read on the strength
    // of it.
    return processor.modulation.matrix.publishedSources[row][kind].load (std::memory_order_relaxed);
}

// The published sum of what the links add to one target. drawKnobModulation() adds it to the
// knob's position, so it counts in parts of the knob's full travel.
float LinkLayer::linkOffset (int row, int kind) const
{
    if (row < 0 || row > globalRow || kind < 0 || kind >= modtarget::count)
        return 0.0f;
    return processor.modulation.matrix.publishedLinkSums[row][kind].load (std::memory_order_relaxed);
}

int LinkLayer::band() const
{
    // No selection becomes -2 because -1 already stands for an end that belongs to no band. With
    // -2, a link's own band index of -1 cannot match by accident.
    const int b = selectedBand ? selectedBand() : -1;
    return b >= 0 ? b : -2;
}

float LinkLayer::floorY() const
{
    // Three pixels above the lower edge of the cards.
    return (float) (devicePanel.cardTop + devicePanel.cardHeight - 3);
}

// --- Geometry ------------------------------------------------------------------------------

int LinkLayer::jackBand (bool isOutput, int kind) const
{
    // Three answers: the selected band for a band-bound end, -2 for such an end with no band
    // selected, and -1 for an end that needs no band. Callers refuse to link on -2.
    return bandBoundEnd (isOutput, kind) ? band() : -1;
}

// The centre of a jack in this layer's coordinates, or nothing when it cannot be shown: its module
// is not in the strip, its knob is missing or hidden, or it falls at the side edges. Hit testing,
// cables and painting all ask here, so they agree on the place.
std::optional<juce::Point<float>> LinkLayer::jackPoint (bool isOutput, int kind) const
{
    const int module = moduleOf (isOutput, kind);
    if (module < 0 || module >= (int) devicePanel.catalogue.size() || ! devicePanel.containsModule (module))
        return std::nullopt;

    juce::Point<float> at;
    if (isOutput)
    {
        const auto& card = devicePanel.catalogue[(size_t) module];
        // An output sits on its card's right edge, 11 pixels below the top, and rises with the
        // card. With cardTop 40 and lift 1, y is 40 - 3 + 11 = 48.
        at = { (float) (juce::roundToInt (card.x - devicePanel.drawnScroll) + card.width),
               (float) (devicePanel.cardTop - juce::roundToInt (3.0f * card.lift) + 11) };
    }
    else
    {
        auto* knob = knobForTarget ? knobForTarget (kind) : nullptr;
        if (knob == nullptr || ! shownWithin (knob, &devicePanel))
            return std::nullopt;

        const auto r = getLocalArea (knob, knob->getLocalBounds()).toFloat();
        // The two high limits have their jack at the right corner, which keeps it apart from a low
        // limit's jack where both sit on one component.
        const bool rightEnd = kind == modtarget::resonanceHigh || kind == modtarget::unmaskHigh;
        at = { rightEnd ? r.getRight() - 2.5f : r.getX() + 2.5f, r.getY() + 2.5f };
    }

    // Written as a negated test, so an x that is not a number is refused too. A jack scrolled to
    // within 2 pixels of either side disappears, and its cables go with it.
    if (! (at.x > 2.0f && at.x < (float) getWidth() - 2.0f))
        return std::nullopt;
    return at;
}

std::vector<LinkLayer::Jack> LinkLayer::collectJacks() const
{
    std::vector<Jack> jacks;
    jacks.reserve (52);
    // Asked once for the whole list. Without a band, band-bound jacks are still listed but marked,
    // so that they draw dimmed and answer a press with a message.
    const bool noBand = band() == -2;

    // Outputs come first, then inputs. paintJacks() draws in this order, and jackAt() lets the
    // earlier one win when two are equally near.
    for (int side = 0; side < 2; ++side)
    {
        const bool isOutput = side == 0;
        const int count = isOutput ? links::numSourceKinds : links::numTargetKinds;
        for (int k = 0; k < count; ++k)
            if (const auto at = jackPoint (isOutput, k))
                jacks.push_back ({ isOutput, k, at->x, at->y, noBand && bandBoundEnd (isOutput, k) });
    }
    return jacks;
}

// One cubic curve that hangs between the ends. It must be given the output first, since the
// control points are set from `from` towards `to`.
juce::Path LinkLayer::cablePath (juce::Point<float> from, juce::Point<float> to, float floor)
{
    const float d = from.getDistanceFrom (to);
    // The sag grows with the distance: 100 pixels give 0.2 * 100 + 12 = 32, 10 pixels are raised
    // to 16, and from 230 pixels on it stays at 58.
    const float sag = juce::jlimit (16.0f, 58.0f, 0.2f * d + 12.0f);
    // y grows downwards, so the smaller value is the higher one. With both control points at or
    // above the floor, the curve stays there too, as long as its ends do.
    const float cy = juce::jmin (juce::jmax (from.y, to.y) + sag, floor);
    const float f = 0.22f * (to.x - from.x);

    juce::Path path;
    path.startNewSubPath (from);
    // The control points are set in from the ends by 22 % of the run plus 10 pixels. From x = 0 to
    // x = 100 they stand at 32 and 68.
    path.cubicTo (from.x + f + 10.0f, cy, to.x - f - 10.0f, cy, to.x, to.y);
    return path;
}

// The cables that can be shown now, in the order of the link list. hoverCable and cableAt() use
// indexes into this list, and later cables are drawn on top. Although const, it replaces the
// `shapes` cache on every call.
std::vector<LinkLayer::Cable> LinkLayer::collectCables() const
{
    std::vector<Cable> cables;
    std::vector<std::shared_ptr<CableShape>> used;
    const int b = band();
    const float floor = floorY();

    for (const auto& l : links())
    {
        // An end that belongs to a band shows only while that band is selected. With no selection
        // b is -2, and no real band matches.
        const bool sourceShown = links::isBandBoundSource (l.out) ? l.sb == b : true;
        const bool targetShown = links::isPerBandModTarget (l.in) ? l.db == b : true;
        if (! sourceShown || ! targetShown)
            continue;

        const auto from = jackPoint (true, l.out);
        const auto to = jackPoint (false, l.in);
        if (! from || ! to)
            continue;

        Cable c;
        // The link is copied, so the cable stays usable after the processor's list has changed, as
        // mouseDown() needs when it takes a cable off.
        c.link = l;
        c.from = *from;
        c.to = *to;
        c.shape = shapeFor (c.from, c.to, floor);
        c.path = c.shape->path;
        c.length = c.shape->length;
        c.mid = c.shape->mid;
        used.push_back (c.shape);
        cables.push_back (std::move (c));
    }
    // Replaced only after the loop, because shapeFor() searches the old list. Shapes in use carry
    // over with their drawing caches, and those of vanished cables are let go.
    shapes = std::move (used);
    return cables;
}

// Finds a shape from the last collection with the same ends and floor, or makes one. The floats
// are compared exactly on purpose: a cable that has not moved yields the same numbers, and the
// slightest move needs a new curve.
std::shared_ptr<LinkLayer::CableShape> LinkLayer::shapeFor (juce::Point<float> from, juce::Point<float> to, float floor) const
{
    for (const auto& s : shapes)
        if (s->from == from && s->to == to && s->floor == floor)
            return s;

    auto s = std::make_shared<CableShape>();
    s->from = from;
    s->to = to;
    s->floor = floor;
    s->path = cablePath (from, to, floor);

    // Flattened once: its length, its middle and the flow dots all walk this line.
    juce::PathFlatteningIterator it (s->path, {}, 0.6f);
    // The iterator gives the end of each segment, so the start is entered by hand. This keeps
    // points and lengths equally long, which pointAt() depends on.
    s->points.push_back (from);
    s->lengths.push_back (0.0f);
    while (it.next())
    {
        const juce::Point<float> p2 (it.x2, it.y2);
        s->length += s->points.back().getDistanceFrom (p2);
        s->points.push_back (p2);
        s->lengths.push_back (s->length);
    }
    // Half way along the line, not half way between the ends. It has to come after the loop, since
    // pointAt() needs the finished lists.
    s->mid = s->pointAt (0.5f * s->length);
    return s;
}

// The nearest jack closer than 7.5 pixels, or nothing.
std::optional<LinkLayer::Jack> LinkLayer::jackAt (juce::Point<float> p) const
{
    std::optional<Jack> best;
    float bestDistance = 7.5f;
    for (const auto& j : collectJacks())
    {
        const float d = p.getDistanceFrom ({ j.x, j.y });
        if (d < bestDistance)
        {
            bestDistance = d;
            best = j;
        }
    }
    return best;
}

// A cable is taken by the badge at its middle, within 9 pixels; its line does not respond to the
// mouse. The search runs backwards, so the badge drawn last, on top, wins. Returns -1 for none.
int LinkLayer::cableAt (juce::Point<float> p, const std::vector<Cable>& cables)
{
    for (int i = (int) cables.size(); --i >= 0;)
        if (p.getDistanceFrom (cables[(size_t) i].mid) <= 9.0f)
            return i;
    return -1;
}

juce::String LinkLayer::formatLinkAmount (float amount)
{
    // With the usual rounding mode 0.125 becomes 12 and 0.375 becomes 38. A minus sign comes with
    // the number itself, and zero has no sign.
    const int n = (int) std::nearbyint ((double) amount * 100.0);   // halves to even
    return (n > 0 ? "+" : "") + juce::String (n) + " %";
}

// --- Linking -------------------------------------------------------------------------------

bool LinkLayer::canLink (bool fromOutput, int kindA, int kindB) const
{
    // kindA is the end the drag began at. Both orders are turned into source and target here, so
    // the rest need not know the direction.
    const int source = fromOutput ? kindA : kindB;
    const int target = fromOutput ? kindB : kindA;
    const int sb = jackBand (true, source), db = jackBand (false, target);
    // A band-bound end without a selected band cannot be linked. connect() makes the same test but
    // tells the user why.
    if (sb == -2 || db == -2)
        return false;

    // Built just to be checked, and stored nowhere.
    const links::Link l (source, sb, target, db, 0.5f);
    if (! links::linkFitsKinds (l) || target == modtarget::phaseInvert)
        return false;

    const auto list = links();
    // The same pair of ends may be linked once, whatever the amount.
    for (const auto& existing : list)
        if (links::isSameLink (existing, l))
            return false;
    // Refuses a link that would feed back into its own source through the links already there.
    return ! links::linkWouldLoop (list, l);
}

// Makes the link that a drop asks for and reports the outcome as a message at the pointer. Returns
// false when the link was refused.
bool LinkLayer::connect (bool fromOutput, int kindA, int kindB, float amount)
{
    const int source = fromOutput ? kindA : kindB;
    const int target = fromOutput ? kindB : kindA;
    const int sb = jackBand (true, source), db = jackBand (false, target);

    if (sb == -2 || db == -2)
    {
        showMessage ("Select a band first.");
        return false;
    }
    if (target == modtarget::phaseInvert)
        return false;

    links::Link l (source, sb, target, db, amount);
    juce::String reason;
    // On refusal the reason it filled in is what the user sees.
    if (! links::LinkModel (processor.linkSet).validateLink (l, &reason))
    {
        showMessage (reason);
        return false;
    }

    // A cable can be in place and still do nothing. The message then reads, for example, "Linked -
    // switch Dynamic on to hear it".
    const auto hint = connectHint (l);
    showMessage (hint.isEmpty() ? juce::String ("Linked") : "Linked - " + hint + " to hear it");
    repaint();
    return true;
}

// Names the first switch that keeps a new link from being heard, or returns an empty string. The
// source is looked at before the target, so when both are off the hint speaks of the source.
juce::String LinkLayer::connectHint (const links::Link& l) const
{
    // A negative band gives false, so a link that belongs to no band raises no hint about a band's
    // switch.
    auto bandOff = [this] (int b, const char* suffix) { return b >= 0 && isOff (processor, bandParamId (b, suffix)); };
    auto off = [this] (const char* id) { return isOff (processor, id); };
    auto on = [this] (const char* id) { return ! isOff (processor, id); };

    // A source that is switched off sends nothing. One that is on leaves the switch with break and
    // goes on to the target's checks.
    switch (l.out)
    {
        case modsource::dynamics:
            if (bandOff (l.sb, "dyn"))
                return "switch Dynamic on";
            break;
        case modsource::automation:
            if (bandOff (l.sb, "lfo"))
                return "switch AUTOMATION on";
            break;
        case modsource::resonance:
            if (off ("res_on"))
                return "switch RESONANCE CONTROL on";
            break;
        case modsource::unmask:
            if (off ("mask_on"))
                return "switch UNMASK on";
            break;
        case modsource::harmonics:
            if (off ("harm_on"))
                return "switch HARMONICS on";
            break;
        case modsource::saturation:
            if (bandOff (l.sb, "sat_on"))
                return "switch SATURATION on";
            break;
        case modsource::spectral:
            if (bandOff (l.sb, "spec"))
                return "switch Spectral on";
            break;
        default: break;
    }

    namespace T = modtarget;
    const int k = l.in;
    const int b = l.db;
    const auto is = [k] (std::initializer_list<int> kinds) { return std::find (kinds.begin(), kinds.end(), k) != kinds.end(); };
    if (is ({ T::dynRange, T::dynThreshold, T::dynAttack, T::dynRelease }))
        return bandOff (b, "dyn") ? "switch Dynamic on" : "";
    if (is ({ T::lfoRate, T::lfoDepth }))
        return bandOff (b, "lfo") ? "switch AUTOMATION on" : "";
    if (is ({ T::resonanceAmount, T::resonanceLow, T::resonanceHigh }))
        return off ("res_on") ? "switch RESONANCE CONTROL on" : "";
    if (is ({ T::unmaskAmount, T::unmaskLow, T::unmaskHigh }))
        return off ("mask_on") ? "switch UNMASK on" : "";
    // Two conditions, in the order they have to be met: dynamics first, then the custom side
    // chain.
    if (is ({ T::sideChainLow, T::sideChainHigh }))
        return bandOff (b, "dyn") ? "switch DYNAMICS on" : (bandOff (b, "sc_free") ? "pick CUSTOM" : "");
    if (is ({ T::spectralDetail, T::spectralAmount, T::spectralSensitivity, T::spectralSpeed }))
        return bandOff (b, "spec") ? "switch Spectral on" : "";
    // Attack and release count only with the module on and its Auto off, so the module's switch is
    // named first.
    if (is ({ T::resonanceAttack, T::resonanceRelease }))
        return off ("res_on") ? "switch RESONANCE CONTROL on" : (on ("res_auto") ? "switch its Auto off" : "");
    if (is ({ T::unmaskAttack, T::unmaskRelease }))
        return off ("mask_on") ? "switch UNMASK on" : (on ("mask_auto") ? "switch its Auto off" : "");
    if (is ({ T::saturationDrive, T::saturationMix, T::saturationOutput }))
        return bandOff (b, "sat_on") ? "switch SATURATION on" : "";
    // Here a switch that is on stands in the way: with the widener running, wd_mode above half way
    // means BANDS.
    if (k == T::widenerWidth)
        return off ("wd_on") ? "switch STEREO WIDENER on"
                             : (on ("wd_mode") ? "pick GLOBAL (in BANDS mode each band has its own width)" : "");
    if (is ({ T::widenerRotate, T::widenerPan, T::widenerLevel }))
        return off ("wd_on") ? "switch STEREO WIDENER on" : "";
    if (k == T::widenerMix)
        return off ("wd_on") ? "switch STEREO WIDENER on" : (off ("wd_fx") ? "switch its FX on" : "");
    return {};
}

void LinkLayer::showMessage (const juce::String& text)
{
    message = text;
    // On the same clock as paint() and timerCallback(), in milliseconds.
    messageUntil = editorSeams().now() + messageMs;
    // The place is fixed now, so the message stays put while the pointer moves on.
    messageAnchor = lastPointer;
    repaint();
    // The message has to fade and go without any mouse event, which needs the timer.
    keepAnimating();
}

// --- Mouse -----------------------------------------------------------------------------------

bool LinkLayer::hitTest (int x, int y)
{
    // During a drag or an adjustment the whole layer takes the mouse. At rest only jacks and
    // badges do, so presses elsewhere reach the controls beneath.
    if (dragging || adjusting)
        return true;
    const juce::Point<float> p ((float) x, (float) y);
    return jackAt (p).has_value() || cableAt (p, collectCables()) >= 0;
}

// Works out what is under the pointer and updates highlight, cursor and tooltip to match. A
// cable's badge goes before a jack, the same order of preference as in mouseDown().
void LinkLayer::updateHover (juce::Point<float> p)
{
    const auto cables = collectCables();
    const int i = cableAt (p, cables);
    std::optional<Jack> jack;
    if (i < 0)
        jack = jackAt (p);

    const int kind = jack ? jack->kind : -1;
    const bool isOutput = jack ? jack->isOutput : false;
    // Repaints only when the hovered thing changes, not on every move of the mouse.
    if (i != hoverCable || kind != hoverJackKind || isOutput != hoverJackIsOutput)
    {
        hoverCable = i;
        hoverJackKind = kind;
        hoverJackIsOutput = isOutput;
        repaint();
    }

    setMouseCursor (i >= 0 ? juce::MouseCursor::UpDownResizeCursor
                           : (jack ? juce::MouseCursor::CrosshairCursor : juce::MouseCursor::NormalCursor));

    juce::String tip;
    if (i >= 0)
    {
        const auto& l = cables[(size_t) i].link;
        tip << links::linkSourceName (l.out) << "  >  " << links::linkTargetName (l.in) << "   " << formatLinkAmount (l.amt)
            << "\nDrag up / down (or wheel) to set how far it moves the knob. Double-click: +50 %. Right-click: menu.";
    }
    else if (jack)
    {
        if (jack->isOutput)
            tip << links::linkSourceName (kind) << " OUTPUT: " << links::linkSourceMeaning (kind)
                << "\nDrag a cable from here onto a knob's small jack (right-click: list)";
        else
            tip << links::linkTargetName (kind) << " - drag a cable here from a module's output (right-click: list)";
        if (jack->needsBand)
            tip << "\n(Select a band first: this module works on the selected band)";
    }

    if (tip != getTooltip())
        setTooltip (tip);
}

void LinkLayer::mouseMove (const juce::MouseEvent& e)
{
    // Kept for showMessage(), which places its text at the last known pointer.
    lastPointer = e.position;
    updateHover (e.position);
}

void LinkLayer::mouseExit (const juce::MouseEvent&)
{
    // A kind of -1 means no jack, so hoverJackIsOutput can stay as it was.
    if (hoverCable >= 0 || hoverJackKind >= 0)
    {
        hoverCable = -1;
        hoverJackKind = -1;
        repaint();
    }
}

// Starts one of two gestures: a press on a badge adjusts that cable's amount, and a press on a
// jack drags a cable. A right click opens a list or menu instead, and neither flag is set.
void LinkLayer::mouseDown (const juce::MouseEvent& e)
{
    lastPointer = e.position;
    pressPoint = e.position;
    dragDetached = false;
    const auto cables = collectCables();
    const int i = cableAt (e.position, cables);

    if (i < 0)
    {
        const auto jack = jackAt (e.position);
        if (! jack)
            return;

        // Comes before the menu check, so a right click on such a jack gives the message as well.
        if (jack->needsBand)
        {
            showMessage ("Select a band first (click one on the curve) - this module works on the selected band");
            return;
        }

        if (e.mods.isPopupMenu())
        {
            showLinkList (jack->isOutput, jack->kind);
            return;
        }

        // The amount of a new cable. Taking an existing one off its jack replaces it below.
        dragAmount = 0.5f;

        // A press on a linked input takes its cable off. With Shift held, or with no cable shown
        // there, a new cable starts from the input instead.
        if (! jack->isOutput && ! e.mods.isShiftDown())
        {
            // Backwards, so that of several cables the one drawn on top is taken.
            for (int c = (int) cables.size(); --c >= 0;)
            {
                const auto& l = cables[(size_t) c].link;
                if (l.in != jack->kind)
                    continue;

                // The knob's last cable comes off its jack and follows the pointer from its output.
                dragging = true;
                dragFromOutput = true;
                dragKind = l.out;
                dragAmount = l.amt;
                dragPoint = e.position;
                dragDetached = true;
                // The link goes at once, while its source and amount live on in the drag fields. A
                // drop on an input makes a link with the same amount; a drop anywhere else leaves
                // it removed.
                links::LinkModel (processor.linkSet).removeLink (l);
                repaint();
                keepAnimating();
                return;
            }
        }

        dragging = true;
        dragFromOutput = jack->isOutput;
        dragKind = jack->kind;
        dragPoint = e.position;
        keepAnimating();
    }
    else
    {
        const auto& l = cables[(size_t) i].link;
        if (e.mods.isPopupMenu())
        {
            showCableMenu (l);
            return;
        }
        // mouseDrag() works from this copy of the link and the amount at the press.
        adjusting = true;
        adjustLink = l;
        adjustStartAmount = l.amt;
    }

    repaint();
}

void LinkLayer::mouseDrag (const juce::MouseEvent& e)
{
    lastPointer = e.position;
    if (adjusting)
    {
        const float dy = (float) juce::roundToInt (e.position.y - e.mouseDownPosition.y);
        // Counted from the amount at the press, so small moves do not add up errors. From 0.5, 15
        // pixels up give 0.5 + 30 / 150 = 0.7, and with Shift 0.5 + 30 / 600 = 0.55.
        float a = adjustStartAmount - 2.0f * dy / (e.mods.isShiftDown() ? 600.0f : 150.0f);
        // Limited first, then rounded to whole percent, the precision that formatLinkAmount()
        // shows.
        a = (float) std::round (juce::jlimit (-1.0f, 1.0f, a) * 100.0f) / 100.0f;
        // Moves too small to change the rounded amount do not touch the processor's links.
        if (a != adjustLink.amt)
        {
            adjustLink.amt = a;
            links::LinkModel (processor.linkSet).setLinkAmount (adjustLink, a);
        }
        repaint();
    }
    else if (dragging)
    {
        dragPoint = e.position;
        const auto jack = jackAt (e.position);
        // updateHover() is not called during a drag, so the jack under the pointer is noted here.
        // paintDraggedCable() snaps to it.
        hoverJackKind = jack ? jack->kind : -1;
        hoverJackIsOutput = jack ? jack->isOutput : false;
        repaint();
    }
}

void LinkLayer::mouseUp (const juce::MouseEvent& e)
{
    lastPointer = e.position;
    if (adjusting)
    {
        adjusting = false;
        repaint();
    }
    else if (dragging)
    {
        dragging = false;
        const auto jack = jackAt (e.position);
        // A cable joins an output and an input, so a drop on a jack of the same side counts as a
        // drop on nothing. connect() checks everything else.
        if (jack && jack->isOutput != dragFromOutput)
        {
            // For a cable taken off a jack this is its old amount, else the 0.5 that new cables
            // start with.
            connect (dragFromOutput, dragKind, jack->kind, dragAmount);
        }
        else if (dragDetached && juce::roundToInt (e.position.getDistanceFrom (pressPoint)) > 6 && dragAmount != 0.5f)
        {
            // A cable set to its own amount is worth a word when it goes; one at the
            // amount every new cable starts with is not.
            showMessage ("Link removed");
        }
        dragDetached = false;
        // The jack under the pointer is not highlighted again until the mouse moves.
        hoverJackKind = -1;
        repaint();
    }
}

void LinkLayer::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto cables = collectCables();
    const int i = cableAt (e.position, cables);
    if (i < 0)
        return;
    links::LinkModel (processor.linkSet).setLinkAmount (cables[(size_t) i].link, 0.5f);
    // Ends any adjustment in progress, so that no further drag writes an amount counted from
    // before the reset.
    adjusting = false;
    repaint();
}

void LinkLayer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& raw)
{
    const auto cables = collectCables();
    const int i = cableAt (e.position, cables);
    if (i < 0)
        return;

    const auto w = DisplayInput::normaliseWheel (raw);
    // Falls back to the horizontal movement when there is no vertical one.
    const float delta = w.deltaY != 0.0f ? w.deltaY : w.deltaX;
    if (delta == 0.0f)
        return;

    const float step = e.mods.isShiftDown() ? 0.01f : 0.05f;
    // The size of the movement does not matter: each event is one step. A positive delta raises
    // the amount, unless the wheel is marked as reversed, which turns the sign round.
    const float sign = (delta > 0.0f) != w.isReversed ? 1.0f : -1.0f;
    const auto& l = cables[(size_t) i].link;
    // Rounding to whole percent keeps repeated steps from drifting: 0.5 goes to 0.55, then to 0.6.
    const float a = juce::jlimit (-1.0f, 1.0f, (float) std::round ((l.amt + sign * step) * 100.0f) / 100.0f);
    links::LinkModel (processor.linkSet).setLinkAmount (l, a);
    repaint();
}

// --- Painting ----------------------------------------------------------------------------------

bool LinkLayer::animating (double nowMs) const
{
    // The extra 40 ms outlast one tick of the 30 Hz timer. A message that ends at 1000 still
    // counts at a tick at 1033, and the paint that follows finds it expired and clears it.
    if (dragging || (message.isNotEmpty() && messageUntil > nowMs - 40.0))
        return true;
    for (const auto& l : links())
    {
        const bool sourceShown = links::isBandBoundSource (l.out) ? l.sb == band() : true;
        const bool targetShown = links::isPerBandModTarget (l.in) ? l.db == band() : true;
        // Above 0.02 paintCableMarks() draws flow dots, so the two limits belong together. Both
        // jacks must be visible too, or there is no cable to animate.
        if (sourceShown && targetShown && std::abs (sourceLevel (l.sb < 0 ? globalRow : l.sb, l.out)) > 0.02f
            && jackPoint (true, l.out) && jackPoint (false, l.in))
            return true;
    }
    return false;
}

// The parts that can look different on the next tick. Anything that paint() draws in motion must
// be covered here, or it leaves stale pixels behind.
juce::RectangleList<int> LinkLayer::movingArea() const
{
    juce::RectangleList<int> area;
    // The dragged cable and the message can be anywhere, so the whole layer is taken.
    if (dragging || message.isNotEmpty())
    {
        area.add (getLocalBounds());
        return area;
    }

    // Rounded outwards, so that partly covered pixels at the edges are included.
    auto add = [&area] (juce::Rectangle<float> r) { area.add (r.getSmallestIntegerContainer()); };
    for (const auto& c : collectCables())
    {
        add (c.path.getBounds().expanded (8.0f));                                 // line, shadow, dots, badge
        add ({ c.mid.x - 35.0f, c.mid.y - 16.0f, 70.0f, 14.0f });                 // the amount shown over the badge
    }
    for (const auto& j : collectJacks())
        if (j.isOutput)
            add ({ j.x - 9.0f, j.y - 9.0f, 18.0f, 18.0f });                      // the source's level

    const int b = band();
    for (int k = 0; k < links::numTargetKinds; ++k)
    {
        const bool perBand = links::isPerBandModTarget (k);
        if (perBand && b < 0)
            continue;
        // The same limit as in paint(), below which a knob has no marker.
        if (std::abs (linkOffset (perBand ? b : globalRow, k)) > 0.0001f)
            if (auto* knob = knobForTarget ? knobForTarget (k) : nullptr)
                add (getLocalArea (knob, knob->getLocalBounds()).toFloat().expanded (2.0f));
    }
    area.clipTo (getLocalBounds());
    return area;
}

void LinkLayer::keepAnimating()
{
    // Starting a running timer again would put off its next tick, and paint() calls this very
    // often.
    if (! isTimerRunning())
        startTimerHz (30);
}

void LinkLayer::timerCallback()
{
    // The timer lives while there is something that could move: a cable to watch, a drag
    // or a message. It repaints only while something does move.
    const double now = editorSeams().now();
    // While nothing moves the timer may go on ticking without a repaint, so that a source that
    // starts to move is noticed.
    if (animating (now))
    {
        // Only what moves is drawn again (and what moved last time, in case it went):
        // the strip's cards beneath are painted again wherever the overlay is.
        const auto area = movingArea();
        auto dirty = area;
        dirty.add (lastMovingArea);
        dirty.consolidate();
        for (const auto& r : dirty)
            repaint (r);
        // The new area alone, not the union with the old one, which would grow from tick to tick.
        lastMovingArea = area;
    }
    else if (! dragging && message.isEmpty() && collectCables().empty())
        stopTimer();
}

// Draws the overlay from a kept image when it shows nothing but jacks. Returns false when that is
// not possible, and paint() then draws everything in the usual way.
bool LinkLayer::paintStill (juce::Graphics& g, double t, int b)
{
    // At rest the strip lays its cards and their controls from kept layers; with nothing on
    // the overlay but its jacks, the jacks are drawn once into a clear layer too and laid
    // from it until anything they show (their places, kinds, hover, levels, the band) changes.
    if (! devicePanel.restingDrift() || g.getInternalContext().getPhysicalPixelScaleFactor() != 1.0f || getWidth() <= 0
        || getHeight() <= 0)
        return false;
    // Everything the jacks' look depends on, as a flat list of floats compared as a whole.
    // Whatever paintJacks() newly depends on has to be added, or the old image stays. The time is
    // left out because it drives just the pulse of a drag, and paint() does not come here then.
    std::vector<float> key { (float) b, (float) hoverJackKind, hoverJackIsOutput ? 1.0f : 0.0f, (float) getWidth(),
                             (float) getHeight() };
    for (const auto& j : collectJacks())
    {
        // The same choice of row as in paintJacks(), so the key follows the very level that is
        // drawn.
        const int row = links::isBandBoundSource (j.kind) ? (b >= 0 ? b : globalRow) : globalRow;
        key.insert (key.end(), { j.isOutput ? 1.0f : 0.0f, (float) j.kind, j.x, j.y, j.needsBand ? 1.0f : 0.0f,
                                 j.isOutput ? juce::jlimit (0.0f, 1.0f, std::abs (sourceLevel (row, j.kind))) : 0.0f });
    }
    if (! stillLayer.isValid() || stillLayer.getWidth() != getWidth() || stillLayer.getHeight() != getHeight() || key != stillKey)
    {
        stillLayer = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        juce::Graphics layer (stillLayer);
        // No cables are passed, as paint() comes here only when there are no links at all.
        paintJacks (layer, {}, t, b);
        stillKey = std::move (key);
        // The areas that are not clear, found once per image so that each later paint can skip the
        // rest.
        stillCovered = pixelblend::coveredAreas (stillLayer);
    }
    // Laid only around the jacks.
    return directraster::blendImage (g, stillLayer, stillLayer.getBounds(), &stillCovered);
}

// Draws the overlay from the bottom up: knob markers, cables, their marks, the dragged cable,
// jacks and the message. One time value is used throughout, so that all motion in a frame agrees.
void LinkLayer::paint (juce::Graphics& g)
{
    const double t = editorSeams().now();
    const int b = band();
    if (! dragging && ! adjusting && message.isEmpty() && links().empty() && paintStill (g, t, b))
        return;
    // The full painting does not use the kept image. Its memory is released, and paintStill()
    // builds a new one when it is next needed.
    stillLayer = {};
    // 1. Where the modulation holds each linked knob.
    for (int k = 0; k < links::numTargetKinds; ++k)
    {
        const bool perBand = links::isPerBandModTarget (k);
        // With no band selected there is no row to read for such a target.
        if (perBand && b < 0)
            continue;
        const float offset = linkOffset (perBand ? b : globalRow, k);
        if (std::abs (offset) > 0.0001f)
            drawKnobModulation (g, k, offset);
    }

    // 2. The cables.
    const auto cables = collectCables();
    // Both lists run parallel to `cables`: entry i belongs to cable i.
    std::vector<float> activities, lineAlpha;
    for (size_t i = 0; i < cables.size(); ++i)
    {
        const auto& c = cables[i];
        // A link whose source belongs to no band has a negative sb and reads the global row.
        const float activity = juce::jlimit (0.0f, 1.0f, std::abs (sourceLevel (c.link.sb < 0 ? globalRow : c.link.sb, c.link.out)));
        const bool highlighted = (int) i == hoverCable || (adjusting && links::isSameLink (adjustLink, c.link));
        activities.push_back (activity);
        // An idle cable has 0.3, and a highlighted one at full level 0.3 + 0.25 + 0.4 = 0.95.
        lineAlpha.push_back (juce::jmin (1.0f, 0.3f + (highlighted ? 0.25f : 0.0f) + 0.4f * activity));
    }
    // Has to come before paintCableMarks(): it clears the amount arcs when the transform has
    // changed, and the marks then build them again.
    drawCables (g, cables, lineAlpha);

    paintCableMarks (g, cables, activities, t);
    paintDraggedCable (g);
    paintJacks (g, cables, t, b);
    paintMessage (g, t);

    // Links can also appear without the mouse, so painting a cable is what starts the timer.
    // paintMessage() has already cleared an expired message by now.
    if (! cables.empty() || dragging || message.isNotEmpty())
        keepAnimating();
}

void LinkLayer::paintCableMarks (juce::Graphics& g, const std::vector<Cable>& cables, const std::vector<float>& activities,
                                 double t)
{
    const Filler fill { g, &keptFills };
    for (size_t i = 0; i < cables.size(); ++i)
    {
        const auto& c = cables[i];
        const float activity = activities[i];
        const bool highlighted = (int) i == hoverCable || (adjusting && links::isSameLink (adjustLink, c.link));

        if (activity > 0.02f && c.length > 0.0f)
        {
            // About one dot for every 22 pixels, but at least 2 and at most 24. A cable 220 long
            // has 10 dots, and one 30 long has 2.
            const int n = juce::jlimit (2, 24, (int) (c.length / 22.0f));
            const float spacing = c.length / (float) n;
            // Dots run at 80 pixels a second at full level and 50 at half. After 1000 ms at full
            // level with a spacing of 22, the phase is 80 mod 22 = 14. Wrapping at the spacing
            // goes unseen, as each dot arrives where the next one was.
            const float phase = (float) std::fmod ((60.0 * activity + 20.0) * t / 1000.0, (double) spacing);
            juce::Path dots;   // one fill for all of a cable's dots
            for (int j = 0; j < n; ++j)
            {
                const auto p = c.pointAt (phase + (float) j * spacing);
                dots.addEllipse (p.x - 1.4f, p.y - 1.4f, 2.8f, 2.8f);
            }
            g.setColour (white (0.25f + 0.65f * activity));
            fill.path (dots);
        }

        // The badge is centred on the cable's middle, the same point that cableAt() measures from.
        const juce::Rectangle<float> badge (c.mid.x - 6.0f, c.mid.y - 6.0f, 12.0f, 12.0f);
        g.setColour (juce::Colour (0xff0d0d0du));
        fill.ellipse (badge);
        g.setColour (white (highlighted ? 0.75f : 0.4f));
        fill.ring (badge, 1.0f);

        // Below half a percent there is no arc worth drawing.
        if (std::abs (c.link.amt) > 0.005f)
        {
            // The cable's shape keeps the arc's outline while the amount stays; drawCables
            // has just matched the shape to this paint's transform.
            auto& shape = *c.shape;
            if (shape.arcOutline.isEmpty() || shape.arcAmount != c.link.amt)
            {
                juce::Path arc;
                // Angles start at the top and run clockwise. An amount of 0.5 draws the right half
                // of the circle, and -0.25 a quarter turn anticlockwise.
                arc.addCentredArc (c.mid.x, c.mid.y, 3.6f, 3.6f, 0.0f, 0.0f, c.link.amt * juce::MathConstants<float>::twoPi, true);
                shape.arcOutline.clear();
                juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createStrokedPath (shape.arcOutline, arc, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
                shape.arcAmount = c.link.amt;
                // The old coverage and its recorded pixels belong to the previous amount. Without
                // a software state it stays null, and the fill below gets the outline to draw
                // from.
                shape.arcCoverage = nullptr;
                if (fill.state() != nullptr)
                    shape.arcCoverage = coverageOf (shape.arcOutline, fill.transform());
            }
            g.setColour (juce::Colour (0xf2ffffffu));
            fillCoverage (g, fill.state(), shape.arcCoverage, shape.arcOutline);
        }

        if (highlighted)
        {
            // movingArea() reserves 70 by 14 pixels for this label, so a larger one needs a larger
            // area there.
            g.setFont (makeUiFont (9.0f, 0.05f, true));
            g.setColour (juce::Colour (0xbf000000u));
            g.fillRoundedRectangle (c.mid.x - 22.0f, c.mid.y - 15.0f, 44.0f, 12.0f, 6.0f);
            g.setColour (juce::Colour (0xffeeeeeeu));
            g.drawText (formatLinkAmount (c.link.amt), juce::Rectangle<float> (c.mid.x - 34.0f, c.mid.y - 15.0f, 68.0f, 12.0f),
                        juce::Justification::centred, false);
        }
    }
}

void LinkLayer::paintDraggedCable (juce::Graphics& g)
{
    const juce::PathStrokeType shadowStroke (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    // 3. The cable being dragged.
    if (dragging && jackBand (dragFromOutput, dragKind) != -2)
    {
        // If the fixed jack has gone out of sight, nothing is drawn, though the drag itself goes
        // on.
        if (const auto fixed = jackPoint (dragFromOutput, dragKind))
        {
            auto loose = dragPoint;
            // The loose end snaps to a jack only if the link would be accepted, so the picture
            // already tells what a drop will do.
            if (hoverJackKind >= 0 && hoverJackIsOutput != dragFromOutput && canLink (dragFromOutput, dragKind, hoverJackKind)
                && jackBand (hoverJackIsOutput, hoverJackKind) != -2)
                if (const auto snapped = jackPoint (hoverJackIsOutput, hoverJackKind))
                    loose = *snapped;

            // Built from output to input whichever end is held, so the cable hangs as it will once
            // it is linked.
            const auto path = dragFromOutput ? cablePath (*fixed, loose, floorY()) : cablePath (loose, *fixed, floorY());
            g.setColour (juce::Colour (0x99000000u));
            g.strokePath (path, shadowStroke);
            juce::Path dashed;
            // Five pixels drawn, four left open.
            const float dashes[] { 5.0f, 4.0f };
            juce::PathStrokeType dashStroke (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
            dashStroke.createDashedStroke (dashed, path, dashes, 2);
            g.setColour (juce::Colour (0xd9ffffffu));
            g.fillPath (dashed);
        }
    }
}

void LinkLayer::paintJacks (juce::Graphics& g, const std::vector<Cable>& cables, double t, int b)
{
    const Filler fill { g, &keptFills };
    // 4. The jacks.
    std::vector<int> linkedTargets;
    // Only cables that are shown are in the list, so an input linked in another band has no dot in
    // its jack.
    for (const auto& c : cables)
        linkedTargets.push_back (c.link.in);

    for (const auto& j : collectJacks())
    {
        const bool hovered = j.kind == hoverJackKind && j.isOutput == hoverJackIsOutput;
        float dim = j.needsBand ? 0.45f : 1.0f;
        bool validDrop = false;
        if (dragging)
        {
            // canLink() goes through the processor's links for this jack, so it is left until the
            // cheaper tests have passed.
            validDrop = ! j.needsBand && j.isOutput != dragFromOutput && canLink (dragFromOutput, dragKind, j.kind);
            const bool fixedEnd = j.isOutput == dragFromOutput && j.kind == dragKind;
            // During a drag, all but the possible targets and the jack the cable hangs from step
            // back.
            if (! validDrop && ! fixedEnd)
                dim = 0.3f;
        }
        const float r = j.isOutput ? 4.6f : 3.6f;
        auto circle = [&j] (float radius) { return juce::Rectangle<float> (j.x - radius, j.y - radius, 2.0f * radius, 2.0f * radius); };

        if (validDrop)
        {
            // Swings between 0 and 1, once in about 785 ms.
            const float pulse = 0.5f + 0.5f * (float) std::sin (0.008 * t);
            g.setColour (white (0.1f + 0.12f * pulse + (hovered ? 0.2f : 0.0f)));
            fill.ellipse (circle (r + 4.0f));
        }
        // From the outside in: halo, dark body, ring, then the centre. Each covers part of the one
        // before, so the order must stay.
        g.setColour (white (dim * (hovered ? 0.22f : 0.09f)));
        fill.ellipse (circle (r + 2.5f));
        g.setColour (grey (0x0b0b0b, dim));
        fill.ellipse (circle (r));
        g.setColour (white (dim * (hovered || validDrop ? 0.95f : 0.72f)));
        fill.ring (circle (r), 1.3f);

        if (j.isOutput)
        {
            const int row = links::isBandBoundSource (j.kind) ? (b >= 0 ? b : globalRow) : globalRow;
            const float level = juce::jlimit (0.0f, 1.0f, std::abs (sourceLevel (row, j.kind)));
            g.setColour (white (dim * (0.22f + 0.73f * level)));
            // The dot grows from a radius of 1.4 at silence to 2.8 at full level.
            fill.ellipse (circle (1.4f + 1.4f * level));
        }
        else if (std::find (linkedTargets.begin(), linkedTargets.end(), j.kind) != linkedTargets.end())
        {
            g.setColour (white (dim * 0.9f));
            fill.ellipse (circle (1.5f));
        }
    }
}

void LinkLayer::paintMessage (juce::Graphics& g, double t)
{
    // 5. The message, fading over its last 400 ms.
    if (message.isNotEmpty())
    {
        if (messageUntil > t)
        {
            // Stays at 1 until 400 ms are left, then falls in a straight line: 200 ms before the
            // end it is 0.5.
            const float h = juce::jlimit (0.0f, 1.0f, (float) ((messageUntil - t) / 400.0));
            const auto font = makeUiFont (9.5f, 0.03f, false);
            g.setFont (font);
            const float w = font.getStringWidthFloat (message) + 18.0f;
            float x = messageAnchor.x + 12.0f;
            // Kept 4 pixels from both sides. In a layer 300 wide, a message 150 wide at x = 212
            // moves to 146. One that is wider than the layer starts at 4 and runs out on the
            // right.
            x = x < 4.0f ? 4.0f : juce::jmin (x, juce::jmax ((float) getWidth() - w - 4.0f, 4.0f));
            float y = messageAnchor.y - 24.0f;
            // 22 is the height of 18 plus the same margin of 4.
            y = y < 4.0f ? 4.0f : juce::jmin (y, (float) getHeight() - 22.0f);

            g.setColour (grey (0x101010, 0.92f * h));
            g.fillRoundedRectangle (x, y, w, 18.0f, 9.0f);
            g.setColour (white (0.35f * h));
            g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), 17.0f, 9.0f, 1.0f);
            g.setColour (grey (0xeeeeee, h));
            g.drawText (message, juce::Rectangle<float> (x, y, w, 18.0f), juce::Justification::centred, false);
        }
        else
        {
            // Expired messages are cleared while painting, which is why animating() asks for one
            // more frame after the end.
            message.clear();
        }
    }
}

// Draws the shadow and line of each cable, and brings each shape's cached outlines and coverages
// up to date with the transform of this paint. lineAlpha must have an entry for every cable.
void LinkLayer::drawCables (juce::Graphics& g, const std::vector<Cable>& cables, const std::vector<float>& lineAlpha)
{
    const juce::PathStrokeType shadowStroke (3.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType lineStroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    auto* state = keptcoverage::softwareStateOf (g);
    const auto transform = keptcoverage::deviceTransformOf (state);
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    for (size_t i = 0; i < cables.size(); ++i)
    {
        auto& shape = *cables[i].shape;
        // A shape that has not been drawn yet, or was drawn under another transform, gets
        // everything anew. Otherwise just the colours differ from one frame to the next.
        if (! shape.drawn || shape.drawnFor != transform)
        {
            // As g.strokePath would stroke it, at the device's pixel scale.
            shape.shadowOutline.clear();
            shape.lineOutline.clear();
            shadowStroke.createStrokedPath (shape.shadowOutline, shape.path, {}, scale);
            lineStroke.createStrokedPath (shape.lineOutline, shape.path, {}, scale);
            shape.shadowCoverage = nullptr;
            shape.lineCoverage = nullptr;
            // The recorded pixels were made from both old coverages, so they have to go with them.
            shape.cableCalls = nullptr;
            // The empty outline tells paintCableMarks() to build the amount arc for the new scale.
            shape.arcOutline.clear();
            if (state != nullptr)
            {
                shape.shadowCoverage = coverageOf (shape.shadowOutline, transform);
                shape.lineCoverage = coverageOf (shape.lineOutline, transform);
            }
            shape.drawn = true;
            shape.drawnFor = transform;
        }

        fillCoveragePair (g, state, shape.shadowCoverage, shape.shadowOutline, juce::Colour (0x99000000u),
                          shape.lineCoverage, shape.lineOutline, white (lineAlpha[i]), shape.cableCalls);
    }
}

// Shows where modulation has moved a control, in one of three ways: a marker on a range bar, an
// outline round a button, or a marker and a bar on a slider's value field. Any other component is
// left unmarked.
void LinkLayer::drawKnobModulation (juce::Graphics& g, int kind, float offset)
{
    auto* knob = knobForTarget ? knobForTarget (kind) : nullptr;
    if (knob == nullptr || ! shownWithin (knob, &devicePanel))
        return;

    const auto r = getLocalArea (knob, knob->getLocalBounds()).toFloat();

    if (dynamic_cast<RangeBar*> (knob) != nullptr)
    {
        const float v = juce::jlimit (20.0f, 20000.0f, links::modulatedKnobValue (processor, -1, kind));
        // The scale is logarithmic from 20 to 20000, a ratio of 1000, with 9 pixels left free at
        // each end. About 632 lands in the middle. The limits above keep the logarithm's argument
        // at 1 or more.
        const float xm = r.getX() + 9.0f + (r.getWidth() - 18.0f) * std::log (v / 20.0f) / std::log (1000.0f);
        g.setColour (juce::Colour (0x29ffffffu));
        g.fillRoundedRectangle (xm - 2.6f, r.getY() + 2.0f, 5.2f, r.getHeight() - 4.0f, 2.6f);
        g.setColour (juce::Colour (0xf2ffffffu));
        g.fillRoundedRectangle (xm - 0.8f, r.getY() + 2.5f, 1.6f, r.getHeight() - 5.0f, 0.8f);
        return;
    }

    if (auto* button = dynamic_cast<juce::Button*> (knob))
    {
        // A button is on or off, so it is marked only when modulation has brought it to the other
        // state than the one it shows.
        if ((links::modulatedKnobValue (processor, -1, kind) > 0.5f) != button->getToggleState())
        {
            g.setColour (white (0.85f));
            g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                    juce::jmax (r.getHeight() - 1.0f, 0.0f), r.getHeight() * 0.5f, 1.4f);
        }
        return;
    }

    // The component may be the slider itself or hold one; then the first visible slider among its
    // children is taken.
    auto* slider = dynamic_cast<juce::Slider*> (knob);
    if (slider == nullptr)
        for (auto* child : knob->getChildren())
            if (auto* s = dynamic_cast<juce::Slider*> (child); s != nullptr && s->isVisible())
            {
                slider = s;
                break;
            }
    if (slider == nullptr || ! slider->getProperties().contains ("valueField"))
        return;

    const auto s = getLocalArea (slider, slider->getLocalBounds()).toFloat();
    const float x = s.getX() + 0.5f, y = s.getY() + 0.5f;
    const float w = juce::jmax (s.getWidth() - 1.0f, 0.0f), h = juce::jmax (s.getHeight() - 1.0f, 0.0f);
    const float radius = h * 0.5f;
    const float p0 = (float) slider->valueToProportionOfLength (slider->getValue());
    // The sum is limited to the knob's travel, so 0.8 with an offset of 0.3 shows at 1.
    const float p1 = juce::jlimit (0.0f, 1.0f, p0 + offset);

    // Restores the clip on return, since paint() goes on to draw cables and jacks outside this
    // field.
    juce::Graphics::ScopedSaveState saved (g);
    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h, juce::jmin (radius, w * 0.5f));
    g.reduceClipRegion (outline);

    g.setColour (white (0.35f));
    // The offset can be negative, so the bar runs from the smaller position to the larger one.
    const float left = x + w * juce::jmin (p0, p1), right = x + w * juce::jmax (p0, p1);
    g.fillRect (juce::Rectangle<float> (left, y + h - 3.0f, right - left, 1.5f));

    // Held off the rounded ends, so that the clip does not cut the marker away at 0 or 1.
    const float xm = juce::jlimit (x + 0.55f * radius, x + w - 0.55f * radius, x + w * p1);
    g.setColour (white (0.16f));
    g.fillRoundedRectangle (xm - 2.6f, y + 2.0f, 5.2f, h - 4.0f, 2.6f);
    g.setColour (juce::Colour (0xf2ffffffu));
    g.fillRoundedRectangle (xm - 0.8f, y + 2.5f, 1.6f, h - 5.0f, 0.8f);
}
