/*
 * Turns a kind's table into live controls on a RackModule. buildFaceplate passes the module's kind
 * to faceplateLayoutFor, and the function it gets back runs build on the table that layoutOf holds
 * for that kind. The tables come from the four family functions and are made once, at the first
 * lookup; modules share them read-only afterwards. Switch bindings keep a reference to their
 * module, so they must not outlive it.
 */
#include "editor/rack/RackFaceplateLayouts.h"

#include "editor/rack/RackModule.h"

#include "dsp/rack/ModuleKinds.h"

SwitchBinding onOffBinding (RackModule& m, const juce::String& suffix)
{
    // The suffix is captured by value because the caller's string may be gone by the time the
    // switch is clicked.
    return { [&m, suffix] { return m.paramValue (suffix) > 0.5f; },
             [&m, suffix] (bool on) { m.setParamPlain (suffix, on ? 1.0f : 0.0f); } };
}

SwitchBinding ratioBinding (RackModule& m)
{
    // Both written values lie clear of the threshold: 12 reads back as LIMIT and 3 as COMP, while
    // a ratio of exactly 7 counts as COMP.
    return { [&m] { return m.paramValue ("c_ratio") > 7.0f; },
             [&m] (bool limit) { m.setParamPlain ("c_ratio", limit ? 12.0f : 3.0f); } };
}

namespace faceplate
{
    ControlRow knob (const char* caption, const char* suffix, float x, float y, float diameter, int style)
    {
        ControlRow r;
        r.caption = caption;
        r.suffix = suffix;
        r.x = x;
        r.y = y;
        r.diameter = diameter;
        r.style = style;
        return r;
    }

    ControlRow lever (const char* upper, const char* lower, const char* suffix, float x, float y)
    {
        ControlRow r;
        r.isSwitch = true;
        r.caption = upper;
        r.lowerLabel = lower;
        r.suffix = suffix;
        r.x = x;
        r.y = y;
        return r;
    }

    std::vector<float> steps (int a, int b)
    {
        std::vector<float> v;
        for (int i = a; i <= b; ++i)
            v.push_back ((float) i);
        return v;
    }

    juce::StringArray texts (std::initializer_list<const char*> t)
    {
        juce::StringArray a;
        for (auto* s : t)
            a.add (s);
        return a;
    }

    namespace
    {
        bool isModuleKind (int kind) noexcept
        {
            return kind > ModuleKind::empty && kind <= lastModuleKind;
        }
    }

    const KindLayout& layoutOf (int kind)
    {
        // The vector gets its full size before the families run, since they assign by kind index
        // and do not grow it.
        static const std::vector<KindLayout> all = []
        {
            std::vector<KindLayout> v ((size_t) moduleKindCount);
            addDynamicsLayouts (v);
            addLimiterLayouts (v);
            addEqLayouts (v);
            addColourLayouts (v);
            return v;
        }();
        static const KindLayout none;
        return isModuleKind (kind) ? all[(size_t) kind] : none;
    }

    void build (RackModule& m, const KindLayout& layout)
    {
        if (! layout.defined)
            return;
        m.displayBounds = layout.display;
        m.display2Bounds = layout.display2;
        m.modelBounds = layout.model;
        m.lampBounds = layout.lamp;

        for (const auto& row : layout.rows)
        {
            if (row.isSwitch)
            {
                // A ratio row's own suffix is ignored here, as ratioBinding is fixed to c_ratio.
                auto b = row.binding == ControlRow::Binding::ratio ? ratioBinding (m) : onOffBinding (m, row.suffix);
                m.addSwitch (std::move (b.getter), std::move (b.setter), row.x, row.y, row.caption, row.lowerLabel);
                continue;
            }
            auto* k = m.addKnob (row.suffix, row.x, row.y, row.diameter, row.caption, row.style, row.reversed,
                                 row.snaps, row.labels);
            // Taken right after addKnob, so that back() is this knob's entry; the reference is
            // used up before another knob is added.
            auto& entry = m.knobEntries.back();
            entry.tickValues = row.ticks;
            entry.labelShift = row.shift;
            if (row.body != 0)
                k->bodyColour = juce::Colour (row.body);
            if (row.variantBase.isNotEmpty())
                m.variantKnobs.push_back ({ k, row.variantBase, row.snaps });
        }

        // Runs last because a finish step may look up controls by position, such as the first knob
        // or the last switch.
        if (layout.finish)
            layout.finish (m);
    }

    namespace
    {
        void buildOwnTable (RackModule& m) { build (m, layoutOf ((int) m.kind)); }
        void buildNothing (RackModule&) {}
    }
}

FaceplateLayout faceplateLayoutFor (int kind) noexcept
{
    return faceplate::isModuleKind (kind) ? faceplate::buildOwnTable : faceplate::buildNothing;
}

void RackModule::buildFaceplate()
{
    faceplateLayoutFor (kind) (*this);
}
