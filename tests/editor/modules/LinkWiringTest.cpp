// The cable overlay inside the real editor: wired once at the strip's first layout,
// opening a song keeps every link it holds, closing a card takes the card's links after
// its own switch-offs, and the band the overlay takes.

#include "editor/modules/LinkModel.h"
#include "editor/modules/StripLayoutText.h"
#include "editor/shell/BandCard.h"
#include "editor/support/EditorFixture.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

using namespace editortest;
using links::Link;

namespace
{
    void addLinks (TAVIAudioProcessor& p, std::initializer_list<Link> list)
    {
        for (auto l : list)
            ASSERT_TRUE (links::LinkModel (p.linkSet).validateLink (l, nullptr)) << l.out << " > " << l.in;
    }

    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float plain)
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
    }

    juce::String linksXml (TAVIAudioProcessor& p)
    {
        const auto tree = p.parameters.state.getChildWithName ("LINKS");
        return tree.isValid() ? tree.toXmlString() : juce::String();
    }

    /** Calls back when one parameter changes, with its new plain value. */
    struct ParameterWatch : juce::AudioProcessorParameter::Listener
    {
        ParameterWatch (juce::RangedAudioParameter& p, std::function<void (float)> f) : param (p), onChange (std::move (f))
        {
            param.addListener (this);
        }
        ~ParameterWatch() override { param.removeListener (this); }
        void parameterValueChanged (int, float v) override { onChange (param.convertFrom0to1 (v)); }
        void parameterGestureChanged (int, bool) override {}

        juce::RangedAudioParameter& param;
        std::function<void (float)> onChange;
    };
}

TEST (LinkWiring, OpeningTheEditorKeepsMacroAndPhaseInvertLinksByteForByte)
{
    juce::String before;
    EditorFixture fx (1, false, [&before] (TAVIAudioProcessor& p) {
        setPlain (p, bandParamId (3, "used"), 1.0f);
        addLinks (p, { { 9, -1, 6, -1, 0.3f },     // LINK to RESONANCE AMOUNT
                       { 8, -1, 27, -1, 0.4f },    // ENVELOPE to LINK DRIVE
                       { 8, -1, 11, -1, 0.6f },    // ENVELOPE to PHASE INVERT
                       { 0, 3, 28, 3, 0.5f } });   // DYNAMICS to SATURATION DRIVE of band 3
        before = linksXml (p);
    });
    auto& strip = fx.editor->moduleStrip;
    ASSERT_TRUE (strip.linkLayerWired());
    EXPECT_EQ (strip.catalogueBuilds(), 1);
    EXPECT_EQ (linksXml (*fx.processor), before);
    EXPECT_EQ (fx.processor->linkSet.copyLinkList().size(), 4u);

    // Another layout wires nothing again.
    fx.editor->resized();
    EXPECT_EQ (strip.catalogueBuilds(), 1);
    EXPECT_EQ (linksXml (*fx.processor), before);

    // They stay undrawn: no jack shows their macro or phase-invert end, and no new link
    // onto PHASE INVERT can be made.
    auto& layer = strip.linkLayer;
    EXPECT_EQ (layer.getParentComponent(), &strip.devicePanel);
    EXPECT_EQ (strip.devicePanel.getIndexOfChildComponent (&layer), strip.devicePanel.getNumChildComponents() - 1);
    for (const auto& c : layer.collectCables())
        EXPECT_FALSE (c.link.out == 9 || c.link.in == 27 || c.link.in == 11);
    EXPECT_FALSE (layer.jackPoint (true, 9).has_value());
    EXPECT_FALSE (layer.jackPoint (false, 27).has_value());
    EXPECT_FALSE (layer.jackPoint (false, 11).has_value());
    layer.message.clear();
    EXPECT_FALSE (layer.connect (true, 5, 11, 0.5f));
    EXPECT_TRUE (layer.message.isEmpty());
    EXPECT_FALSE (layer.canLink (true, 5, 11));
}

TEST (LinkWiring, ClosingSaturationRemovesItsLinksAfterItsSwitchOffs)
{
    EditorFixture fx (1, false, [] (TAVIAudioProcessor& p) {
        p.parameters.state.setProperty ("advLayoutInst", striplayout::write ({ 13, 11, 12, 0, 15, 1, 8 }, 16), nullptr);
        for (int b : { 0, 2, 5 })
            setPlain (p, bandParamId (b, "used"), 1.0f);
        setPlain (p, bandParamId (0, "sat_on"), 1.0f);
        addLinks (p, { { 10, 0, 6, -1, 0.5f },     // SATURATION of band 0 to RESONANCE AMOUNT
                       { 8, -1, 28, 2, 0.5f },     // ENVELOPE to SATURATION DRIVE of band 2
                       { 8, -1, 29, 5, 0.5f },     // ... MIX of band 5
                       { 8, -1, 30, 0, 0.5f },     // ... OUTPUT of band 0
                       { 8, -1, 6, -1, 0.25f },    // ENVELOPE to RESONANCE AMOUNT: stays
                       { 0, 2, 0, 5, 0.5f } });    // DYNAMICS to DYNAMICS RANGE: stays
    });
    auto& strip = fx.editor->moduleStrip.devicePanel;
    ASSERT_TRUE (strip.containsModule (13));

    std::vector<size_t> linksWhenSwitchedOff;
    ParameterWatch watch (*fx.processor->parameters.getParameter (bandParamId (0, "sat_on")), [&] (float v) {
        if (v < 0.5f)
            linksWhenSwitchedOff.push_back (fx.processor->linkSet.copyLinkList().size());
    });

    // A click on the card's close button.
    const auto& card = strip.catalogue[13];
    const juce::Point<float> close ((float) (card.width + juce::roundToInt (card.x - strip.drawnScroll) - 45) + 10.0f,
                                    (float) strip.cardTop + 12.0f);
    ASSERT_EQ (strip.closeButtonAt (close), 13);
    strip.mouseDown (mouseEvent (strip, close));
    strip.mouseUp (mouseEvent (strip, close));
    ASSERT_FALSE (strip.containsModule (13));

    ASSERT_EQ (linksWhenSwitchedOff.size(), 1u);
    EXPECT_EQ (linksWhenSwitchedOff[0], 6u);   // switched off while every link was still there
    const auto left = fx.processor->linkSet.copyLinkList();
    ASSERT_EQ (left.size(), 2u);
    EXPECT_TRUE (links::isSameLink (left[0], { 8, -1, 6, -1, 0 }));
    EXPECT_TRUE (links::isSameLink (left[1], { 0, 2, 0, 5, 0 }));
    EXPECT_EQ (fx.processor->parameters.state.getChildWithName ("LINKS").getNumChildren(), 2);
}

TEST (LinkWiring, TheOverlayTakesTheSelectedBandOnlyWhenBothAgreeAndItIsUsed)
{
    EditorFixture fx (1);
    auto& strip = fx.editor->moduleStrip;
    int shown = 5, chosen = 5;
    strip.displaySelectedBand = [&shown] { return shown; };
    strip.editorSelectedBand = [&chosen] { return chosen; };

    struct Case { int shown, chosen; float used; int want; };
    for (const auto& c : { Case { 5, 5, 0.0f, -1 }, Case { 5, 5, 1.0f, 5 }, Case { 5, 4, 1.0f, -1 }, Case { -1, -1, 1.0f, -1 } })
    {
        shown = c.shown;
        chosen = c.chosen;
        fx.setParameter (bandParamId (5, "used"), c.used);
        ASSERT_TRUE ((bool) strip.linkLayer.selectedBand);
        EXPECT_EQ (strip.linkLayer.selectedBand(), c.want) << c.shown << " " << c.chosen << " " << c.used;
    }
}

TEST (LinkWiring, TheOverlayFindsTheCardsKnobsAndAddsCards)
{
    EditorFixture fx (1);
    auto& strip = fx.editor->moduleStrip;
    auto& layer = strip.linkLayer;
    auto& c = strip.cardControls;

    struct Case { int kind; juce::Component* knob; };
    for (const auto& k : { Case { 0, &c.dynRange }, Case { 3, &c.dynRelease }, Case { 4, &c.lfoRate }, Case { 14, &c.resonanceRange },
                           Case { 15, &c.resonanceRange }, Case { 18, &c.unmaskRange }, Case { 19, &c.unmaskRange },
                           Case { 24, &c.targetFreq }, Case { 28, &c.saturationDrive }, Case { 35, &c.widenerMix },
                           Case { 38, &c.spectralSpeed }, Case { 11, nullptr }, Case { 27, nullptr }, Case { 39, nullptr },
                           Case { -1, nullptr } })
        EXPECT_EQ (layer.knobForTarget (k.kind), k.knob) << k.kind;

    ASSERT_FALSE (strip.devicePanel.containsModule (14));
    layer.addModule (14);
    EXPECT_TRUE (strip.devicePanel.containsModule (14));
    const auto placed = strip.devicePanel.placedModules();
    layer.addModule (14);
    EXPECT_EQ (strip.devicePanel.placedModules(), placed);

    // "Fix all" reaches the display's resonance fix.
    int calls = 0;
    strip.onFixAllResonances = [&calls] { ++calls; };
    strip.fixAllButton.onClick();
    EXPECT_EQ (calls, 1);
}

// The band strip's slope box follows the band's "slope" in steepness order.
TEST (BandStripSlope, TheBoxShowsTheSlopeInSteepnessOrder)
{
    struct Case { float value; int itemId; };
    for (const auto& c : { Case { 12.0f, 1 }, Case { 17.0f, 18 }, Case { 0.0f, 2 }, Case { 2.5f, 8 }, Case { 1.5f, 6 },
                           Case { -3.0f, 2 }, Case { 40.0f, 18 } })
        EXPECT_EQ (slopetable::menuIdForValue (c.value), c.itemId) << c.value;

    // Through the editor: the selected band's slope parameter moves the box.
    EditorFixture fx (1);
    fx.setParameter (bandParamId (0, "used"), 1.0f);
    fx.editor->bandControls.selectBand (0);
    for (const auto& c : { Case { 12.0f, 1 }, Case { 17.0f, 18 }, Case { 3.0f, 8 } })
    {
        fx.setParameter (bandParamId (0, "slope"), c.value);
        EXPECT_EQ (fx.editor->bandControls.slopeBox.getSelectedId(), c.itemId) << c.value;
    }
}
