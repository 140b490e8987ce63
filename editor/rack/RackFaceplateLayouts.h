#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class RackModule;

/** The layout of a kind's faceplate: places its knobs and switches through the
    faceplate's adders and sets its display, model readout, lamp and second-meter areas
    (and, for kinds with parameter sets or model-dependent scales, the variant knobs and
    `lastModel`). `RackModule`'s constructor runs the one of its kind. */
using FaceplateLayout = void (*) (RackModule&);

/** The layout of a module kind (its table, run row by row); the empty bay and anything
    outside the kinds build nothing. */
FaceplateLayout faceplateLayoutFor (int kind) noexcept;

/** A switch's getter and setter over the faceplate's parameters. */
struct SwitchBinding
{
    std::function<bool()> getter;
    std::function<void (bool)> setter;
};

/** On when the parameter's plain value is above 0.5; a click writes 1 (on) or 0 (off) as
    one host gesture. A missing parameter reads off and takes no writes. */
SwitchBinding onOffBinding (RackModule&, const juce::String& suffix);

/** The compressor ratio read as a LIMIT / COMP switch: LIMIT above a ratio of 7; a click
    writes 12 (LIMIT) or 3 (COMP). */
SwitchBinding ratioBinding (RackModule&);

namespace faceplate
{
    /** One control of a kind's table, in creation order. */
    struct ControlRow
    {
        enum class Binding { onOff, ratio };

        bool isSwitch = false;
        juce::String caption;          // a knob's caption, a switch's upper (on) label
        juce::String lowerLabel;       // a switch's lower (off) label
        juce::String suffix;
        float x = 0.0f, y = 0.0f;      // centre, faceplate pixels
        float diameter = 0.0f;
        int style = 0;
        bool reversed = false;
        std::vector<float> snaps;      // plain values; empty: continuous
        juce::StringArray labels;      // scale labels; empty: 11 plain ticks
        std::vector<float> ticks;      // plain values the labels stand at; empty: at the snaps
        float shift = 0.0f;            // the caption's extra downward shift
        juce::uint32 body = 0;         // body colour, 0: the style's own
        Binding binding = Binding::onOff;
        juce::String variantBase;      // a knob the set selector moves between parameter sets

        // Settings, each returning the changed row, so that a table row reads left to right.
        ControlRow snap (std::vector<float> v) const     { auto r = *this; r.snaps = std::move (v); return r; }
        ControlRow scale (juce::StringArray l) const     { auto r = *this; r.labels = std::move (l); return r; }
        ControlRow at (std::vector<float> t) const       { auto r = *this; r.ticks = std::move (t); return r; }
        ControlRow lift (float s) const                  { auto r = *this; r.shift = s; return r; }
        ControlRow colour (juce::uint32 c) const         { auto r = *this; r.body = c; return r; }
        ControlRow backwards() const                     { auto r = *this; r.reversed = true; return r; }
        ControlRow readsRatio() const                    { auto r = *this; r.binding = Binding::ratio; return r; }
        ControlRow variant (juce::String base) const     { auto r = *this; r.variantBase = std::move (base); return r; }
    };

    ControlRow knob (const char* caption, const char* suffix, float x, float y, float diameter, int style);
    ControlRow lever (const char* upper, const char* lower, const char* suffix, float x, float y);

    /** The whole numbers a..b as plain snap values. */
    std::vector<float> steps (int a, int b);

    /** The texts of a scale; an empty text is a position that prints nothing. */
    juce::StringArray texts (std::initializer_list<const char*> t);

    /** A kind's faceplate as data. */
    struct KindLayout
    {
        juce::Rectangle<float> display, display2, model, lamp;
        std::vector<ControlRow> rows;
        /** What the rows cannot say (model labels, a push button, body colours set after
            all knobs); runs after the rows. */
        std::function<void (RackModule&)> finish;
        bool defined = false;
    };

    /** The table of a module kind; an undefined, empty layout for the empty bay and
        anything outside the kinds. */
    const KindLayout& layoutOf (int kind);

    /** Runs a table on a faceplate under construction. */
    void build (RackModule&, const KindLayout&);

    // The families' tables, each filling its kinds' entries (index = kind) from its own
    // list of kinds and layouts; a new kind's layout joins one of them.
    void addDynamicsLayouts (std::vector<KindLayout>&);
    void addLimiterLayouts (std::vector<KindLayout>&);
    void addEqLayouts (std::vector<KindLayout>&);
    void addColourLayouts (std::vector<KindLayout>&);
}
