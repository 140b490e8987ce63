// What lies under the pointer (nodes, value texts, the readout panel, the delete prompt,
// marks) and the band lookups several input rules share: the band on a frequency, how far
// it already treats a resonance, and the list of marked resonances.

#include "editor/eq_display/DisplayInput.h"

#include "dsp/eq/BandTypes.h"
#include "editor/eq_display/BandValueEntry.h"
#include "editor/eq_display/DisplayContext.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/HarmonicMarkers.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/NodeAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/RightClickRing.h"
#include "editor/look/EditorSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float nodeHitRadius = 10.0f;

    /** Readout cells and the panel answer presses a little beyond their drawn edges. */
    juce::Rectangle<float> pressArea (juce::Rectangle<float> r) noexcept
    {
        return { r.getX() - 7.0f, r.getY() - 4.0f, r.getWidth() + 14.0f, r.getHeight() + 8.0f };
    }
}

DisplayInput::DisplayInput (DisplayContext& d)
    : display (d),
      model (d.model()),
      animation (d.animation()),
      nodeAnimation (d.nodeAnimation()),
      ring (d.ring()),
      entry (d.entry())
{
}

double DisplayInput::inputNowMs() const
{
    return editorSeams().now();
}

// --- What lies under the pointer ----------------------------------------------------------

int DisplayInput::nodeAt (juce::Point<float> p) const noexcept
{
    // In the 3D view the nodes are hit where the scene puts them (nodePosition).
    int best = -1;
    float bestDistance = nodeHitRadius * nodeHitRadius;
    for (int b = 0; b < numBands; ++b)
    {
        if (! model.isUsed (b))
            continue;
        const auto node = model.nodePosition (b);
        const float dx = node.x - p.x, dy = node.y - p.y;
        const float d = dx * dx + dy * dy;
        // A later band is drawn over an earlier one, so it wins a tie.
        if (d <= bestDistance)
        {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

int DisplayInput::valueTextAt (juce::Point<float> p, int& band) const
{
    band = -1;
    if (! model.readoutsOn || animation.readoutFade < 0.3f || animation.readoutBand < 0 || ! model.isUsed (animation.readoutBand))
        return -1;
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    const int n = model.buildBandReadout (animation.readoutBand, panel, lines);
    for (int i = 0; i < n; ++i)
    {
        const auto& cell = lines[(size_t) i];
        if (cell.kind > ReadoutKind::q)
            continue;   // the slope text opens its menu instead
        if (pressArea ({ cell.x, cell.y, cell.width, cell.height }).contains (p))
        {
            band = animation.readoutBand;
            return cell.kind;
        }
    }
    return -1;
}

bool DisplayInput::readoutPanelContains (juce::Point<float> p) const
{
    if (! model.readoutsOn || animation.readoutFade < 0.3f || animation.readoutBand < 0 || ! model.isUsed (animation.readoutBand))
        return false;
    juce::Rectangle<float> panel;
    std::array<ReadoutCell, 4> lines;
    model.buildBandReadout (animation.readoutBand, panel, lines);
    return pressArea (panel).contains (p);
}

juce::Rectangle<float> DisplayInput::deletePromptBox() const noexcept
{
    constexpr float w = 148.0f, h = 34.0f;
    const auto node = model.nodeAnchor (std::clamp ((int) deletePrompt.band, 0, numBands - 1));
    float x = node.x + 14.0f, y = node.y + 12.0f;
    if (x + w > PlotArea::right ((float) model.getWidth()))
        x = node.x - 14.0f - w;
    if (y + h > PlotArea::bottom ((float) model.getHeight()))
        y = node.y - 12.0f - h;
    return { x, y, w, h };
}

bool DisplayInput::harmonicMarkerAt (juce::Point<float> p, std::int32_t& set, std::int32_t& number) const noexcept
{
    return display.harmonics().harmonicMarkerAt (p, set, number);
}

// --- Band lookup and resonance marks ---------------------------------------------------------

int DisplayInput::bandNearFrequency (float hz) const noexcept
{
    if (! (hz > 0.0f))
        return -1;
    int best = -1;
    float bestOctaves = 1.0f / 24.0f;
    for (int b = 0; b < numBands; ++b)
    {
        if (! model.isUsed (b))
            continue;
        const float f = model.frequency (b);
        if (! (f > 0.0f))
            continue;
        const float octaves = std::abs (std::log2 (f / hz));
        if (octaves < bestOctaves)   // strict: the lower band keeps a tie
        {
            bestOctaves = octaves;
            best = b;
        }
    }
    return best;
}

float DisplayInput::fixedAmountNear (float hz) const noexcept
{
    const int b = bandNearFrequency (hz);
    if (b < 0 || ! model.isOn (b))
        return 0.0f;
    if (! model.bandHasGain (b))
        return 1.0f;   // a cut, notch or band pass removes the resonance whole
    return juce::jlimit (0.0f, 1.0f, (std::abs (model.nodeGain[(size_t) b]) - 0.25f) / 1.5f);
}

float DisplayInput::resonanceVisibility (const ResonanceMark& m) noexcept
{
    if (! m.confirmed)
        return 0.0f;
    const float c = juce::jlimit (0.0f, 1.0f, 1.6f * m.confidence);
    return c * c * (3.0f - 2.0f * c);
}

float DisplayInput::resonanceMarkX (const ResonanceMark& m) const noexcept
{
    return PlotArea::leftEdge
           + std::log (std::max (m.frequency, 0.001f) / 10.0f) / std::log (2500.0f) * (float) PlotArea::width (model.getWidth());
}

const DisplayInput::ResonanceMark* DisplayInput::findResonanceMark (std::int32_t id) const noexcept
{
    for (int i = 0; i < resonanceMarkCount; ++i)
        if (resonanceMarks[(size_t) i].id == id)
            return &resonanceMarks[(size_t) i];
    return nullptr;
}

bool DisplayInput::resonanceMarkAt (juce::Point<float> p, std::int32_t& id) const noexcept
{
    id = -1;
    const float w = (float) model.getWidth(), h = (float) model.getHeight();
    if (resonanceFade < 0.5f || p.x < PlotArea::leftEdge || p.x > PlotArea::right (w) || p.y < PlotArea::topEdge
        || p.y > PlotArea::bottom (h))
        return false;
    // A mark's height follows the analyser trace under it; without a detector there is
    // no mark to place, so only the horizontal distance decides here.
    float best = 18.0f;
    for (int i = 0; i < resonanceMarkCount; ++i)
    {
        const auto& m = resonanceMarks[(size_t) i];
        if (resonanceVisibility (m) < 0.25f)
            continue;
        const float d = std::abs (resonanceMarkX (m) - p.x);
        if (d <= best)
        {
            best = d;
            id = m.id;
        }
    }
    return id >= 0;
}

int DisplayInput::pressResonance (std::int32_t id, juce::Point<float> p)
{
    display.shared.needsRepaint = true;
    const auto* m = findResonanceMark (id);
    if (m == nullptr)
        return -1;
    const int near = bandNearFrequency (m->frequency);
    if (near >= 0)
    {
        selectBand (near);
        return near;
    }
    return addBandAt (p, BandSpec { m->frequency, -juce::jlimit (3.0f, 12.0f, m->depth), m->q, BandShape::bell });
}

int DisplayInput::fixAllResonances()
{
    std::array<int, 64> candidates {};
    int n = 0;
    for (int i = 0; i < resonanceMarkCount; ++i)
    {
        const auto& m = resonanceMarks[(size_t) i];
        if (resonanceVisibility (m) > 0.5f && bandNearFrequency (m.frequency) < 0)
            candidates[(size_t) n++] = i;
    }
    std::stable_sort (candidates.begin(), candidates.begin() + n,
                      [this] (int a, int b) { return resonanceMarks[(size_t) a].score > resonanceMarks[(size_t) b].score; });

    int created = 0;
    for (int k = 0; k < n; ++k)
    {
        const auto& m = resonanceMarks[(size_t) candidates[(size_t) k]];
        const BandSpec spec { m.frequency, -juce::jlimit (3.0f, 12.0f, m.depth), m.q, BandShape::bell };
        if (addBandAt ({ resonanceMarkX (m), 22.0f }, spec) < 0)
            break;   // no free slot left
        ++created;
    }
    return created;
}

void DisplayInput::selectBand (int band)
{
    model.selectedBand = band;
    if (display.shared.onBandSelected)
        display.shared.onBandSelected (band);
}
