// The unit screen over a real processor: the knob set each kind shows and binds, the
// layout per family, the meter history, the crossover markers, LINK, and the screen's
// behaviour when its bay changes under a drag.

#include "editor/support/EditorHarness.h"
#include "editor/units/InstanceScreen.h"
#include "editor/units/UnitKnobSets.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
    // The processor is declared before the screen because members are built in that order: the
    // screen's initialiser dereferences it, and on teardown the screen goes first, while its
    // processor still exists.
    struct Rig
    {
        explicit Rig (int width = 904, int height = 460) { screen.setBounds (0, 0, width, height); }

        // Bays count from 0 here. The suffix must name a parameter the bay has, since the pointer
        // is returned as a reference.
        juce::RangedAudioParameter& param (int bay, const juce::String& suffix)
        {
            auto* p = processor->parameters.getParameter (bayParamId (bay, suffix));
            EXPECT_NE (p, nullptr) << suffix;
            return *p;
        }

        // Takes the value in the parameter's own units, such as 1000 for a crossover in Hz, and
        // converts it to the 0 .. 1 form JUCE expects. The write notifies listeners, so a control
        // already bound to the parameter hears of it.
        void set (int bay, const juce::String& suffix, float plain)
        {
            auto& p = param (bay, suffix);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        }

        // The type goes into the bay before showSlot, which is given only the bay and so has to
        // find the kind there.
        void show (int bay, int kind)
        {
            set (bay, "type", (float) kind);
            screen.showSlot (bay);
        }

        TempAppData appData;
        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        InstanceScreen screen { *processor };
    };

    // Gives the indices of the visible unit knobs as one string, so a gap in the row shows in a
    // single comparison: "0156" means positions 2, 3 and 4 are hidden.
    juce::String visiblePositions (InstanceScreen& s)
    {
        juce::String out;
        for (int i = 0; i < 7; ++i)
            if (s.unitKnobs[(size_t) i].isVisible())
                out << i;
        return out;
    }

    // Joins the labels in position order and skips hidden knobs, so the n-th label belongs to the
    // n-th digit of visiblePositions, not to position n. For kind 7 the digits 0156 pair with
    // THRESH, RATIO, MAKEUP and MIX.
    juce::String shownLabels (InstanceScreen& s)
    {
        juce::StringArray labels;
        for (auto& k : s.unitKnobs)
            if (k.isVisible())
                labels.add (k.getProperties()["fieldLabel"].toString());
        return labels.joinIntoString ("|");
    }

    // A knob without a parameter gives "-", because dynamic_cast of a null pointer is null. The
    // same goes for a parameter that carries no ID.
    juce::String boundId (UnitKnob& k)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (k.param);
        return p != nullptr ? p->paramID : juce::String ("-");
    }
}

// --- Knob sets -------------------------------------------------------------------------------

TEST (UnitKnobSets, EachKindShowsBindsAndExplainsItsKnobs)
{
    struct Case
    {
        int kind;
        const char* positions;
        const char* labels;
        // An index into unitKnobs, not a count of visible knobs: kind 19 asks for 6, which is its
        // sixth visible knob because position 4 is hidden.
        int helpAt;
        const char* help;
        const char* mixId;      // what position 6 is bound to
    };
    // The rows run in order on one screen, so each also tests what the row before left behind.
    // Kind 16 leaves only position 0 in use, and kind 19 after it must bring back five more.
    const Case cases[] {
        { 1, "0123456", "THRESH|RATIO|ATTACK|RELEASE|KNEE|MAKEUP|MIX", 0, "Threshold: the level where the compression starts", "ins3_c_mix" },
        { 7, "0156", "THRESH|RATIO|MAKEUP|MIX", 1, "How strongly it compresses above the threshold (4 : 1 = 4 dB in -> 1 dB out)", "ins3_r_mix" },
        { 16, "0", "SATURATION", 0, "SATURATION OFF .. 10: drive into the tube stage (the output is levelled by the unit's own law); TYPE on the faceplate", "-" },
        { 19, "012356", "40|150|1.8K|16K|OUTPUT|MIX", 6, "Dry / compressed blend (parallel compression below 100 %)", "ins3_r_mix" },
        { 25, "06", "INPUT|MIX", 0, "Threshold: the level where the compression starts", "ins3_j_mix" },
        { 33, "0123456", "50|130|320|800|2K|5K|12.5K", 6,
          "12.5K band -8 .. +8 dB (0.1 dB steps; the curve tightens as it is turned up; the output follows the bands' average)", "ins3_tb_12k" },
        { 42, "0123456", "PENTODE|TRIODE|SATURATION|AIR|DENSITY|OUTPUT|MIX", 0, "PENTODE 0 .. 100: the first tube stage - thicker, odd-harmonic weight", "ins3_hg_mix" },
        // Back to the first kind: nothing of the kinds shown before remains.
        { 1, "0123456", "THRESH|RATIO|ATTACK|RELEASE|KNEE|MAKEUP|MIX", 6, "Dry / compressed blend (parallel compression below 100 %)", "ins3_c_mix" },
    };

    Rig rig;
    auto& s = rig.screen;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Bay 2 is the third bay and parameter IDs count from 1, hence the ins3_ prefix in the
        // table.
        rig.show (2, c.kind);
        EXPECT_EQ (s.family, 1);
        EXPECT_EQ (visiblePositions (s), c.positions);
        EXPECT_EQ (shownLabels (s), c.labels);
        EXPECT_EQ (s.unitKnobs[(size_t) c.helpAt].getTooltip(), c.help);
        EXPECT_EQ (boundId (s.unitKnobs[6]), c.mixId);
        for (int i = 0; i < 7; ++i)
        {
            auto& k = s.unitKnobs[(size_t) i];
            // Position 5 is the bipolar one whatever the kind, and the property is checked on
            // hidden knobs too: kind 25 hides position 5, yet it must still be marked.
            EXPECT_EQ ((bool) k.getProperties()["bipolar"], i == 5) << i;
            // Hidden positions hold no parameter; shown ones follow it.
            EXPECT_EQ (k.param != nullptr, k.isVisible()) << i;
            // The slider holds plain units while the parameter holds 0 .. 1, so the value is
            // converted before comparing. The tolerance covers float against double.
            if (k.param != nullptr)
                EXPECT_NEAR (k.getValue(), k.param->convertFrom0to1 (k.param->getValue()), 1.0e-4) << i;
        }
        EXPECT_TRUE (s.unitOn.isVisible());
        EXPECT_FALSE (s.satKnobs[0].isVisible());
        EXPECT_FALSE (s.bandKnobs[0][0].isVisible());
    }
}

// The row is 864 px wide, 904 less 20 on each side. One knob takes it whole; two split what a 6 px
// gap leaves, (864 - 6) / 2 = 429, and the second starts at 20 + 429 + 6 = 455.
TEST (UnitKnobSets, OneKnobFillsTheRowAndTwoShareIt)
{
    Rig rig (904, 460);
    rig.show (0, 16);
    EXPECT_EQ (rig.screen.unitKnobs[0].getBounds(), juce::Rectangle<int> (20, 420, 864, 20));
    rig.show (0, 25);
    EXPECT_EQ (rig.screen.unitKnobs[0].getBounds(), juce::Rectangle<int> (20, 420, 429, 20));
    EXPECT_EQ (rig.screen.unitKnobs[6].getBounds(), juce::Rectangle<int> (455, 420, 429, 20));
}

// Compares the parameter pointers across two shows, not only the IDs: kind 19 has to reach the
// same object kind 7 used, so a mix set under one kind carries over to the other.
TEST (UnitKnobSets, PeltroAndFourBandShareTheBaysMix)
{
    Rig rig;
    rig.show (2, 7);
    auto* peltro = rig.screen.unitKnobs[6].param;
    rig.show (2, 19);
    EXPECT_EQ (rig.screen.unitKnobs[6].param, peltro);
    EXPECT_EQ (boundId (rig.screen.unitKnobs[6]), "ins3_r_mix");
}

// Gathers the suffixes from the knob tables and looks each one up in each of the eight bays, so a
// misspelt or missing suffix is reported with its bay.
TEST (UnitKnobSets, EveryShownSuffixIsABayParameterOfEveryBay)
{
    Rig rig;
    auto& processor = *rig.processor;
    // These belong to controls outside the knob tables and are listed by hand, so a new switch or
    // selector has to be added here to be covered.
    juce::StringArray suffixes { "on", "m_in", "m_out", "m_phl", "m_phr", "m_link", "m_x1", "m_x2", "m_x3", "s_type", "s_auto" };
    // Kinds share suffixes, such as r_mix for kinds 7 and 19, hence the duplicate check on adding.
    for (int kind = 0; kind <= 43; ++kind)
        for (const auto& slot : unitknobs::compressorLayout (kind))
            if (slot.visible)
                suffixes.addIfNotAlreadyThere (slot.suffix);
    for (const auto& f : unitknobs::saturationKnobs)
        suffixes.add (f.suffix);
    for (int b = 0; b < 4; ++b)
    {
        for (const auto& f : unitknobs::bandKnobs)
            suffixes.add (unitknobs::bandPrefix (b) + f.suffix);
        for (auto* s : { "tc", "on", "solo" })
            suffixes.add (unitknobs::bandPrefix (b) + s);
    }
    // Guards the loop below: if the tables came back nearly empty, it would check little and still
    // pass.
    EXPECT_GT (suffixes.size(), 200);
    for (int bay = 0; bay < 8; ++bay)
        for (const auto& suffix : suffixes)
            EXPECT_NE (processor.parameters.getParameter (bayParamId (bay, suffix)), nullptr) << bay << " " << suffix;
}

TEST (UnitKnobSets, SaturationAndMultibandBindTheirControls)
{
    Rig rig;
    auto& s = rig.screen;
    // Both values are written before the show, so the selector and the switch must pick them up as
    // they are bound, not from a later change.
    rig.set (4, "s_type", 2.0f);
    rig.set (4, "s_auto", 0.0f);
    rig.show (4, 2);
    EXPECT_EQ (s.family, 2);
    EXPECT_EQ (boundId (s.satKnobs[0]), bayParamId (4, "s_drive"));
    EXPECT_EQ (boundId (s.satKnobs[3]), bayParamId (4, "s_mix"));
    EXPECT_EQ (s.satCurve.selectedIndex, 2);
    EXPECT_FALSE (s.satAuto.isOn);
    EXPECT_TRUE (s.satAuto.isVisible());
    EXPECT_FALSE (s.unitKnobs[0].isVisible());

    // IDs count bands from 1 and the arrays count from 0: m3_solo is bandSolo[2], and m4_rel is
    // bandKnobs[3][6].
    rig.set (4, "m3_solo", 1.0f);
    rig.set (4, "m_link", 1.0f);
    rig.show (4, 3);
    EXPECT_EQ (s.family, 3);
    EXPECT_EQ (boundId (s.mbInput), bayParamId (4, "m_in"));
    EXPECT_EQ (boundId (s.bandKnobs[3][6]), bayParamId (4, "m4_rel"));
    EXPECT_EQ (boundId (s.bandKnobs[1][0]), bayParamId (4, "m2_gain"));
    EXPECT_TRUE (s.bandSolo[2].getToggleState());
    EXPECT_FALSE (s.bandSolo[1].getToggleState());
    EXPECT_TRUE (s.bandLink.getToggleState());
    // Nothing in this test sets the release type, so 1 is what a new bay starts with.
    EXPECT_EQ (s.releaseTypes[0]->selectedIndex, 1);
    EXPECT_EQ (s.bandOn[0].getButtonText(), "On");
    EXPECT_FALSE (s.satKnobs[0].isVisible());
    // lastBandValues is one flat array of normalised values, indexed by band times 7 plus knob:
    // band 4's release is at 3 * 7 + 6 = 27. It has to match the parameters as soon as the
    // multiband is shown.
    for (int b = 0; b < 4; ++b)
        for (int k = 0; k < 7; ++k)
            EXPECT_FLOAT_EQ (s.lastBandValues[(size_t) (b * 7 + k)], s.bandKnobs[(size_t) b][(size_t) k].param->getValue());

    // The on switch follows the bay's "on" both ways.
    rig.set (4, "on", 0.0f);
    // The write came with no new show, so it has to reach the button through its attachment.
    EXPECT_FALSE (s.unitOn.getToggleState());

    // Nothing shown: every control hidden and unbound.
    s.showSlot (-1);
    // Slot -1 means no bay. The attachments must be gone as well as the controls hidden, or a
    // parameter change would still drive controls that are not on screen.
    EXPECT_EQ (s.family, 0);
    EXPECT_FALSE (s.unitOn.isVisible());
    EXPECT_EQ (s.bandKnobs[0][0].param, nullptr);
    EXPECT_TRUE (s.knobAttachments.empty());
    EXPECT_TRUE (s.buttonAttachments.empty());
    EXPECT_EQ (s.unitOnAttachment, nullptr);
}

// --- Layout ----------------------------------------------------------------------------------

TEST (UnitScreenLayout, RectanglesPerFamilyAndWidth)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int kind, width;
        R first, last;     // the row's first and last knob (family 3: band 1's)
        R extra;           // family 1 the on switch, 2 the level-mode switch, 3 band 4's release type
    };
    // Positions come from unrounded widths. For kind 1 at 980 a knob is (940 - 6 * 6) / 7 = 129.14
    // wide, so the last one starts at 20 + 6 * 135.14 = 830.86, drawn at 831; rounding the width
    // first would give 830. When the gaps alone exceed the row, the knobs shrink to 0 but keep
    // their 6 px gaps, which puts the last one at 20 + 36 = 56.
    const Case cases[] {
        { 1, 980, R (20, 420, 129, 20), R (831, 420, 129, 20), R (800, 30, 66, 20) },
        { 1, 400, R (20, 420, 46, 20), R (334, 420, 46, 20), R (220, 30, 66, 20) },
        { 1, 60, R (20, 420, 0, 20), R (56, 420, 0, 20), R (-120, 30, 66, 20) },
        { 1, 0, R (20, 420, 0, 20), R (56, 420, 0, 20), R (-180, 30, 66, 20) },
        { 2, 980, R (246, 420, 140, 20), R (683, 420, 140, 20), R (828, 420, 132, 20) },
        { 2, 400, R (246, 420, 0, 20), R (264, 420, 0, 20), R (248, 420, 132, 20) },
        { 2, 0, R (246, 420, 0, 20), R (264, 420, 0, 20), R (-152, 420, 132, 20) },
        { 3, 980, R (134, 338, 95, 20), R (737, 338, 95, 20), R (840, 422, 120, 20) },
        { 3, 400, R (134, 338, 12, 20), R (240, 338, 12, 20), R (260, 422, 120, 20) },
        { 3, 60, R (134, 338, 0, 20), R (170, 338, 0, 20), R (-80, 422, 120, 20) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " at " + juce::String (c.width));
        Rig rig (c.width, 460);
        rig.show (1, c.kind);
        auto& s = rig.screen;
        if (c.kind == 1)
        {
            EXPECT_EQ (s.unitKnobs[0].getBounds(), c.first);
            EXPECT_EQ (s.unitKnobs[6].getBounds(), c.last);
            EXPECT_EQ (s.unitOn.getBounds(), c.extra);
        }
        else if (c.kind == 2)
        {
            // The four knobs lie between the curve selector, which ends at 240, and the level-mode
            // switch. At 980 they have 246 to 822, so (576 - 18) / 4 = 139.5 each. The switch
            // starts 152 px from the right edge, so at a width of 0 it sits at -152.
            EXPECT_EQ (s.satKnobs[0].getBounds(), c.first);
            EXPECT_EQ (s.satKnobs[3].getBounds(), c.last);
            EXPECT_EQ (s.satAuto.getBounds(), c.extra);
            EXPECT_EQ (s.satCurve.getBounds(), R (20, 420, 220, 20));
        }
        else
        {
            // Band rows are 28 px apart, from 338 for band 1 to 338 + 3 * 28 = 422 for band 4. The
            // knobs stop 8 px short of the release type: at 980 they end at 737 + 95 = 832 against
            // 840.
            EXPECT_EQ (s.bandKnobs[0][0].getBounds(), c.first);
            EXPECT_EQ (s.bandKnobs[0][6].getBounds(), c.last);
            EXPECT_EQ (s.releaseTypes[3]->getBounds(), c.extra);
            EXPECT_EQ (s.bandOn[1].getBounds(), R (44, 366, 54, 20));
            EXPECT_EQ (s.bandSolo[3].getBounds(), R (102, 422, 26, 20));
            // These header controls hang from the right edge, so their x follows the width and may
            // turn negative: the phase switch is at 400 - 528 = -128 on a 400 px screen.
            EXPECT_EQ (s.mbOutput.getBounds(), R (c.width - 284, 30, 98, 20));
            EXPECT_EQ (s.phaseL.getBounds(), R (c.width - 388 - 58 - 42 - 40, 30, 36, 20));
        }
        // A negative x is accepted on narrow screens; a negative size is not.
        for (auto* child : s.getChildren())
        {
            EXPECT_GE (child->getWidth(), 0);
            EXPECT_GE (child->getHeight(), 0);
        }
        // The two panels and the band graph never shrink below 60 px or grow past 300.
        EXPECT_GE (s.meterArea().getWidth(), 0);
        EXPECT_GE (s.bandGraphArea().getWidth(), 0);
    }
}

TEST (UnitScreenLayout, PanelsAndFrequencyMap)
{
    Rig rig (980, 460);
    auto& s = rig.screen;
    // Kind 1 puts the meters left and the curve right, kind 2 the other way round. The widths stay
    // the same: 620 + 20 + 300 fills the 940 px between the margins.
    rig.show (0, 1);
    EXPECT_EQ (s.meterArea(), juce::Rectangle<int> (20, 88, 620, 316));
    EXPECT_EQ (s.curveArea(), juce::Rectangle<int> (660, 88, 300, 316));
    rig.show (0, 2);
    EXPECT_EQ (s.curveArea(), juce::Rectangle<int> (20, 88, 300, 316));
    EXPECT_EQ (s.meterArea(), juce::Rectangle<int> (340, 88, 620, 316));
    EXPECT_EQ (s.headerButtonArea(), juce::Rectangle<int> (876, 30, 84, 20));

    s.setSize (980, 150);   // too short: both panels keep 60 px
    EXPECT_EQ (s.curveArea().getHeight(), 60);
    EXPECT_EQ (s.bandGraphArea().getHeight(), 60);

    s.setSize (980, 460);
    // The axis is inset 30 px on both sides, so 20 Hz to 20 kHz spans 30 to 950 at this width.
    // Values beyond either end are clamped in both directions.
    EXPECT_FLOAT_EQ (s.frequencyToX (20.0f), 30.0f);
    EXPECT_FLOAT_EQ (s.frequencyToX (20000.0f), 950.0f);
    EXPECT_FLOAT_EQ (s.frequencyToX (5.0f), 30.0f);
    EXPECT_NEAR (s.xToFrequency (s.frequencyToX (1234.0f)), 1234.0f, 0.05f);
    EXPECT_FLOAT_EQ (s.xToFrequency (-100.0f), 20.0f);
    EXPECT_FLOAT_EQ (s.xToFrequency (5000.0f), 20000.0f);
    s.setSize (40, 460);
    // At 40 px the two insets exceed the width and leave no axis. Frequencies then collapse onto
    // the left end and positions read back as 20 Hz, so the results stay finite.
    EXPECT_FLOAT_EQ (s.frequencyToX (1000.0f), 30.0f);
    EXPECT_FLOAT_EQ (s.xToFrequency (500.0f), 20.0f);
}

// --- Meter history ---------------------------------------------------------------------------

TEST (UnitMeterHistory, EachFamilyRecordsItsOwnMeters)
{
    Rig rig;
    auto& s = rig.screen;
    auto& rack = rig.processor->rack;
    // Both meter sources of the bay are filled with different values, so a family that read the
    // wrong one would show it.
    rack.rackSlots[5].inputDb = -12.0f;
    rack.rackSlots[5].outputDb = -15.0f;
    rack.rackSlots[5].gainReduction = 3.0f;
    rack.saturationSlots[5].inputMeter = -6.0f;
    rack.saturationSlots[5].outputMeter = -3.0f;

    rig.show (5, 4);
    const int start = s.ringPos;
    s.recordMeterHistory();
    // Reads at the current ringPos, where the newest sample lies: recording advances the position
    // first and then writes there.
    auto at = [&s] (int ring) { return s.meterRings[(size_t) ring][(size_t) s.ringPos]; };
    EXPECT_EQ (s.ringPos, (start + 1) % 360);
    EXPECT_FLOAT_EQ (at (0), -12.0f);
    EXPECT_FLOAT_EQ (at (1), -15.0f);
    EXPECT_FLOAT_EQ (at (2), 3.0f);

    // A new show clears the rings and keeps the write position.
    const int kept = s.ringPos;
    rig.show (5, 2);
    EXPECT_EQ (s.ringPos, kept);
    EXPECT_FLOAT_EQ (s.meterRings[0][(size_t) kept], 0.0f);
    // The rack slot still holds a reduction of 3 dB from above, so the zero expected in ring 2
    // shows that it is not read for this family.
    s.recordMeterHistory();
    EXPECT_FLOAT_EQ (at (0), -6.0f);
    EXPECT_FLOAT_EQ (at (1), -3.0f);
    EXPECT_FLOAT_EQ (at (2), 0.0f);   // the Saturation has no reduction lane

    rig.show (5, 3);
    const int before = s.ringPos;
    // 365 records go once round the 360 entries and 5 further, so each entry has been rewritten.
    // The test never sets a meter for the multiband, and zeros throughout show that nothing from
    // the two sources filled above gets in.
    for (int i = 0; i < 365; ++i)
        s.recordMeterHistory();
    EXPECT_EQ (s.ringPos, (before + 365) % 360);
    for (const auto& ring : s.meterRings)
        for (float v : ring)
            ASSERT_EQ (v, 0.0f);

    // Nothing shown: nothing moves.
    s.showSlot (-1);
    const int still = s.ringPos;
    s.recordMeterHistory();
    EXPECT_EQ (s.ringPos, still);
}

// --- Crossover markers -----------------------------------------------------------------------

namespace
{
    // Brings up the multiband of bay 0. The crossovers are written straight to the parameters, so
    // they may lie closer together than a drag would allow.
    struct MultibandRig : Rig
    {
        MultibandRig (float x1, float x2, float x3) : Rig (980, 460)
        {
            set (0, "m_x1", x1);
            set (0, "m_x2", x2);
            set (0, "m_x3", x3);
            show (0, 3);
        }

        float crossover (int n) { return readPlain (n == 0 ? "m_x1" : (n == 1 ? "m_x2" : "m_x3")); }

        float readPlain (const char* suffix)
        {
            auto& p = param (0, suffix);
            return p.convertFrom0to1 (p.getValue());
        }

        // Works out the position from the parameter as it is now, so a second drag picks the
        // marker up where the first one left it. The default height of 200 lies inside the band
        // graph, whereas 40 lies in the header.
        juce::Point<float> marker (int n, float y = 200.0f) { return { screen.frequencyToX (crossover (n)), y }; }
    };
}

TEST (UnitCrossovers, AMarkerStopsShortOfItsNeighbours)
{
    // A drag keeps a factor of 1.26, about a third of an octave, between neighbours. Marker 1
    // aimed at 50 Hz stops at 100 * 1.26 = 126 Hz, and aimed at 19 kHz it stops at 10000 / 1.26 =
    // 7936.5 Hz.
    MultibandRig rig (100.0f, 1000.0f, 10000.0f);
    editortest::GestureRecorder recorder (*rig.processor);
    editortest::drag (rig.screen, rig.marker (1), { rig.screen.frequencyToX (50.0f), 200.0f });
    EXPECT_NEAR (rig.crossover (1), 126.0f, 0.1f);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_EQ (recorder.count (editortest::GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (recorder.valuesInsideGestures());

    editortest::drag (rig.screen, rig.marker (1), { rig.screen.frequencyToX (19000.0f), 200.0f });
    EXPECT_NEAR (rig.crossover (1), 10000.0f / 1.26f, 0.1f);
    // The highest marker has no upper neighbour, so a pointer far beyond the right edge takes it
    // to the end of the axis.
    editortest::drag (rig.screen, rig.marker (2), { 2000.0f, 200.0f });
    EXPECT_NEAR (rig.crossover (2), 20000.0f, 0.1f);
    EXPECT_EQ (rig.screen.dragMarker, -1);

    // A press outside the graph or away from every marker drags nothing.
    recorder.clear();
    editortest::drag (rig.screen, { rig.marker (0).x, 40.0f }, { 500.0f, 40.0f });
    // The grab reach is less than 9 px to either side, so this press misses although its height is
    // inside the graph.
    editortest::drag (rig.screen, { rig.marker (0).x + 9.0f, 200.0f }, { 500.0f, 200.0f });
    EXPECT_TRUE (recorder.events().empty());
}

TEST (UnitCrossovers, HostSetMarkersTooCloseLeaveTheLowerLimitInCharge)
{
    // The limits cross here: 1000 * 1.26 = 1260 from below and 1200 / 1.26 = 952 from above. The
    // lower one wins, so the marker ends at 1260 Hz, past marker 2 at 1200, and marker 0 stays
    // where the host put it.
    MultibandRig rig (1000.0f, 1100.0f, 1200.0f);
    editortest::drag (rig.screen, rig.marker (1), { rig.screen.frequencyToX (300.0f), 200.0f });
    EXPECT_NEAR (rig.crossover (1), 1260.0f, 0.1f);
    EXPECT_NEAR (rig.crossover (0), 1000.0f, 0.1f);
}

TEST (UnitCrossovers, CloseMarkersHoverTheHigherAndDragTheLower)
{
    MultibandRig rig (1000.0f, 1040.0f, 10000.0f);
    const juce::Point<float> between ((rig.marker (0).x + rig.marker (1).x) / 2.0f, 200.0f);
    // With less than 16 px between them, the midpoint is under 8 px from both markers, so hover
    // and press each have two candidates to choose from.
    ASSERT_LT (rig.marker (1).x - rig.marker (0).x, 16.0f);
    rig.screen.mouseMove (editortest::mouseEvent (rig.screen, between));
    EXPECT_EQ (rig.screen.hoverMarker, 1);
    // The press resolves the same point differently from the hover, taking marker 0 where the
    // hover took marker 1. A change to one of the two searches must not assume that the other
    // agrees with it.
    rig.screen.mouseDown (editortest::mouseEvent (rig.screen, between));
    EXPECT_EQ (rig.screen.dragMarker, 0);
    // Released first, so the next move counts as hovering and not as part of a drag.
    rig.screen.mouseUp (editortest::mouseEvent (rig.screen, between));
    rig.screen.mouseMove (editortest::mouseEvent (rig.screen, { 950.0f, 40.0f }));
    EXPECT_EQ (rig.screen.hoverMarker, -1);
    EXPECT_TRUE (rig.screen.headerHover);
}

TEST (UnitCrossovers, HeaderClickGoesBack)
{
    MultibandRig rig (100.0f, 1000.0f, 10000.0f);
    int backs = 0;
    rig.screen.onBack = [&backs] { ++backs; };
    // The link covers x 876 to 960 and y 30 to 50. JUCE rectangles leave out their lower edge, so
    // y = 50 is already outside.
    editortest::click (rig.screen, { 900.0f, 40.0f });
    EXPECT_EQ (backs, 1);
    editortest::click (rig.screen, { 870.0f, 40.0f });    // just left of the link
    editortest::click (rig.screen, { 900.0f, 50.0f });    // just under it
    EXPECT_EQ (backs, 1);
}

// --- LINK ------------------------------------------------------------------------------------

namespace
{
    // The attacks start at different normalised heights, so a linked move shows as an equal offset
    // and not as an equal value. Band 1 at 0.95 has little room above it, which brings in the
    // upper limit.
    struct LinkRig : MultibandRig
    {
        explicit LinkRig (bool link) : MultibandRig (100.0f, 1000.0f, 10000.0f)
        {
            param (0, "m1_att").setValueNotifyingHost (0.95f);
            param (0, "m2_att").setValueNotifyingHost (0.5f);
            param (0, "m3_att").setValueNotifyingHost (0.3f);
            param (0, "m4_att").setValueNotifyingHost (0.0f);
            set (0, "m_link", link ? 1.0f : 0.0f);
            for (int b = 1; b <= 4; ++b)
                start[(size_t) b] = att (b);   // as the steps of the range hold them
        }

        // Indexed by band number 1 .. 4, so entry 0 stays unused.
        std::array<float, 5> start {};

        // Normalised 0 .. 1, unlike readPlain, so movements compare across bands as shares of the
        // range.
        float att (int band) { return param (0, "m" + juce::String (band) + "_att").getValue(); }

        UnitKnob& band2Attack() { return screen.bandKnobs[1][5]; }
    };
}

TEST (UnitLink, TheUsersDragMovesTheSameKnobOfEveryBand)
{
    LinkRig rig (true);
    editortest::GestureRecorder recorder (*rig.processor);
    auto& knob = rig.band2Attack();
    editortest::drag (knob, { 10.0f, 50.0f }, { 10.0f, 5.0f }, 1);    // 45 px up: +0.1 of the range
    // The measured movement is used below instead of 0.1, since the range's steps may round it.
    // Band 1 would reach 1.05 and stops at 1.0; band 3 goes to about 0.4 and band 4 to about 0.1.
    const float moved = rig.att (2) - 0.5f;
    EXPECT_NEAR (moved, 0.1f, 0.002f);
    EXPECT_NEAR (rig.att (1), 1.0f, 1.0e-4f);
    EXPECT_NEAR (rig.att (3), 0.3f + moved, 0.002f);
    EXPECT_NEAR (rig.att (4), 0.0f + moved, 0.002f);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());
    // The drag's own gesture and one for each other band.
    EXPECT_EQ (recorder.count (editortest::GestureRecorder::Kind::begin), 4);

    // The wheel is the user's too.
    editortest::wheel (knob, { 10.0f, 10.0f }, 1.0f);
    // Subtracting the drag's share leaves what the wheel alone added to bands 4 and 2.
    EXPECT_NEAR (rig.att (4) - moved, rig.att (2) - 0.5f - moved, 0.002f);
    // The comparison above would also hold if the wheel did nothing, so this makes sure it moved
    // something.
    EXPECT_GT (rig.att (4), moved + 1.0e-4f);
}

TEST (UnitLink, NothingSpreadsWhenOffOrWhenTheHostMovesAKnob)
{
    {
        LinkRig rig (false);
        editortest::drag (rig.band2Attack(), { 10.0f, 50.0f }, { 10.0f, 5.0f }, 1);
        EXPECT_NEAR (rig.att (2), 0.6f, 0.002f);
        EXPECT_EQ (rig.att (3), rig.start[3]);
        EXPECT_EQ (rig.att (4), rig.start[4]);
    }
    {
        LinkRig rig (true);
        editortest::GestureRecorder recorder (*rig.processor);
        // The change comes through the parameter and not through the knob. The recorder must count
        // this one gesture alone; a linked write to another band would add its own.
        auto& p = rig.param (0, "m2_att");
        p.beginChangeGesture();
        p.setValueNotifyingHost (0.8f);
        p.endChangeGesture();
        EXPECT_NEAR (rig.band2Attack().getValue(), p.convertFrom0to1 (0.8f), 0.01);   // the knob follows
        EXPECT_EQ (rig.att (3), rig.start[3]);
        EXPECT_EQ (rig.att (4), rig.start[4]);
        EXPECT_EQ (recorder.count (editortest::GestureRecorder::Kind::begin), 1);
        // The next user drag spreads only its own movement, not the host's.
        editortest::drag (rig.band2Attack(), { 10.0f, 50.0f }, { 10.0f, 5.0f }, 1);
        // Measured from the 0.5 before the host's move, band 3 would jump by about 0.4 to 0.7.
        // Measured from 0.8 it gains only about 0.1.
        EXPECT_NEAR (rig.att (3), rig.start[3] + (rig.att (2) - 0.8f), 0.002f);
    }
    {
        // The pointer resting on the knob while the host automates it.
        LinkRig rig (true);
        // Hover state needs a real window, so the screen gets a peer here, and the test stops at
        // the assertion below if there is none.
        editortest::showOnDesktop (rig.screen);
        auto& knob = rig.band2Attack();
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);   // a value field, as the editor makes it
        auto* peer = rig.screen.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::Desktop::setMousePosition (knob.getScreenBounds().getCentre());
        // A move without buttons at the knob's centre makes JUCE register the pointer as over the
        // knob. The coordinates are relative to the screen, which is the window's own component.
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                knob.getBounds().getCentre().toFloat(), {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
        ASSERT_TRUE (knob.isMouseOverOrDragging());   // what a hover-based rule would have spread on
        rig.param (0, "m2_att").setValueNotifyingHost (0.7f);
        EXPECT_EQ (rig.att (3), rig.start[3]);
        EXPECT_EQ (rig.att (1), rig.start[1]);
        rig.screen.removeFromDesktop();
    }
}

// --- Mends -----------------------------------------------------------------------------------

TEST (UnitScreenMends, AShowDuringAKnobDragEndsTheOpenGesture)
{
    Rig rig;
    rig.show (3, 1);
    // The recorder starts after the first show, so it sees only the drag and what follows. Only
    // balance is asked of it, because the second show writes the type outside any gesture.
    editortest::GestureRecorder recorder (*rig.processor);
    auto& knob = rig.screen.unitKnobs[0];
    // The mouse steps are sent one by one to leave the button down while the bay changes.
    knob.mouseDown (editortest::mouseEvent (knob, { 10.0f, 10.0f }));
    editortest::Click moving;
    moving.dragged = true;
    knob.mouseDrag (editortest::mouseEvent (knob, { 10.0f, -30.0f }, moving, { 10.0f, 10.0f }));
    // Stops here if the drag opened no gesture, since a balanced count would then prove nothing.
    ASSERT_TRUE (knob.gestureOpen);

    // The bay's kind changes under the pointer: the screen is shown again.
    rig.show (3, 4);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_FALSE (knob.gestureOpen);
    // The rest of the drag goes nowhere and the release ends nothing twice.
    knob.mouseDrag (editortest::mouseEvent (knob, { 10.0f, -60.0f }, moving, { 10.0f, 10.0f }));
    knob.mouseUp (editortest::mouseEvent (knob, { 10.0f, -60.0f }, {}, { 10.0f, 10.0f }));
    EXPECT_TRUE (recorder.balanced());
}

TEST (UnitScreenMends, AShowDuringACrossoverDragEndsItsGesture)
{
    MultibandRig rig (100.0f, 1000.0f, 10000.0f);
    editortest::GestureRecorder recorder (*rig.processor);
    // The press alone opens the drag. No release is sent before the bay changes, so ending the
    // gesture falls to the show itself.
    rig.screen.mouseDown (editortest::mouseEvent (rig.screen, rig.marker (1)));
    ASSERT_EQ (rig.screen.dragMarker, 1);
    rig.show (0, 1);
    EXPECT_EQ (rig.screen.dragMarker, -1);
    EXPECT_TRUE (recorder.balanced());
}
