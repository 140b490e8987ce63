// The faceplates of the equalisers and preamps.

#include "editor/rack/RackFaceplateLayouts.h"
#include "editor/rack/RackModule.h"

namespace faceplate
{
    namespace
    {
        using R = juce::Rectangle<float>;

        // Builds this kind's layout as plain data: each control gets its caption, parameter suffix
        // and position, and nothing here touches a module. The suffix is what ties a control to
        // its parameter, so a caption can be reworded freely, while a changed suffix points the
        // control elsewhere. LINE/MIC and PAD/OFF style levers name their upper label first and
        // their lower one second.
        KindLayout nv73()
        {
            KindLayout l;
            // Given as x, y, width and height, so the display covers 132 to 152 across and 226 to
            // 246 down, to the right of the MIX knob at x 86.
            l.display = R (132, 226, 20, 20);
            // LINE and MIC a little smaller and apart, so that LINE's "+10" and MIC's "30"
            // stand clear of each other.
            l.rows = { knob ("LINE", "a_line", 24, 76, 20, knobstyle::pointer)
                           .snap (steps (0, 7))
                           .scale (texts ({ "-20", "-15", "-10", "-5", "0", "+5", "+10", "OFF" }))
                           .lift (9),
                       knob ("MIC", "a_mic", 70, 76, 20, knobstyle::pointer)
                           .snap (steps (0, 13))
                           .scale (texts ({ "20", "", "30", "", "40", "", "50", "", "60", "", "70", "", "80", "OFF" }))
                           .lift (9),
                       lever ("MIC", "LINE", "a_input", 104, 66),
                       lever ("PAD", "OFF", "a_pad", 126, 66),
                       lever ("LO Z", "HI Z", "a_loz", 148, 66),
                       knob ("HF 12K", "a_hf", 22, 132, 24, knobstyle::silverSkirt),
                       knob ("MF FREQ", "a_mff", 61, 134, 14, knobstyle::pointer)
                           .snap (steps (0, 6))
                           .scale (texts ({ "OFF", ".36", ".7", "1.6", "3.2", "4.8", "7.2" }))
                           .lift (8.5f),
                       knob ("MF", "a_mf", 100, 132, 24, knobstyle::silverSkirt),
                       knob ("LF FREQ", "a_lff", 139, 134, 14, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "OFF", "35", "60", "110", "220" }))
                           .lift (8.5f),
                       knob ("LF", "a_lf", 22, 186, 24, knobstyle::silverSkirt),
                       knob ("HPF", "a_hpf", 61, 188, 14, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "OFF", "50", "80", "160", "300" }))
                           .lift (8.5f),
                       knob ("LEVEL", "a_level", 100, 186, 24, knobstyle::colouredKnurled),
                       knob ("OUTPUT", "a_out", 139, 186, 24, knobstyle::colouredKnurled),
                       lever ("EQ IN", "OUT", "a_eql", 20, 240),
                       lever ("PHASE", "NORM", "a_phase", 46, 240),
                       knob ("MIX", "a_mix", 86, 238, 18, knobstyle::silverSkirt) };
            // A stepped knob's label list has to stay as long as its run of steps, blanks
            // included. LINE pairs steps (0, 7) with eight texts and MIC pairs steps (0, 13) with
            // fourteen, where each "" holds the place of an unmarked position. OFF is the last
            // text on LINE and MIC but the first on MF FREQ, LF FREQ and HPF, so it does not stand
            // for the same step throughout.
            return l;
        }

        // Mixes a literal list with a loop: AIR and AIR BAND are written out, the five lower bands
        // come from two parallel tables, and TRIM is added last.
        KindLayout mq4()
        {
            KindLayout l;
            // The band gains move in twentieths of their travel.
            std::vector<float> twentieths;
            // Both ends are included, which gives 21 positions from 0 to 1. Dividing the counter
            // each time, rather than adding 0.05 repeatedly, keeps rounding errors from piling up:
            // i = 10 gives exactly 0.5 and i = 20 exactly 1.
            for (int i = 0; i <= 20; ++i)
                twentieths.push_back ((float) i / 20.0f);
            // This assignment replaces whatever rows holds, so it has to come before the push_back
            // calls below; placed after them it would drop the band knobs.
            l.rows = { knob ("AIR", "q_air", 40, 76, 30, knobstyle::colouredKnurled).snap (twentieths),
                       knob ("AIR BAND", "q_airf", 40, 124, 16, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ "OFF", "2.5", "5", "10", "20", "40" }))
                           .lift (8.5f) };
            static const char* const caption[] { "2.5K", "650", "160", "40", "SUB" };
            // Read with the same index as caption, so the two tables must keep the same order and
            // length. The loop bound of 5 is written by hand and has to change with them.
            static const char* const suffix[] { "q_2k5", "q_650", "q_160", "q_40", "q_sub" };
            // Even bands go to x 22 and odd ones to x 58. The integer division i / 2 gives the row
            // and must happen before the cast to float: bands 0 and 1 stand at y 168, 2 and 3 at
            // 206, and band 4 at 244. Casting i first would put odd bands half a row lower.
            for (int i = 0; i < 5; ++i)
                l.rows.push_back (knob (caption[i], suffix[i], i % 2 == 0 ? 22.0f : 58.0f, 168.0f + 38.0f * (float) (i / 2), 20, 1)
                                      .snap (twentieths));
            // Takes the cell the loop leaves empty: five bands in two columns end with SUB alone
            // at x 22, y 244, so x 58 on that row is free. A sixth band would land on TRIM.
            l.rows.push_back (knob ("TRIM", "q_trim", 58, 244, 16, knobstyle::knurledWidePointer));
            return l;
        }

        // A single column of four equal knobs with two small ones side by side at the foot.
        KindLayout fr4()
        {
            KindLayout l;
            // The four bands share x 40 and stand 46 apart, from y 72 to 210. OUTPUT and MIX sit
            // at x 22 and 58, each 18 away from that centre line.
            l.rows = { knob ("16K", "r_16k", 40, 72, 28, knobstyle::silverSkirt),
                       knob ("1.8K", "r_1k8", 40, 118, 28, knobstyle::silverSkirt),
                       knob ("150", "r_150", 40, 164, 28, knobstyle::silverSkirt),
                       knob ("40", "r_40", 40, 210, 28, knobstyle::silverSkirt),
                       knob ("OUTPUT", "r_out", 22, 250, 16, knobstyle::knurledWidePointer),
                       knob ("MIX", "r_mix", 58, 250, 16, knobstyle::knurledWidePointer) };
            return l;
        }

        // The top two rows are made band by band from parallel tables and the two rows beneath are
        // listed by hand. Both parts use the same four columns, so moving a column means changing
        // the formula for x and the literal positions together.
        KindLayout mg4()
        {
            KindLayout l;
            // Each band: its gain and, under it, its shape switch.
            static const char* const caption[] { "LOW", "MID", "HIGH", "AIR" };
            static const char* const gain[] { "g_low", "g_mid", "g_high", "g_air" };
            static const char* const upper[] { "150", "FULL", "SHARP", "ON" };
            static const char* const lower[] { "80", "FLAT", "SMOOTH", "OFF" };
            // All five tables are read with one index, so a band is one column through them: index
            // 2 is HIGH with g_high, the labels SHARP over SMOOTH, and g_hsh. Reordering one table
            // alone would tie a caption to another band's parameter.
            static const char* const shape[] { "g_lsh", "g_msh", "g_hsh", "g_ash" };
            for (int i = 0; i < 4; ++i)
            {
                // Gives x 22, 61, 100 and 139 for i = 0 to 3, the same values the CALIB and INPUT
                // rows below spell out.
                const float x = 22.0f + 39.0f * (float) i;
                l.rows.push_back (knob (caption[i], gain[i], x, 76, 26, 1));
                l.rows.push_back (lever (upper[i], lower[i], shape[i], x, 124));
            }
            // The elements of a braced list are const, so they are taken by const reference and
            // push_back copies each one. Appending keeps the band controls already in rows, which
            // assigning a list to rows would throw away.
            for (const auto& r : { knob ("CALIB", "g_cal", 22, 178, 22, knobstyle::colouredKnurled),
                                   knob ("AGGR", "g_agg", 61, 178, 22, knobstyle::colouredKnurled),
                                   knob ("TUBE COMP", "g_tc", 100, 178, 22, knobstyle::colouredKnurled),
                                   knob ("BLEND", "g_bl", 139, 178, 22, knobstyle::colouredKnurled),
                                   knob ("INPUT", "g_in", 22, 230, 16, knobstyle::knurledWidePointer),
                                   knob ("OUTPUT", "g_out", 61, 230, 16, knobstyle::knurledWidePointer),
                                   knob ("TRIM", "g_trim", 100, 230, 16, knobstyle::knurledWidePointer),
                                   knob ("MIX", "g_mix", 139, 230, 16, knobstyle::knurledWidePointer) })
                l.rows.push_back (r);
            return l;
        }

        // A narrow layout around x 40: the large MIC GAIN knob on top, three small knobs under it,
        // then the switches.
        KindLayout vs212()
        {
            KindLayout l;
            // The 20 wide display starts at x 30, which centres it on x 40, directly over MIC
            // GAIN. Changing its width calls for a new x to keep it there.
            l.display = R (30, 44, 20, 20);
            l.rows = { knob ("MIC GAIN", "p_mic", 40, 96, 32, knobstyle::colouredKnurled),
                       knob ("LINE", "p_line", 16, 144, 16, knobstyle::silverSkirt),
                       knob ("OUTPUT", "p_out", 40, 144, 16, knobstyle::knurledWidePointer),
                       knob ("MIX", "p_mix", 64, 144, 16, knobstyle::knurledWidePointer),
                       lever ("LEG", "VIS", "p_model", 22, 196),
                       lever ("MIC", "LINE", "p_input", 58, 196),
                       lever ("PAD", "OFF", "p_pad", 16, 244),
                       lever ("PHASE", "NORM", "p_phase", 40, 244),
                       lever ("CUT", "OFF", "p_cut", 64, 244) };
            return l;
        }

        // The face is split by channel: A controls stand at x 22 and 58, B controls at x 102 and
        // 138, with the shared input, switches, OUTPUT and MIX in a row above both. Besides its
        // rows it fills in a model area and a finish step that needs a live module.
        KindLayout tp610()
        {
            KindLayout l;
            l.display = R (12, 47, 12, 12);
            // Runs from x 58 to 120, which leaves room on its right for the B/A lever at x 140.
            l.model = R (58, 45, 62, 14);
            // Eleven texts, not nine: the name does not give the count. They match steps (0, 10),
            // with "-9" at position 0, "0" at 5 and "+9" at 10, and the blanks keep those three in
            // place. LO and HI both use this list, so a change to it alters both.
            const auto nineSteps = texts ({ "-9", "", "", "", "", "0", "", "", "", "", "+9" });
            // The neutral position is not at the same step on every knob. A GAIN has OFF at step 1
            // of 0 to 2, A HIGH has "0" at step 1 of 0 to 3 because only its positive side has two
            // settings, and B GAIN has "0" at step 2 of 0 to 4.
            l.rows = { lever ("B", "A", "z_model", 140, 52),
                       knob ("INPUT", "z_input", 24, 92, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "LINE", "MIC", "500" }))
                           .lift (8),
                       lever ("PAD", "OFF", "z_pad", 58, 94),
                       lever ("PHASE", "NORM", "z_phase", 84, 94),
                       knob ("OUTPUT", "z_out", 114, 94, 18, knobstyle::colouredKnurled),
                       knob ("MIX", "z_mix", 144, 94, 12, knobstyle::knurledWidePointer),
                       knob ("A GAIN", "z_gaina", 22, 146, 16, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "LO", "OFF", "HI" }))
                           .lift (8),
                       knob ("A LEVEL", "z_la", 58, 146, 24, knobstyle::colouredKnurled),
                       knob ("A LOW", "z_loa", 22, 212, 16, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "-6", "0", "+6" }))
                           .lift (8),
                       knob ("A HIGH", "z_hia", 58, 212, 16, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "-6", "0", "+3", "+6" }))
                           .lift (8),
                       knob ("B GAIN", "z_gainb", 102, 146, 16, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "-10", "", "0", "", "+10" }))
                           .lift (8),
                       knob ("B LEVEL", "z_lb", 138, 146, 24, knobstyle::colouredKnurled),
                       knob ("LO FREQ", "z_lof", 102, 194, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "70", "100", "200" }))
                           .lift (8),
                       knob ("LO", "z_lo", 138, 194, 16, knobstyle::pointer).snap (steps (0, 10)).scale (nineSteps).lift (8),
                       knob ("HI FREQ", "z_hif", 102, 242, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "4.5", "7", "10" }))
                           .lift (8),
                       knob ("HI", "z_hi", 138, 242, 16, knobstyle::pointer).snap (steps (0, 10)).scale (nineSteps).lift (8) };
            // The shaded half already matches the model: no repaint on the first frame.
            l.finish = [] (RackModule& m) { m.lastModel = (int) m.paramValue ("z_model"); };
            // The finish step reads the same suffix, z_model, that the B/A lever uses, so renaming
            // one means renaming the other. It captures nothing and gets its module as an
            // argument, since no module exists while the layout is being built. The cast to int
            // cuts off any fraction.
            return l;
        }

        // One large input knob, with a lever and MIX in the row beneath it.
        KindLayout cs4k()
        {
            KindLayout l;
            l.display = R (22, 52, 14, 14);
            // INPUT has no snap positions to hang its labels on, so at gives the value for each
            // label instead. The two lists pair up by index and need the same length: "+10" is
            // fourth and belongs to the value 10.
            l.rows = { knob ("INPUT", "j_in", 40, 128, 40, knobstyle::knurled)
                           .colour (0xff6a6a6au)
                           .scale (texts ({ "-20", "-10", "0", "+10", "+20" }))
                           .at ({ -20, -10, 0, 10, 20 })
                           .lift (4),
                       lever ("PHASE", "NORM", "j_phase", 22, 214),
                       knob ("MIX", "j_mix", 58, 214, 20, knobstyle::knurledWidePointer) };
            return l;
        }

        // Four switches across the top, the gain stage under them, and the tone controls in the
        // two lowest rows.
        KindLayout hx69()
        {
            KindLayout l;
            // The display ends at x 24, well left of the first switch at x 52.
            l.display = R (12, 47, 12, 12);
            // The top switches stand low enough for their upper labels to clear the category.
            l.rows = { lever ("MIC", "LINE", "h_input", 52, 64),
                       lever ("PAD", "OFF", "h_pad", 82, 64),
                       lever ("PHASE", "NORM", "h_phase", 112, 64),
                       lever ("EQ", "BYP", "h_eq", 142, 64),
                       knob ("GAIN", "h_gain", 34, 108, 28, knobstyle::pointer)
                           .snap (steps (0, 5))
                           .scale (texts ({ "20", "30", "40", "50", "60", "70" }))
                           .colour (0xff8a2a22u)
                           .lift (8),
                       knob ("MIX", "h_mix", 80, 112, 14, knobstyle::knurledWidePointer),
                       knob ("LEVEL", "h_level", 126, 108, 28, knobstyle::colouredKnurled).colour (0xff4a4a4au),
                       knob ("TREBLE", "h_hi", 24, 172, 16, knobstyle::pointer)
                           .snap (steps (0, 7))
                           .scale (texts ({ "-16", "", "-8", "", "0", "", "+8", "+12" }))
                           .lift (8),
                       knob ("MID FREQ", "h_midf", 62, 172, 16, knobstyle::pointer)
                           .snap (steps (0, 7))
                           .scale (texts ({ ".7", "", "1.4", "", "2.8", "", "4.5", "6" }))
                           .lift (8),
                       knob ("MID GAIN", "h_mid", 100, 172, 18, knobstyle::silverSkirt),
                       lever ("TROUGH", "PEAK", "h_midtype", 138, 172),
                       knob ("BASS", "h_bass", 46, 234, 18, knobstyle::pointer)
                           .snap (steps (0, 9))
                           .scale (texts ({ "400", "", "120", "60", "0", "", "-6", "", "", "-15" }))
                           .lift (8),
                       knob ("BASS GAIN", "h_bassg", 110, 234, 18, knobstyle::silverSkirt) };
            // Labels here are not evenly spread over the steps. TREBLE has "-16", "-8", "0" and
            // "+8" at steps 0, 2, 4 and 6, but "+12" directly after at step 7. BASS has "0" at
            // step 4 and "-15" at step 9, with blanks at 1, 5, 7 and 8. Dropping a blank would
            // shift every later label by one position.
            return l;
        }

        // Two columns of stepped selectors and continuous knobs, in which captions repeat.
        KindLayout pq1a()
        {
            KindLayout l;
            // BOOST and ATTEN each appear twice, so only the suffix tells them apart: pq_lfb and
            // pq_lfa on the left, pq_hfb and pq_hfa on the right. The columns are not a strict
            // split, however: ATTEN SEL stands on the left at x 22 but carries pq_hfaf, beside the
            // pq_hfa knob.
            l.rows = { knob ("CPS", "pq_lff", 22, 66, 16, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "20", "30", "60", "100" }))
                           .lift (6),
                       knob ("KCS", "pq_hff", 58, 66, 16, knobstyle::pointer)
                           .snap (steps (0, 6))
                           .scale (texts ({ "3", "4", "5", "8", "10", "12", "16" }))
                           .lift (6),
                       knob ("BOOST", "pq_lfb", 22, 116, 22, knobstyle::silverSkirt),
                       knob ("BOOST", "pq_hfb", 58, 116, 22, knobstyle::silverSkirt),
                       knob ("ATTEN", "pq_lfa", 22, 160, 22, knobstyle::silverSkirt),
                       knob ("BANDWIDTH", "pq_hfq", 58, 160, 22, knobstyle::silverSkirt),
                       knob ("ATTEN SEL", "pq_hfaf", 22, 206, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "5", "10", "20" }))
                           .lift (5),
                       knob ("ATTEN", "pq_hfa", 58, 206, 22, knobstyle::silverSkirt),
                       lever ("EQ IN", "OUT", "pq_in", 22, 250),
                       knob ("MIX", "pq_mix", 58, 250, 14, knobstyle::knurledWidePointer) };
            return l;
        }

        KindLayout tb252()
        {
            KindLayout l;
            // Seven bands in two columns, their scales at the plain gains -8, 0 and +8.
            static const char* const caption[] { "50", "130", "320", "800", "2K", "5K", "12.5K" };
            // Same order as caption, because the loop reads both with f. The spellings differ at
            // the end: the 12.5K band belongs to tb_12k.
            static const char* const suffix[] { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k" };
            // The column comes from f % 2 and the row from the integer f / 2, so 50 and 130 share
            // y 74, 320 and 800 share 126, 2K and 5K share 178, and 12.5K stands alone at x 22, y
            // 230.
            for (int f = 0; f < 7; ++f)
                l.rows.push_back (knob (caption[f], suffix[f], f % 2 == 0 ? 22.0f : 58.0f, 74.0f + 52.0f * (float) (f / 2), 24, 1)
                                      .colour (0xff3b4a42u).scale (texts ({ "-8", "0", "+8" })).at ({ -8, 0, 8 }));
            // Fills the free cell beside 12.5K, on the same y of 230. An eighth band would fall on
            // this spot.
            l.rows.push_back (knob ("MIX", "tb_mix", 58, 230, 16, knobstyle::knurledWidePointer));
            return l;
        }

        // Three groups built in turn: four bands of gain and frequency, six filter switches, and a
        // bottom row for the whole unit.
        KindLayout ar4()
        {
            KindLayout l;
            static const char* const caption[] { "LF", "LMF", "HMF", "HF" };
            static const char* const gain[] { "ar_lf", "ar_lmf", "ar_hmf", "ar_hf" };
            static const juce::uint32 body[] { 0xff8a6a3cu, 0xff4f6b48u, 0xff3f5f7au, 0xff8c4a45u };
            static const char* const freq[] { "ar_lff", "ar_lmff", "ar_hmff", "ar_hff" };
            // The frequencies run downwards, so step 0 is the highest one: LF reads "150" at step
            // 0 and "50" at step 3. Sorting them upwards here would only change the print, not
            // what each step selects, and the labels would then be wrong.
            const juce::StringArray freqLabels[] { texts ({ "150", "100", "80", "50" }), texts ({ "2K", "1K", "500", "250" }),
                                                   texts ({ "9K", "7K", "5K", "3K" }), texts ({ "15K", "12K", "10K", "8K" }) };
            for (int h = 0; h < 4; ++h)
            {
                // Columns at 22, 61, 100 and 139, which the OUTPUT, PHASE, EQ IN and MIX row below
                // repeats as literals.
                const float x = 22.0f + 39.0f * (float) h;
                // The marks show only signs, and at places them at the values -15, 0 and 15. The
                // body colour comes from the table by band, so it has to stay in the same order as
                // the captions.
                l.rows.push_back (knob (caption[h], gain[h], x, 76, 24, 1).colour (body[h])
                                      .scale (texts ({ "-", "0", "+" })).at ({ -15, 0, 15 }));
                l.rows.push_back (
                    knob ("FREQ", freq[h], x, 132, 14, knobstyle::pointer).snap (steps (0, 3)).scale (freqLabels[h]).lift (8.5f));
            }
            // The high-pass switches on the left, the low-pass ones on the right.
            static const char* const upper[] { "25", "50", "100", "15K", "12K", "9K" };
            // The first three entries must stay the high-pass ones and the last three the low-pass
            // ones, since the loop picks the HP or LP label and the side of the panel from g < 3
            // alone.
            static const char* const filter[] { "ar_hp25", "ar_hp50", "ar_hp100", "ar_lp15", "ar_lp12", "ar_lp9" };
            // g % 3 restarts the count for the second group: the HP levers stand at x 16, 40 and
            // 64, the LP ones at 96, 120 and 144. Steps of 24 within a group and 32 between the
            // groups keep the two visibly apart.
            for (int g = 0; g < 6; ++g)
                l.rows.push_back (lever (upper[g], g < 3 ? "HP" : "LP", filter[g], 24.0f * (float) (g % 3) + (g < 3 ? 16.0f : 96.0f), 186));
            // A braced list in a range for needs one common element type, which works here because
            // knob and lever return the same one.
            for (const auto& r : { knob ("OUTPUT", "ar_out", 22, 238, 18, knobstyle::colouredKnurled),
                                   lever ("PHASE", "NORM", "ar_phase", 61, 240), lever ("EQ IN", "OUT", "ar_in", 100, 240),
                                   knob ("MIX", "ar_mix", 139, 238, 18, knobstyle::knurledWidePointer) })
                l.rows.push_back (r);
            return l;
        }

        // A narrow layout with INPUT in the centre and pairs of smaller controls at x 22 and 58
        // below it.
        KindLayout rm1()
        {
            KindLayout l;
            l.display = R (22, 52, 14, 14);
            // INPUT turns freely and has its labels placed by value at 0, 5 and 10, while GAIN,
            // directly under it, snaps to five steps whose labels "40" to "60" are only print:
            // step 2 shows "50".
            l.rows = { lever ("MIC", "LINE", "rm_src", 58, 62),   // its upper label under the category's rule
                       knob ("INPUT", "rm_in", 40, 104, 28, knobstyle::knurled)
                           .colour (0xff2a2622u)
                           .scale (texts ({ "0", "5", "10" }))
                           .at ({ 0, 5, 10 })
                           .lift (4),
                       knob ("GAIN", "rm_gain", 22, 154, 16, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "40", "45", "50", "55", "60" }))
                           .lift (3),
                       knob ("OUTPUT", "rm_out", 58, 154, 16, knobstyle::colouredKnurled),
                       lever ("PAD", "OFF", "rm_pad", 22, 196), lever ("INV", "NORM", "rm_phase", 58, 196),
                       knob ("LOW CUT", "rm_lc", 18, 238, 12, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "OFF", "80", "120" }))
                           .lift (5),
                       lever ("XFMR", "OUT", "rm_xfmr", 58, 236),
                       // Above EDIT and its caption too, clear of the button.
                       knob ("MIX", "rm_mix", 40, 252, 10, knobstyle::knurledWidePointer) };
            return l;
        }

        // Two units side by side: one at x 22 and 58, the other at x 102 and 138, each with its
        // own OUTPUT and its own in/out lever. MIX is in the right half but has the plain suffix
        // te_mix.
        KindLayout te2()
        {
            KindLayout l;
            // Where the labels "0", "5" and "10" stand, one set for each half. The print is not
            // simply ten times the value: "10" marks 0.94 on the left and 0.975 on the right, and
            // "5" marks 0.5 and 0.495. The middle label must stay at index 1.
            const std::vector<float> program { 0.0f, 0.5f, 0.94f }, mid { 0.0f, 0.495f, 0.975f };
            // Holds what the numbered knobs have in common, so that only the tick set differs:
            // program for the left half, mid for the LO PEAK, HI PEAK and MID DIP knobs. Each tick
            // vector needs three values to match the three labels.
            const auto ten = [] (const char* caption, const char* suffix, float x, float y, const std::vector<float>& ticks) {
                return knob (caption, suffix, x, y, 20, 1).colour (0xff2b2d30u).scale (texts ({ "0", "5", "10" })).at (ticks);
            };
            l.rows = { knob ("CPS", "te_lff", 22, 64, 14, knobstyle::pointer)
                           .snap (steps (0, 3))
                           .scale (texts ({ "20", "30", "60", "100" }))
                           .lift (7),
                       knob ("KCS", "te_hff", 58, 64, 14, knobstyle::pointer)
                           .snap (steps (0, 9))
                           .scale (texts ({ "1", "1.5", "2", "3", "4", "5", "8", "10", "12", "16" }))
                           .lift (7),
                       ten ("BOOST", "te_lfb", 22, 114, program),
                       ten ("BOOST", "te_hfb", 58, 114, program),
                       ten ("ATTEN", "te_lfa", 22, 158, program),
                       ten ("WIDTH", "te_hfq", 58, 158, program),
                       knob ("ATT SEL", "te_hfaf", 22, 202, 12, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "5", "10", "20" }))
                           .lift (6),
                       ten ("ATTEN", "te_hfa", 58, 202, program),
                       knob ("OUTPUT", "te_pout", 22, 244, 14, knobstyle::colouredKnurled),
                       lever ("PE IN", "OUT", "te_pin", 58, 246),
                       knob ("LOW", "te_mlf", 102, 64, 14, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ ".2", ".3", ".5", ".7", "1" }))
                           .lift (7),
                       knob ("HIGH", "te_mhf", 138, 64, 14, knobstyle::pointer)
                           .snap (steps (0, 4))
                           .scale (texts ({ "1.5", "2", "3", "4", "5" }))
                           .lift (7),
                       ten ("LO PEAK", "te_mlp", 102, 114, mid),
                       ten ("HI PEAK", "te_mhp", 138, 114, mid),
                       knob ("MID", "te_mmf", 102, 158, 14, knobstyle::pointer)
                           .snap (steps (0, 10))
                           .scale (texts ({ ".2", ".3", ".5", ".7", "1", "1.5", "2", "3", "4", "5", "7" }))
                           .lift (7),
                       ten ("MID DIP", "te_mdip", 138, 158, mid),
                       knob ("MIX", "te_mix", 102, 202, 14, knobstyle::knurledWidePointer),
                       knob ("OUTPUT", "te_mout", 102, 244, 14, knobstyle::colouredKnurled),
                       lever ("ME IN", "OUT", "te_min", 138, 246) };
            // Captions such as OUTPUT, BOOST and ATTEN occur more than once, so check the suffix
            // before editing: te_pout and te_pin belong to the left half, te_mout and te_min to
            // the right.
            return l;
        }

        // Separates the controls that follow the SET selector from those that do not: a control
        // that follows it is given a variant name, and the others are left without one.
        KindLayout px5()
        {
            KindLayout l;
            // The nine knobs of the set the SET selector chooses (normal, mid or side).
            const auto stepped = [] (const char* caption, const char* base, float x, float y, std::vector<float> snaps,
                                     juce::StringArray labels) {
                // The joined name is a temporary that lives until this return statement ends, so
                // the pointer from toRawUTF8 is valid for the call to knob and the chain after it,
                // but not later. variant gets the bare name: for "lff" the suffix is px_lff and
                // the variant is lff.
                return knob (caption, (juce::String ("px_") + base).toRawUTF8(), x, y, 14, 2)
                    .snap (std::move (snaps)).scale (std::move (labels)).lift (7).variant (base);
            };
            const auto ten = [] (const char* caption, const char* base, float x, float y, float diameter) {
                // Unlike the stepped knobs these turn freely, with "5" at 0.5 and "10" at 1, so
                // here the print is exactly ten times the value.
                return knob (caption, (juce::String ("px_") + base).toRawUTF8(), x, y, diameter, 1)
                    .colour (0xff2b2d30u).scale (texts ({ "0", "5", "10" })).at ({ 0.0f, 0.5f, 1.0f }).variant (base);
            };
            // The nine are the three stepped knobs, the five made by ten, and PAD, which adds its
            // variant by hand because it has neither steps nor a scale. MIX, SET, ANALOG and EQ IN
            // have none and stay the same whichever set is chosen; SET itself must, as it does the
            // choosing.
            l.rows = { stepped ("CPS", "lff", 40, 62, steps (0, 2), texts ({ "30", "60", "100" })),
                       stepped ("KCS", "hff", 120, 62, steps (0, 6), texts ({ "3", "4", "5", "6", "8", "10", "16" })),
                       ten ("BOOST", "lfb", 40, 110, 26),
                       ten ("ATTEN", "lfa", 40, 162, 26),
                       ten ("BOOST", "hfb", 100, 110, 20),
                       ten ("WIDTH", "hfq", 140, 110, 20),
                       ten ("ATTEN", "hfa", 100, 162, 20),
                       stepped ("ATT SEL", "hfaf", 140, 162, steps (0, 2), texts ({ "10", "15", "20" })),
                       knob ("PAD", "px_pad", 22, 204, 14, knobstyle::colouredKnurled).variant ("pad"),
                       knob ("MIX", "px_mix", 62, 204, 14, knobstyle::knurledWidePointer),
                       knob ("SET", "px_ms", 120, 204, 14, knobstyle::pointer)
                           .snap (steps (0, 2))
                           .scale (texts ({ "NORM", "MID", "SIDE" }))
                           .lift (5),   // its caption clear of EQ IN's label below
                       lever ("ANALOG", "OFF", "px_analog", 40, 246),
                       lever ("EQ IN", "OUT", "px_in", 120, 246) };
            return l;
        }
    }

    // The way out of the unnamed namespace for the builders above: it calls each one and stores
    // the result under its kind. The caller must pass a vector that already has a slot for every
    // kind listed, since indexing neither grows it nor checks the range.
    void addEqLayouts (std::vector<KindLayout>& v)
    {
        // Pairs each kind with a pointer to its builder. The order of the pairs does not matter,
        // because each writes to its own slot, but a kind listed twice would keep only the later
        // layout. A new builder takes effect only once it has a pair here.
        const std::pair<ModuleKind, KindLayout (*)()> kinds[] {
            { ModuleKind::nv73, nv73 },   { ModuleKind::mq4, mq4 },     { ModuleKind::fr4, fr4 },   { ModuleKind::mg4, mg4 },
            { ModuleKind::vs212, vs212 }, { ModuleKind::tp610, tp610 }, { ModuleKind::cs4k, cs4k }, { ModuleKind::hx69, hx69 },
            { ModuleKind::pq1a, pq1a },   { ModuleKind::tb252, tb252 }, { ModuleKind::ar4, ar4 },   { ModuleKind::rm1, rm1 },
            { ModuleKind::te2, te2 },     { ModuleKind::px5, px5 }
        };
        for (const auto& [kind, make] : kinds)
        {
            // Replaces the whole entry, so anything set in that slot before is lost.
            v[(size_t) kind] = make();
            // Has to follow the assignment, which would otherwise overwrite the flag with the
            // builder's own value; none of the builders sets it.
            v[(size_t) kind].defined = true;
        }
    }
}
