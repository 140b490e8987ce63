// The faceplates of the saturation, limiter, clipper, maximiser and de-esser modules,
// three of them with a model selector whose readout or scales follow the model.

#include "editor/rack/RackFaceplateLayouts.h"
#include "editor/rack/RackModule.h"

namespace faceplate
{
    namespace
    {
        using R = juce::Rectangle<float>;

        // The layout for ModuleKind::saturation. Knobs and levers name their parameters by suffix
        // only; the module joins its own bay number to the suffix through bayParamId, so one
        // layout serves any bay. The suffix s_drive is also read by name in the RackModule
        // constructor, so renaming it here alone would leave the two out of step.
        KindLayout sc1()
        {
            KindLayout l;
            // Centred on x 40 (26 + 28 / 2), the line DRIVE and TYPE stand on. The glow that
            // frameTick works out for this kind is (drive + input peak + 14) / 22, held to 0..1: a
            // drive of 6 with a peak of -9 gives 11 / 22, or half glow.
            l.display = R (26, 48, 28, 28);
            // A snapped knob needs one scale text per step, in step order: TYPE runs over 0..3, so
            // value 2 reads BITE. Adding a type means changing both the steps and the texts.
            l.rows = { knob ("DRIVE", "s_drive", 40, 104, 34, knobstyle::knurled).colour (0xff6a6a6au),
                       knob ("TYPE", "s_type", 40, 158, 26, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "SILK", "GLOW", "BITE", "VELVET" })),
                       knob ("TONE", "s_tone", 22, 206, 24, knobstyle::knurled),
                       knob ("OUTPUT", "s_out", 58, 206, 24, knobstyle::knurled),
                       knob ("MIX", "s_mix", 22, 248, 22, knobstyle::knurled),
                       lever ("AUTO", "MAN", "s_auto", 58, 251) };
            return l;
        }

        // The layout for ModuleKind::fet76. The model chosen with f_model decides what the RATIO
        // scale reads, so this kind has its own case in RackModule::applyModelChange, which redoes
        // the labels, drops the background and repaints the whole faceplate.
        KindLayout tombra()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 38);
            // The readout is level with the model knob: 95 + 14 / 2 is 102, the knob's y. It
            // starts at 27 because the knob's component, 4 wider than its diameter of 14, reaches
            // from 6 to 24.
            l.model = R (27, 95, 47, 14);
            // The six empty texts keep the count equal to the steps 0..5 while printing nothing
            // round the small knob; the model shows in the readout beside it.
            l.rows = { knob ("", "f_model", 15, 102, 14, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ "", "", "", "", "", "" })),
                       knob ("INPUT", "f_in", 22, 150, 26, knobstyle::silverSkirt),
                       knob ("OUTPUT", "f_out", 58, 150, 26, knobstyle::silverSkirt),
                       knob ("ATTACK", "f_att", 22, 196, 20, knobstyle::silverSkirt),
                       knob ("RELEASE", "f_rel", 58, 196, 20, knobstyle::silverSkirt),
                       knob ("RATIO", "f_ratio", 22, 242, 20, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "4", "8", "12", "20", "ALL" }))
                           .lift (4.5f),
                       knob ("MIX", "f_mix", 58, 242, 20, knobstyle::silverSkirt).lift (4.5f) };   // shares the ratio's row
            // The ratio positions the chosen model offers, from the first paint.
            l.finish = [] (RackModule& m) {
                // Cast to int just as currentModelValue does for this kind, so the first frameTick
                // finds no difference and does not run applyModelChange for a model already shown.
                m.lastModel = (int) m.paramValue ("f_model");
                // Called after lastModel is set, the same order as in applyModelChange. A preview
                // depends on this call, since frameTick returns at once for it and would not bring
                // the labels up to date later.
                m.applyFetRatioLabels();
            };
            return l;
        }

        // The layout for ModuleKind::fc670. A change of k_model takes the default branch of
        // applyModelChange, which repaints just the model area with a margin of 2. A scale made to
        // depend on the model would need a case of its own there, as fet76 and tl17 have.
        KindLayout fc670()
        {
            KindLayout l;
            l.display = R (40, 46, 80, 40);
            l.model = R (34, 101, 62, 14);
            // TIME CONST prints one more than its parameter holds: the steps are 0..5 and the
            // texts 1 to 6, so value 0 reads 1 and value 5 reads 6.
            l.rows = { knob ("", "k_model", 20, 108, 14, knobstyle::pointer).snap (steps (0, 2)).scale (texts ({ "", "", "" })),
                       knob ("INPUT", "k_in", 30, 152, 30, knobstyle::colouredKnurled),
                       knob ("THRESHOLD", "k_thr", 80, 152, 30, knobstyle::colouredKnurled),
                       knob ("OUTPUT", "k_out", 130, 152, 30, knobstyle::colouredKnurled),
                       knob ("TIME CONST", "k_tc", 30, 196, 18, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ "1", "2", "3", "4", "5", "6" }))
                           .lift (6),
                       knob ("DC THRESH", "k_dc", 80, 196, 20, knobstyle::silverSkirt),
                       knob ("BALANCE", "k_bal", 130, 196, 20, knobstyle::silverSkirt),
                       knob ("SC FILTER", "k_scf", 58, 242, 16, knobstyle::silverSkirt),
                       knob ("MIX", "k_mix", 102, 242, 16, knobstyle::silverSkirt),
                       lever ("LAT-VERT", "L-R", "k_ms", 20, 247),
                       lever ("LINK", "OFF", "k_link", 140, 247) };
            // The readout already shows the model in force: no repaint on the first frame.
            l.finish = [] (RackModule& m) { m.lastModel = (int) m.paramValue ("k_model"); };
            return l;
        }

        // The layout for ModuleKind::sk1. It has no model area and no finish step, as none of its
        // labels depend on another parameter.
        KindLayout varir()
        {
            KindLayout l;
            l.display = R (26, 52, 28, 28);
            l.rows = { knob ("SATURATION", "n_sat", 40, 136, 46, knobstyle::colouredKnurled),
                       knob ("TYPE", "n_type", 40, 214, 18, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "LOW", "NEUT", "HIGH" }))
                           .lift (8.5f) };
            return l;
        }

        // The layout for ModuleKind::tl17. As with fet76, a model change relabels a knob, drops
        // the background and repaints everything.
        KindLayout tl17()
        {
            KindLayout l;
            l.display = R (40, 46, 80, 40);
            l.model = R (34, 101, 62, 14);
            // HEADROOM has seven steps but prints three texts; the empty ones hold the places
            // between, so that 4, 16 and 28 fall on steps 0, 3 and 6. GAIN keeps four texts for
            // its steps 0..3 in the same way, with the last two blank.
            l.rows = { knob ("", "u_model", 20, 108, 14, knobstyle::pointer).snap (steps (0, 1)).scale (texts ({ "", "" })),
                       knob ("INPUT", "u_in", 30, 152, 30, knobstyle::colouredKnurled),
                       knob ("GAIN", "u_pos", 80, 154, 18, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "LOW", "HI", "", "" }))
                           .lift (6),
                       knob ("OUTPUT", "u_out", 130, 152, 30, knobstyle::colouredKnurled),
                       knob ("ATTACK", "u_att", 30, 200, 20, knobstyle::silverSkirt),
                       knob ("RELEASE", "u_rel", 80, 200, 20, knobstyle::silverSkirt),
                       knob ("HEADROOM", "u_head", 130, 200, 18, knobstyle::pointer)
                           .snap (steps (0, 6))
                           .scale (texts ({ "4", "", "", "16", "", "", "28" }))
                           .lift (5),
                       knob ("BALANCE", "u_bal", 30, 244, 16, knobstyle::silverSkirt),
                       knob ("MIX", "u_mix", 80, 244, 16, knobstyle::silverSkirt),
                       lever ("LINK", "OFF", "u_link", 122, 247),
                       lever ("VERN", "STEP", "u_vern", 146, 247) };
            // The position knob is a gain or a ratio selector by model, from the first paint.
            l.finish = [] (RackModule& m) {
                // Set before the labels are applied, as applyModelChange does, and truncated like
                // currentModelValue so that the first tick sees no change.
                m.lastModel = (int) m.paramValue ("u_model");
                m.applyTubeLimiterLabels();
            };
            return l;
        }

        KindLayout cl13()
        {
            KindLayout l;
            l.display = R (22, 52, 14, 14);
            // INPUT does not snap, so its texts are placed by value: the lists given to scale and
            // at pair up by index, +6 standing at 6. Both must keep the same length.
            l.rows = { knob ("INPUT", "cl_in", 40, 98, 28, knobstyle::knurled)
                           .scale (texts ({ "0", "+6", "+12" }))
                           .at ({ 0, 6, 12 })
                           .lift (4)
                           .colour (0xff4a5056u),
                       knob ("CEILING", "cl_ceil", 22, 148, 16, knobstyle::colouredKnurled),
                       knob ("LIFT", "cl_lift", 58, 148, 16, knobstyle::colouredKnurled),
                       lever ("HARD", "SOFT", "cl_mode", 22, 192),
                       lever ("4X OS", "OFF", "cl_os", 58, 192),
                       knob ("OUTPUT", "cl_out", 22, 240, 14, knobstyle::colouredKnurled),
                       knob ("MIX", "cl_mix", 58, 240, 14, knobstyle::knurledWidePointer) };
            return l;
        }

        KindLayout mm1()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 34);
            // STYLE is placed by step and AMOUNT by value, so STYLE needs five texts for 0..4,
            // while AMOUNT needs one at value for each text.
            l.rows = { knob ("STYLE", "mm_style", 40, 110, 20, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "TRANS", "LOUD", "PUNCH", "WIDE", "DE-ESS" }))
                           .lift (7),
                       knob ("AMOUNT", "mm_amount", 40, 164, 28, knobstyle::silverSkirt)
                           .scale (texts ({ "0", "50", "100" }))
                           .at ({ 0, 50, 100 })
                           .lift (4)
                           .colour (0xff3a4452u),
                       knob ("LIMITER", "mm_lgain", 22, 216, 18, knobstyle::colouredKnurled),
                       knob ("PARALLEL", "mm_mix", 58, 216, 18, knobstyle::knurledWidePointer),
                       // The lowest row high enough for OUT TRIM's caption to clear EDIT.
                       knob ("LIFT", "mm_lift", 22, 253, 12, knobstyle::colouredKnurled),
                       knob ("OUT TRIM", "mm_trim", 58, 253, 12, knobstyle::colouredKnurled) };
            return l;
        }

        KindLayout ds1()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 30);
            // MODE and BAND are two-way choices drawn as knobs: value 0 reads VOCAL and WIDE,
            // value 1 reads ALL and SPLIT.
            l.rows = { knob ("MODE", "ds_mode", 22, 100, 12, knobstyle::pointer)
                           .snap (steps (0, 1))
                           .scale (texts ({ "VOCAL", "ALL" }))
                           .lift (6),
                       knob ("BAND", "ds_band", 58, 100, 12, knobstyle::pointer)
                           .snap (steps (0, 1))
                           .scale (texts ({ "WIDE", "SPLIT" }))
                           .lift (6),
                       knob ("THRESH", "ds_thr", 22, 148, 20, knobstyle::silverSkirt),
                       knob ("RANGE", "ds_range", 58, 148, 20, knobstyle::silverSkirt),
                       knob ("HP", "ds_hp", 22, 194, 16, knobstyle::silverSkirt),
                       knob ("LP", "ds_lp", 58, 194, 16, knobstyle::silverSkirt),
                       knob ("LOOK", "ds_look", 22, 236, 12, knobstyle::silverSkirt),
                       knob ("LINK", "ds_link", 58, 236, 12, knobstyle::silverSkirt) };
            return l;
        }
    }

    // Fills in the entries of this file's eight kinds and leaves the others as they were. The
    // vector is indexed, not grown, so the caller must already have sized it beyond the highest of
    // these kinds.
    void addLimiterLayouts (std::vector<KindLayout>& v)
    {
        // Some builders have names unlike their kinds (sc1 is saturation, tombra is fet76, varir
        // is sk1), so this table is where the two are tied together. A kind listed twice would
        // keep the later layout.
        const std::pair<ModuleKind, KindLayout (*)()> kinds[] { { ModuleKind::saturation, sc1 }, { ModuleKind::fet76, tombra },
                                                                { ModuleKind::fc670, fc670 },    { ModuleKind::sk1, varir },
                                                                { ModuleKind::tl17, tl17 },      { ModuleKind::cl13, cl13 },
                                                                { ModuleKind::mm1, mm1 },        { ModuleKind::ds1, ds1 } };
        for (const auto& [kind, make] : kinds)
        {
            v[(size_t) kind] = make();
            // Set after the assignment above, which replaces the whole entry and would overwrite a
            // flag set earlier.
            v[(size_t) kind].defined = true;
        }
    }
}
