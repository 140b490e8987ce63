/*
 * Keeps the on-screen rack in step with the processor's eight bays. Edits go to bayOperations
 * first; syncBaysWithProcessor then compares each bay with the kind and width mirrors and rebuilds
 * the faceplates that differ. frameTick polls the rest, such as settings, accent, switches, meters
 * and clocks, and records the areas it asks to repaint. resized works out scale, pitch and origin,
 * which layoutModules and the hit tests share, so a new bay count has to pass through it before
 * bays are measured. Closing up empty bays waits while a module is dragged or the browser is
 * visible.
 */
#include "editor/rack/RackScreen.h"

#include "editor/look/EditorSeams.h"
#include "editor/rack/RackNames.h"
#include "editor/rack/RackStyle.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/RackServices.h"
#include "processor/RackStage.h"

#include <cmath>

// The stored count can never hide a module: with 3 stored and a module in bay index 4, the loop
// gives last = 5 and five bays are shown. A state without the property counts as one bay.
int visibleBayCount (const EditorServices& p)
{
    int last = 0;
    for (int bay = 0; bay < 8; ++bay)
        if (p.bayOperations.findBayOwner (bay) >= 0)
            last = bay + 1;
    const int stored = (int) p.parameters.state.getProperty ("rackBays", 1);
    return juce::jlimit (1, 8, juce::jmax (last, stored));
}

namespace
{
    // A state that has no such property yet counts as having the slot switched on.
    bool readAddBay (const EditorServices& p)
    {
        return (bool) p.parameters.state.getProperty ("rackAddBay", true);
    }
}

RackScreen::RackScreen (const EditorServices& p)
    : browser (*this),
      processor (p)
{
    browser.setWantsKeyboardFocus (true);
    browser.setVisible (false);
    addBayOn = readAddBay (processor);
    setWantsKeyboardFocus (true);

    for (int bay = 0; bay < 8; ++bay)
    {
        // The mirror starts at a value no bay kind uses, so the first sync treats the bay as
        // changed, even an empty one, and lays the rack out.
        kindMirror[(size_t) bay] = -1;
        unitMirror[(size_t) bay] = 0;
        // The pointer is looked up once and kept, so per-frame reads need no search by id. It is
        // null if the parameter does not exist, which is why its readers test it.
        onValues[(size_t) bay] = processor.parameters.getRawParameterValue (bayParamId (bay, "on"));
        appearProgress[(size_t) bay] = 1.0f;
        auto sw = std::make_unique<RackSwitch>();
        // bay is captured by value because the lambda outlives this loop; this has to outlive the
        // switch.
        sw->getter = [this, bay] { return bayOn (bay); };
        sw->setter = [this, bay] (bool on) { setBayOn (bay, on); };
        sw->setTooltip ("IN: switch the module in this bay in (up) or out (down) - out, the signal passes it untouched");
        addAndMakeVisible (*sw);
        inSwitches[(size_t) bay] = std::move (sw);
    }
    // Added without being made visible, and after the switches, so it lies above them once it is
    // opened.
    addChildComponent (browser);
}

void RackScreen::visibilityChanged()
{
    // The hold follows this component's own visible flag; when that goes off, null is passed in
    // place of the readers.
    monoScopeReading.hold (isVisible() ? &processor.analysis.monoScopeReaders : nullptr);
}

RackScreen::~RackScreen()
{
    // Children and images are let go while the rest of the object still stands: the switches and
    // faceplates hold lambdas that capture this, and the browser was built with a reference to it.
    browser.cards.clear();
    for (auto& t : thumbnails)
        t = {};
    for (auto& s : inSwitches)
        s.reset();
    for (auto& m : modules)
        m.reset();
    retired.clear();
}

BayOperations& RackScreen::getProcessorBays() const noexcept { return processor.bayOperations; }

// --- Bay reads --------------------------------------------------------------------------------

int RackScreen::ownerOf (int bay) const { return processor.bayOperations.findBayOwner (bay); }
int RackScreen::kindAt (int bay) const { return getBayKind (processor, bay); }

// Only the bay that owns a module can be on. A two-unit module in bays 2 and 3 is owned by bay 2,
// so bay 3 answers false and the module is not counted twice in the meters.
bool RackScreen::bayOn (int bay) const
{
    if (ownerOf (bay) != bay)
        return false;
    auto* v = onValues[(size_t) bay];
    return v != nullptr && v->load (std::memory_order_relaxed) > 0.5f;
}

// The begin and end calls bracket the change so that a host recording automation sees one complete
// touch. The value is in the normalised range 0 to 1.
void RackScreen::setBayOn (int bay, bool on)
{
    auto* p = processor.parameters.getParameter (bayParamId (bay, "on"));
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (on ? 1.0f : 0.0f);
    p->endChangeGesture();
}

void RackScreen::bayKindAndUnits (int bay, int& kind, int& units) const
{
    kind = kindAt (bay);
    units = kind != ModuleKind::empty ? processor.bayOperations.bayUnitCount (bay) : 0;
}

// --- Sync -------------------------------------------------------------------------------------

void RackScreen::syncBaysWithProcessor()
{
    // Outside a faceplate's own handler no replaced faceplate is still running.
    if (faceplateCallbacks == 0)
        retired.clear();
    bool changed = false;
    for (int bay = 0; bay < 8; ++bay)
    {
        int kind = 0, units = 0;
        bayKindAndUnits (bay, kind, units);
        // The width is compared as well as the kind, because layoutModules draws a two-unit
        // faceplate at half width when it has a single bay.
        if (kind == kindMirror[(size_t) bay] && units == unitMirror[(size_t) bay])
            continue;

        if (auto& old = modules[(size_t) bay])
        {
            // The sync may run inside this faceplate's own mouse handler: hide it now and
            // free it at the next frame.
            if (dragBay == bay)
            {
                // The dragged faceplate is about to go, so the drag ends with it. A dragBay left
                // set would also keep compactBays from ever running.
                dragBay = dropBay = -1;
                dragging = dropAllowed = false;
            }
            old->setVisible (false);
            removeChildComponent (old.get());
            old->onEdit = nullptr;
            old->onRemove = nullptr;
            old->onMenu = nullptr;
            old->onPress = nullptr;
            old->onDrag = nullptr;
            old->onRelease = nullptr;
            retired.push_back (std::move (old));
        }
        kindMirror[(size_t) bay] = kind;
        unitMirror[(size_t) bay] = units;
        // Only the bay just placed by the user starts its appear animation at 0; a faceplate
        // rebuilt for another reason, such as a loaded state, is there at once. lastPlacedBay is
        // used up here so that a later rebuild of the same bay does not animate again.
        appearProgress[(size_t) bay] = bay == lastPlacedBay ? 0.0f : 1.0f;
        if (bay == lastPlacedBay)
            lastPlacedBay = -1;

        if (kind != ModuleKind::empty)
        {
            auto m = std::make_unique<RackModule> (processor, bay, kind, isTwoUnitKind (kind), false);
            buildFaceplateCallbacks (*m);
            addAndMakeVisible (*m);
            modules[(size_t) bay] = std::move (m);
            // The new faceplate was added on top of the other children, so an open browser has to
            // be raised above it again. The false leaves the keyboard focus where it is.
            browser.toFront (false);
        }
        changed = true;
    }
    if (changed)
    {
        layoutModules();
        askWhole();
    }
}

void RackScreen::buildFaceplateCallbacks (RackModule& m)
{
    // Counts the faceplate handlers now on the call stack, and counts down again on every way out.
    // syncBaysWithProcessor reads it to tell whether a replaced faceplate may still be running.
    struct InCallback
    {
        explicit InCallback (int& d) : depth (d) { ++depth; }
        ~InCallback() { --depth; }
        int& depth;
    };
    m.onEdit = [this] (int bay) { InCallback in (faceplateCallbacks); if (onOpenFullScreen) onOpenFullScreen (bay); };
    m.onRemove = [this] (int bay) {
        InCallback in (faceplateCallbacks);
        removeModuleWithBay (bay);
        // Needed when the module sat in the last remaining bay: no bay is removed and compactBays
        // returns early, so neither has synced. Otherwise the mirrors already match and this does
        // nothing.
        syncBaysWithProcessor();
        repaint();
    };
    m.onMenu = [this] (int bay) { InCallback in (faceplateCallbacks); showModuleMenu (bay); };
    m.onPress = [this] (int bay, const juce::MouseEvent& e) { InCallback in (faceplateCallbacks); beginModuleDrag (bay, e); };
    m.onDrag = [this] (int bay, const juce::MouseEvent& e) { InCallback in (faceplateCallbacks); dragModule (bay, e); };
    m.onRelease = [this] (int bay, const juce::MouseEvent&) { InCallback in (faceplateCallbacks); endModuleDrag (bay); };
}

// --- Frame ------------------------------------------------------------------------------------

void RackScreen::frameTick (float dt)
{
    ++frameTicks;
    retired.clear();
    frameRepaints.clear();
    // Whether anything this frame moved or changed what the screen shows (the badge's and
    // the space's own clocks aside: they run only while the editor's frames are awake).
    bool moved = false;

    // 1. The ADD BAY setting as the state holds it (undo, a loaded song).
    const bool stored = readAddBay (processor);
    if (stored != addBayOn)
    {
        addBayOn = stored;
        hoverAddBay = false;
        resized();
        askWhole();
        moved = true;
    }

    // 2. A SHIFT press over the rack shows or hides the ADD BAY slot.
    const bool shift = editorSeams().currentModifiers().isShiftDown();
    // Acts on the press only, so holding SHIFT toggles once. shiftWasDown is updated wherever the
    // pointer is, so moving into the rack with SHIFT already held does nothing.
    if (shift && ! shiftWasDown && ! browser.isVisible())
    {
        const bool inside = pointerInside ? pointerInside()
                                          : isShowing() && getScreenBounds().contains (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt());
        if (inside)
        {
            toggleAddBaySlot();
            moved = true;
        }
    }
    shiftWasDown = shift;

    // 3. Faceplates follow the bays; the rack closes up only after the user's own actions.
    syncBaysWithProcessor();
    // Closing up renumbers the bays, which would leave dragBay or the browser's target bay
    // pointing at a different one. The flag stays set until both are done.
    if (compactionPending && dragBay < 0 && ! browser.isVisible())
    {
        compactionPending = false;
        compactBays();
    }

    // 4.
    if (visibleBayCount (processor) != laidOutBays || showsAddBaySlot() != laidOutAddSlot)
    {
        // Catches a count changed by something other than setBayCount, such as a restored state.
        // resized records both compared values, so this runs once per change.
        resized();
        askWhole();
        moved = true;
    }

    // 5. Accent.
    const auto a = rackAccentColour (processor);
    if (a != accent)
    {
        accent = a;
        for (auto& sw : inSwitches)
        {
            sw->colour = accent;
            sw->repaint();
        }
        askWhole();
        moved = true;
    }

    // 6. Faceplates, appear animations, IN switches.
    bool animating = false;
    for (int bay = 0; bay < 8; ++bay)
    {
        if (auto* m = modules[(size_t) bay].get())
        {
            m->frameTick (dt);
            moved = moved || ! m->isStill();
        }
        auto& p = appearProgress[(size_t) bay];
        if (p < 1.0f)
        {
            // The animation lasts 0.3 seconds: at 60 frames a second each step adds about 0.056,
            // so it lands after some 18 frames.
            p = juce::jmin (1.0f, p + dt / 0.3f);
            // Set on the landing step too, so layoutModules runs once more with the progress at
            // exactly 1 and the faceplate ends in its final place.
            animating = true;
        }
        auto& sw = *inSwitches[(size_t) bay];
        const bool starts = ownerOf (bay) == bay;
        // The bay strip's lamp shows the bay's IN state: repainted when that changes.
        const bool lit = starts && bayOn (bay);
        if (lit != lampLit[(size_t) bay])
        {
            lampLit[(size_t) bay] = lit;
            ask (stripLampArea (bay).getSmallestIntegerContainer().expanded (1));
            moved = true;
        }
        // Polled rather than driven by clicks, so a change from host automation or undo also
        // reaches the switch. The second bay of a two-unit module, like an empty bay, has its
        // switch disabled.
        if (starts != sw.enabled || sw.getter() != sw.lastDrawnState)
        {
            sw.enabled = starts;
            sw.setMouseCursor (starts ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
            sw.repaint();
            moved = true;
        }
    }
    if (animating)
    {
        layoutModules();
        moved = true;
    }

    // 8, 9. Meters.
    updateMeters (dt);

    // 10. The nameplate's spectrum only while it is shown (the badge takes its place when
    //     the rack fills the editor) and its clock runs.
    if (nameplateSpectrum && ! fillsEditor && clockRuns)
    {
        analyseNameplateSpectrum (dt);
        moved = moved || spectrum.loudness > 0.0005f;
    }

    // 11, 12. Clocks and glow.
    if (clockRuns)
        rackClock += juce::jlimit (0.0f, 0.1f, dt);
    // Maps -42..0 dB to a glow of 0..1, so -21 dB gives 0.5. The glow rises at a rate of 12 per
    // second and fades at 2.5; the step factor is capped at 1 so that a long frame cannot
    // overshoot the target.
    const float target = juce::jlimit (0.0f, 1.0f, (rackOutLevel + 42.0f) / 42.0f);
    const float rate = target > outputGlow ? 12.0f * dt : 2.5f * dt;
    outputGlow += (target - outputGlow) * juce::jmin (rate, 1.0f);
    if (std::abs (target - outputGlow) < 0.0001f)
        outputGlow = target;   // landed: no pixel tells them apart, and the badge rests

    // 13. The meter panel, when anything it draws from moved since it was last asked to
    //     repaint: meters at rest and a stopped clock draw the same pixels again.
    const auto shownNow = panelValues();
    if (shownNow != panelShown)
    {
        // A change in the clock or glow values alone still repaints the panel but does not count
        // as movement, so the screen can report itself still while they run.
        bool onlyClocks = true;
        for (size_t i = 0; i < panelSteadyValues; ++i)
            onlyClocks = onlyClocks && shownNow[i] == panelShown[i];
        moved = moved || ! onlyClocks;
        panelShown = shownNow;
        ask (panel.getSmallestIntegerContainer());
    }

    if (space && clockRuns)
    {
        // The step is capped at 0.1 seconds, so the clock does not jump after a stall.
        spaceClock += juce::jlimit (0.0f, 0.1f, dt);
        const auto inner = rack.getSmallestIntegerContainer();
        const auto all = getLocalBounds();
        // Asks for the four bands around the rack only, leaving the faceplates out of this steady
        // repaint.
        ask (all.withBottom (inner.getY()));
        ask (all.withTop (inner.getBottom()));
        ask (all.withRight (inner.getX()));
        ask (all.withLeft (inner.getRight()));
    }

    // 14. Browser fade.
    if (browser.isVisible() || browser.open)
    {
        // Set for as long as the browser is up, even when its fade has ended, so the screen never
        // counts as still behind it.
        moved = true;
        browser.tick (dt);
        const float before = browser.alpha;
        browser.alpha = juce::jlimit (0.0f, 1.0f, browser.alpha + (browser.open ? dt : -dt) / 0.14f);
        // Snaps the opacity to the 256 steps of an 8-bit alpha: 0.25 becomes 64/255, about 0.251.
        // browser.alpha itself keeps the exact value, so the fade time is unaffected.
        if (browser.alpha != before)
            browser.setAlpha (1.0f - (255.0f - (float) juce::jlimit (0, 255, juce::roundToInt (browser.alpha * 255.0f))) / 255.0f);
        // Hidden only once the fade has reached zero. Waiting compaction tests visibility, so it
        // cannot start before this, and the keyboard focus comes back to the rack.
        if (browser.alpha <= 0.0f && ! browser.open)
        {
            browser.setVisible (false);
            if (isShowing())
                grabKeyboardFocus();
        }
    }
    // A held module keeps the screen from counting as still, even while the pointer rests.
    still = ! moved && dragBay < 0;
}

void RackScreen::ask (juce::Rectangle<int> area)
{
    frameRepaints.add (area);
    repaint (area);
}

// The flag keeps the full bounds from being recorded again on a second request; the repaint itself
// is still asked for each time.
void RackScreen::askWhole()
{
    if (! frameRepaints.whole)
    {
        frameRepaints.whole = true;
        frameRepaints.add (getLocalBounds());
    }
    repaint();
}

// The order of the returned values matters: frameTick treats the first panelSteadyValues entries
// as real changes and the rest as clock movement. A new value has to go on the right side of that
// split, with the constant adjusted.
RackScreen::PanelValues RackScreen::panelValues() const
{
    int placed = 0, out = 0;
    for (int bay = 0; bay < 8; ++bay)
    {
        if (ownerOf (bay) != bay)
            continue;
        ++placed;
        auto* v = onValues[(size_t) bay];
        // A missing parameter is not counted as out here, although bayOn reports such a bay as
        // off.
        if (v != nullptr && v->load (std::memory_order_relaxed) < 0.5f)
            ++out;
    }
    // The steady part first, then what only moves with the clocks and the glow.
    return { rackInLevel, rackInPeak, rackOutLevel, rackOutPeak, (double) placed, (double) out, (double) accent.getARGB(),
             fillsEditor ? rackClock : spectrum.clock, fillsEditor ? outputGlow : (float) spectrum.analyses };
}

void RackScreen::updateMeters (float dt)
{
    float inTarget = -120.0f, outTarget = -120.0f;
    bool first = true;
    // Readings that are not finite become the -120 dB floor. An infinite one would otherwise
    // stick, since the fall in ballistics subtracts from infinity and stays there.
    auto load = [] (const std::atomic<float>& a) {
        const float v = a.load (std::memory_order_relaxed);
        return std::isfinite (v) ? v : -120.0f;
    };
    for (int bay = 0; bay < 8; ++bay)
    {
        if (! bayOn (bay))
            continue;
        const int kind = kindAt (bay);
        float in = -120.0f, out = -120.0f;
        // The meters live in different slot arrays depending on the module kind, but all are read
        // by bay index.
        if (kind == ModuleKind::saturation)
        {
            in = load (processor.rack.saturationSlots[(size_t) bay].inputMeter);
            out = load (processor.rack.saturationSlots[(size_t) bay].outputMeter);
        }
        else if (kind == ModuleKind::multiband)
        {
            in = load (processor.rack.bayUnits[(size_t) bay].inputMeter);
            out = load (processor.rack.bayUnits[(size_t) bay].outputMeter);
        }
        else
        {
            in = load (processor.rack.rackSlots[(size_t) bay].inputDb);
            out = load (processor.rack.rackSlots[(size_t) bay].outputDb);
        }
        // The rack's input is that of the first switched-in bay and its output that of the last.
        // With bays 0 and 2 in and bay 1 out, the input comes from bay 0 and the output from bay
        // 2. With none in, both targets stay at -120.
        if (first)
            inTarget = in;
        first = false;
        outTarget = out;
    }

    // The level jumps up at once and falls by 26 dB a second, never below the target. The peak
    // holds for one second, then falls by 12 dB a second, never below the level. Two seconds after
    // a 0 dB signal stops, the level is near -52 and the peak near -12.
    auto ballistics = [dt] (float target, float& level, float& peak, float& hold) {
        level = target > level ? target : juce::jmax (level - 26.0f * dt, target);
        if (level >= peak)
        {
            peak = level;
            hold = 1.0f;
        }
        else
        {
            hold -= dt;
            if (hold <= 0.0f)
                peak = juce::jmax (peak - 12.0f * dt, level);
        }
    };
    ballistics (inTarget, rackInLevel, rackInPeak, rackInHold);
    ballistics (outTarget, rackOutLevel, rackOutPeak, rackOutHold);
}

// --- Geometry ---------------------------------------------------------------------------------

juce::Point<int> RackScreen::preferredSize() const
{
    // These numbers repeat the fixed layout resized uses when fillsEditor is set, so both must
    // change together. Three bays plus the slot need 4 * 72.5 + 232 = 522 pixels in width; the
    // height is 0.90625 * 300 + 98, rounded up to 370.
    const int bays = juce::jlimit (1, 8, visibleBayCount (processor));
    int slot = 0;
    if (addBayOn && bays < 8)
        for (int bay = 0; bay < bays; ++bay)
            if (ownerOf (bay) >= 0)
                slot = 1;
    const float width = (float) (bays + slot) * 72.5f + 20.0f + 68.0f + 8.0f + 136.0f;
    return { (int) std::ceil (width), (int) std::ceil (369.875f) };
}

// The slot needs a bay left to add and at least one module in the rack, so an empty rack shows
// none even with the setting on.
bool RackScreen::showsAddBaySlot() const
{
    const int shown = visibleBayCount (processor);
    if (! addBayOn || shown < 1 || shown > 7)
        return false;
    for (int bay = 0; bay < shown; ++bay)
        if (ownerOf (bay) >= 0)
            return true;
    return false;
}

// The result is in the parent's coordinates, because this component's position is added at the
// end. The centre lies halfway across and a quarter down the panel's inner area, rounded to a
// whole pixel with 46 pixels on either side.
juce::Rectangle<float> RackScreen::badgeBounds() const
{
    const float w = panel.getWidth(), h = panel.getHeight();
    const int cx = (int) std::nearbyint ((panel.getX() + 10.0f) + juce::jmax (w - 20.0f, 0.0f) * 0.5f);
    const int cy = (int) std::nearbyint ((panel.getY() + 10.0f) + juce::jmax (h - 20.0f, 0.0f) * 0.25f);
    return juce::Rectangle<float> ((float) (cx - 46), (float) (cy - 46), 93.0f, 93.0f) + getPosition().toFloat();
}

void RackScreen::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float A = juce::jmax (W - (float) inset - 80.0f - 12.0f, 100.0f);
    const float B = juce::jmax (H - 24.0f, 100.0f);
    // The panel takes 15.5 percent of the free width within its limits: 1000 gives 155, and 800
    // would give 124 but is raised to 136.
    const float P = fillsEditor ? 136.0f : juce::jlimit (136.0f, 200.0f, A * 0.155f);

    // Recorded here for the hit tests, the bay edits and the change check in frameTick.
    laidOutBays = visibleBayCount (processor);
    laidOutAddSlot = showsAddBaySlot();
    const int n = laidOutBays + (laidOutAddSlot ? 1 : 0);

    // Takes the tighter of the height and width fits. The 640 is eight bays of 80, whatever number
    // is shown, so adding a bay does not resize the faceplates. For a 1000 by 600 area with no
    // inset the height allows 1.59 and the width 1.05, so the width decides.
    scale = juce::jmax (juce::jmin ((B - 98.0f) / 300.0f, (A - 96.0f - P) / 640.0f), 0.2f);
    pitch = 80.0f * scale;
    if (fillsEditor)
    {
        scale = 0.90625f;
        pitch = 72.5f;
    }

    const float S = (float) n * pitch + 20.0f;
    const float I = scale * 300.0f + 82.0f;
    const float R = S + 76.0f + P;
    float X = A / 2.0f + 80.0f - R / 2.0f;
    float Y = B / 2.0f + 12.0f - (I + 16.0f) / 2.0f;
    if (fillsEditor)
        X = Y = 0.0f;

    // The widths add up to R: 34 at the left, the strip S, a gap of 8, the panel P and 34 at the
    // right. origin is the top left corner of the first bay's faceplate, 10 pixels into the strip.
    rack = { X, Y, R, I + 16.0f };
    strip = { X + 34.0f, Y + 8.0f, S, I };
    panel = { X + 34.0f + S + 8.0f, Y + 18.0f, P, I - 20.0f };
    origin = { X + 44.0f, Y + 32.0f };

    for (int i = 0; i < 8; ++i)
    {
        auto& sw = *inSwitches[(size_t) i];
        // All eight switches are placed, but only those under a laid-out bay are shown.
        sw.setBounds (juce::roundToInt (origin.x + (float) i * pitch + 0.7f * pitch - 9.0f),
                      juce::roundToInt (origin.y + 300.0f * scale + 17.0f), 18, 26);
        sw.setVisible (i < laidOutBays);
    }

    const int bw = getWidth() - inset;
    browser.setBounds (0, 0, bw < 1 ? 0 : bw, getHeight());
    layoutModules();
}

void RackScreen::layoutModules()
{
    for (int bay = 0; bay < 8; ++bay)
    {
        auto* m = modules[(size_t) bay].get();
        if (m == nullptr)
            continue;
        const float p = juce::jlimit (0.0f, 1.0f, appearProgress[(size_t) bay]);
        // Eases out: halfway through, e is already 0.875. The faceplate then sits 1.5 percent of
        // its height above its place and its opacity is about 0.91.
        const float e = 1.0f - std::pow (1.0f - p, 3.0f);
        // A two-unit faceplate that has only one bay is squeezed to half its width, with its
        // height unchanged.
        const float sx = m->twoUnit && unitMirror[(size_t) bay] != 2 ? scale * 0.5f : scale;
        float x = origin.x + (float) bay * pitch;
        float y = origin.y - (1.0f - e) * 300.0f * scale * 0.12f;
        const bool dragged = dragging && bay == dragBay;
        if (dragged)
        {
            // The dragged faceplate keeps the point where it was grabbed under the pointer, lifted
            // by 4 pixels.
            x = dragPoint.x - grabOffset.x;
            y = dragPoint.y - grabOffset.y - 4.0f;
        }
        // The faceplate is always laid out at its own design size; the transform alone scales and
        // places it.
        m->setBounds (0, 0, m->width(), RackModule::height);
        m->setTransform (juce::AffineTransform (sx, 0.0f, x, 0.0f, scale, y));
        m->setAlpha (dragged ? 0.9f : 0.25f + 0.75f * e);
    }
}

// The left and top edges belong to the rack, the right and bottom ones do not. The limit after the
// division keeps float rounding at the right edge from giving a bay that is not laid out.
int RackScreen::bayAtPoint (juce::Point<float> p) const
{
    if (p.x < origin.x || p.x >= origin.x + (float) laidOutBays * pitch || p.y < origin.y || p.y >= origin.y + 300.0f * scale)
        return -1;
    return juce::jlimit (0, laidOutBays - 1, (int) ((p.x - origin.x) / pitch));
}

juce::Rectangle<float> RackScreen::removeButtonBounds (int bay) const
{
    return { origin.x + (float) bay * pitch + 0.08f * pitch, origin.y + 0.84f * 300.0f * scale, 0.84f * pitch, 18.0f };
}

juce::Rectangle<float> RackScreen::stripLampArea (int bay) const
{
    const float x = origin.x + (float) bay * pitch, t = origin.y + 300.0f * scale + 8.0f;
    return { x + 8.5f, t + 24.5f, 11.0f, 11.0f };
}

// Gives a rectangle even when no slot is laid out, so callers have to check that for themselves.
juce::Rectangle<float> RackScreen::addSlotBounds() const
{
    return { origin.x + (float) laidOutBays * pitch, origin.y, pitch, 300.0f * scale };
}

// --- Bay management ---------------------------------------------------------------------------

void RackScreen::setBayCount (int count)
{
    setRackBays (processor, count);
    // Hover state refers to the old bay numbers, so it is dropped. The resized call below reads
    // the count again, so laidOutBays is current on return, though a module further right can keep
    // it above the count asked for.
    hoverAddBay = false;
    hoverBay = -1;
    hoverRemove = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    resized();
    repaint();
}

void RackScreen::toggleAddBaySlot()
{
    addBayOn = ! addBayOn;
    hoverAddBay = false;
    // Written without an undo manager, so the toggle is not an undo step. addBayOn already holds
    // the same value, so the next frameTick sees no change.
    processor.parameters.state.setProperty ("rackAddBay", addBayOn, nullptr);
    resized();
    repaint();
}

bool RackScreen::hasRoomFor (int start, int width) const
{
    if (start < 0 || start + width > 8)
        return false;
    // Counts the bays that would have to be inserted, being occupied or not yet shown. With seven
    // bays and a two-unit module for start 6, an empty bay 6 needs one more and fits; an occupied
    // one needs two, making nine, and is refused.
    int extra = 0;
    for (int i = start; i < start + width; ++i)
        if (i >= laidOutBays || ownerOf (i) >= 0)
            ++extra;
    return laidOutBays + extra <= 8;
}

bool RackScreen::insertBayAt (int index)
{
    if (laidOutBays >= 8 || index < 0 || index > laidOutBays)
        return false;
    setBayCount (laidOutBays + 1);
    // The new bay is added at the right end and swapped leftwards to its place. Inserting at 1
    // into four bays swaps 3 with 4, 2 with 3 and 1 with 2, which leaves bay 1 empty and the
    // modules in order.
    for (int c = laidOutBays - 1; c >= index + 1; --c)
        processor.bayOperations.swapBays (c - 1, c);
    // If nothing is put into the new bay, the next compaction takes it out again.
    compactionPending = true;
    syncBaysWithProcessor();
    return true;
}

void RackScreen::removeBay (int index)
{
    if (index < 0 || index >= laidOutBays || laidOutBays <= 1)
        return;
    // Clearing goes through the owner, so removing either bay of a two-unit module clears the
    // whole module.
    const int owner = ownerOf (index);
    if (owner >= 0)
        processor.bayOperations.clearBay (owner);
    // Carries the emptied bay to the right end. This has to come before the count is lowered,
    // because visibleBayCount never goes below the last occupied bay.
    for (int a = index; a <= laidOutBays - 2; ++a)
        processor.bayOperations.swapBays (a, a + 1);
    browser.open = false;
    hoverBay = -1;
    hoverRemove = false;
    setBayCount (laidOutBays - 1);
    compactionPending = true;
    syncBaysWithProcessor();
    layoutModules();
    repaint();
}

void RackScreen::removeModuleWithBay (int bay)
{
    if (bay < 0 || bay > 7 || ownerOf (bay) != bay)
        return;
    // Read before the clear, after which the bay no longer tells how many units the module had.
    const int n = processor.bayOperations.bayUnitCount (bay);
    processor.bayOperations.clearBay (bay);
    // The index stays the same because the next bay slides into it: a two-unit module at bay 2
    // removes bay 2 twice. The owner test stops the loop before it takes a neighbour that has
    // moved in.
    for (int i = 0; i < n; ++i)
        if (laidOutBays > 1 && bay < laidOutBays && ownerOf (bay) < 0)
            removeBay (bay);
    // If a drag or the browser holds compactBays back here, the flag lets frameTick do it later.
    compactionPending = true;
    compactBays();
}

void RackScreen::compactBays()
{
    if (dragBay >= 0 || browser.isVisible())
        return;
    bool any = false;
    for (int bay = 0; bay < 8; ++bay)
        any = any || ownerOf (bay) == bay;
    if (! any)
    {
        if (laidOutBays > 1)
            setBayCount (1);
        return;
    }
    int shown = laidOutBays;
    bool removed = false;
    // Runs from right to left, so the swaps move only bays already checked. With modules in bays 0
    // and 2 of four, bay 3 is dropped, then bay 1 is swapped with bay 2 and dropped, leaving two
    // bays. laidOutBays is out of date until resized runs below, hence the local count.
    for (int n = shown - 1; n >= 0 && shown > 1; --n)
    {
        if (ownerOf (n) >= 0)
            continue;
        for (int j = n; j <= shown - 2; ++j)
            processor.bayOperations.swapBays (j, j + 1);
        setRackBays (processor, juce::jlimit (1, 8, shown - 1));
        shown = visibleBayCount (processor);
        removed = true;
    }
    if (removed)
    {
        hoverBay = -1;
        resized();
        syncBaysWithProcessor();
        layoutModules();
        repaint();
    }
}

void RackScreen::placeModule (int bay, int kind, bool replace)
{
    // Widens the rack first so that the second unit gets a shown bay.
    if (isTwoUnitKind (kind) && bay + 1 >= laidOutBays && bay + 1 < 8)
        setBayCount (bay + 2);
    int placedAt = -1;
    const int owner = ownerOf (bay);
    if (replace && owner >= 0)
    {
        if (kind <= ModuleKind::empty || kind > lastModuleKind)
            return;
        // Tested before the old module is cleared, so a refused replacement leaves it in place.
        // The bay after the owner must be free or belong to the module being replaced.
        if (isTwoUnitKind (kind) && (owner + 1 >= 8 || (ownerOf (owner + 1) >= 0 && ownerOf (owner + 1) != owner)))
            return;
        processor.bayOperations.clearBay (owner);
        placedAt = processor.bayOperations.insertModuleWithDefaults (owner, kind);
    }
    else
    {
        placedAt = processor.bayOperations.insertModuleWithDefaults (bay, kind);
    }
    if (placedAt >= 0)
    {
        lastPlacedBay = placedAt;
        // Forces a rebuild even when the same kind replaces itself. Otherwise the mirrors would
        // match, and lastPlacedBay would stay set without its animation.
        kindMirror[(size_t) placedAt] = -1;
    }
    compactionPending = true;
    syncBaysWithProcessor();
    layoutModules();
    repaint();
}

bool RackScreen::insertModuleAt (int bay, int kind)
{
    const int width = isTwoUnitKind (kind) ? 2 : 1;
    // Checked for the full width before any bay is inserted, so a refusal changes nothing.
    if (! hasRoomFor (bay, width))
        return false;
    // Opens a bay at each position that is not both shown and free. For a two-unit module at bay 1
    // of four full bays, the first insert moves the old module to bay 2, so a second one is needed
    // there and the rack grows to six.
    for (int i = bay; i < bay + width; ++i)
    {
        const bool freeShown = i < laidOutBays && i <= 7 && ownerOf (i) < 0;
        if (! freeShown)
            insertBayAt (i);
    }
    if (width == 2 && bay + 1 >= laidOutBays && bay <= 6)
        setBayCount (bay + 2);
    const int placedAt = processor.bayOperations.insertModuleWithDefaults (bay, kind);
    if (placedAt >= 0)
    {
        lastPlacedBay = placedAt;
        kindMirror[(size_t) placedAt] = -1;
    }
    compactionPending = true;
    syncBaysWithProcessor();
    layoutModules();
    repaint();
    // Reads the bay back from the processor, so the answer reflects what is really in the rack.
    return kindAt (bay) == kind;
}

juce::Image RackScreen::moduleThumbnail (int kind)
{
    if (kind <= ModuleKind::empty || kind > lastModuleKind)
        return {};
    auto& image = thumbnails[(size_t) kind];
    // Rendered on first use at twice the size and kept for each kind, so later calls return the
    // stored image.
    if (image.isNull())
    {
        RackModule preview (processor, 0, kind, isTwoUnitKind (kind), true);
        image = preview.renderSnapshot (2.0f);
    }
    return image;
}

void RackScreen::openBrowser (int bay, bool replace)
{
    browser.setBounds (0, 0, juce::jmax (getWidth() - inset, 0), getHeight());
    browser.bay = bay;
    browser.replace = replace;
    browser.hoveredCard = -1;
    browser.doneHovered = false;
    browser.placed = 0;
    browser.alpha = 0.0f;
    browser.scroll = browser.scrollVelocity = browser.scrollTarget = 0.0f;
    browser.buildModuleList();
    browser.open = true;
    // Made fully transparent before it becomes visible, so no frame shows it at full strength;
    // frameTick then fades it in.
    browser.setAlpha (0.0f);
    browser.setVisible (true);
    browser.toFront (true);
    browser.layout();
    browser.repaint();
    if (browser.isShowing())
        browser.grabKeyboardFocus();
}

void RackScreen::closeBrowser()
{
    // Only starts the fade out: frameTick lowers the opacity, hides the browser at zero and can
    // then close up the empty bays.
    browser.open = false;
    compactionPending = true;
}

// --- Texts ------------------------------------------------------------------------------------

juce::String RackScreen::moduleCountText() const
{
    int count = 0, out = 0;
    for (int bay = 0; bay < 8; ++bay)
    {
        // Counting owner bays only makes a two-unit module count once. Three modules with one
        // switched out read "3 MODULES  |  1 OUT".
        if (ownerOf (bay) != bay)
            continue;
        ++count;
        auto* v = onValues[(size_t) bay];
        if (v != nullptr && v->load (std::memory_order_relaxed) < 0.5f)
            ++out;
    }
    juce::String s = juce::String (count) + (count == 1 ? " MODULE" : " MODULES");
    if (out > 0)
        s << "  |  " << out << " OUT";
    return s;
}

juce::String RackScreen::moduleMenuTitle (int bay) const
{
    // A bay outside 0..7 gives kind 0, whose two names are empty. The title counts bays from 1, so
    // bay index 2 might read "VC-1  VCA COMPRESSOR  -  BAY 3".
    const int kind = bay >= 0 && bay < 8 ? kindAt (bay) : 0;
    return juce::String (moduleModelCode ((unsigned) kind)) + "  " + moduleCategoryName ((unsigned) kind) + "  -  BAY " + juce::String (bay + 1);
}
