/*
 * Shows and edits one module's automation: an on/off lane drawn as ranges, or the recorded
 * movement of one of its parameters. Mouse events are mapped by hitCodeAt to a code, in the same
 * content coordinates the painting uses, 14 px inside the component. Lane edits go to
 * processor.modAutoLanes under modAutoLock and are then written to the state, while parameter
 * edits go to the host between a begin and an end gesture. A timer follows the song position,
 * collects parameter values and repaints what moved. openFor chooses the module and starts the
 * timer; close stops it and finishes what was under way.
 */
#include "editor/modules/ModAutoPanel.h"

#include "editor/look/EditorSeams.h"
#include "editor/look/UiFont.h"
#include "processor/EditorServices.h"

#include <cmath>

namespace
{
    juce::Colour white (float alpha) { return juce::Colour (0xffffffffu).withAlpha (alpha); }
    juce::Colour text (float alpha) { return juce::Colour (0xffeeeeeeu).withAlpha (alpha); }
    const juce::Colour labelGrey (0xff8d8d8du);

    // The right and bottom edges are left out, so boxes that touch never both claim a point.
    bool inside (juce::Point<float> p, float x, float y, float w, float h)
    {
        return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h;
    }

    void drawChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool on, bool hovered)
    {
        g.setColour (on ? juce::Colour (0xffdcdcdcu) : white (hovered ? 0.1f : 0.045f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (white (on ? 0.85f : hovered ? 0.42f : 0.22f));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (on ? juce::Colour (0xff111111u) : text (hovered ? 1.0f : 0.88f));
        g.drawText (label, r, juce::Justification::centred, false);
    }

    void drawSwitchChip (juce::Graphics& g, juce::Rectangle<float> r, const juce::String& label, bool on, bool hovered)
    {
        g.setColour (white (hovered ? 0.09f : 0.04f));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (white (hovered ? 0.42f : 0.22f));
        g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (r.getWidth() - 1.0f, 0.0f),
                                juce::jmax (r.getHeight() - 1.0f, 0.0f), 6.0f, 1.0f);
        const juce::Rectangle<float> track (r.getX() + 9.0f, r.getCentreY() - 6.5f, 26.0f, 13.0f);
        g.setColour (white (on ? 0.3f : 0.1f));
        g.fillRoundedRectangle (track, 6.5f);
        g.setColour (white (on ? 0.65f : 0.3f));
        g.drawRoundedRectangle (track.getX() + 0.5f, track.getY() + 0.5f, 25.0f, 12.0f, 6.0f, 1.0f);
        g.setColour (white (on ? 1.0f : 0.55f));
        g.fillEllipse (track.getX() + (on ? 15.5f : 2.5f), track.getY() + 2.5f, 8.0f, 8.0f);
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (text (on ? 1.0f : 0.7f));
        g.drawText (label + (on ? "  On" : "  Off"), r.withTrimmedLeft (44.0f), juce::Justification::centredLeft, false);
    }
}

ModAutoPanel::ModAutoPanel (const EditorServices& p)
    : processor (p)
{
    setWantsKeyboardFocus (true);
    setVisible (false);
}

// A gesture left open would have the host wait for an end that never comes, so it is closed before
// the panel goes.
ModAutoPanel::~ModAutoPanel()
{
    stopTimer();
    endValueGesture();
}

double ModAutoPanel::nowMs() const { return editorSeams().now(); }

// Returns the shared lane itself, not a copy, so callers hold modAutoLock for as long as they use
// the reference. A moduleId out of range is clamped to the nearest lane.
ModAutoLane& ModAutoPanel::lane()
{
    return processor.modAutoLanes[(size_t) juce::jlimit (0, numModAutoLanes - 1, moduleId)];
}

void ModAutoPanel::openFor (int id, const juce::String& heading, double now)
{
    if (id < 0 || id >= numModAutoLanes)
        return;
    moduleId = id;
    title = heading;
    appear = 0.0f;
    openedAtMs = now;
    refreshTargets();
    // The chosen setting survives a change of module by its index, so an index past the new
    // module's list falls back to the on/off lane (-1).
    if (selectedLane >= (int) targets.size())
        selectedLane = -1;
    setVisible (true);
    toFront (false);
    startTimer (33);
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void ModAutoPanel::close()
{
    stopTimer();
    setVisible (false);
    // A drawing cut short by the close stays what the audio plays, so the song keeps it.
    endDrawing();
    endValueGesture();
    tempoDragging = false;
    // Comes last: the drawing is stored and the gesture closed by now, whatever the owner does in
    // this callback.
    if (onClose)
        onClose();
}

// applyDrawnRange changes the live lane at each drag step but leaves the state alone; the state is
// written here once, when the drawing ends. The flag makes a second call do nothing, so close and
// mouseUp can both call it.
void ModAutoPanel::endDrawing()
{
    if (drawing)
    {
        drawing = false;
        writeModAutoToState (processor);
    }
}

// The beginChangeGesture sent when a lane drag starts is matched here by one end. Clearing the
// pointer makes a further call do nothing, so a path that may interrupt a drag can call this
// first.
void ModAutoPanel::endValueGesture()
{
    if (draggedParameter != nullptr)
    {
        draggedParameter->endChangeGesture();
        draggedParameter = nullptr;
    }
}

// Entries without a parameter are dropped, so selectedLane and the menu ids count positions in the
// filtered list, not in what targetList returned.
void ModAutoPanel::refreshTargets()
{
    targets.clear();
    if (targetList)
        for (auto& t : targetList (moduleId))
            if (t.parameter != nullptr)
                targets.push_back (t);
}

juce::AudioProcessorParameter* ModAutoPanel::selectedTarget() const
{
    return selectedLane >= 0 && selectedLane < (int) targets.size() ? targets[(size_t) selectedLane].parameter : nullptr;
}

// Id 1 is the on/off lane and ids from 2 up are targets: id 4 gives index 2, id 1 gives -1. The
// menu is asynchronous and the list may have changed meanwhile, so the list is fetched again and
// the index checked.
void ModAutoPanel::onLaneMenuResult (int menuId)
{
    if (menuId <= 0)
        return;
    endValueGesture();
    refreshTargets();
    selectedLane = menuId - 2;
    if (selectedLane < 0 || selectedLane >= (int) targets.size())
        selectedLane = -1;
    // A parameter's value lies in 0 to 1, so -1 differs from it and makes the next timer tick take
    // up the new target's value.
    lastSeenValue = -1.0f;
    repaint();
}

// --- Geometry ----------------------------------------------------------------------------

double ModAutoPanel::beatsPerBar() const
{
    // The lower bound keeps the divisions by this value away from zero.
    return juce::jlimit (0.5, 32.0, processor.beatsPerBar.load());
}

// A content width of 636 and a span of 12 bars give 600 / 12 = 50 px a bar. With 4 beats a bar and
// a view starting at bar 2, beat 12 is bar 3 and lands at 50 * (3 - 2) + 18 = 68.
double ModAutoPanel::beatToX (double beat) const
{
    const double pxPerBar = (contentWidth() - 36) / viewSpanBars;
    return pxPerBar * (beat / beatsPerBar() - viewStartBars) + 18.0;
}

// The inverse of beatToX, so x 68 in that example gives beat 12 again. A point left of the song's
// start gives 0, which keeps drawn ranges and positions from going negative.
double ModAutoPanel::xToBeat (double x) const
{
    const double pxPerBar = (contentWidth() - 36) / viewSpanBars;
    return juce::jmax (0.0, ((x - 18.0) / pxPerBar + viewStartBars) * beatsPerBar());
}

double ModAutoPanel::snapStep() const
{
    const double bpb = beatsPerBar();
    return snapMode == snapToBar ? bpb : snapMode == snapToHalfBar ? bpb * 0.5 : 1.0;
}

// Rounds down, so the result is the start of the cell under the pointer: beat 7.9 with a step of 4
// gives 4, not 8.
double ModAutoPanel::snapBeat (double beat) const
{
    const double step = snapStep();
    return std::floor (beat / step) * step;
}

// Counts the slanted lines on the 8 px grid that can touch the span. Each line leans 56 px to the
// right, so counting starts 56 px early: for a lane from 18 to 118 the first is floor(-38 / 8) * 8
// = -40 and the last 112, 20 lines in all. hatching starts from the same first line, so the two
// formulas must agree.
int ModAutoPanel::hatchLines (double xs, double xe, double laneLeft, double laneWidth)
{
    int n = 0;
    const double end = juce::jmin (xe, laneLeft + laneWidth);
    for (double X = std::floor ((juce::jmax (xs, laneLeft) - 56.0) / 8.0) * 8.0; X < end; X += 8.0)
        ++n;
    return n;
}

// The boxes repeat the numbers used by the paint methods, so a control moved there has to be moved
// here too. The first box that holds the point wins.
int ModAutoPanel::hitCodeAt (juce::Point<float> p) const
{
    const float W = (float) contentWidth();
    if (inside (p, W - 34.0f, 10.0f, 22.0f, 22.0f))
        return hitClose;
    if (inside (p, W - 172.0f, 9.0f, 130.0f, 24.0f))
        return hitAutomate;
    if (inside (p, W - 330.0f, 9.0f, 150.0f, 24.0f))
        return hitTarget;
    if (selectedLane < 0)
    {
        if (inside (p, 222.0f, 135.0f, 64.0f, 20.0f))
            return hitAllOn;
        if (inside (p, 292.0f, 135.0f, 64.0f, 20.0f))
            return hitInvert;
        for (int i = 0; i < snapModeCount; ++i)
            if (inside (p, 58.0f + 50.0f * (float) i, 135.0f, 46.0f, 20.0f))
                return hitSnap + i;
    }
    if (inside (p, 18.0f, 62.0f, W - 36.0f, 56.0f))
        return hitLane;
    // While the host supplies the position, the panel's own transport chips are not painted, and
    // neither they nor the position strip answer.
    if (processor.hostPositionValid.load())
        return hitNone;
    if (inside (p, W - 76.0f, 135.0f, 58.0f, 20.0f))
        return hitPlay;
    if (inside (p, W - 150.0f, 135.0f, 68.0f, 20.0f))
        return hitToStart;
    if (inside (p, W - 222.0f, 135.0f, 66.0f, 20.0f))
        return hitTempo;
    if (inside (p, 18.0f, 44.0f, W - 36.0f, 17.0f))
        return hitPosition;
    return hitNone;
}

// Leaves out the 14 px margin round the painted body, so a click there reaches what lies behind.
// Below a size of 29 the right edge equals the left one and no point is hit.
bool ModAutoPanel::hitTest (int x, int y)
{
    const int right = getWidth() < 29 ? 14 : getWidth() - 14;
    const int bottom = getHeight() < 29 ? 14 : getHeight() - 14;
    return x >= 14 && x < right && y >= 14 && y < bottom;
}

// --- Mouse and keys ----------------------------------------------------------------------

void ModAutoPanel::mouseMove (const juce::MouseEvent& e)
{
    const int code = hitCodeAt (content (e));
    if (code != hoverCode)
    {
        hoverCode = code;
        repaint();
    }
    setMouseCursor (code != hitNone ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void ModAutoPanel::mouseExit (const juce::MouseEvent&)
{
    if (hoverCode != hitNone)
    {
        hoverCode = hitNone;
        repaint();
    }
}

void ModAutoPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = content (e);
    downPoint = p;
    const int code = hitCodeAt (p);
    auto& lock = processor.modAutoLock;

    switch (code)
    {
        case hitClose:
            close();
            return;
        case hitTarget:
        {
            refreshTargets();
            juce::PopupMenu menu;
            // Id 0 means dismissed to JUCE, so the on/off lane takes 1 and target i takes i + 2,
            // as onLaneMenuResult expects.
            menu.addItem (1, "On / off  (the whole module)", true, selectedLane == -1);
            if (! targets.empty())
            {
                menu.addSectionHeader ("A setting (automate it in your DAW)");
                for (size_t i = 0; i < targets.size(); ++i)
                    menu.addItem ((int) i + 2, targets[i].name, true, (int) i == selectedLane);
            }
            // The chooser's box in component coordinates: W - 330 and 9 inside the content become
            // W - 316 and 23 with the 14 px margin added.
            const auto area = localAreaToGlobal (juce::Rectangle<int> (contentWidth() - 316, 23, 150, 24));
            juce::Component::SafePointer<ModAutoPanel> safe (this);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea (area).withMinimumWidth (150),
                                [safe] (int id)
                                {
                                    if (safe != nullptr)
                                        safe->onLaneMenuResult (id);
                                });
            return;
        }
        case hitAutomate:
            if (auto* param = selectedTarget())
            {
                // Sends the unchanged value inside a gesture, so the DAW sees the parameter
                // touched without its setting moving. touchedAtMs starts the 900 ms during which
                // the button reads Touched.
                param->beginChangeGesture();
                param->setValueNotifyingHost (param->getValue());
                param->endChangeGesture();
                touchedAtMs = nowMs();
            }
            else
            {
                {
                    modautolock::ScopedLock hold (lock);
                    lane().enabled = ! lane().enabled;
                }
                writeModAutoToState (processor);
            }
            repaint();
            return;
        case hitAllOn:
        {
            modautolock::ScopedLock hold (lock);
            // With no ranges left nothing is switched off; the enabled flag stays as it was.
            lane().count = 0;
        }
            writeModAutoToState (processor);
            repaint();
            return;
        case hitInvert:
        {
            modautolock::ScopedLock hold (lock);
            auto& l = lane();
            // Turns the gaps between the ranges into the new ranges, which needs them in order of
            // start. Ranges 4 to 8 and 12 to 16 become 0 to 4 and 8 to 12; the stretch after 16
            // has no end and gets no range. An empty lane is left alone, and a range that starts
            // at 0 makes no gap before it.
            if (l.count > 0)
            {
                ModAutoLane inverted;
                inverted.clear();
                double at = 0.0;
                for (int i = 0; i < l.count; ++i)
                {
                    const auto& r = l.ranges[(size_t) i];
                    if (at < r.start)
                        inverted.setRange (at, r.start, true);
                    at = r.end;
                }
                inverted.enabled = l.enabled;
                l = inverted;
            }
        }
            writeModAutoToState (processor);
            repaint();
            return;
        case hitSnap + snapToBar:
        case hitSnap + snapToHalfBar:
        case hitSnap + snapToBeat:
            snapMode = code - hitSnap;
            repaint();
            return;
        case hitPlay:
            processor.internalTransportRunning.exchange (! processor.internalTransportRunning.load());
            repaint();
            return;
        case hitToStart:
            processor.internalPosBeats.exchange (0.0);
            viewStartBars = 0.0;
            repaint();
            return;
        case hitTempo:
            tempoDragging = true;
            tempoAtDragStart = processor.internalTempoBpm.load();
            return;
        case hitPosition:
            processor.internalPosBeats.exchange (snapBeat (xToBeat (p.x)));
            repaint();
            return;
        case hitLane:
            if (auto* param = selectedTarget())
            {
                // A gesture still open is ended before draggedParameter is overwritten, or its end
                // would never be sent. The press alone already sets the value.
                endValueGesture();
                draggedParameter = param;
                param->beginChangeGesture();
                dragValueTo (p.y);
            }
            else
            {
                const double f = snapBeat (xToBeat (p.x));
                {
                    modautolock::ScopedLock hold (lock);
                    laneSnapshot = lane();
                }
                drawAdds = true;
                // The middle of the pressed cell decides whether the drag adds or clears, which
                // avoids ties at the edges. With a step of 4 a press at beat 5 takes cell 4 to 8;
                // a range that holds beat 6 makes the drag clear. The right button clears in
                // either case.
                const double mid = f + snapStep() / 2.0;
                for (int i = 0; i < laneSnapshot.count; ++i)
                    if (mid >= laneSnapshot.ranges[(size_t) i].start && mid < laneSnapshot.ranges[(size_t) i].end)
                        drawAdds = false;
                if (e.mods.isRightButtonDown())
                    drawAdds = false;
                drawAnchorBeat = f;
                drawing = true;
                applyDrawnRange (p.x);
            }
            return;
        default:
            return;
    }
}

// Starts from the copy made at the press, so a drag that comes back leaves no trace of where it
// had been. With an anchor at 4 and a step of 4, a pointer in cell 12 covers 4 to 16, and back in
// cell 4 just 4 to 8.
void ModAutoPanel::applyDrawnRange (double x)
{
    const double a = snapBeat (xToBeat (x));
    const double lo = juce::jmin (a, drawAnchorBeat);
    const double hi = juce::jmax (a, drawAnchorBeat) + snapStep();
    {
        modautolock::ScopedLock hold (processor.modAutoLock);
        auto& l = lane();
        l = laneSnapshot;
        l.enabled = true;
        l.setRange (lo, hi, drawAdds);
    }
    repaint();
}

void ModAutoPanel::dragValueTo (double y)
{
    if (draggedParameter == nullptr)
        return;
    // y 112 is 0 and y 68 is 1, so y 90 gives 0.5; valueY in paintParameterLane is the inverse and
    // must change with it.
    draggedParameter->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, (112.0 - y) / 44.0));
    recordTouchedValue (true);
    repaint();
}

void ModAutoPanel::mouseDrag (const juce::MouseEvent& e)
{
    const auto p = content (e);
    if (tempoDragging)
    {
        const double dy = std::round (p.y - downPoint.y);
        // Two pixels make one BPM, upwards for faster: from 120, a drag 20 px up gives dy -20 and
        // 130.
        processor.internalTempoBpm.exchange (juce::jlimit (40.0, 240.0, (double) std::round (tempoAtDragStart - dy * 0.5)));
        repaint();
    }
    else if (draggedParameter != nullptr)
    {
        dragValueTo (p.y);
    }
    else if (drawing)
    {
        // Near either edge the view moves a quarter of a bar per drag event. The anchor is kept in
        // beats, so it stays put in the song while the view slides under it.
        const float W = (float) contentWidth();
        if (p.x > W - 22.0f)
            viewStartBars += 0.25;
        else if (p.x < 22.0f)
            viewStartBars = juce::jmax (0.0, viewStartBars - 0.25);
        applyDrawnRange (p.x);
    }
}

void ModAutoPanel::mouseUp (const juce::MouseEvent&)
{
    tempoDragging = false;
    endValueGesture();
    endDrawing();
}

void ModAutoPanel::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto* param = selectedTarget();
    if (param == nullptr || hitCodeAt (content (e)) != hitLane)
        return;
    // Closes what a press may have opened before the reset sends its own begin and end, so the
    // gestures do not nest.
    endValueGesture();
    param->beginChangeGesture();
    param->setValueNotifyingHost (param->getDefaultValue());
    param->endChangeGesture();
    repaint();
}

void ModAutoPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    const double c = std::abs (w.deltaX) > std::abs (w.deltaY) ? -w.deltaX : w.deltaY;
    if (e.mods.isCtrlDown())
    {
        // Zooms round the pointer: the beat under it is kept and the start solved from beatToX. At
        // width 636, x 318 with a span of 20 bars from bar 0 is bar 10; a c of 0.25 makes the span
        // 16, or 37.5 px a bar, and the start 10 - 300 / 37.5 = 2.
        const double x = content (e).x;
        const double b = xToBeat (x);
        viewSpanBars = juce::jlimit (4.0, 256.0, viewSpanBars * std::pow (0.8, 4.0 * c));
        const double pxPerBar = (contentWidth() - 36) / viewSpanBars;
        viewStartBars = juce::jmax (0.0, b / beatsPerBar() - (x - 18.0) / pxPerBar);
    }
    else
    {
        // One unit moves the view by a quarter of its span: with 16 bars shown, -0.5 goes 2 bars
        // on. The view never starts before bar 0.
        viewStartBars = juce::jmax (0.0, viewStartBars - c * viewSpanBars * 0.25);
    }
    repaint();
}

bool ModAutoPanel::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey && ! key.getModifiers().isAnyModifierKeyDown())
    {
        close();
        return true;
    }
    return false;
}

// --- Timer -------------------------------------------------------------------------------

void ModAutoPanel::recordTouchedValue (bool force)
{
    auto* param = selectedTarget();
    if (param == nullptr || ! processor.songPosValid.load())
        return;
    const double pos = processor.songPosBeats.load();
    // While the song stands still the timer would store the same spot again and again; force lets
    // a drag through, whose value changes even then.
    if (! force && std::abs (pos - lastRecordedPosition) < 1.0e-6)
        return;
    lastRecordedPosition = pos;
    juce::String id;
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
        id = hosted->getParameterID();
    auto& values = touchedValues[id];
    // The cap bounds memory: at 8 slots a beat, 200000 slots hold 25000 beats. Past it the
    // parameter's record starts anew.
    if (values.size() > 200000)
        values.clear();
    // One slot per eighth of a beat, the latest value winning: position 2.3 gives floor(18.4) =
    // 18.
    values[(int) std::floor (pos * 8.0)] = param->getValue();
}

void ModAutoPanel::timerCallback()
{
    if (selectedLane >= 0)
    {
        // Fetched on each tick before a parameter pointer is used, so the pointers read below come
        // from the current list.
        refreshTargets();
        if (selectedLane >= (int) targets.size())
            selectedLane = -1;
        recordTouchedValue (false);
        if (touchedAtMs > 0.0 && nowMs() - touchedAtMs > 900.0)
        {
            touchedAtMs = 0.0;
            repaint();
        }
        if (auto* param = selectedTarget())
            if (std::abs (param->getValue() - lastSeenValue) > 1.0e-5f)
            {
                lastSeenValue = param->getValue();
                repaint();
                // The whole panel is being repainted, so the position check is left to a later
                // tick, which still sees the old lastSongPosition.
                return;
            }
    }

    const bool valid = processor.songPosValid.load();
    const double pos = processor.songPosBeats.load();
    if (valid == lastPositionValid && std::abs (pos - lastSongPosition) <= 1.0e-4)
        return;
    lastPositionValid = valid;
    lastSongPosition = pos;

    const double W = contentWidth();
    const double x = beatToX (pos);
    // Turns the page when the playhead leaves the view: at beat 50 with 4 a bar the view starts at
    // bar 12. Not while drawing, where a jump would shift the cells under the pointer.
    if (! drawing && processor.transportPlaying.load() && (x > W - 22.0 || x < 18.0))
    {
        viewStartBars = juce::jmax (0.0, std::floor (pos / beatsPerBar()));
        repaint();
        return;
    }
    // In component coordinates, 14 px more than the content's. This strip covers the ruler, the
    // lane and the playhead's ends (content y 44 to 136); the one below covers the bottom row with
    // the bar number.
    repaint (26, 58, juce::jmax ((int) W - 24, 0), 92);
    const int h = juce::jmin (getHeight() - 148, 24);
    if (getWidth() > 0 && h > 0)
        repaint (0, 148, getWidth(), h);
}

// --- Painting ----------------------------------------------------------------------------

const juce::Image& ModAutoPanel::hatching (float laneWidth, float strength, float scale)
{
    // Drawn once and kept until width, strength or scale changes. The image starts at content x 0,
    // not at the lane's left, so paintOffRanges can place it at 0 and the lines fall on the grid.
    const int w = (int) std::ceil (18.0f + laneWidth) + 1;
    if (hatchImage.isNull() || hatchImage.getWidth() != w || hatchStrength != strength || hatchScale != scale)
    {
        hatchStrength = strength;
        hatchScale = scale;
        hatchImage = juce::Image (juce::Image::ARGB, w, 56, true);
        juce::Graphics h (hatchImage);
        h.setColour (white (0.07f * strength));
        // The lane's 8 px grid from x 0, each line from the lane's bottom to 56 px right of
        // it at the top.
        const double first = std::floor ((18.0 - 56.0) / 8.0) * 8.0;
        const int lines = hatchLines (18.0, 18.0 + laneWidth, 18.0, laneWidth);
        for (int i = 0; i < lines; ++i)
            h.drawLine ((float) (first + 8.0 * i), 56.0f, (float) (first + 8.0 * i) + 56.0f, 0.0f, 1.0f);
    }
    return hatchImage;
}

// shownLane is a reference to the copy that paint holds, so a frame must not outlive that call.
struct ModAutoPanel::PaintFrame
{
    float W, L;   // the content's width and the lane's
    double bpb, pxPerBar;
    juce::AudioProcessorParameter* param;   // the lane's parameter, or none on the on/off lane
    const ModAutoLane& shownLane;
    juce::Rectangle<float> laneArea;
};

void ModAutoPanel::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> body (14.0f, 14.0f, (float) juce::jmax (getWidth() - 28, 0), (float) juce::jmax (getHeight() - 28, 0));
    if (drawBackground)
        drawBackground (g, body);
    else
    {
        g.setColour (juce::Colour (0xf0141416u));
        g.fillRoundedRectangle (body, 14.0f);
    }

    ModAutoLane shownLane;
    {
        // Copied so that the lock is held for the copy alone and the painting works on ranges that
        // cannot change halfway.
        modautolock::ScopedLock hold (processor.modAutoLock);
        shownLane = lane();
    }

    g.saveState();
    // From here on the coordinates are the content's, the same as in hitCodeAt.
    g.addTransform (juce::AffineTransform::translation (14.0f, 14.0f));
    const float W = (float) contentWidth();
    const float L = W - 36.0f;
    const PaintFrame frame { W, L, beatsPerBar(), L / viewSpanBars, selectedTarget(), shownLane, { 18.0f, 62.0f, L, 56.0f } };
    paintHeader (g, frame);
    paintLane (g, frame);
    paintRuler (g, frame);
    paintFooter (g, frame);
    g.restoreState();
}

void ModAutoPanel::paintHeader (juce::Graphics& g, const PaintFrame& frame)
{
    const float W = frame.W;
    auto* param = frame.param;
    const auto& shownLane = frame.shownLane;

    // Title.
    const auto titleFont = makeUiFont (13.0f, 0.22f, true);
    g.setFont (titleFont);
    g.setColour (juce::Colour (0xffeeeeeeu));
    g.drawText (title, juce::Rectangle<float> (18.0f, 12.0f, juce::jmax (W - 356.0f, 0.0f), 18.0f), juce::Justification::centredLeft, true);
    const float titleWidth = titleFont.getStringWidthFloat (title);
    if (W - 356.0f > titleWidth + 80.0f)
    {
        g.setFont (makeUiFont (9.0f, 0.3f, true));
        g.setColour (labelGrey);
        g.drawText ("AUTOMATION", juce::Rectangle<float> (titleWidth + 28.0f, 13.0f, W - 356.0f - titleWidth - 10.0f, 18.0f),
                    juce::Justification::centredLeft, true);
    }

    // Lane chooser.
    {
        const bool hovered = hoverCode == hitTarget;
        drawChip (g, { W - 330.0f, 9.0f, 150.0f, 24.0f }, {}, false, hovered);
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (text (hovered ? 1.0f : 0.88f));
        g.drawText (param != nullptr ? targets[(size_t) selectedLane].name : juce::String ("On / off"),
                    juce::Rectangle<float> (W - 320.0f, 9.0f, 118.0f, 24.0f), juce::Justification::centredLeft, true);
        juce::Path tri;
        tri.addTriangle (W - 196.5f, 19.2f, W - 189.5f, 19.2f, W - 193.0f, 23.4f);
        g.fillPath (tri);
    }

    // Right-hand button.
    {
        const juce::Rectangle<float> r (W - 172.0f, 9.0f, 130.0f, 24.0f);
        if (param != nullptr)
            drawChip (g, r, touchedAtMs > 0.0 && nowMs() - touchedAtMs < 900.0 ? "Touched" : "Show in DAW", false,
                      hoverCode == hitAutomate);
        else
            drawSwitchChip (g, r, "Automate", shownLane.enabled, hoverCode == hitAutomate);
    }

    // Close cross.
    g.setColour (white (hoverCode == hitClose ? 0.95f : 0.55f));
    g.drawLine (W - 29.0f, 15.0f, W - 17.0f, 27.0f, 1.3f);
    g.drawLine (W - 17.0f, 15.0f, W - 29.0f, 27.0f, 1.3f);
}

void ModAutoPanel::paintLane (juce::Graphics& g, const PaintFrame& frame)
{
    const float L = frame.L;
    const auto laneArea = frame.laneArea;
    g.setColour (white (0.04f));
    g.fillRoundedRectangle (laneArea, 8.0f);
    g.saveState();
    juce::Path laneClip;
    laneClip.addRoundedRectangle (laneArea, 8.0f);
    // The rounded clip and the saveState above hold until the end of this method; paintOffRanges
    // pops and pushes that state and must leave it as it found it.
    g.reduceClipRegion (laneClip);
    if (frame.param != nullptr)
        paintParameterLane (g, frame);
    else
        paintOffRanges (g, frame, laneClip);

    const double bpb = frame.bpb, pxPerBar = frame.pxPerBar;
    // Bar grid.
    for (int i = (int) std::floor (viewStartBars); i <= (int) std::ceil (viewStartBars + L / pxPerBar); ++i)
    {
        const float x = (float) (pxPerBar * (i - viewStartBars) + 18.0);
        if (i % 4 == 0)
        {
            g.setColour (white (0.16f));
            g.fillRect (x, 62.0f, 1.0f, 56.0f);
        }
        else if (pxPerBar >= 7.0)
        {
            g.setColour (white (0.06f));
            g.fillRect (x, 62.0f, 1.0f, 56.0f);
        }
        if (pxPerBar > 60.0 && std::round (bpb) >= 2.0)
        {
            g.setColour (white (0.03f));
            for (int b = 1; b < (int) std::round (bpb); ++b)
                g.fillRect (x + (float) (pxPerBar * b / bpb), 62.0f, 1.0f, 56.0f);
        }
    }
    g.restoreState();
}

void ModAutoPanel::paintParameterLane (juce::Graphics& g, const PaintFrame& frame)
{
    const float L = frame.L;
    const double bpb = frame.bpb;
    auto* param = frame.param;
    const auto laneArea = frame.laneArea;
    const auto valueY = [] (float v) { return 112.0f - 44.0f * juce::jlimit (0.0f, 1.0f, v); };
    g.setColour (white (0.03f));
    g.fillRect (laneArea);
    const float guides[] = { 0.25f, 0.5f, 0.75f }, alphas[] = { 0.04f, 0.07f, 0.04f };
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (white (alphas[i]));
        g.fillRect (18.0f, valueY (guides[i]), L, 1.0f);
    }

    juce::String id;
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
        id = hosted->getParameterID();
    const auto found = touchedValues.find (id);
    if (found != touchedValues.end() && ! found->second.empty())
    {
        const double b0 = xToBeat (18.0), b1 = xToBeat (18.0 + L);
        // Keys are eighths of a beat, taken a beat past either edge so the line runs on out of
        // view. Beats 16 to 48 give keys 120 to 392.
        const int k0 = (int) std::floor (8.0 * (b0 - 1.0)), k1 = (int) std::ceil (8.0 * (b1 + 1.0));
        // A hole longer than one bar breaks the line: 32 keys at 4 beats a bar.
        const int gap = (int) (bpb * 8.0);
        juce::Path line, fill;
        int lastKey = 0;
        bool open = false;
        float lastX = 0.0f;
        // Drops the fill from the last point to the lane's bottom and closes it. The next point
        // then starts a new piece of both paths.
        const auto finish = [&]
        {
            if (! open)
                return;
            fill.lineTo (lastX, 118.0f);
            fill.closeSubPath();
            open = false;
        };
        for (auto it = found->second.lower_bound (k0); it != found->second.end() && it->first <= k1; ++it)
        {
            const float x = (float) beatToX (it->first / 8.0), y = valueY (it->second);
            if (open && it->first - lastKey > gap)
                finish();
            if (! open)
            {
                line.startNewSubPath (x, y);
                fill.startNewSubPath (x, 118.0f);
                fill.lineTo (x, y);
                open = true;
            }
            else
            {
                line.lineTo (x, y);
                fill.lineTo (x, y);
            }
            lastKey = it->first;
            lastX = x;
        }
        finish();
        g.setColour (white (0.07f));
        g.fillPath (fill);
        g.setColour (white (0.75f));
        g.strokePath (line, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved));
    }
    else
    {
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (white (0.6f));
        g.drawText ("Automate it in your DAW, or drag here while the DAW records  -  the line shows what it did", laneArea,
                    juce::Justification::centred, true);
    }

    const float vy = valueY (param->getValue());
    g.setColour (white (0.28f));
    g.fillRect (18.0f, vy - 0.5f, L, 1.0f);
    if (processor.songPosValid.load())
    {
        const float px = (float) beatToX (processor.songPosBeats.load());
        if (px >= 18.0f && px <= 18.0f + L)
        {
            g.setColour (white (1.0f));
            g.fillEllipse (px - 3.5f, vy - 3.5f, 7.0f, 7.0f);
        }
    }
}

void ModAutoPanel::paintOffRanges (juce::Graphics& g, const PaintFrame& frame, const juce::Path& laneClip)
{
    const float L = frame.L;
    const auto& shownLane = frame.shownLane;
    const auto laneArea = frame.laneArea;
    const float Q = shownLane.enabled ? 1.0f : 0.45f;
    g.setGradientFill (juce::ColourGradient (white (0.13f * Q), 0.0f, 62.0f, white (0.04f * Q), 0.0f, 118.0f, false));
    g.fillRect (laneArea);
    g.setColour (white (0.45f * Q));
    g.fillRect (18.0f, 62.0f, L, 1.0f);
    // Every range hatches on one 8 px grid, so the lines are drawn once across the
    // lane, clipped to the ranges in view: at most (L + 56) / 8 lines however long or
    // many the ranges are (a saved range may reach far past the view).
    juce::RectangleList<int> shaded;
    for (int i = 0; i < shownLane.count; ++i)
    {
        const auto& r = shownLane.ranges[(size_t) i];
        const double xs = beatToX (r.start), xe = beatToX (r.end);
        if (xe < 18.0 || xs > 18.0 + L)
            continue;
        const float left = (float) juce::jmax (xs, 0.0), right = (float) juce::jmin (xe, 18.0 + L + 1.0);
        const juce::Rectangle<float> box (left, 62.0f, right - left, 56.0f);
        g.setColour (juce::Colour (0xff000000u).withAlpha (0.42f));
        g.fillRect (box);
        // A RectangleList<int> takes whole pixels, so the box is widened to the next ones; the
        // shading above keeps its exact edges.
        shaded.addWithoutMerging (box.getSmallestIntegerContainer());
        if (xe - xs > 34.0)
        {
            g.setFont (makeUiFont (9.0f, 0.3f, true));
            g.setColour (white (0.45f * Q));
            g.drawText ("OFF", box, juce::Justification::centred, false);
        }
    }
    if (! shaded.isEmpty())
    {
        // The ranges' clip first, then the lane's rounded edge: one edge table, not a
        // cut per range out of the lane's. The state popped and pushed back is the lane's
        // clip that paintLane saved.
        g.restoreState();
        g.saveState();
        g.reduceClipRegion (shaded);
        g.reduceClipRegion (laneClip);
        g.setOpacity (1.0f);   // the image carries its own alpha
        g.drawImageAt (hatching (L, Q, g.getInternalContext().getPhysicalPixelScaleFactor()), 0, 62);
        g.restoreState();
        g.saveState();
        // Restores the clip that paintLane still needs for its grid lines.
        g.reduceClipRegion (laneClip);
    }
}

void ModAutoPanel::paintRuler (juce::Graphics& g, const PaintFrame& frame)
{
    const float L = frame.L;
    const double pxPerBar = frame.pxPerBar;
    auto* param = frame.param;
    const auto& shownLane = frame.shownLane;
    const auto laneArea = frame.laneArea;

    // Bar numbers.
    {
        // Wider steps at tighter zooms keep the numbers from running into one another: at 10 px a
        // bar each eighth bar is named, 80 px apart, as 1, 9, 17.
        const int step = pxPerBar < 7.0 ? 16 : pxPerBar < 14.0 ? 8 : pxPerBar < 28.0 ? 4 : pxPerBar < 50.0 ? 2 : 1;
        g.setFont (makeUiFont (9.0f, 0.15f, true));
        for (int j = juce::jmax ((int) std::floor (viewStartBars), 0); j <= (int) std::ceil (viewStartBars + L / pxPerBar); ++j)
        {
            if (j % step != 0)
                continue;
            const float x = (float) (pxPerBar * (j - viewStartBars) + 18.0);
            if (x < 17.0f || x > 18.0f + L - 8.0f)
                continue;
            g.setColour (labelGrey);
            g.drawText (juce::String (j + 1), juce::Rectangle<float> (x + 3.0f, 47.0f, 40.0f, 12.0f), juce::Justification::centredLeft, false);
            g.setColour (white (0.25f));
            g.fillRect (x, 57.0f, 1.0f, 5.0f);
        }
    }

    // Playhead.
    if (processor.songPosValid.load())
    {
        // The playhead reaches from 58 to 122, past the lane's 62 to 118, which works because the
        // lane's clip is gone by now.
        const float x = (float) beatToX (processor.songPosBeats.load());
        if (x >= 18.0f && x <= 18.0f + L)
        {
            g.setColour (white (0.25f));
            g.fillRect (x - 1.5f, 58.0f, 4.0f, 64.0f);
            g.setColour (white (1.0f));
            g.fillRect (x - 0.5f, 58.0f, 1.5f, 64.0f);
        }
    }

    g.setColour (white (hoverCode == hitLane ? 0.4f : 0.22f));
    g.drawRoundedRectangle (18.5f, 62.5f, juce::jmax (L - 1.0f, 0.0f), 55.0f, 8.0f, 1.0f);

    if (param == nullptr && ! shownLane.enabled)
    {
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (white (0.75f));
        g.drawText ("Always on  -  drag on the lane to switch it off somewhere", laneArea, juce::Justification::centred, true);
    }
}

void ModAutoPanel::paintFooter (juce::Graphics& g, const PaintFrame& frame)
{
    const float W = frame.W;
    const double bpb = frame.bpb;
    auto* param = frame.param;

    // Bottom row.
    float textStart = 368.0f;
    if (param != nullptr)
    {
        const auto small = makeUiFont (9.0f, 0.3f, true);
        const float w = small.getStringWidthFloat ("IN THE DAW");
        g.setFont (small);
        g.setColour (labelGrey);
        g.drawText ("IN THE DAW", juce::Rectangle<float> (18.0f, 134.0f, w + 4.0f, 22.0f), juce::Justification::centredLeft, false);
        juce::String line = param->getName (80) + "   " + param->getCurrentValueAsText();
        if (param->getLabel().isNotEmpty())
            line << " " << param->getLabel();
        g.setFont (makeUiFont (11.0f, 0.04f, false));
        g.setColour (juce::Colour (0xffeeeeeeu));
        g.drawText (line, juce::Rectangle<float> (w + 30.0f, 134.0f, 410.0f - (w + 30.0f), 22.0f), juce::Justification::centredLeft, true);
        textStart = 420.0f;
    }
    else
    {
        g.setFont (makeUiFont (9.0f, 0.3f, true));
        g.setColour (labelGrey);
        g.drawText ("SNAP", juce::Rectangle<float> (18.0f, 134.0f, 40.0f, 22.0f), juce::Justification::centredLeft, false);
        const char* snaps[snapModeCount] = { "Bar", "1/2", "Beat" };
        for (int i = 0; i < snapModeCount; ++i)
            drawChip (g, { 58.0f + 50.0f * (float) i, 135.0f, 46.0f, 20.0f }, snaps[i], snapMode == i, hoverCode == hitSnap + i);
        drawChip (g, { 222.0f, 135.0f, 64.0f, 20.0f }, "All on", false, hoverCode == hitAllOn);
        drawChip (g, { 292.0f, 135.0f, 64.0f, 20.0f }, "Invert", false, hoverCode == hitInvert);
    }

    // Transport.
    const bool host = processor.hostPositionValid.load();
    float textEnd = W - 18.0f;
    if (! host)
    {
        drawChip (g, { W - 76.0f, 135.0f, 58.0f, 20.0f }, processor.internalTransportRunning.load() ? "Stop" : "Play",
                  processor.internalTransportRunning.load(), hoverCode == hitPlay);
        drawChip (g, { W - 150.0f, 135.0f, 68.0f, 20.0f }, "To start", false, hoverCode == hitToStart);
        drawChip (g, { W - 222.0f, 135.0f, 66.0f, 20.0f },
                  juce::String (juce::roundToInt (processor.internalTempoBpm.load())) + " BPM", false, hoverCode == hitTempo);
        textEnd = W - 232.0f;
    }
    if (textEnd - textStart > 30.0f)
    {
        // Bars are counted from 1 for the reader: beat 9 with 4 a bar is floor(2.25) + 1 = 3.
        juce::String bar = "BAR " + juce::String ((int) std::floor (processor.songPosBeats.load() / bpb) + 1);
        if (host)
            bar << (processor.transportPlaying.load() ? "  -  PLAYING" : "  -  STOPPED");
        g.setFont (makeUiFont (9.0f, 0.12f, false));
        g.setColour (labelGrey);
        g.drawText (bar, juce::Rectangle<float> (textStart, 134.0f, textEnd - textStart, 22.0f), juce::Justification::centredRight, true);
    }
}
