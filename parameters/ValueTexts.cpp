#include "parameters/ValueTexts.h"

#include "parameters/ValueTextTables.h"

#include "dsp/rack/Gb4kTapers.h"
#include "dsp/rack/Fc670Tapers.h"
#include "dsp/rack/Rms160Tapers.h"
#include "dsp/rack/Tube1bTapers.h"
#include "dsp/rack_tone/Ax102Tapers.h"
#include "dsp/rack_tone/Cx3Tapers.h"
#include "dsp/rack_tone/Fr4Tapers.h"
#include "dsp/rack_tone/Hx69Tapers.h"
#include "dsp/rack_tone/KnobTableLookup.h"
#include "dsp/rack_tone/Nv73Tapers.h"
#include "dsp/rack_tone/Rm1Tapers.h"
#include "dsp/rack_tone/Tp610Tapers.h"
#include "dsp/rack_tone/Vs212Tapers.h"

#include <cmath>
#include <limits>

/*  Number formats. Every text is built from the plain value with JUCE's locale-free number
    formatting: fixed() prints exactly n decimals, general() six significant digits with
    trailing zeros dropped. Arithmetic on the value stays in single precision unless a
    family works on a double taper, so a knob shows the same digits the module computes.

    An exact zero is printed without a sign: a stored -0.0 (which a host or a mirrored
    arithmetic can produce) would otherwise read "-0.0" or "+-0.00". Small negative values
    still read "-0.0", so the user sees that the value lies below zero. */
namespace
{
    juce::String fixed (double v, int decimals)
    {
        if (v == 0.0)
            v = 0.0;
        return juce::String (v, decimals);
    }

    juce::String general (double v)
    {
        if (v == 0.0)
            v = 0.0;
        return juce::String (v, 0);
    }

    juce::String whole (int v) { return juce::String (v); }

    /** "+" when the value is strictly above the threshold; a negative number brings its
        own "-". */
    const char* plusAbove (double v, double threshold) { return v > threshold ? "+" : ""; }
    const char* plusFrom (double v, double threshold) { return v >= threshold ? "+" : ""; }

    juce::String degreeSign() { return juce::String::charToString ((juce::juce_wchar) 0x00B0); }

    /** Frequency text: kHz with the given decimals from 1 kHz up, else general Hz. */
    juce::String kiloOrGeneralHz (float v, int kiloDecimals)
    {
        if (v >= 1000.0f)
            return fixed (v / 1000.0f, kiloDecimals) + " kHz";
        return general (v) + " Hz";
    }

    /** The "+" rule shared by the signed one-decimal dB readings. A reading computed in
        single precision is compared with a single-precision threshold (pass 0.05f), one
        computed in double with a double threshold (pass 0.05). */
    juce::String signedDb1 (double d, double threshold)
    {
        return plusAbove (d, threshold) + fixed (d, 1) + " dB";
    }

    /** Reads a number the way JUCE reads typed values: from the start, stopping at the
        first character that cannot continue it. A non-number never reaches the parameter:
        NaN reads as 0 and an overflow as the largest float, which the range then clamps. */
    float readNumber (const juce::String& text)
    {
        const double v = text.trimStart().getDoubleValue();
        if (std::isnan (v))
            return 0.0f;
        constexpr double largest = std::numeric_limits<float>::max();
        return (float) juce::jlimit (-largest, largest, v);
    }
}

// Frequency ------------------------------------------------------------------------------

juce::String freqHzKhzText (float v, int)
{
    if (v >= 1000.0f)
        return fixed (v / 1000.0f, 3) + " kHz";
    return fixed (v, v >= 100.0f ? 1 : 2) + " Hz";
}

juce::String freqKhz2Text (float v, int) { return kiloOrGeneralHz (v, 2); }

juce::String freqKhzAutoText (float v, int) { return kiloOrGeneralHz (v, v < 10000.0f ? 2 : 1); }

juce::String freqKhz1Text (float v, int) { return kiloOrGeneralHz (v, 1); }

juce::String rateHzText (float v, int) { return fixed (v, v < 1.0f ? 2 : 1) + " Hz"; }

juce::String hzOrOffText (float v, int)
{
    if (v < 20.0f)
        return "Off";
    return fixed (v, 1) + " Hz";
}

juce::String vScFreqText (float x, int)
{
    const float f = knobTableLookup (vScFreqTable, 100, x);
    if (f < 20.5f)
        return "Off";
    return general (f) + " Hz";
}

juce::String kScFreqText (float x, int)
{
    const float f = fc670SidechainFrequencyAt (x);
    if (f < 20.0f)
        return "Off";
    return general (f) + " Hz";
}

juce::String bScFreqText (float x, int)
{
    const double f = gb4kSideChainFilterFreq ((double) x);
    if (f <= 0.0)
        return "Off";
    return whole (juce::roundToInt (f)) + " Hz";
}

// Level in dB from the value itself --------------------------------------------------------

juce::String dbText (float v, int) { return fixed (v, 1) + " dB"; }

juce::String db2Text (float v, int) { return fixed (v, 2) + " dB"; }

juce::String gainDb2Text (float v, int) { return plusFrom (v, 0.0) + fixed (v, 2) + " dB"; }

juce::String signedDbText (float v, int) { return signedDb1 (v, 0.0); }

juce::String signedDbZeroPlusText (float v, int) { return plusFrom (v, 0.0) + fixed (v, 1) + " dB"; }

juce::String signedDbAbove005Text (float v, int) { return signedDb1 (v, 0.005f); }

juce::String signedDbAbove04Text (float v, int) { return signedDb1 (v, 0.04f); }

juce::String signedDbAbove05Text (float v, int) { return signedDb1 (v, 0.05f); }

juce::String reductionDbText (float v, int)
{
    // A positive amount of reduction, shown as the cut it makes.
    if (v < 0.05f)
        return "0 dB";
    return "-" + fixed (v, 1) + " dB";
}

// Level in dB from a knob position 0..1 ------------------------------------------------------

juce::String knobDb24Text (float x, int) { return fixed (24.0 * (double) x - 24.0, 1) + " dB"; }

juce::String knobDbSplitText (float x, int)
{
    const double p = x;
    const double d = p <= 0.5 ? 48.0 * p - 24.0 : 24.0 * (p - 0.5);
    return signedDb1 (d, 0.05);
}

juce::String knobDb40Text (float x, int) { return whole (juce::roundToInt (40.0f * x - 40.0f)) + " dB"; }

juce::String knobCentreText (float x, int)
{
    const float d = (x - 0.5f) * 20.0f;
    return plusAbove (d, 0.05f) + fixed (d, 1);
}

juce::String faderDbText (float x, int)
{
    if (x <= 0.0005f)
        return "-inf dB";
    const float d = x >= 0.25f ? 48.0f * x - 48.0f
                               : -36.0f - (0.25f - x) * 97.14f;
    return fixed (d, 1) + " dB";
}

namespace
{
    /** MQ-4 knobs click in 21 steps. */
    float qStep (float x)
    {
        const float knob = x > 0.0f ? std::min (x, 1.0f) : 0.0f;   // NaN reads as the bottom
        const float s = std::floor (20.0f * knob + 0.5f);
        return juce::jlimit (0.0f, 20.0f, s);
    }
}

juce::String qBandGainText (float x, int)
{
    const float s = qStep (x);
    return (s > 10.0f ? "+" : "") + fixed (0.5f * s - 5.0f, 1);
}

juce::String qAirText (float x, int) { return fixed (0.5f * qStep (x), 1); }

// Level in dB through a module taper or a display table -------------------------------------

juce::String nv73LevelText (float x, int)
{
    const double d = nv73LevelToDb (x);
    if (d < -150.0)
        return "-inf";
    return fixed (d, 1) + " dB";
}

namespace
{
    /** Tape and preamp level readings: below -90 dB the level is as good as silence. */
    juce::String levelOrSilence (double d)
    {
        if (d < -90.0)
            return "-oo dB";
        return fixed (d, 1) + " dB";
    }
}

juce::String hx69LevelText (float x, int) { return levelOrSilence (hx69LevelToDb (x)); }

juce::String lRecText (float x, int) { return levelOrSilence (ax102RecLevelToDb (x)); }

juce::String lReproText (float x, int) { return levelOrSilence (ax102ReproLevelToDb (x)); }

juce::String tGainText (float x, int)
{
    const float d = tube1bGainFromKnob (x);
    if (d < -250.0f)
        return "Off";
    return fixed (d, 1) + " dB";
}

juce::String cxAmountText (float x, int)
{
    if (x <= 0.0005f)
        return "Off";
    return signedDb1 (cx3AmountToDb (x), 0.05f);
}

juce::String rOutText (float x, int) { return signedDb1 (fr4OutputToDb (x), 0.05); }

juce::String pMicText (float x, int) { return fixed (vs212GainToDb (true, x), 1) + " dB"; }

juce::String pLineText (float x, int) { return fixed (vs212GainToDb (false, x), 1) + " dB"; }

juce::String tThrText (float x, int)
{
    // Off entries are never blended with a level: the segment shows the nearer reading.
    constexpr int segments = 40;
    const auto isOff = [] (float entry) { return entry < -900.0f; };
    const float knob = x > 0.0f ? std::min (x, 1.0f) : 0.0f;   // NaN reads as the bottom
    const float p = knob * (float) segments;
    const int i = std::min ((int) std::floor (p), segments - 1);
    const float lo = tThrTable[i], hi = tThrTable[i + 1];

    if (isOff (lo))
    {
        if (p - (float) i < 0.5f || isOff (hi))
            return "Off";
        return fixed (hi, 1) + " dB";
    }
    if (isOff (hi))
        return fixed (lo, 1) + " dB";
    return fixed (lo + (hi - lo) * (p - (float) i), 1) + " dB";
}

juce::String dInText (float x, int)
{
    const float d = knobTableLookup (dInTable, 20, x);
    return plusFrom (d, 0.0) + fixed (d, 1) + " dB";
}

juce::String dOutText (float x, int)
{
    const float d = knobTableLookup (dOutTable, 20, x);
    return plusFrom (d, 0.0) + fixed (d, 1) + " dB";
}

juce::String zLaText (float x, int)
{
    // The reading is relative to the level that the module's default position gives.
    return levelOrSilence (tp610TableDb (tp610LevelTableA, x) - 29.21);
}

juce::String zOutText (float x, int)
{
    if (x <= 0.05f)
        return "Off";
    return levelOrSilence (tp610TableDb (tp610OutputTableA, x));
}

juce::String hMidText (float x, int) { return fixed (knobTableLookup (hMidTable, 200, (double) x), 1) + " dB"; }

juce::String rmOutText (float x, int)
{
    const double d = rm1OutputToDb (x);
    if (d <= -59.9)
        return "-60 dB";
    return signedDb1 (d, 0.05);
}

juce::String teLowTableText (float x, int) { return fixed (knobTableLookup (teLowTable, 200, (double) x), 1); }

juce::String teHighTableText (float x, int) { return fixed (knobTableLookup (teHighTable, 200, (double) x), 1); }

std::function<juce::String (float, int)> aBandGainText (const char* band)
{
    const char letter = band != nullptr ? band[0] : '\0';
    const double* table = letter == 'h' ? nv73GainTaperHfTable
                        : letter == 'm' ? nv73GainTaperMfTable
                                        : nv73GainTaperLfTable;
    return [table] (float x, int)
    {
        return fixed (knobTableLookup (table, 200, (double) x), 1) + " dB";
    };
}

std::function<juce::String (float, int)> rBandGainText (int band)
{
    const double* row = rBandGainTable[juce::jlimit (0, 3, band)];
    return [row] (float x, int)
    {
        return signedDb1 (knobTableLookup (row, 100, (double) x), 0.05);
    };
}

std::function<juce::String (float, int)> teCentredDbText (const double* table)
{
    return [table] (float x, int) -> juce::String
    {
        if (table == nullptr)
            return fixed (x, 1);
        return signedDb1 (knobTableLookup (table, 200, (double) x) - table[100], 0.05);
    };
}

std::function<juce::String (float, int)> tableTaperText (const float* table, int decimals, const char* suffix)
{
    const juce::String unit (suffix != nullptr ? suffix : "");
    decimals = juce::jmax (1, decimals);
    return [table, decimals, unit] (float x, int) -> juce::String
    {
        if (table == nullptr)
            return fixed (x, decimals) + unit;
        const float d = knobTableLookup (table, 200, x);
        if (d <= -199.0f)
            return "-oo" + unit;
        return fixed (std::abs (d) < 0.05f ? 0.0f : d, decimals) + unit;
    };
}

// Other units ---------------------------------------------------------------------------------

juce::String msText (float v, int) { return (v < 10.0f ? fixed (v, 1) : general (v)) + " ms"; }

juce::String ms0Text (float v, int) { return general (v) + " ms"; }

juce::String ms1Text (float v, int) { return fixed (v, 1) + " ms"; }

juce::String percentText (float v, int) { return general (v) + " %"; }

juce::String signedPercentText (float v, int)
{
    if (std::abs (v) < 0.5f)
        return "0";
    return plusAbove (v, 0.0) + general (v) + " %";
}

juce::String knobPercentText (float x, int) { return whole (juce::roundToInt (100.0f * x)) + " %"; }

juce::String dbPerOctText (float v, int) { return (v < 10.0f ? fixed (v, 1) : general (v)) + " dB/oct"; }

juce::String octText (float v, int) { return fixed (v, v < 1.0f ? 2 : 1) + " oct"; }

juce::String ratioText (float v, int) { return (v < 10.0f ? fixed (v, 1) : general (v)) + " : 1"; }

juce::String ratioInfText (float x, int)
{
    const float r = rms160RatioFromComp (x);
    if (r > 100000000.0f)
        return "Inf : 1";
    return ratioText (r, 0);
}

juce::String ratioKnobText (float x, int) { return fixed (8.0f * x + 2.0f, 1) + " : 1"; }

juce::String centsText (float v, int) { return fixed (v, v < 10.0f ? 2 : 1) + " ct"; }

juce::String partsText (float v, int) { return whole (juce::roundToInt (v / 100.0f * 6.0f) + 2) + " parts"; }

juce::String softHardText (float v, int)
{
    if (v < -0.5f)
        return "Soft " + general (-v);
    if (v > 0.5f)
        return "Hard " + general (v);
    return "0";
}

juce::String panText (float v, int)
{
    if (std::abs (v) < 0.05f)
        return "C";
    return general (std::abs (v)) + (v < 0.0f ? " L" : " R");
}

juce::String degreesText (float v, int)
{
    if (std::abs (v) < 10.0f)
        return plusAbove (v, 0.04f) + fixed (v, 1) + degreeSign();
    return general (v) + degreeSign();
}

// Plain numbers ---------------------------------------------------------------------------------

juce::String numberText0 (float v, int) { return general (v); }

juce::String numberText1 (float v, int) { return fixed (v, 1); }

juce::String numberText2 (float v, int) { return fixed (v, 2); }

juce::String numberText3 (float v, int) { return fixed (v, 3); }

juce::String intText (float v, int) { return juce::String ((juce::int64) std::lround (v)); }

juce::String tenthsText (float v, int) { return fixed (10.0f * v, 1); }

juce::String tenths2Text (float v, int) { return fixed (10.0f * v, 2); }

juce::String squareText (float v, int) { return fixed (400.0f * v * v, 1); }

juce::String offOrAtLeastOneText (float v, int)
{
    if (v < 0.5f)
        return "OFF";
    return fixed (juce::jmax (v, 1.0f), 1);
}

juce::String offTenthsText (float v, int)
{
    if (v <= 0.0f)
        return "OFF";
    return fixed (10.0f * v, 1);
}

juce::String offTenthsLowerText (float v, int)
{
    if (v <= 0.0f)
        return "Off";
    return fixed (10.0f * v, 1);
}

juce::String offQuarterText (float v, int)
{
    if (v < 0.125f)
        return "OFF";
    return fixed (juce::jmax (v, 0.25f), 2);
}

// Text to value ----------------------------------------------------------------------------------

float freqValue (const juce::String& text)
{
    const auto trimmed = text.trim();
    const float v = readNumber (trimmed);
    return trimmed.containsAnyOf ("kK") ? v * 1000.0f : v;
}

float numberValue (const juce::String& text) { return readNumber (text); }

float partsValue (const juce::String& text)
{
    float n = readNumber (text.retainCharacters ("0123456789."));
    if (! text.containsChar ('%'))
        n = (n - 2.0f) / 6.0f * 100.0f;   // a number of parts, 2 to 8
    return juce::jlimit (0.0f, 100.0f, n);
}

float signedNumberValue (const juce::String& text) { return readNumber (text.retainCharacters ("+-.0123456789")); }

float unsignedNumberValue (const juce::String& text) { return readNumber (text.retainCharacters ("0123456789.")); }
