/*
 * Draws outlines from coverage tables held outside the renderer, through the renderer's own
 * current state. The shape calls at the end turn their numbers into a key and a path builder for
 * KeptFills::fill, which refreshes its slot when needed and tries fillAcrossClip before
 * fillCoverage. That order matters: fillCoverage answers a shape that crosses the clip with a
 * plain fillPath, which rebuilds the table every time. State pointers are borrowed from the
 * graphics context, never owned here.
 */
#include "editor/look/KeptCoverage.h"

namespace keptcoverage
{
    namespace
    {
        /** Reaches the renderer's stack of states, a protected member of its base. */
        struct SoftwareStateOf : juce::LowLevelGraphicsSoftwareRenderer
        {
            static SoftwareState* get (juce::Graphics& g)
            {
                auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
                if (renderer == nullptr)
                    return nullptr;
                // Naming the member through the derived class satisfies protected access, while
                // the pointer's type still belongs to the base, so it can be applied to a renderer
                // that is not a SoftwareStateOf.
                constexpr auto stateStack = &SoftwareStateOf::stack;
                return (renderer->*stateStack).operator->();
            }
        };
    }

    SoftwareState* softwareStateOf (juce::Graphics& g) { return SoftwareStateOf::get (g); }

    juce::AffineTransform deviceTransformOf (const SoftwareState* state)
    {
        return state != nullptr ? state->transform.getTransformWith ({}) : juce::AffineTransform();
    }

    Coverage coverageOf (const juce::Path& outline, const juce::AffineTransform& transform, bool kept)
    {
        // The extra pixel on each side keeps the outline's edges off the table's border: bounds
        // from 2.3 to 5.6 round out to 2..6 and widen to 1..7.
        const auto area = outline.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1);
        Coverage coverage (new SoftwareState::EdgeTableRegionType (area, outline, transform));
        if (kept)
            coverage->edgeTable.optimiseTable();
        return coverage;
    }

    void fillCoverage (juce::Graphics& g, SoftwareState* state, const Coverage& coverage, const juce::Path& outline, bool kept,
                       KeptDraw drawKept, void* context)
    {
        if (state == nullptr || coverage == nullptr)
        {
            g.fillPath (outline);
            return;
        }
        if (state->clip == nullptr)
            return;
        const auto clip = state->clip->getClipBounds();
        const auto area = coverage->edgeTable.getMaximumBounds();
        // Tested before containment, since a shape wholly outside the clip is not contained either
        // and would cost a needless fillPath.
        if (! area.intersects (clip))
            return;
        // Across the clip's edge the renderer's own fill moves the outside edges onto the
        // edge, which changes the last pixels inside a little: there, fill as it does.
        if (! clip.contains (area))
        {
            g.fillPath (outline);
            return;
        }
        auto* rectangles = dynamic_cast<SoftwareState::RectangleListRegionType*> (state->clip.get());
        // Filling may cut the table to the clip in place. A table that is not kept can take that,
        // so it must not be reused afterwards.
        if (! kept || (rectangles != nullptr && rectangles->clip.containsRectangle (area)))
        {
            if (kept && drawKept != nullptr && drawKept (*state, context))
                return;
            state->fillShape (coverage.get(), false);
        }
        else
            state->fillShape (*new SoftwareState::EdgeTableRegionType (*coverage), false);
    }

    bool KeptFills::fillAcrossClip (SoftwareState* state, Slot& slot)
    {
        if (state == nullptr || slot.coverage == nullptr || state->clip == nullptr)
            return false;
        const auto clip = state->clip->getClipBounds();
        const auto area = slot.coverage->edgeTable.getMaximumBounds();
        auto* rectangles = dynamic_cast<SoftwareState::RectangleListRegionType*> (state->clip.get());
        // Shapes wholly inside or outside the clip, and clips of any other form, are left to
        // fillCoverage.
        if (clip.contains (area) || ! area.intersects (clip) || rectangles == nullptr || rectangles->clip.getNumRectangles() != 1)
            return false;
        // The renderer's fill: its table for the clip's bounds (which the clip then leaves
        // as it is), nothing where the outline's bounds miss the clip.
        if (slot.clipped == nullptr || slot.clippedFor != clip)
        {
            const auto transform = deviceTransformOf (state);
            // The old table is dropped before the bounds test, so one made for an earlier clip
            // cannot survive when the outline misses the new one.
            slot.clippedFor = clip;
            slot.clipped = nullptr;
            if (slot.outline.getBoundsTransformed (transform).getSmallestIntegerContainer().intersects (clip))
                slot.clipped = new SoftwareState::EdgeTableRegionType (clip, slot.outline, transform);
        }
        if (slot.clipped != nullptr)
            state->fillShape (slot.clipped.get(), false);
        // True even when nothing was drawn: the kept table is a pixel wider than the outline, so
        // it can touch a clip the outline misses, and the caller must still stop there.
        return true;
    }

    void KeptFills::line (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness)
    {
        // The leading number tells the kinds of shape apart. A line and a ring both have six
        // numbers, so without it a slot could match the wrong outline.
        const float key[] { 1.0f, a.x, a.y, b.x, b.y, thickness };
        fill (g, key, 6, [&] (juce::Path& p) { p.addLineSegment ({ a, b }, thickness); });
    }

    void KeptFills::ellipse (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const float key[] { 2.0f, area.getX(), area.getY(), area.getWidth(), area.getHeight() };
        fill (g, key, 5, [&] (juce::Path& p) { p.addEllipse (area); });
    }

    void KeptFills::ring (juce::Graphics& g, juce::Rectangle<float> area, float thickness)
    {
        // Widening and narrowing by half the thickness gives a stroke of even width for a circle,
        // not for a stretched ellipse.
        jassert (area.getWidth() == area.getHeight());
        const float key[] { 3.0f, area.getX(), area.getY(), area.getWidth(), area.getHeight(), thickness };
        fill (g, key, 6, [&] (juce::Path& p)
        {
            p.addEllipse (area.expanded (thickness * 0.5f));
            p.addEllipse (area.reduced (thickness * 0.5f));
            // Even-odd filling leaves the hole: with width 20 and thickness 2 the ellipses are 22
            // and 18 wide, and points inside both count twice, so they stay empty.
            p.setUsingNonZeroWinding (false);
        });
    }
}
