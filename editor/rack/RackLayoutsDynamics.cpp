// The faceplates of the compressors: VCA, multiband, FET, opto, vari-mu, RMS, leveler,
// tube opto, dual, distortion, M / V, multi-ratio, bus and tube mastering.

#include "editor/rack/RackFaceplateLayouts.h"
#include "editor/rack/RackModule.h"

namespace faceplate
{
    namespace
    {
        using R = juce::Rectangle<float>;

        // Two columns at x 22 and 58 with 50 px between lines, and MIX alone on the centre line.
        // The c_ suffixes recur in ft2, op3 and vm4 under other captions, so go by the suffix, not
        // the caption, to tell which parameter a knob moves.
        KindLayout vc1()
        {
            KindLayout l;
            l.display = R (10, 52, 60, 12);
            l.rows = { knob ("THRESH", "c_thr", 22, 102, 28, knobstyle::knurled),
                       knob ("RATIO", "c_ratio", 58, 102, 28, knobstyle::knurled),
                       knob ("ATTACK", "c_att", 22, 152, 28, knobstyle::knurled),
                       knob ("RELEASE", "c_rel", 58, 152, 28, knobstyle::knurled),
                       knob ("KNEE", "c_knee", 22, 202, 28, knobstyle::knurled),
                       knob ("MAKEUP", "c_makeup", 58, 202, 28, knobstyle::knurled),
                       knob ("MIX", "c_mix", 40, 246, 26, knobstyle::knurled) };
            // Dark bodies with the threshold picked out in grey.
            l.finish = [] (RackModule& m) {
                for (auto* k : m.knobs)
                    k->bodyColour = juce::Colour (0xff1e1e1eu);
                // Finds THRESH as the first knob created, so THRESH has to stay the first row.
                // This line also has to follow the loop, which would otherwise paint the knob dark
                // again.
                m.knobs.getFirst()->bodyColour = juce::Colour (0xff5a5a5au);
            };
            return l;
        }

        // Four knobs across the top, then three for each of four bands, sixteen in all. The top
        // row's parameters start with m_, the band ones with m and the band number.
        KindLayout orbex()
        {
            KindLayout l;
            l.display = R (10, 84, 140, 52);
            l.rows = { knob ("LO X", "m_x1", 22, 62, 22, knobstyle::knurledWidePointer),
                       knob ("MID X", "m_x2", 60, 62, 22, knobstyle::knurledWidePointer),
                       knob ("HI X", "m_x3", 100, 62, 22, knobstyle::knurledWidePointer),
                       knob ("OUTPUT", "m_out", 138, 62, 22, knobstyle::knurledWidePointer) };
            // Four band columns, band after band, at the band's exact (unrounded) centre.
            for (int b = 1; b <= 4; ++b)
            {
                // Gives 22, 60.67, 99.34 and 138.01, so the columns stay under the top knobs at
                // 22, 60, 100 and 138 to within a pixel.
                const float x = 22.0f + 38.67f * (float) (b - 1);
                // For band 2, s ("thr") gives "m2_thr".
                const auto s = [b] (const char* what) { return juce::String ("m") + juce::String (b) + "_" + what; };
                l.rows.push_back (knob ("THR", "", x, 164, 22, knobstyle::silverSkirt));
                // The composed name is set on the row just pushed. back() means the newest row, so
                // keep each pair of lines together, or a suffix lands on the wrong knob.
                l.rows.back().suffix = s ("thr");
                l.rows.push_back (knob ("RATIO", "", x, 204, 22, knobstyle::silverSkirt));
                l.rows.back().suffix = s ("ratio");
                l.rows.push_back (knob ("GAIN", "", x, 244, 22, knobstyle::silverSkirt));
                l.rows.back().suffix = s ("gain");
            }
            return l;
        }

        // RATIO snaps to the ratios themselves, so its plain value 12 is the mark "12". On the
        // selectors that combine steps with texts, the plain value is an index instead.
        KindLayout ft2()
        {
            KindLayout l;
            l.display = R (8, 48, 64, 44);
            l.rows
                = { knob ("INPUT", "c_thr", 22, 122, 30, knobstyle::silverSkirt).backwards(),   // turning up lowers the threshold
                    knob ("OUTPUT", "c_makeup", 58, 122, 30, knobstyle::silverSkirt),
                    knob ("ATTACK", "c_att", 22, 172, 24, knobstyle::silverSkirt),
                    knob ("RELEASE", "c_rel", 58, 172, 24, knobstyle::silverSkirt),
                    knob ("RATIO", "c_ratio", 22, 224, 24, knobstyle::pointer)
                        .snap ({ 4, 8, 12, 20 })
                        .scale (texts ({ "4", "8", "12", "20" })),
                    knob ("MIX", "c_mix", 58, 224, 24, knobstyle::silverSkirt) };
            return l;
        }

        // PEAK REDUCTION turns c_thr backwards, since a lower threshold compresses more. The LIMIT
        // lever needs readsRatio: with the plain on/off binding a COMP ratio of 3 would read as
        // on, being above 0.5, and a click would write 1 or 0 into the ratio.
        KindLayout op3()
        {
            KindLayout l;
            l.display = R (8, 48, 64, 46);
            l.rows = { knob ("GAIN", "c_makeup", 40, 128, 34, knobstyle::colouredKnurled),
                       knob ("PEAK REDUCTION", "c_thr", 40, 186, 34, knobstyle::colouredKnurled).backwards(),
                       lever ("LIMIT", "COMP", "c_ratio", 22, 240).readsRatio(),
                       knob ("MIX", "c_mix", 58, 240, 22, knobstyle::colouredKnurled) };
            return l;
        }

        // THRESHOLD is reversed, so turning it up lowers c_thr. No row is bound to c_ratio, so
        // this plate offers no control for the ratio.
        KindLayout vm4()
        {
            KindLayout l;
            l.display = R (8, 48, 64, 44);
            l.rows = { knob ("THRESHOLD", "c_thr", 40, 124, 32, knobstyle::colouredKnurled).backwards(),
                       knob ("ATTACK", "c_att", 22, 176, 24, knobstyle::colouredKnurled),
                       knob ("RECOVERY", "c_rel", 58, 176, 24, knobstyle::colouredKnurled),
                       knob ("GAIN", "c_makeup", 22, 226, 24, knobstyle::colouredKnurled),
                       knob ("MIX", "c_mix", 58, 226, 24, knobstyle::colouredKnurled) };
            return l;
        }

        KindLayout peltro()
        {
            KindLayout l;
            l.display = R (8, 48, 64, 42);
            // A strip from y 94 to 106, between the display, which ends at 90, and the tops of the
            // first knobs at 131 - 13 = 118.
            l.lamp = R (2, 94, 76, 12);
            l.rows = { knob ("THRESH", "r_thr", 22, 131, 26, knobstyle::silverCap),
                       knob ("COMP", "r_comp", 58, 131, 26, knobstyle::silverCap),
                       knob ("OUTPUT", "r_gain", 22, 184, 26, knobstyle::silverCap),
                       knob ("MIX", "r_mix", 58, 184, 26, knobstyle::silverCap), lever ("SC FILTER", "", "r_sc", 40, 244) };
            // The side-chain filter is a push button across the bottom row.
            l.finish = [] (RackModule& m) {
                // getLast() finds SC FILTER because it is the plate's one lever; a lever added
                // after it would be restyled in its place.
                auto* sc = m.switches.getLast();
                sc->style = switchstyle::pushButton;
                // Overrides the place taken from the row, though the centre stays the same: 26 +
                // 28 / 2 = 40 and 237 + 14 / 2 = 244. Changing the row's x and y alone would not
                // move the button.
                sc->setBounds (26, 237, 28, 14);
                sc->setTooltip ("SC FILTER: pushed in = the detector listens through the side-chain filter");
            };
            return l;
        }

        // The selector at the top stops at 0 to 5. The readout area starts at x 27, just right of
        // the knob's edge at 15 + 7 = 22, and both are centred on y 108. LIMIT writes its own
        // on/off parameter, o_lim, and does not go through a ratio as the lever in op3 does.
        KindLayout quanso()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 40);
            l.model = R (27, 101, 47, 14);
            l.rows = { knob ("", "o_model", 15, 108, 14, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ "", "", "", "", "", "" })),
                       knob ("GAIN", "o_gain", 22, 160, 26, knobstyle::colouredKnurled),
                       knob ("PEAK RED.", "o_pr", 58, 160, 26, knobstyle::colouredKnurled),
                       knob ("EMPHASIS", "o_emph", 22, 204, 18, knobstyle::colouredKnurled),
                       knob ("MIX", "o_mix", 58, 204, 18, knobstyle::colouredKnurled),
                       lever ("LIMIT", "COMP", "o_lim", 40, 250) };
            return l;
        }

        // The two selectors at the bottom hold an index: LOW CUT at 2 is the mark "220", and ATT /
        // REL at 1 is "F/M". Both need as many texts as steps gives values, here three.
        KindLayout lumeto()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 36);
            l.rows = { knob ("THRESHOLD", "t_thr", 22, 108, 26, knobstyle::colouredKnurled),
                       knob ("RATIO", "t_ratio", 58, 108, 26, knobstyle::colouredKnurled),
                       knob ("ATTACK", "t_att", 22, 152, 20, knobstyle::silverSkirt),
                       knob ("RELEASE", "t_rel", 58, 152, 20, knobstyle::silverSkirt),
                       knob ("GAIN", "t_gain", 22, 194, 20, knobstyle::colouredKnurled),
                       knob ("MIX", "t_mix", 58, 194, 20, knobstyle::silverSkirt),
                       knob ("ATT / REL", "t_mode", 20, 240, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "FIX", "F/M", "MAN" }))
                           .lift (4.5f),
                       knob ("LOW CUT", "t_lc", 60, 240, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "OFF", "80", "220" }))
                           .lift (4.5f) };
            return l;
        }

        KindLayout zarodizi()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 32);
            // The first area moved 80 px right, the same distance as channel 2's knobs.
            l.display2 = R (88, 46, 64, 32);
            // One channel's six knobs, channel 2 80 px to the right.
            for (int c = 1; c <= 2; ++c)
            {
                const float dx = 80.0f * (float) (c - 1);
                // Here the number goes at the end, "d_in" becoming "d_in1" and "d_in2", where
                // orbex puts it after the first letter.
                const auto s = [c] (const char* what) { return juce::String (what) + juce::String (c); };
                // The row comes in by value, so the shift and the suffix change a private copy
                // before it joins the table. For channel 2, OUTPUT moves from x 58 to 138 and is
                // bound to d_out2. The lambda refers to this turn's dx and s, so it must not be
                // kept beyond the loop body.
                auto add = [&] (ControlRow r, const char* what) { r.suffix = s (what); r.x += dx; l.rows.push_back (r); };
                add (knob ("INPUT", "", 22, 110, 26, knobstyle::colouredKnurled), "d_in");
                add (knob ("MODE", "", 58, 110, 14, knobstyle::pointer)
                         .snap (steps (0, 3))
                         .scale (texts ({ "OUT", "C1", "C2", "LIM" }))
                         .lift (4.5f),
                     "d_mode");
                // The six stops hold an index, not a frequency: "120" is stored as 3.
                add (knob ("SC HPF", "", 22, 158, 14, knobstyle::pointer)
                         .snap (steps (0, 5))
                         .scale (texts ({ "OFF", "40", "80", "120", "200", "320" }))
                         .lift (4.5f),
                     "d_sc");
                add (knob ("OUTPUT", "", 58, 158, 20, knobstyle::silverSkirt), "d_out");
                // Both ends count, so this gives eleven stops from 1 to 11; the range starts at 1,
                // unlike that of MODE and SC HPF, which starts at 0.
                add (knob ("ATTACK", "", 22, 202, 20, knobstyle::silverSkirt).snap (steps (1, 11)), "d_att");
                add (knob ("RELEASE", "", 58, 202, 20, knobstyle::silverSkirt), "d_rel");
            }
            // Outside the loop, so these six controls are made once, at their written places, and
            // carry no channel number.
            l.rows.push_back (lever ("LINK", "OFF", "d_link", 16, 247));
            l.rows.push_back (lever ("M / S", "L / R", "d_ms", 42, 247));
            l.rows.push_back (knob ("WIDTH", "d_width", 70, 246, 16, knobstyle::silverSkirt));
            l.rows.push_back (knob ("MIX", "d_mix", 96, 246, 16, knobstyle::silverSkirt));
            l.rows.push_back (lever ("ANALOG", "OFF", "d_analog", 122, 247));
            l.rows.push_back (lever ("AUTO", "MAN", "d_auto", 146, 247));
            return l;
        }

        // Ratio and headroom are stored as positions. On RATIO, "6" is position 4 and "NK"
        // position 7; on HEADROOM the mark is 4 * (position + 1), so 3 gives "16". Take care with
        // two similar levers: e_dethp is DET HP and e_ahp is AUDIO HP.
        KindLayout stardrift()
        {
            KindLayout l;
            l.display = R (14, 54, 132, 11);
            l.rows = { knob ("INPUT", "e_in", 32, 112, 32, knobstyle::colouredKnurled),
                       knob ("ATTACK", "e_att", 80, 110, 24, knobstyle::silverSkirt),
                       knob ("OUTPUT", "e_out", 128, 112, 32, knobstyle::colouredKnurled),
                       knob ("RATIO", "e_ratio", 32, 168, 16, knobstyle::pointer)
                           .snap (steps (0, 7))
                           .scale (texts ({ "1", "2", "3", "4", "6", "10", "20", "NK" }))
                           .lift (8.5f),
                       knob ("RELEASE", "e_rel", 80, 162, 24, knobstyle::silverSkirt),
                       knob ("MIX", "e_mix", 128, 166, 20, knobstyle::silverSkirt),
                       knob ("DIST", "e_dist", 50, 200, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "NORM", "2", "3" }))
                           .lift (8.5f),
                       knob ("HEADROOM", "e_head", 110, 200, 14, knobstyle::pointer)
                           .snap (steps (0, 6))
                           .scale (texts ({ "4", "8", "12", "16", "20", "24", "28" }))
                           .lift (8.5f),
                       lever ("DET HP", "OFF", "e_dethp", 26, 249),
                       lever ("EMP", "OFF", "e_emp", 62, 249),
                       lever ("LINK", "OFF", "e_link", 98, 249),
                       lever ("AUDIO HP", "OFF", "e_ahp", 134, 249) };
            return l;
        }

        // Two pairs of suffixes differ by one letter: v_in and v_out belong to INPUT and OUTPUT,
        // v_min and v_mout to MAIN IN and MAIN OUT. DRIVE comes last in creation order although it
        // sits at the top. MODE stores an index, with "M+V" at 3.
        KindLayout vodidu()
        {
            KindLayout l;
            l.display = R (40, 46, 80, 40);
            l.rows = { knob ("INPUT", "v_in", 30, 118, 32, knobstyle::colouredKnurled),
                       knob ("MODE", "v_mode", 80, 116, 18, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "OFF", "M", "V", "M+V" }))
                           .lift (7.5f),
                       knob ("OUTPUT", "v_out", 130, 118, 32, knobstyle::colouredKnurled),
                       knob ("V RECOVERY", "v_rec", 30, 172, 22, knobstyle::silverSkirt),
                       knob ("THD", "v_thd", 80, 172, 22, knobstyle::silverSkirt),
                       knob ("SC HPF", "v_sc", 130, 172, 22, knobstyle::silverSkirt),
                       knob ("MAIN IN", "v_min", 30, 222, 20, knobstyle::silverSkirt),
                       knob ("MIX", "v_mix", 80, 222, 20, knobstyle::silverSkirt),
                       knob ("MAIN OUT", "v_mout", 130, 222, 20, knobstyle::silverSkirt),
                       lever ("DRIVE", "OFF", "v_drive", 142, 68) };   // top right, beside the meter
            return l;
        }

        // Thirteen knobs in three lines, then seven levers. The selectors stand 39 px apart from x
        // 22 and the line below them 32 px apart from x 18, so a knob added to either line means
        // spacing it afresh. RATIO stops at 0 to 7, with "MX" at 7.
        KindLayout xc8()
        {
            KindLayout l;
            l.display = R (14, 54, 132, 11);
            l.rows = { knob ("INPUT", "x_in", 24, 110, 30, knobstyle::colouredKnurled),
                       knob ("ATTACK", "x_att", 62, 108, 22, knobstyle::silverSkirt),
                       knob ("RELEASE", "x_rel", 98, 108, 22, knobstyle::silverSkirt),
                       knob ("OUTPUT", "x_out", 136, 110, 30, knobstyle::colouredKnurled),
                       knob ("RATIO", "x_ratio", 22, 162, 16, knobstyle::pointer)
                           .snap (steps (0, 7))
                           .scale (texts ({ "1", "2", "3", "4", "6", "10", "20", "MX" }))
                           .lift (8.5f),
                       knob ("KNEE", "x_knee", 61, 162, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "HRD", "NRM", "SFT" }))
                           .lift (8.5f),
                       knob ("TYPE", "x_type", 100, 162, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "NRM", "DS2", "DS3" }))
                           .lift (8.5f),
                       knob ("MODE", "x_mode", 139, 162, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "MN", "ST", "MS" }))
                           .lift (8.5f),
                       knob ("SAT", "x_sat", 18, 206, 18, knobstyle::silverSkirt),
                       knob ("WARM", "x_warm", 50, 206, 18, knobstyle::silverSkirt),
                       knob ("C MIX", "x_cmix", 82, 206, 18, knobstyle::silverSkirt),
                       knob ("S MIX", "x_smix", 114, 206, 18, knobstyle::silverSkirt),
                       knob ("WIDTH", "x_width", 146, 206, 18, knobstyle::silverSkirt) };
            // The seven side-chain and colour switches, one row along the bottom.
            static const char* const upper[] { "HP", "BELL", "LINK", "T-HP", "BRIT", "ALGO", "G-LK" };
            // Each suffix belongs to the label at the same index: "T-HP" and x_thp are both
            // fourth. Keep the two arrays and the loop's 7 in step, as a longer loop would read
            // past their ends.
            static const char* const suffix[] { "x_schp", "x_scbell", "x_sclink", "x_thp", "x_brit", "x_algo", "x_glink" };
            for (int i = 0; i < 7; ++i)
                l.rows.push_back (lever (upper[i], "OFF", suffix[i], 14.0f + 22.0f * (float) i, 251));
            return l;
        }

        // The selectors have different numbers of stops, and steps ends one below the number of
        // texts: six texts go with steps (0, 5) and five with steps (0, 4). The same stored value
        // means different marks: 2 is "1" on ATTACK, ".6" on RELEASE and "10" on RATIO.
        KindLayout gb4k()
        {
            KindLayout l;
            l.display = R (8, 46, 64, 36);
            l.rows = { knob ("THRESH", "b_thr", 22, 108, 26, knobstyle::colouredKnurled),
                       knob ("MAKE UP", "b_makeup", 58, 108, 26, knobstyle::colouredKnurled),
                       knob ("ATTACK", "b_att", 22, 154, 16, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ ".1", ".3", "1", "3", "10", "30" }))
                           .lift (4.5f),
                       knob ("RELEASE", "b_rel", 58, 154, 16, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ ".1", ".3", ".6", "1.2", "A" }))
                           .lift (4.5f),
                       knob ("RATIO", "b_ratio", 22, 200, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "2", "4", "10" }))
                           .lift (4.5f),
                       knob ("HEADROOM", "b_head", 58, 200, 14, knobstyle::pointer)
                           .snap (steps (0, 6))
                           .scale (texts ({ "4", "8", "12", "16", "20", "24", "28" }))
                           .lift (4.5f),
                       knob ("SC HPF", "b_scf", 22, 244, 16, knobstyle::silverSkirt),
                       knob ("MIX", "b_mix", 58, 244, 16, knobstyle::silverSkirt) };
            return l;
        }

        // OUTPUT, GAIN and FOLD have labels at given values but no snaps, so they move
        // continuously, while the seven stepped knobs jump between three stops each.
        KindLayout cm5511()
        {
            KindLayout l;
            l.display = R (44, 44, 72, 38);
            // The stepped knobs reach only their labelled positions.
            const auto stepped = [] (const char* caption, const char* suffix, float x, float y,
                                     std::vector<float> snaps, juce::StringArray labels) {
                // Size, style, caption shift and body colour are set here for both rows. The two
                // lists are this lambda's own copies, so they can be moved on.
                return knob (caption, suffix, x, y, 20, 2).snap (std::move (snaps)).scale (std::move (labels)).lift (7).colour (0xff23292du);
            };
            // The second row's captions a little higher, clear of the GAIN scale's top mark.
            const auto secondRow = [&stepped] (const char* caption, const char* suffix, float x,
                                               std::vector<float> snaps, juce::StringArray labels) {
                // lift sets the shift and does not add to it, so this 5 replaces the 7 from
                // stepped.
                return stepped (caption, suffix, x, 158, std::move (snaps), std::move (labels)).lift (5);
            };
            // The stops are plain values and the texts name them. INPUT skips 1 and 3 and prints
            // its value plus one: 2 shows "3". THRESH stores a positive 6 for "-6". HEADRM at 3
            // shows "16", the mark that position 3 also has on the seven-stop headroom selectors.
            // On OUTPUT, 0 is marked "-11.5" and 23 is marked "0".
            l.rows = { stepped ("INPUT", "cm_inp", 22, 106, { 0, 2, 4 }, texts ({ "1", "3", "5" })),
                       stepped ("THRESH", "cm_thr", 62, 106, { 0, 6, 11 }, texts ({ "0", "-6", "-11" })),
                       stepped ("RATIO", "cm_ratio", 102, 106, { 0, 2, 4 }, texts ({ "2", "4", "10" })),
                       knob ("OUTPUT", "cm_out", 142, 106, 20, knobstyle::silverSkirt)
                           .scale (texts ({ "-11.5", "0" }))
                           .at ({ 0, 23 })
                           .lift (7)
                           .colour (0xff23292du),
                       secondRow ("ATTACK", "cm_att", 22, { 0, 2, 4 }, texts ({ "S", "M", "F" })),
                       secondRow ("RELEASE", "cm_rel", 62, { 0, 2, 4 }, texts ({ "S", "M", "F" })),
                       secondRow ("SC FILT", "cm_scf", 102, { 0, 1, 2 }, texts ({ "OFF", "1", "2" })),
                       secondRow ("HEADRM", "cm_head", 142, { 0, 3, 6 }, texts ({ "4", "16", "28" })),
                       knob ("GAIN", "cm_gain", 22, 202, 16, knobstyle::silverSkirt)
                           .scale (texts ({ "-12", "0", "+12" }))
                           .at ({ -12, 0, 12 })
                           .lift (7)
                           .colour (0xff23292du),
                       knob ("SHAPE", "cm_shape", 62, 202, 16, knobstyle::knurledWidePointer),
                       knob ("FOLD", "cm_fold", 102, 202, 16, knobstyle::silverSkirt)
                           .scale (texts ({ "OFF", "200" }))
                           .at ({ 0, 200 })
                           .lift (7),
                       knob ("MIX", "cm_mix", 142, 202, 16, knobstyle::knurledWidePointer),
                       lever ("SAT", "OFF", "cm_sat", 30, 250),
                       lever ("LINK", "DUAL", "cm_link", 80, 250),
                       lever ("M-S", "L-R", "cm_ms", 130, 250) };
            return l;
        }
    }

    void addDynamicsLayouts (std::vector<KindLayout>& v)
    {
        // Links a kind's enumerator to its layout function, whose name may differ, as with
        // compressor and vc1. A kind listed twice would keep the later layout. The enumerator
        // becomes the index without a range check, so it has to lie below moduleKindCount.
        const std::pair<ModuleKind, KindLayout (*)()> kinds[] {
            { ModuleKind::compressor, vc1 },      { ModuleKind::multiband, orbex },      { ModuleKind::fetCompressor, ft2 },
            { ModuleKind::optoCompressor, op3 },  { ModuleKind::variMuCompressor, vm4 }, { ModuleKind::rms160Compressor, peltro },
            { ModuleKind::opto2a, quanso },       { ModuleKind::tube1b, lumeto },        { ModuleKind::dualComp, zarodizi },
            { ModuleKind::stardrift, stardrift }, { ModuleKind::vodidu, vodidu },        { ModuleKind::xc8, xc8 },
            { ModuleKind::gb4k, gb4k },           { ModuleKind::cm5511, cm5511 }
        };
        for (const auto& [kind, make] : kinds)
        {
            v[(size_t) kind] = make();
            // Must follow the assignment, which overwrites the flag with the new layout's false;
            // build returns early for a layout not marked as defined.
            v[(size_t) kind].defined = true;
        }
    }
}
