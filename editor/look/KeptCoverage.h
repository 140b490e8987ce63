#pragma once

// Shapes whose scanline coverage is worked out once and filled again on later frames.
//
// JUCE's software renderer turns an outline into coverage (an edge table) on every fill,
// and for a frame of many strokes that is much of its cost. A shape that stays where it
// was from one frame to the next can keep its coverage and be filled straight from it,
// giving the same pixels. Under any other renderer the fills fall back to fillPath.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace keptcoverage
{
    using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;
    /** A shape's scanline coverage, in the form the software renderer fills. */
    using Coverage = juce::ReferenceCountedObjectPtr<SoftwareState::EdgeTableRegionType>;

    /** The software renderer's current drawing state, or null under any other renderer.
        A saved or restored state replaces the object: look it up again after either. */
    SoftwareState* softwareStateOf (juce::Graphics&);

    /** The device transform fills go through (the identity without a software state). */
    juce::AffineTransform deviceTransformOf (const SoftwareState*);

    /** The coverage a fill of the outline would give under the transform: the same edges,
        in a table just large enough for them, so nothing is clipped away. `kept`: the
        table is compacted, as it is filled on many frames. */
    Coverage coverageOf (const juce::Path& outline, const juce::AffineTransform& transform, bool kept = true);

    /** What g.fillPath (outline) draws with the current fill, from the coverage worked out
        beforehand under the state's transform. A kept coverage is filled as it is where the
        clip is plain rectangles that hold all of it (the fill then leaves it unchanged),
        else from a copy, which the clip may cut. Where a kept coverage would be filled as
        it is, `drawKept (state, context)` may draw it another way first: it returns true
        when it drew the fill. */
    using KeptDraw = bool (*) (SoftwareState&, void* context);
    void fillCoverage (juce::Graphics&, SoftwareState*, const Coverage&, const juce::Path& outline, bool kept = true,
                       KeptDraw drawKept = nullptr, void* context = nullptr);

    /** A run of fills drawn in the same order every frame, each keeping its outline and
        coverage until what it was made from changes. A frame calls begin, then one fill
        per shape; a fill whose key (the numbers the outline is made from) and transform
        match the same slot's last ones fills its kept coverage without remaking it. */
    class KeptFills
    {
    public:
        /** Starts a frame's run at the first slot. */
        void begin() noexcept { next = 0; }

        /** Fills the next slot's shape. `make (juce::Path&)` writes the outline into an
            empty path and is only called when the key or the transform changed. */
        template <typename Make>
        void fill (juce::Graphics& g, const float* key, int keyLength, Make&& make)
        {
            auto& slot = slotFor();
            auto* state = softwareStateOf (g);
            const auto transform = deviceTransformOf (state);
            const bool same = slot.made && slot.transform == transform && slot.key.size() == (size_t) keyLength
                              && std::equal (key, key + keyLength, slot.key.begin());
            if (! same)
            {
                slot.key.assign (key, key + keyLength);
                slot.transform = transform;
                slot.outline.clear();
                make (slot.outline);
                slot.coverage = state != nullptr && ! slot.outline.isEmpty() ? coverageOf (slot.outline, transform) : Coverage();
                slot.clipped = nullptr;
                slot.made = true;
                ++remade;
            }
            else if (state != nullptr && slot.coverage == nullptr && ! slot.outline.isEmpty())
            {
                slot.coverage = coverageOf (slot.outline, transform);   // first made under another renderer
            }
            if (slot.outline.isEmpty())
                return;
            if (fillAcrossClip (state, slot))
                return;
            fillCoverage (g, state, slot.coverage, slot.outline);
        }

        /** g.drawLine (a, b, thickness), kept. */
        void line (juce::Graphics&, juce::Point<float> a, juce::Point<float> b, float thickness);
        /** g.fillEllipse (area), kept. */
        void ellipse (juce::Graphics&, juce::Rectangle<float> area);
        /** g.drawEllipse (area, thickness) of a circle, kept. */
        void ring (juce::Graphics&, juce::Rectangle<float> area, float thickness);

        /** How many outlines were made since the start (tests). */
        int remade = 0;

    private:
        struct Slot
        {
            bool made = false;
            std::vector<float> key;
            juce::AffineTransform transform;
            juce::Path outline;
            Coverage coverage;
            /** The renderer's own coverage of the outline for a clip of one rectangle it
                crosses, and that rectangle. */
            Coverage clipped;
            juce::Rectangle<int> clippedFor;
        };
        /** Where the shape crosses the edge of a clip of one rectangle, what g.fillPath
            draws there (the renderer's coverage for the clip's bounds), kept while the
            outline and the clip hold still; false (nothing drawn) elsewhere. */
        static bool fillAcrossClip (SoftwareState*, Slot&);
        Slot& slotFor()
        {
            if (next >= slots.size())
                slots.emplace_back();
            return slots[next++];
        }
        std::vector<Slot> slots;
        size_t next = 0;
    };
}
