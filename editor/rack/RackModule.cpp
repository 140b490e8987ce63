#include "editor/rack/RackModule.h"

#include "editor/rack/RackStyle.h"
#include "editor/units/RackKindRows.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/RackStage.h"

#include <cmath>

namespace
{
    /** The kinds that run through the slot dispatch report a gain reduction. */
    bool hasGainReductionMeter (int kind) noexcept
    {
        return isDispatchedKind (kind);
    }

    /** A meter as the audio thread left it; a value that is not a number (a fault upstream)
        reads as the meter's rest, so that one bad block cannot stick the needles, the
        ballistics and the lamps for the faceplate's life. */
    float meterValue (const std::atomic<float>& meter, float rest) noexcept
    {
        const float v = meter.load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : rest;
    }

    /** Instant attack, 0.12 s release: a reduction shows at once and falls back slowly. */
    float followReduction (float shown, float target, float dt) noexcept
    {
        if (target > shown)
            return target;
        const float next = shown + (target - shown) * (1.0f - std::exp (-dt / 0.12f));
        // The last thousandth of a dB is no movement anyone sees: the meter lands, and a
        // meter at rest repaints nothing.
        return next - target < 0.001f ? target : next;
    }

    /** A step of a glide towards its target that lands on it once within 0.0001 (no
        pixel tells them apart), so that the glide ends instead of creeping on. */
    float glide (float value, float target, float fraction) noexcept
    {
        const float next = value + (target - value) * fraction;
        return std::abs (target - next) < 0.0001f ? target : next;
    }

    /** The lamp's glow for a reduction, or -1 for a kind whose lamp does not follow it. */
    float heatTarget (int kind, float gr) noexcept
    {
        const float full = rackkinds::row (kind).faceplate.heatFullDb;
        return full > 0.0f ? juce::jlimit (0.0f, 1.0f, gr / full) : -1.0f;
    }

    juce::Rectangle<int> grownOut (juce::Rectangle<float> r, float n)
    {
        const juce::Rectangle<float> g (r.getX() - n, r.getY() - n, juce::jmax (0.0f, r.getWidth() + 2.0f * n),
                                        juce::jmax (0.0f, r.getHeight() + 2.0f * n));
        return g.getSmallestIntegerContainer();
    }
}

FaceplateColours faceplateColoursFor (int kind) noexcept
{
    // The empty bay and anything outside the kinds wear the Compressor's colours.
    const bool module = kind > ModuleKind::empty && kind <= lastModuleKind;
    const auto& f = rackkinds::row (module ? kind : ModuleKind::compressor).faceplate;
    return { juce::Colour (f.face), juce::Colour (f.ink), juce::Colour (f.label) };
}

RackModule::RackModule (const EditorServices& p, int bayIndex, int kindIndex, bool twoUnitFlag, bool previewFlag)
    : bay (juce::jlimit (0, 7, bayIndex)),
      kind ((ModuleKind) juce::jlimit ((int) ModuleKind::compressor, (int) lastModuleKind, kindIndex)),
      twoUnit (twoUnitFlag || moduleKindsDetail::inMask (twoUnitKindMask, kindIndex)),
      preview (previewFlag),
      processor (p)
{
    setSize (width(), height);
    const auto colours = faceplateColoursFor (kind);
    faceColour = colours.face;
    inkColour = colours.ink;
    labelColour = colours.label;

    const auto raw = [this] (const char* suffix) { return processor.parameters.getRawParameterValue (bayParamId (bay, suffix)); };
    reads.on = raw ("on");
    if (auto* suffix = rackkinds::row (kind).faceplate.modelSuffix)
        reads.model = raw (suffix);
    if (kind == ModuleKind::dualComp)
    {
        reads.ms = raw ("d_ms");
        reads.link = raw ("d_link");
    }
    if (kind == ModuleKind::saturation)
        reads.drive = raw ("s_drive");

    buildFaceplate();
    // What the first paint draws: the frames repaint only what moves from there.
    hoverNow.reserve ((size_t) knobs.size() + 3);
    hoverShown.reserve ((size_t) knobs.size() + 3);
    hoverNow.assign ((size_t) knobs.size() + 3, -1.0e30);
    std::fill (hoverNow.begin(), hoverNow.begin() + 3, 0.0);
    shown = shownValues (reads.on != nullptr && reads.on->load (std::memory_order_relaxed) > 0.5f);
}

RackKnob* RackModule::addKnob (const juce::String& suffix, float x, float y, float diameter, const juce::String& label,
                               int style, bool reversed, std::vector<float> snapValues, juce::StringArray scaleLabels)
{
    auto* knob = knobs.add (std::make_unique<RackKnob>());
    knob->style = style;
    knob->bodyColour = juce::Colour (style == knobstyle::colouredKnurled ? 0xff161616u
                                     : style == knobstyle::pointer       ? 0xff1b1b1bu
                                                                         : 0xff1a1a1au);
    knob->bindParameter (findParam (suffix), reversed, std::move (snapValues), preview);
    const float side = diameter + 4.0f;
    knob->setBounds (juce::roundToInt (x - side * 0.5f), juce::roundToInt (y - side * 0.5f),
                     juce::roundToInt (side), juce::roundToInt (side));
    addAndMakeVisible (knob);

    FaceplateKnob entry;
    entry.knob = knob;
    entry.x = x;
    entry.y = y;
    entry.diameter = diameter;
    entry.label = label;
    entry.scaleLabels = std::move (scaleLabels);
    knobEntries.push_back (std::move (entry));
    return knob;
}

RackSwitch* RackModule::addSwitch (std::function<bool()> getter, std::function<void (bool)> setter, float x, float y,
                                   const juce::String& upperLabel, const juce::String& lowerLabel)
{
    auto* sw = switches.add (std::make_unique<RackSwitch>());
    sw->getter = std::move (getter);
    if (! preview)
        sw->setter = std::move (setter);
    sw->setBounds (juce::roundToInt (x - 8.0f), juce::roundToInt (y - 12.0f), 16, 24);
    addAndMakeVisible (sw);
    switchEntries.push_back ({ sw, upperLabel, lowerLabel });
    return sw;
}

juce::RangedAudioParameter* RackModule::findParam (const juce::String& suffix) const
{
    return processor.parameters.getParameter (bayParamId (bay, suffix));
}

float RackModule::paramValue (const juce::String& suffix) const
{
    if (auto* v = processor.parameters.getRawParameterValue (bayParamId (bay, suffix)))
        return v->load (std::memory_order_relaxed);
    return 0.0f;
}

void RackModule::setParamPlain (const juce::String& suffix, float plainValue)
{
    auto* p = findParam (suffix);
    if (p == nullptr)
        return;
    const auto& range = p->getNormalisableRange();
    p->beginChangeGesture();
    p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    p->endChangeGesture();
}

// --- Mouse routing -----------------------------------------------------------------------------

void RackModule::mouseDown (const juce::MouseEvent& e)
{
    if (preview)
        return;
    if (e.mods.isRightButtonDown())
    {
        if (onMenu) onMenu (bay);
        return;
    }
    const auto at = e.getPosition();
    if (removeArea().contains (at) || editArea().contains (at))
        return;
    if (onPress) onPress (bay, e);
}

void RackModule::mouseDrag (const juce::MouseEvent& e)
{
    if (preview || e.mods.isRightButtonDown())
        return;
    if (onDrag) onDrag (bay, e);
}

void RackModule::mouseUp (const juce::MouseEvent& e)
{
    if (preview || e.mods.isRightButtonDown())
        return;
    const auto at = e.getPosition();
    if (! e.mouseWasDraggedSinceMouseDown())
    {
        if (removeArea().contains (at)) { if (onRemove) onRemove (bay); return; }
        if (editArea().contains (at))   { if (onEdit) onEdit (bay); return; }
    }
    if (onRelease) onRelease (bay, e);
}

void RackModule::mouseMove (const juce::MouseEvent& e)
{
    if (preview)
        return;
    const auto at = e.getPosition();
    const bool overRemove = removeArea().contains (at), overEdit = editArea().contains (at);
    if (overRemove != hoverRemove || overEdit != hoverEdit)
    {
        hoverRemove = overRemove;
        hoverEdit = overEdit;
        repaint();
    }
    setMouseCursor (overRemove || overEdit ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::DraggingHandCursor);
}

void RackModule::mouseExit (const juce::MouseEvent&)
{
    if (preview)
        return;
    if (hoverRemove || hoverEdit)
    {
        hoverRemove = hoverEdit = false;
        repaint();
    }
}

// --- The frame tick ----------------------------------------------------------------------------

void RackModule::request (juce::Rectangle<float> area, float grow)
{
    const auto r = grownOut (area, grow);
    frameRepaints.add (r);
    repaint (r);
}

void RackModule::requestWhole()
{
    if (! frameRepaints.whole)
    {
        frameRepaints.whole = true;
        frameRepaints.add (getLocalBounds());
    }
    repaint();
}

int RackModule::currentModelValue() const
{
    const float v = reads.model != nullptr ? reads.model->load (std::memory_order_relaxed) : 0.0f;
    if (kind == ModuleKind::dl88)
        return (int) std::lround (v);
    if (kind == ModuleKind::px5)
        return juce::jlimit (0, 2, (int) v);
    return (int) v;
}

void RackModule::rebindVariantKnobs (int set)
{
    static const char* const sets[] = { "px_", "px_m", "px_s" };
    for (auto& v : variantKnobs)
        v.knob->bindParameter (findParam (sets[juce::jlimit (0, 2, set)] + v.baseSuffix), false, v.snapValues, false);
}

void RackModule::applyModelChange (int model)
{
    switch ((int) kind)
    {
        case ModuleKind::px5:
            // A turn of one of the set's knobs keeps its parameter until it ends: rebinding
            // mid-gesture would send the end to the new parameter and leave the old one's
            // gesture open in the host. The change is taken at the first frame after release.
            for (const auto& v : variantKnobs)
                if (v.knob->isHeld() || v.knob->isMouseButtonDown())
                    return;
            lastModel = model;
            rebindVariantKnobs (model);
            requestWhole();
            break;
        case ModuleKind::fet76:
            lastModel = model;
            applyFetRatioLabels();
            background = {};
            requestWhole();
            break;
        case ModuleKind::tl17:
            lastModel = model;
            applyTubeLimiterLabels();
            background = {};
            requestWhole();
            break;
        case ModuleKind::tp610:
            lastModel = model;
            requestWhole();
            break;
        default:
            lastModel = model;
            request (modelBounds, 2.0f);
            break;
    }
}

void RackModule::frameTick (float dt)
{
    if (preview)
        return;
    frameRepaints.clear();
    bool moved = false;
    dt = std::isfinite (dt) ? juce::jmax (0.0f, dt) : 0.0f;

    // 1. Knobs follow their parameters, except one the user is turning.
    for (auto* knob : knobs)
    {
        if (knob->parameter == nullptr || knob->preview || knob->isHeld() || knob->isMouseButtonDown())
            continue;
        const double v = knob->parameterValueFor (knob->parameter->getValue());
        if (std::abs (v - knob->getValue()) > 0.00001)
        {
            knob->setPositionFromParameter (v);
            moved = true;
        }
    }

    // 2. The accent colour, and switches whose state changed under them.
    const auto accentNow = rackAccentColour (processor);
    for (auto* sw : switches)
    {
        if (sw->colour != accentNow)
        {
            sw->colour = accentNow;
            sw->repaint();
            moved = true;
        }
        else if (sw->getter && sw->getter() != sw->lastDrawnState)
        {
            sw->repaint();
            moved = true;
        }
    }
    if (accent != accentNow)
    {
        accent = accentNow;
        requestWhole();
    }

    // 3. Model and set switches.
    if (reads.model != nullptr)
    {
        const int model = currentModelValue();
        if (model != lastModel)
        {
            applyModelChange (model);
            moved = true;
        }
    }

    // 4. The bay's IN switch.
    const bool in = reads.on != nullptr && reads.on->load (std::memory_order_relaxed) > 0.5f;
    const auto& slot = processor.rack.rackSlots[(size_t) bay];

    // 5. Gain reduction and the needle.
    const float k = 1.0f - std::exp (-dt / 0.09f);
    if (hasGainReductionMeter (kind))
    {
        const float t = in ? meterValue (kind == ModuleKind::dualComp ? slot.dualReduction[0] : slot.gainReduction, 0.0f) : 0.0f;
        gr = followReduction (gr, t, dt);
        needle = glide (needle, grNeedlePosition (gr), k);
    }

    // 6. The second channel of the dual compressor and its link.
    if (kind == ModuleKind::dualComp)
    {
        const float t2 = in ? meterValue (slot.dualReduction[1], 0.0f) : 0.0f;
        gr2 = followReduction (gr2, t2, dt);
        needle2 = glide (needle2, grNeedlePosition (gr2), k);

        const int ms = reads.ms != nullptr && reads.ms->load (std::memory_order_relaxed) > 0.5f ? 1 : 0;
        const int link = reads.link != nullptr && reads.link->load (std::memory_order_relaxed) > 0.5f ? 1 : 0;
        if (ms != lastMs || link != lastLink)
        {
            lastMs = ms;
            lastLink = link;
            // Linked, the second channel follows the first: its own knobs go faint and
            // cannot be grabbed.
            for (auto* knob : knobs)
                if (knob->getX() >= 80 && knob->getY() < 224)
                {
                    knob->setAlpha (link != 0 ? 89.0f / 255.0f : 1.0f);
                    knob->setInterceptsMouseClicks (link == 0, link == 0);
                }
            requestWhole();
        }
    }

    // 7. The RMS compressor's backlight.
    if (kind == ModuleKind::rms160Compressor)
    {
        inLevel = meterValue (slot.inputDb, -120.0f);
        const float target = in ? juce::jlimit (0.0f, 1.0f, (inLevel + 48.0f) / 42.0f + juce::jlimit (0.0f, 1.0f, gr / 10.0f) * 0.15f)
                                : 0.0f;
        const float T = target > lampGlow ? 0.04f : 0.22f;
        lampGlow = glide (lampGlow, target, 1.0f - std::exp (-dt / T));
    }

    // 8. The lamp.
    float h = heatTarget (kind, gr);
    if (kind == ModuleKind::cs4k)
        h = in ? juce::jlimit (0.0f, 1.0f, (meterValue (slot.outputDb, -120.0f) + 40.0f) / 40.0f) : 0.0f;
    if (kind == ModuleKind::saturation)
    {
        const float drive = reads.drive != nullptr ? reads.drive->load (std::memory_order_relaxed) : 0.0f;
        const float peak = meterValue (processor.rack.saturationSlots[(size_t) bay].inputMeter, -120.0f);
        h = juce::jlimit (0.0f, 1.0f, (drive + peak + 14.0f) / 22.0f);
    }
    if (h >= 0.0f)
    {
        const float T = h > heat ? 0.05f : 0.35f;
        heat = glide (heat, h, 1.0f - std::exp (-dt / T));
    }

    // 9. The Multiband's four band bars.
    if (kind == ModuleKind::multiband)
    {
        const auto& unit = processor.rack.bayUnits[(size_t) bay];
        for (size_t i = 0; i < bandGr.size(); ++i)
            bandGr[i] = followReduction (bandGr[i], in ? meterValue (unit.bandReduction[i], 0.0f) : 0.0f, dt);
    }

    // 10. The display, the second meter, the RMS lamps and the IN lamp repaint only when
    //     what they draw from changed since they were last asked to: a meter at rest, a
    //     lamp that holds its glow, draws the same pixels again.
    const auto now = shownValues (in);
    // A lamp's glow reaches up to 12 px beyond it.
    if (now.display != shown.display)
        request (displayBounds, kind == ModuleKind::rms160Compressor ? 12.0f : h >= 0.0f ? 14.0f : 8.0f);
    if (now.rmsLamps != shown.rmsLamps)
        request (lampBounds, 10.0f);
    if (now.needle2 != shown.needle2)
        request (display2Bounds, 8.0f);
    if (now.inLamp != shown.inLamp)
        request (inLampArea(), 0.0f);
    shown = now;

    // 11. Hover: the remove button and the value bubbles show while the pointer is over;
    //     they repaint when the pointer comes or goes, or a bubble's value moves.
    const bool over = isMouseOver (true);
    if (over != mouseOver)
    {
        mouseOver = over;
        if (! over)
            hoverRemove = hoverEdit = false;
    }
    hoverShown.swap (hoverNow);
    hoverNow.clear();
    hoverNow.push_back (mouseOver ? 1.0 : 0.0);
    hoverNow.push_back (hoverRemove ? 1.0 : 0.0);
    hoverNow.push_back (hoverEdit ? 1.0 : 0.0);
    for (auto* knob : knobs)
        hoverNow.push_back (knob->isHeld() || knob->isMouseOverOrDragging() ? knob->getValue() : -1.0e30);
    if (hoverNow != hoverShown)
        requestWhole();
    still = ! moved && frameRepaints.count == 0;
}

RackModule::ShownValues RackModule::shownValues (bool in) const noexcept
{
    ShownValues v;
    const auto colour = (double) accent.getARGB();
    v.display = { in ? 1.0 : 0.0, colour, gr, needle, lampGlow, heat, bandGr[0], bandGr[1], bandGr[2], bandGr[3], inLevel > -70.0f ? 1.0 : 0.0 };
    v.rmsLamps = { in ? 1.0 : 0.0, gr > 0.05f ? 1.0 : 0.0, inLevel > -70.0f ? 1.0 : 0.0 };
    v.needle2 = { needle2, in ? 1.0 : 0.0 };
    v.inLamp = { in ? 1.0 : 0.0, colour };
    return v;
}

// --- The snapshot ------------------------------------------------------------------------------

juce::Image RackModule::renderSnapshot (float scale)
{
    const int w = juce::jmax (1, juce::roundToInt ((float) width() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) height * scale));
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    paintEntireComponent (g, true);
    return image;
}
