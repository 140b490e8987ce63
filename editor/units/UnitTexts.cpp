/*
 * Builds display strings by reading parameter values through a suffix reader, turning them into
 * numbers or table indices, and joining the formatted pieces. The helpers at the top do the
 * reading side: they hold a choice inside its table and treat a switch as on above one half. The
 * public functions then pick a layout by kind, and some of them convert knob positions through the
 * engines' own taper functions, so a text shows units instead of the raw knob position. The
 * settings line falls back on the overlay values for kinds without a case of their own, which
 * keeps its ratio equal to the one the plot uses. Nothing is kept between calls apart from
 * constant tables.
 */
#include "editor/units/UnitTexts.h"

#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack/Rms160Tapers.h"
#include "dsp/rack/Tube1bTapers.h"
#include "dsp/rack_tone/Fr4Tapers.h"
#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack_tone/Sx1Tapers.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Vs212Tapers.h"
#include "editor/units/RackKindRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace unittexts
{
    namespace
    {
        /** A value as an index: truncated toward zero, then held to lo..hi. */
        int indexOf (float v, int lo, int hi) noexcept
        {
            // A NaN would pass through std::clamp unchanged, and converting it to int is
            // undefined, so non-finite values leave here as the lowest index.
            if (! std::isfinite (v))
                return lo;
            // The inner clamp comes before the cast because a float beyond the range of int has no
            // defined conversion. With limits 0 to 5, 2.9 gives 2, -0.5 gives 0 and 40 gives 5.
            return std::clamp ((int) std::trunc (std::clamp (v, -1.0e6f, 1.0e6f)), lo, hi);
        }

        // The table's length is deduced from the array, so adding a name widens the accepted range
        // by itself. A value past the end shows the last name: 7 in a table of four reads entry 3.
        template <size_t N>
        juce::String pick (const char* const (&names)[N], float v)
        {
            return names[indexOf (v, 0, (int) N - 1)];
        }

        // The test is strict, so exactly 0.5 counts as off, and so does a NaN.
        bool isOn (const ValueOf& value, const char* suffix) { return value (suffix) > 0.5f; }

        // Rounds to the nearest whole number with halves away from zero: 49.5 reads "50" and -2.5
        // reads "-3".
        juce::String integer (double v) { return juce::String ((long long) std::llround (v)); }

        // One compressor revision: its display name and the ratio texts of its five positions, in
        // the order of the f_ratio index.
        struct FetModel
        {
            // Stored in mixed case; settingsLine puts it in capitals.
            const char* name;
            const char* ratios[5];
        };
        // Indexed by f_model, so the order of the rows is part of the parameter's meaning. The
        // text "ALL" is matched literally in settingsLine, which then leaves out the " : 1";
        // "4+20" keeps it.
        const FetModel fetModels[6] {
            { "Rev A", { "4", "8", "12", "20", "4+20" } },
            { "Rev E", { "4", "8", "12", "20", "4+20" } },
            { "AE", { "2", "4", "8", "20", "2+20" } },
            { "Classic", { "4", "8", "12", "20", "ALL" } },
            { "LN Legacy", { "4", "8", "12", "20", "ALL" } },
            { "SE Legacy", { "4", "8", "12", "20", "ALL" } },
        };

        // Used both as text by settingsLine and as a number by overlays, which parses the entry.
        // Each entry must therefore stay a plain number without a unit or colon.
        const char* const cm5511Ratios[5] { "2", "3", "4", "6", "10" };

        /** An S / non-S value through its knob table: "-oo" at silence, 0.0 near zero. */
        juce::String sx1Value (const float* taper, float knob)
        {
            // The knob is held to 0..1 before the table lookup, so a position outside its travel
            // reads the nearest end.
            const float v = sx1TaperValue (taper, std::clamp (knob, 0.0f, 1.0f));
            if (v <= -199.0f)
                return "-oo";
            // Without this, a value such as -0.04 would round to one decimal as "-0.0".
            if (std::abs (v) <= 0.05f)
                return "0.0";
            return fixed (v, 1);
        }
    }

    // Non-finite values print as zero. The sign survives rounding, so -0.04 with one decimal gives
    // "-0.0"; callers that must not show that test for near zero first.
    juce::String fixed (double value, int decimals)
    {
        // snprintf never writes past the buffer and always terminates it, so an extremely long
        // number is cut off. The returned String holds its own copy of the characters.
        char text[64];
        std::snprintf (text, sizeof (text), "%.*f", decimals, std::isfinite (value) ? value : 0.0);
        return text;
    }

    // The %g format moves to an exponent once six digits no longer hold the whole part: 1234567
    // gives "1.23457e+06". It suits values well below a million.
    juce::String general (double value)
    {
        char text[64];
        std::snprintf (text, sizeof (text), "%.6g", std::isfinite (value) ? value : 0.0);
        return text;
    }

    juce::String title (int kind)
    {
        // A title set in the kind's row wins; a null one means the title is put together from the
        // model code and the category.
        const auto& row = rackkinds::row (kind);
        if (row.unit.title != nullptr)
            return row.unit.title;
        // The screen's title is the rack's model code and category.
        return juce::String (moduleKindModelCode (kind)) + " " + moduleKindCategory (kind);
    }

    // A null title in the row selects the general heading, so a row needs an entry only when its
    // meter shows something else.
    juce::String laneTitle (int kind)
    {
        const auto* t = rackkinds::row (kind).unit.laneTitle;
        return t != nullptr ? t : "GAIN REDUCTION";
    }

    juce::String reductionReadout (int kind, float r)
    {
        // This must come before both branches: a NaN would get through the clamp below and reach
        // the integer rounding.
        if (! std::isfinite (r))
            r = 0.0f;
        // For this kind the meter value carries a share, scaled so that 9 stands for all of it:
        // 4.5 reads "S 50 %", and 9 or more reads "S 100 %".
        if (kind == ModuleKind::sx1)
            return "S " + integer (std::clamp (r / 9.0f, 0.0f, 1.0f) * 100.0f) + " %";
        // The minus sign is added here because the reduction arrives as a positive number. 0.06
        // reads "-0.1 dB"; zero and negative input read "0.0 dB".
        return r > 0.05f ? "-" + fixed (r, 1) + " dB" : juce::String ("0.0 dB");
    }

    // Gathers the plot's figures from whichever parameters the kind uses. Kinds without a branch
    // read the c_ parameters, so a kind with its own threshold or ratio control needs a branch in
    // both chains below.
    Overlays overlays (int kind, const ValueOf& value)
    {
        Overlays o;
        // The knob tapers are converted to dB here. The tube threshold is capped at 60 dB so that
        // the top of its taper stays a bounded plot value.
        if (kind == ModuleKind::rms160Compressor)
            o.threshold = value ("r_thr");
        else if (kind == ModuleKind::tube1b)
            o.threshold = std::min (60.0f, tube1bThresholdFromKnob (value ("t_thr")));
        else if (kind == ModuleKind::cm5511)
            o.threshold = -(float) indexOf (value ("cm_thr"), 0, 11);   // its steps are 0 .. -11 dB
        else
            o.threshold = value ("c_thr");

        // The cap turns an unlimited ratio into the finite number 1000. It has to stay above 999,
        // the limit past which settingsLine prints "Inf".
        if (kind == ModuleKind::rms160Compressor)
            o.ratio = std::min (1000.0f, rms160RatioFromComp (value ("r_comp")));
        else if (kind == ModuleKind::cm5511)
            o.ratio = juce::String (cm5511Ratios[indexOf (value ("cm_ratio"), 0, 4)]).getFloatValue();
        else
            o.ratio = value ("c_ratio");

        // The row's flags decide whether the knee and the threshold line are shown. A kind without
        // a knee band gets 0, whatever c_knee holds.
        const auto& unit = rackkinds::row (kind).unit;
        o.knee = unit.kneeBand ? value ("c_knee") : 0.0f;
        o.thresholdLine = unit.thresholdLine;
        return o;
    }

    bool drawsResponse (int kind) noexcept
    {
        return rackkinds::row (kind).unit.drawsResponse;
    }

    // Each case reads its own parameters and lays out its own text. The name tables follow the
    // index order of their parameter, so reordering one mislabels the setting.
    juce::String settingsLine (int kind, const ValueOf& value)
    {
        switch (kind)
        {
            case ModuleKind::opto2a:
            {
                static const char* const models[] { "MK1", "GRAY", "SILVER", "TC", "LEGACY", "LA-3A" };
                const int model = indexOf (value ("o_model"), 0, 5);
                // Model 0 reads COMP even with o_lim on; the limit switch shows for models 1 to 5.
                return juce::String (models[model]) + (isOn (value, "o_lim") && model != 0 ? "  LIMIT" : "  COMP");
            }
            case ModuleKind::nv73:
            {
                juce::String s;
                // The limits are wide so that the number is not forced onto a valid input:
                // whatever truncates to 0 is the line input, and any other value is the
                // microphone.
                if (indexOf (value ("a_input"), -1000000, 1000000) == 0)
                {
                    static const char* const lines[] { "LINE -20", "LINE -15", "LINE -10", "LINE -5",
                                                       "LINE 0", "LINE +5", "LINE +10", "LINE OFF" };
                    s = pick (lines, value ("a_line"));
                }
                else
                {
                    // Steps of 5 dB starting at 20: position 0 reads "MIC -20" and position 12
                    // reads "MIC -80". Position 13 is the off position and has to be caught before
                    // the formula.
                    const int m = indexOf (value ("a_mic"), 0, 13);
                    s = m == 13 ? juce::String ("MIC OFF") : "MIC -" + juce::String ((m + 4) * 5);
                }
                return s + (isOn (value, "a_eql") ? "  EQ IN" : "  EQ OUT");
            }
            case ModuleKind::sk1:
            {
                static const char* const voicings[] { "KEEP LOW", "NEUTRAL", "KEEP HIGH" };
                // Zero or less reads OFF; above it the 0..1 amount is shown on a scale of ten, so
                // 0.35 gives "SATURATION 3.5".
                const float sat = value ("n_sat");
                const juce::String s = sat <= 0.0f ? juce::String ("OFF") : "SATURATION " + fixed (sat * 10.0f, 1);
                return s + "  " + pick (voicings, value ("n_type"));
            }
            case ModuleKind::xc8:
            {
                static const char* const ratios[] { "1:1", "2:1", "3:1", "4:1", "6:1", "10:1", "20:1", "MAX" };
                static const char* const knees[] { "HARD", "NORM", "SOFT" };
                return pick (ratios, value ("x_ratio")) + "  " + pick (knees, value ("x_knee"))
                       + (isOn (value, "x_brit") ? "  BRIT" : "");
            }
            case ModuleKind::fc670:
            {
                static const char* const models[] { "660", "670", "670 LEGACY" };
                return pick (models, value ("k_model"));
            }
            case ModuleKind::vodidu:
            {
                static const char* const modes[] { "OFF", "M", "V", "M + V" };
                return "MODE " + pick (modes, value ("v_mode"));
            }
            case ModuleKind::stardrift:
            {
                static const char* const ratios[] { "1 : 1", "2 : 1", "3 : 1", "4 : 1", "6 : 1", "10 : 1", "20 : 1", "NUKE" };
                // The seven headroom positions run from 4 to 28 dB in steps of 4, so index 3 reads
                // 16 dB.
                return pick (ratios, value ("e_ratio")) + "   HEADROOM " + juce::String (indexOf (value ("e_head"), 0, 6) * 4 + 4) + " dB";
            }
            case ModuleKind::dualComp:
            {
                static const char* const modes[] { "OUT", "COMP 1", "COMP 2", "LIMIT" };
                return "CH 1  " + pick (modes, value ("d_mode1"));
            }
            case ModuleKind::tube1b:
            {
                static const char* const modes[] { "FIX", "F/M", "MAN" };
                // Maps the 0..1 knob linearly onto ratios 2 to 10: 0.5 gives "6.0 : 1".
                return fixed (value ("t_ratio") * 8.0f + 2.0f, 1) + " : 1   " + pick (modes, value ("t_mode"));
            }
            case ModuleKind::tl17:
            {
                // Two rows of four in one array, one row for each model. The first model has two
                // positions, and the repeated "HI" entries fill its row so that the second model
                // starts at index 4.
                static const char* const positions[] { "LOW", "HI", "HI", "HI", "2 : 1", "4 : 1", "8 : 1", "12 : 1" };
                const int m = indexOf (value ("u_model"), -1000000, 1000000);
                // The upper limit depends on the model, so a position left over from the
                // four-position model falls back to HI on the other one.
                const int p = indexOf (value ("u_pos"), 0, m != 0 ? 3 : 1);
                // The model is clamped again for the row number, which keeps the index below 8.
                // Model 1 with position 2 gives 1 * 4 + 2 = 6, "8 : 1".
                return juce::String (m != 0 ? "176   " : "175-B   ") + positions[std::clamp (m, 0, 1) * 4 + p];
            }
            case ModuleKind::fet76:
            {
                const auto& model = fetModels[indexOf (value ("f_model"), 0, 5)];
                const juce::String ratio = model.ratios[indexOf (value ("f_ratio"), 0, 4)];
                return juce::String (model.name).toUpperCase() + "   " + ratio + (ratio == "ALL" ? "" : " : 1");
            }
            case ModuleKind::cl13:
                return juce::String (isOn (value, "cl_mode") ? "HARD" : "SOFT") + "   LIFT " + integer (value ("cl_lift")) + " %"
                       + (isOn (value, "cl_os") ? "   4X OS" : "   OS OFF");
            case ModuleKind::gb4k:
            {
                static const char* const ratios[] { "2 : 1", "4 : 1", "10 : 1" };
                static const char* const releases[] { "0.1 S", "0.3 S", "0.6 S", "1.2 S", "AUTO" };
                return pick (ratios, value ("b_ratio")) + "   HEADROOM " + juce::String (indexOf (value ("b_head"), 0, 6) * 4 + 4)
                       + "   " + pick (releases, value ("b_rel"));
            }
            case ModuleKind::cm5511:
                return juce::String (cm5511Ratios[indexOf (value ("cm_ratio"), 0, 4)]) + " : 1";
            default:
            {
                // The remaining kinds show the plot's own ratio. Values below 1 are raised to 1,
                // and the capped 1000 from overlays reads "Inf : 1".
                const float q = overlays (kind, value).ratio;
                return (q > 999.0f ? juce::String ("Inf") : fixed (std::max (1.0f, q), 1)) + " : 1";
            }
        }
    }

    // Says what the curve includes or leaves out along with the settings that shape it. A kind
    // without a case gets an empty string.
    juce::String infoLine (int kind, const ValueOf& value)
    {
        switch (kind)
        {
            case ModuleKind::dl88:
                // The blend goes to a fraction and back to percent; the six significant digits of
                // general hide the tiny rounding residue of that trip.
                return "IR " + integer (value ("y_ir")) + "  BLEND " + general (value ("y_blend") * 0.01 * 100.0)
                       + " %  LOW-LEVEL RESPONSE (TILTS + IR)";
            case ModuleKind::cs4k:
            {
                const float in = value ("j_in");
                return "INPUT " + juce::String (in > 0.005f ? "+" : "") + fixed (in, 1) + " dB"
                       + (isOn (value, "j_phase") ? "   PHASE" : "");
            }
            case ModuleKind::ox15:
            {
                // The input path returns early, so the tape speed and equalisation are named only
                // when the path uses them.
                if (value ("ox_path") < 0.5f)
                    return "INPUT PATH  (SMALL SIGNAL, RE 1 KHZ)";
                return juce::String (isOn (value, "ox_ips") ? "15 IPS  " : "7.5 IPS  ") + (isOn (value, "ox_eq") ? "CCIR" : "NAB")
                       + "  (SMALL SIGNAL, RE 1 KHZ)";
            }
            case ModuleKind::ax102:
            {
                static const char* const paths[] { "SYNC", "REPRO", "INPUT", "THRU" };
                static const char* const speeds[] { "3.75", "7.5", "15", "30" };
                static const char* const tapes[] { "250", "456", "900", "GP9" };
                static const char* const widths[] { "1/4", "1/2", "1" };
                return pick (paths, value ("l_path")) + "  " + pick (speeds, value ("l_ips")) + " IPS  " + pick (tapes, value ("l_tape"))
                       + "  " + pick (widths, value ("l_width")) + " IN  " + (isOn (value, "l_emph") ? "CCIR" : "NAB")
                       + "  (RELATIVE TO 1 KHZ)";
            }
            case ModuleKind::tb252:
            {
                // These suffixes must stand in the engine's band order and number at least
                // bandCount, because the loop pairs them with the gains by index.
                static const char* const bands[] { "tb_50", "tb_130", "tb_320", "tb_800", "tb_2k", "tb_5k", "tb_12k" };
                float gains[Tb252Engine::bandCount] {};
                for (int i = 0; i < Tb252Engine::bandCount; ++i)
                    gains[i] = value (bands[i]);
                return "OUTPUT " + fixed (tb252AutoTrimDb (gains), 1) + " dB (LEVEL COMPENSATION, INCLUDED)";
            }
            case ModuleKind::hg2:
                return "SMALL-SIGNAL RESPONSE (THE TUBES ADD THE REST)";
            case ModuleKind::bt2:
                return "SMALL-SIGNAL RESPONSE OF THE FILTERS (THE TUBES ADD THE REST)";
            case ModuleKind::px5:
                return "NORMAL SET: LF + HF BOOST / ATTEN IN SERIES (WITHOUT PAD AND ANALOG)";
            case ModuleKind::te2:
                return isOn (value, "te_pin") || isOn (value, "te_min") ? "PE 1C + ME 1B IN SERIES" : "BOTH EQS OUT";
            case ModuleKind::ar4:
                return isOn (value, "ar_in") ? "LF / HF AND LMF / HMF INTERACT, AS ON THE DESK" : "EQ OUT";
            case ModuleKind::pq1a:
                return isOn (value, "pq_in") ? "THE BANDS INTERACT, AS ON THE UNIT" : "EQ OUT";
            case ModuleKind::hx69:
                return isOn (value, "h_eq") ? "EQ RESPONSE (THE BANDS INTERACT, AS ON THE UNIT)" : "EQ OUT";
            case ModuleKind::rm1:
                return juce::String (isOn (value, "rm_src") ? "MIC" : "LINE") + "  LOW-LEVEL RESPONSE (RE 1 KHZ)";
            case ModuleKind::tp610:
                return juce::String (isOn (value, "z_model") ? "610-B" : "610-A") + "  LOW-LEVEL RESPONSE (EQ, GAIN STEPS)";
            case ModuleKind::vs212:
            {
                const bool legacy = isOn (value, "p_model");
                // The legacy model counts as a microphone input whatever p_input says. The same
                // flag chooses both the knob and its taper below, which have to match for the dB
                // figure to be right.
                const bool mic = legacy || isOn (value, "p_input");
                juce::String s = legacy ? "LEGACY 212  GAIN " : (mic ? "VISION MIC  " : "VISION LINE  ");
                s << fixed (vs212GainToDb (mic, value (mic ? "p_mic" : "p_line")), 1) << " dB";
                if (isOn (value, "p_pad")) s << "  PAD";
                if (isOn (value, "p_cut")) s << "  CUT";
                return s;
            }
            case ModuleKind::mg4:
                return "LOW-LEVEL RESPONSE";
            case ModuleKind::fr4:
                return "OUTPUT " + fixed (fr4OutputToDb (value ("r_out")), 1) + " dB";
            case ModuleKind::mq4:
            {
                static const char* const airs[] { "AIR OFF", "AIR 2.5K", "AIR 5K", "AIR 10K", "AIR 20K", "AIR 40K" };
                return pick (airs, value ("q_airf")) + (isOn (value, "q_in") ? "" : "   EQ OUT");
            }
            default: return {};
        }
    }

    std::array<juce::String, 10> sx1Lines (const Sx1Params& p, double sampleRate)
    {
        std::array<juce::String, 10> lines;
        lines[0] = "S WHEN ALL THREE ARE MET:";
        lines[1] = "BRIGHTNESS  >= " + sx1Value (sx1BrightTaper, p.w_bright);
        lines[2] = "LEVEL  >= " + sx1Value (sx1LoudTaper, p.w_loud) + " dB";
        lines[3] = "NOISINESS  >= " + sx1Value (sx1NoiseTaper, p.w_noise);
        lines[5] = "WINDOW  " + sx1Value (sx1WindowTaper, p.w_window) + " ms     CROSSFADE  " + sx1Value (sx1CrossfadeTaper, p.w_xfade) + " ms";
        // The two range limits are printed only while the range is switched on.
        lines[6] = p.w_srange ? "S-RANGE  MAX " + sx1Value (sx1SMaxTaper, p.w_smax) + " dB   MIN " + sx1Value (sx1SMinTaper, p.w_smin) + " dB"
                              : juce::String ("S-RANGE  OFF");
        lines[7] = "NON-S  " + sx1Value (sx1LevelTaper, p.w_lvln) + " dB" + (p.w_solon ? " SOLO" : "") + "     S  "
                   + sx1Value (sx1LevelTaper, p.w_lvls) + " dB" + (p.w_solos ? " SOLO" : "");
        // The latency in samples depends on the rate. A rate of zero or less, as before the engine
        // is prepared, is replaced by 48000 so that the line still shows a number.
        lines[9] = "LATENCY  " + juce::String (sx1LatencySamples (sampleRate > 0.0 ? sampleRate : 48000.0, p)) + " SAMPLES";
        return lines;
    }

    juce::String crossoverLabel (double hz)
    {
        // The unit is chosen before rounding, so 999.9999 reads "1000 Hz" while 1000 reads "1.00
        // kHz".
        return hz >= 1000.0 ? fixed (hz / 1000.0, 2) + " kHz" : general (hz) + " Hz";
    }

    juce::String bandLabel (int band, float r)
    {
        // Uses the same 0.05 dB limit as reductionReadout, so a band at rest shows no minus sign.
        return juce::String (band) + "   " + (r > 0.05f ? "-" + fixed (r, 1) : juce::String ("0.0")) + " dB";
    }

    // Whole-number division drops the remainder: 2500 would read "2k". Grid lines from 1 kHz up
    // therefore belong on full thousands.
    juce::String bandGridLabel (int hz) { return hz >= 1000 ? juce::String (hz / 1000) + "k" : juce::String (hz); }
    juce::String responseGridLabel (int hz) { return hz >= 1000 ? juce::String (hz / 1000) + "K" : juce::String (hz); }
    // Only the plus needs adding, since a negative number brings its own sign and zero stays bare.
    juce::String signedDbLabel (int db) { return (db > 0 ? "+" : "") + juce::String (db); }
}
