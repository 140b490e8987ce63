// The card controls over a real processor: what every control is (one table), what binding
// to a band moves, the gestures a drag, a double-click and the TARGET combo write, the
// status badge, and that opening the controls writes nothing.

#include "editor/look/EqLookAndFeel.h"
#include "editor/modules/ModuleControlBinder.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace editortest;

namespace
{
    // Owns a processor with the card controls and the binder over it. Each test builds its own,
    // usually calls binder->build(), then moves a control and reads the parameter, or the other
    // way round. The constructor does not call build(), so a test can put a recorder in place
    // first.
    struct CardsRig
    {
        // The callback runs while only the processor exists. Parameters it sets are therefore in
        // place before any control is created, as after loading a song.
        explicit CardsRig (std::function<void (TAVIAudioProcessor&)> before = {})
        {
            processor = std::make_unique<TAVIAudioProcessor>();
            if (before)
                before (*processor);
            controls = std::make_unique<ModuleCardControls>();
            binder = std::make_unique<ModuleControlBinder> (*controls, *processor, phase);
        }

        // The binder was built on references to the controls and the processor, so it goes first,
        // then the controls. The processor is a member and dies after this body has run, so it
        // outlives both.
        ~CardsRig()
        {
            binder.reset();
            controls.reset();
        }

        // The id must exist in the layout, because the pointer is dereferenced right after the
        // check. The check is there to name the id in the failure.
        juce::RangedAudioParameter& param (const juce::String& id)
        {
            auto* p = processor->parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        int indexOf (const juce::String& id) { return param (id).getParameterIndex(); }

        // Declared first so that it is destroyed last: the binder holds a reference to it, and the
        // catalogue is built from it too.
        juce::TextButton phase { "Phase shift" };
        std::unique_ptr<TAVIAudioProcessor> processor;
        std::unique_ptr<ModuleCardControls> controls;
        std::unique_ptr<ModuleControlBinder> binder;
    };

    const ModuleControlRow& rowOf (const ModuleControlBinder& b, const juce::Component& c)
    {
        for (const auto& row : b.rows())
            if (row.control == &c)
                return row;
        ADD_FAILURE() << "no row";
        return b.rows().front();
    }

    // Component itself has no tooltip, so the text is read through TooltipClient. A control that
    // is not one gives an empty string, which then fails against a row that has help text.
    juce::String tooltipOf (juce::Component& c)
    {
        if (auto* t = dynamic_cast<juce::TooltipClient*> (&c))
            return t->getTooltip();
        return {};
    }

    /** Whether a knob drives the parameter: its own drag reads param, its shown value comes from an attachment. */
    juce::String boundId (juce::Component& c)
    {
        // A cast of a null pointer gives null, so an unbound knob falls through to the empty
        // string just as a control that is no PreciseSlider does.
        if (auto* s = dynamic_cast<PreciseSlider*> (&c))
            if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (s->param))
                return p->paramID;
        return {};
    }
}

// One pass over every row: the control got the kind, label, bipolar flag, style, buffering
// and help text its row names, and the knobs drive the parameter named.
TEST (ModuleControls, EveryControlIsWhatItsRowSays)
{
    CardsRig rig;
    // Building binds the band controls to band index 2 and the TARGET card to index 0. Indexes
    // count from 0 and ids from 1, so the band fields are expected on "b3_..." and the target
    // fields on "b1_...".
    rig.binder->build();
    const auto& rows = rig.binder->rows();
    // Every control a card places has its row, and so has every control of the holders.
    std::set<const juce::Component*> listed;
    for (const auto& row : rows)
        listed.insert (row.control);
    for (const auto& card : rig.controls->buildCatalogue (rig.phase))
        for (const auto& placed : card.controls)
            EXPECT_EQ (listed.count (placed.component), 1u) << card.title;
    // The children of these holders are looked up separately because the catalogue loop sees only
    // the components a card places directly. The casts give the braced list one common pointer
    // type.
    for (auto* holder : { (juce::Component*) &rig.controls->lfoRateHolder, (juce::Component*) &rig.controls->widenerHolderA,
                          (juce::Component*) &rig.controls->widenerHolderB })
    {
        // At least two children are required, otherwise the loop below would pass on an empty
        // holder without checking anything.
        EXPECT_GE (holder->getNumChildComponents(), 2);
        for (auto* child : holder->getChildren())
            EXPECT_EQ (listed.count (child), 1u);
    }

    std::set<const juce::Component*> seen;
    // The set built earlier hides duplicates, so this second pass uses the result of insert() to
    // catch a control that two rows claim.
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.card) + " " + row.label + " " + row.param);
        EXPECT_TRUE (seen.insert (row.control).second) << "control listed twice";
        auto& c = *row.control;
        const auto& props = c.getProperties();
        // A control may lack the property altogether, which counts as not flat. The next check
        // ties the cached image to the same flag in both directions: flat rows must have one,
        // other rows must not.
        EXPECT_EQ ((bool) props.getWithDefault ("flat", false), row.flat);
        EXPECT_EQ (c.getCachedComponentImage() != nullptr, row.flat);
        // An empty help string skips the check, so a row without help makes no demand on the
        // tooltip.
        if (*row.help != 0)
            EXPECT_EQ (tooltipOf (c), juce::String (row.help));

        switch (row.kind)
        {
            case ModuleControlKind::field:
            {
                auto* s = dynamic_cast<PreciseSlider*> (&c);
                // ASSERT leaves the test on failure, which keeps the lines after it from
                // dereferencing null. The other kinds use it the same way.
                ASSERT_NE (s, nullptr);
                EXPECT_EQ (s->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
                EXPECT_TRUE ((bool) props["valueField"]);
                EXPECT_EQ (props["fieldLabel"].toString(), juce::String (row.label));
                EXPECT_EQ ((bool) props["bipolar"], row.bipolar);
                // The source decides how the row's name becomes a parameter id. Global and widener
                // rows name it in full, as the widener starts out working globally; band and
                // target rows get the prefix of their band. Other sources are not compared.
                if (row.source == ModuleControlSource::global || row.source == ModuleControlSource::widener)
                    EXPECT_EQ (boundId (c), juce::String (row.param));
                else if (row.source == ModuleControlSource::band)
                    EXPECT_EQ (boundId (c), bandParamId (2, row.param));
                else if (row.source == ModuleControlSource::target)
                    EXPECT_EQ (boundId (c), bandParamId (0, row.param));
                break;
            }
            case ModuleControlKind::toggle:
            {
                auto* b = dynamic_cast<juce::Button*> (&c);
                ASSERT_NE (b, nullptr);
                EXPECT_TRUE (b->getClickingTogglesState());
                EXPECT_EQ (b->getButtonText(), juce::String (row.label));
                // The two solo buttons are the exception among the toggles: they must not carry
                // the "onoff" property, and every other toggle must.
                const bool solo = &c == &rig.controls->soloTransient || &c == &rig.controls->soloTonal;
                EXPECT_EQ ((bool) props.getWithDefault ("onoff", false), ! solo);
                break;
            }
            case ModuleControlKind::combo:
            {
                auto* box = dynamic_cast<juce::ComboBox*> (&c);
                ASSERT_NE (box, nullptr);
                EXPECT_TRUE ((bool) props["compact"]);
                if (row.source == ModuleControlSource::none)
                    break;   // the TARGET combo lists the bands the refresh gives it
                // Besides band rows, any combo that gets here names its full parameter id in the
                // row.
                const juce::String id = row.source == ModuleControlSource::band ? bandParamId (2, row.param) : juce::String (row.param);
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&rig.param (id));
                ASSERT_NE (choice, nullptr);
                ASSERT_EQ (box->getNumItems(), choice->choices.size());
                for (int i = 0; i < box->getNumItems(); ++i)
                {
                    // Item ids start at 1 because JUCE uses 0 for "nothing selected". Choice index
                    // 0 is therefore item id 1.
                    EXPECT_EQ (box->getItemId (i), i + 1);
                    EXPECT_EQ (box->getItemText (i), choice->choices[i]);
                }
                EXPECT_EQ (box->getSelectedItemIndex(), choice->getIndex()) << "the attachment shows the parameter";
                break;
            }
            case ModuleControlKind::label:
                // The cast is to a reference, so a control that is not a Label throws and fails
                // the test instead of yielding null.
                EXPECT_EQ (dynamic_cast<juce::Label&> (c).findColour (juce::Label::textColourId), juce::Colour (0xff8d8d8du));
                break;
            case ModuleControlKind::display:
            {
                // Both flags start as true, so the check passes only if the component really
                // reports that it ignores the mouse. The flag for children is needed by the call
                // but not judged.
                bool self = true, children = true;
                c.getInterceptsMouseClicks (self, children);
                EXPECT_FALSE (self);
                break;
            }
            // Kinds without a case of their own get only the common checks above the switch.
            default:
                break;
        }
    }

    // The first band binding renames the two short switches.
    EXPECT_EQ (rig.controls->autoThresholdSwitch.getButtonText(), "Auto THR");
    EXPECT_EQ (rig.controls->spectralSwitch.getButtonText(), "Spectral");
    // The drag scales of the two wide-range fields.
    EXPECT_FLOAT_EQ (rig.controls->bandFreq.dragScale, 0.8627827f);
    EXPECT_FLOAT_EQ (rig.controls->bandQ.dragScale, 0.5302454f);
    // The TARGET fields must use the same scales as the band fields, so that one drag distance
    // means the same change on both cards.
    EXPECT_FLOAT_EQ (rig.controls->targetFreq.dragScale, 0.8627827f);
    EXPECT_FLOAT_EQ (rig.controls->targetQ.dragScale, 0.5302454f);
    // The choices of the two stereo modes are the parameter's three.
    EXPECT_EQ (rig.controls->resonanceMode.choiceTexts.size(), dynamic_cast<juce::AudioParameterChoice&> (rig.param ("res_mode")).choices.size());
    EXPECT_EQ (rig.controls->unmaskMode.choiceTexts.size(), dynamic_cast<juce::AudioParameterChoice&> (rig.param ("mask_mode")).choices.size());
    // The segmented controls hold their parameters.
    EXPECT_NE (rig.controls->sideChainSource.attachment, nullptr);
    EXPECT_NE (rig.controls->splitListen.attachment, nullptr);
    EXPECT_NE (rig.controls->resonanceMode.attachment, nullptr);
}

// A song saved with inverted polarity and the per-band phase mode keeps both when the
// controls are built: building writes no parameter at all.
TEST (ModuleControls, BuildingWritesNothing)
{
    CardsRig rig ([] (TAVIAudioProcessor& p) {
        for (const char* id : { "phase_inv", "ph_mode" })
        {
            auto* param = p.parameters.getParameter (id);
            param->setValueNotifyingHost (1.0f);
        }
    });
    // Created after the two presets were written, so its list starts empty and holds only what
    // build() causes.
    GestureRecorder recorder (*rig.processor);
    rig.binder->build();
    EXPECT_TRUE (recorder.events().empty()) << recorder.writeOrder().joinIntoString (", ").toStdString();
    // The values are read as well as the events: both were set to 1, and a control that pushed its
    // own initial state back would have pulled them to 0.
    EXPECT_GT (rig.param ("phase_inv").getValue(), 0.5f);
    EXPECT_GT (rig.param ("ph_mode").getValue(), 0.5f);
}

// Rebinding is checked from two sides: which parameter each knob points at, and which parameter a
// click then writes. Controls that belong to no band and those of the TARGET card must stay where
// they were.
TEST (ModuleControls, SelectingABandMovesTheBandControlsOnly)
{
    CardsRig rig;
    rig.binder->build();
    auto& c = *rig.controls;

    // The argument is the index, so 5 means the parameters that start with "b6_".
    rig.binder->bindModuleControls (5);
    EXPECT_EQ (boundId (c.bandFreq), "b6_freq");
    EXPECT_EQ (boundId (c.dynThreshold), "b6_dyn_thr");
    EXPECT_EQ (boundId (c.outGain), "out_gain");
    EXPECT_EQ (boundId (c.targetFreq), "b1_freq") << "the TARGET card keeps its own band";
    EXPECT_EQ (c.sideChainView.band, 5);
    EXPECT_EQ (c.lfoPreview.band, 5);

    // The Automation switch now drives b6_lfo: its click writes there and nowhere else.
    GestureRecorder recorder (*rig.processor);
    // The synchronous notification delivers the click before the call returns, so the recorder
    // already holds the write on the next line.
    c.automationSwitch.setToggleState (true, juce::sendNotificationSync);
    // The whole list is compared, so one extra write, such as to the previously bound b3_lfo,
    // fails here.
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("b6_lfo"));
    EXPECT_GT (rig.param ("b6_lfo").getValue(), 0.5f);
    EXPECT_LT (rig.param ("b3_lfo").getValue(), 0.5f);

    // The SIDE CHAIN switch follows too: a click on its right half writes b6_sc_ext.
    recorder.clear();
    // The control needs a size before it can be clicked by position: in 160 px the halves meet at
    // x = 80, and x = 150 lies in the right one.
    c.sideChainSource.setBounds (0, 0, 160, 18);
    click (c.sideChainSource, { 150.0f, 9.0f });
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("b6_sc_ext"));

    // A band outside 0..99 (a cleared selection) leaves everything where it was.
    rig.binder->bindModuleControls (100);
    // 100 is the first index past the end and -1 the first before the start, so both limits are
    // tried. The two checks below expect the binding to band index 5 to survive.
    rig.binder->bindModuleControls (-1);
    EXPECT_EQ (boundId (c.bandFreq), "b6_freq");
    EXPECT_EQ (rig.binder->currentBand, 5);
}

TEST (ModuleControls, DoubleClickReturnsTheBoundParameterToItsDefault)
{
    CardsRig rig;
    rig.binder->build();
    auto& c = *rig.controls;
    rig.binder->bindModuleControls (5);

    auto& gain6 = rig.param ("b6_gain");
    // setValueNotifyingHost takes a normalised value, so plain decibels are converted first. Both
    // bands are moved off their defaults before the recorder exists, which keeps these writes out
    // of its counts.
    gain6.setValueNotifyingHost (gain6.convertTo0to1 (7.0f));
    auto& gain3 = rig.param ("b3_gain");
    gain3.setValueNotifyingHost (gain3.convertTo0to1 (-4.0f));

    GestureRecorder recorder (*rig.processor);
    c.bandGain.mouseDoubleClick (mouseEvent (c.bandGain, { 5.0f, 5.0f }, { juce::ModifierKeys::leftButtonModifier, 2 }));
    EXPECT_FLOAT_EQ (gain6.getValue(), gain6.getDefaultValue());
    // Band 3 was bound by build() before band 6 was selected. Its -4 dB must survive, which shows
    // that the old binding no longer acts.
    EXPECT_FLOAT_EQ (gain3.convertFrom0to1 (gain3.getValue()), -4.0f);
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("b6_gain"));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (recorder.balanced());
    EXPECT_TRUE (recorder.valuesInsideGestures());

    // OUT returns to 0 dB; every other bound knob to its parameter's default.
    struct Case { PreciseSlider* knob; const char* id; float moved; float expected; };
    // "moved" and "expected" are in plain units, not normalised. For example wd_width is set to
    // 250 and must come back to 100. The b6_ id of the drive knob relies on band index 5 still
    // being bound.
    const Case cases[] = {
        { &c.outGain, "out_gain", 6.0f, 0.0f },
        { &c.resonanceAmount, "res_amount", 5.0f, rig.param ("res_amount").convertFrom0to1 (rig.param ("res_amount").getDefaultValue()) },
        { &c.widenerWidth, "wd_width", 250.0f, 100.0f },
        { &c.saturationDrive, "b6_sat_drive", -20.0f, 10.0f },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.id);
        auto& p = rig.param (k.id);
        p.setValueNotifyingHost (p.convertTo0to1 (k.moved));
        // The return value must already be right before the double-click, since the slider resets
        // to this stored number.
        EXPECT_EQ (k.knob->getDoubleClickReturnValue(), (double) k.expected);
        k.knob->mouseDoubleClick (mouseEvent (*k.knob, { 5.0f, 5.0f }, { juce::ModifierKeys::leftButtonModifier, 2 }));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), k.expected, 1e-4f);

        // Alt-click does the same: the press reaches the field, then its listeners, as JUCE delivers it.
        p.setValueNotifyingHost (p.convertTo0to1 (k.moved));
        // Drops the double-click's events and the write that moved the value again, so the count
        // below covers the Alt-click alone.
        recorder.clear();
        const auto alt = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
        k.knob->setBounds (0, 0, 130, 18);
        const auto down = mouseEvent (*k.knob, { 5.0f, 5.0f }, { alt, 1 });
        k.knob->mouseDown (down);
        // Calling mouseDown on the knob directly does not reach its mouse listeners, so the
        // listener gets the same event by hand, in the order JUCE uses.
        rig.binder->altClickListener().mouseDown (down);
        // The button is already up in a release event, so only Alt remains in its modifiers.
        k.knob->mouseUp (mouseEvent (*k.knob, { 5.0f, 5.0f }, { juce::ModifierKeys (juce::ModifierKeys::altModifier), 1 }));
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), k.expected, 1e-4f);
        // The press passes through both the field and the listener, yet together they may open
        // only one gesture.
        EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
        EXPECT_TRUE (recorder.balanced());
    }
}

// 450 px up on a FREQ field moves it by ln 1000 / ln 3000 of its normalised range (Shift
// one fifteenth of that), on Q by ln 50 / ln 1600; each drag is one undo step.
TEST (ModuleControls, BandFieldDragsScaleTheirRange)
{
    struct Case { const char* id; bool shift; float expected; };
    // The Shift row works out as 0.8627827 * 450 / 6000, about 0.065 of the range, against 0.863
    // for the same drag without Shift.
    const Case cases[] = { { "b3_freq", false, 0.8627827f }, { "b3_freq", true, 0.8627827f * 450.0f / 6000.0f }, { "b3_q", false, 0.5302454f } };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.id) + (k.shift ? " shift" : ""));
        // A new rig for each case, so no value, binding or gesture carries over from the drag
        // before.
        CardsRig rig;
        rig.binder->build();
        auto& c = *rig.controls;
        auto& knob = juce::String (k.id).endsWith ("_q") ? c.bandQ : c.bandFreq;
        knob.setBounds (0, 0, 130, 18);
        auto& p = rig.param (k.id);
        // Starting from 0 makes the final value equal to the distance moved, and even the largest
        // expected result, 0.863, stays clear of the upper end.
        p.setValueNotifyingHost (0.0f);
        GestureRecorder recorder (*rig.processor);
        Click how;
        // withFlags returns a changed copy, so the result has to be assigned; the modifiers
        // already set in the click are kept.
        if (k.shift)
            how.modifiers = how.modifiers.withFlags (juce::ModifierKeys::shiftModifier);
        // From y = 460 up to y = 10 is 450 px. The start lies far below the 18 px high field,
        // which does not matter because only the travel counts.
        drag (knob, { 60.0f, 460.0f }, { 60.0f, 10.0f }, 45, how);
        EXPECT_NEAR (p.getValue(), k.expected, 2e-3f);
        EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
        EXPECT_TRUE (recorder.balanced());
    }
}

// Choosing a band in the combo has two effects: it writes "tgt_band" as one gesture and moves the
// TARGET knobs to that band. Choosing the band already stored may do neither.
TEST (ModuleControls, TargetComboWritesTheBandOnlyWhenItChanges)
{
    CardsRig rig;
    rig.binder->build();
    auto& combo = rig.controls->targetBand;
    // The build leaves the list to be filled from outside, so the test adds the bands itself. Each
    // item id equals the band number held by "tgt_band".
    for (int b = 1; b <= 8; ++b)
        combo.addItem ("Band " + juce::String (b), b);

    GestureRecorder recorder (*rig.processor);
    combo.setSelectedId (1, juce::sendNotificationSync);   // "tgt_band" is already 1
    EXPECT_TRUE (recorder.events().empty());
    EXPECT_EQ (boundId (rig.controls->targetGain), "b1_gain");

    combo.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("tgt_band"));
    EXPECT_EQ (recorder.count (GestureRecorder::Kind::begin), 1);
    EXPECT_TRUE (recorder.balanced() && recorder.valuesInsideGestures());
    EXPECT_EQ (juce::roundToInt (rig.param ("tgt_band").convertFrom0to1 (rig.param ("tgt_band").getValue())), 4);
    EXPECT_EQ (boundId (rig.controls->targetFreq), "b4_freq");
    EXPECT_EQ (boundId (rig.controls->targetQ), "b4_q");
    // The combo and the parameter count bands from 1, the binder from 0: item 4 is "b4_..." in the
    // ids and 3 here.
    EXPECT_EQ (rig.binder->targetBand, 3);
}

// One set of widener knobs serves two sets of parameters. Index 0 or above puts them on that
// band's own, -1 puts them back on the global ones, and labels and tooltips change along with the
// binding.
TEST (ModuleControls, WidenerWorksGloballyOrOnTheBand)
{
    CardsRig rig;
    rig.binder->build();
    auto& c = *rig.controls;
    const auto label = [] (juce::Component& k) { return k.getProperties()["fieldLabel"].toString(); };

    EXPECT_EQ (label (c.widenerWidth), "WIDTH");
    EXPECT_EQ (boundId (c.widenerWidth), "wd_width");

    rig.binder->bindWidenerControls (2);
    EXPECT_EQ (label (c.widenerWidth), "BAND 3 WIDTH");
    EXPECT_EQ (label (c.widenerDelay), "BAND 3 DELAY");
    EXPECT_EQ (boundId (c.widenerWidth), "b3_width");
    EXPECT_EQ (boundId (c.widenerSize), "b3_wsize");
    EXPECT_TRUE (c.widenerWidth.getTooltip().startsWith ("This band's width"));
    // The bass frequency stays on its global parameter in both modes.
    EXPECT_EQ (boundId (c.widenerBassFreq), "wd_bassf");

    // The FX switch drives the band's own FX.
    GestureRecorder recorder (*rig.processor);
    c.widenerFx.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (recorder.writeOrder(), juce::StringArray ("b3_wfx"));

    // The same band again rebinds nothing: the field keeps its label object untouched.
    const auto* before = c.widenerWidth.param;
    // "probe" is a marker that a rebind would overwrite with "BAND 3 WIDTH". That it survives the
    // repeated call shows the call did nothing.
    c.widenerWidth.getProperties().set ("fieldLabel", "probe");
    rig.binder->bindWidenerControls (2);
    EXPECT_EQ (label (c.widenerWidth), "probe");
    EXPECT_EQ (c.widenerWidth.param, before);

    // The marker is still on the label here, so seeing "WIDTH" again also proves that this call
    // did rebind.
    rig.binder->bindWidenerControls (-1);
    EXPECT_EQ (label (c.widenerWidth), "WIDTH");
    EXPECT_EQ (boundId (c.widenerWidth), "wd_width");
    EXPECT_EQ (c.widenerWidth.getTooltip(), "Width: 0 % mono, 100 % as it is, 200 % the sides three times louder, 300 % the sides only");
    EXPECT_EQ (boundId (c.widenerBassFreq), "wd_bassf");
}

// The expected numbers are 1 for an enabled lane with a range whose module is active, 2 for the
// same lane while its active bit is clear, and 0 for a lane that is disabled or empty or an id
// outside 0 to 47.
TEST (ModuleControls, StatusBadgeFollowsTheLaneAndTheActiveBit)
{
    CardsRig rig;
    auto& p = *rig.processor;
    struct Case { int id; bool enabled; bool range; bool active; int expected; };
    const Case cases[] = {
        { 8, true, true, true, 1 }, { 8, true, true, false, 2 }, { 8, true, false, true, 0 },
        { 8, false, true, false, 0 }, { 47, true, true, false, 2 }, { 48, true, true, false, 0 }, { -1, true, true, false, 0 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.id);
        // All cases share one processor, so every lane is emptied and every active bit set before
        // the next case applies its own state.
        for (auto& lane : p.modAutoLanes)
            lane.clear();
        p.modActiveMask.store (~std::uint64_t (0));
        // The cast turns -1 into a huge number, so a single comparison keeps both negative ids and
        // ids from 48 up away from the lane array.
        if ((unsigned) k.id < 48u)
        {
            auto& lane = p.modAutoLanes[(size_t) k.id];
            lane.enabled = k.enabled;
            if (k.range)
                lane.setRange (1.0, 2.0, true);
            // Clears one bit and leaves the others set: for id 8 the mask is all ones except bit
            // 8. The 64-bit one is needed because a shift by 47 does not fit in 32 bits.
            if (! k.active)
                p.modActiveMask.store (~(std::uint64_t (1) << k.id));
        }
        EXPECT_EQ (moduleStatus (p, k.id), k.expected);
    }
    EXPECT_EQ (p.modAutoLock.load(), 0) << "the lock is given back";
}

// The whole strip with every card placed, its controls bound over a Bell on band 3 with
// its dynamics on, as a user sees it; and a sheet of the small controls one by one.
TEST (ModuleControls, StripScreenshots)
{
    CardsRig rig ([] (TAVIAudioProcessor& p) {
        // Takes plain units such as Hz and dB and converts them, so the values below read as a
        // user would see them.
        const auto set = [&p] (const juce::String& id, float plain) {
            auto* param = p.parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (plain));
        };
        set (bandParamId (2, "used"), 1.0f);
        set (bandParamId (2, "freq"), 900.0f);
        set (bandParamId (2, "gain"), 4.5f);
        set (bandParamId (2, "dyn"), 1.0f);
        set (bandParamId (2, "lfo"), 1.0f);
        set ("res_on", 1.0f);
        set ("res_lo", 400.0f);
        set ("res_hi", 9000.0f);
        set ("wd_on", 1.0f);
    });
    rig.binder->build();
    // No audio is processed here, so the band's dynamic gain and the envelope level are set by
    // hand to give the displays something to draw.
    rig.processor->analysis.bands[2].dynGainDb.store (-3.0f);
    rig.controls->envelopeMeter.setLevel (0.42f, -12.4f, 1000.0);

    // Declared before the components that use it, so it is destroyed after them.
    EqLookAndFeel look;
    juce::Component host;
    host.setLookAndFeel (&look);
    DevicePanel strip;
    strip.catalogue = rig.controls->buildCatalogue (rig.phase);
    strip.defaultOrder = ModuleCardControls::defaultOrder();
    // The host, the strip and its visible width are all 4280 px, so the whole row fits into one
    // image. Cards 140 px high from y = 8 end at 148, inside the 158 px.
    host.setBounds (0, 0, 4280, 158);
    host.addAndMakeVisible (strip);
    strip.visibleWidth = 4280;
    strip.cardTop = 8;
    strip.cardHeight = 140;
    strip.setBounds (0, 0, 4280, 158);
    strip.attachRow();
    strip.row.setBounds (0, 0, 4280, 158);
    // The string names the ids 0 to 15 once each in the order they should stand, which is where
    // the 16 placed modules checked below come from.
    strip.restoreLayout ("11,12,0,15,1,2,3,4,5,6,7,8,9,10,13,14|");
    strip.placeCardsAtSlots();
    strip.positionCards();
    EXPECT_EQ (strip.placedModules().size(), 16u);

    const auto shot = renderEntire (host);
    saveScreenshot (shot, "cards-all.png");
    // The controls belong to the rig and are only borrowed by the row. They are taken out here
    // because some of them are placed on the sheet next.
    strip.row.removeAllChildren();
    host.setLookAndFeel (nullptr);

    // The small controls on their own, at 2x.
    struct Sheet : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff121212u)); }
    } sheet;
    sheet.setLookAndFeel (&look);
    sheet.setBounds (0, 0, 320, 170);
    struct Item { juce::Component* c; juce::Rectangle<int> at; };
    auto& c = *rig.controls;
    // Rows are 26 px apart from y = 10, and the last one ends at 158, within the sheet's height of
    // 170.
    const Item items[] = {
        { &c.resonanceRange, { 10, 10, 300, 18 } }, { &c.resonanceMode, { 10, 36, 160, 18 } },
        { &c.sideChainSource, { 10, 62, 160, 18 } }, { &c.envelopeMeter, { 10, 88, 300, 18 } },
        { &c.bandFreq, { 180, 36, 130, 18 } }, { &c.bandGain, { 180, 62, 130, 18 } },
        { &c.dynamicSwitch, { 10, 114, 140, 18 } }, { &c.saturationModel, { 160, 114, 150, 18 } },
        { &c.splitListen, { 10, 140, 300, 18 } },
    };
    for (const auto& item : items)
    {
        // Passing a pointer adds the control without handing over ownership, so the rig still
        // deletes it.
        sheet.addAndMakeVisible (item.c);
        item.c->setBounds (item.at);
    }
    saveScreenshot (renderEntire (sheet, 2.0f), "widgets.png");
    // Detaches the controls and the look while everything is still alive, so neither the sheet nor
    // a control is left pointing at an object that has gone.
    sheet.removeAllChildren();
    sheet.setLookAndFeel (nullptr);
}
