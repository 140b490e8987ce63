/*
 * Checks the functions that turn parameter values into display text and typed text back into
 * values, first by calling them directly and then through the JUCE parameter objects a host would
 * query. Rows of input and expected result feed value-parameterised gtest fixtures, so each row
 * runs as a test of its own. The lookup tables behind some of the texts are checked apart from
 * that, for fixed entries, symmetry and rising order. The host half builds one shared processor on
 * first use and finds parameters by ID, so its rows also prove that a parameter has the right text
 * function and range attached. Expected strings are compared exactly, down to sign, decimals and
 * unit.
 */
#include "StubProcessor.h"
#include "parameters/ValueTexts.h"
#include "parameters/ValueTextTables.h"
#include "parameters/ParameterLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    using Text = std::function<juce::String (float, int)>;

    // One row of the display tests. It is an aggregate filled by position from the ROW macros, so
    // a change in field order has to be made in the macros too.
    struct TextCase
    {
        // Used for printing alone; it plays no part in the check, so several rows may share one
        // label.
        const char* family;
        // Held as a std::function so that plain functions and the callables made by factories such
        // as rBandGainText (3) fit the same row type. The int is the host's maximum text length.
        Text text;
        float value;
        // UTF-8 bytes, as the degree sign is written out as \xc2\xb0 in some rows.
        const char* expected;
    };

    // gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
    // TextCase. Without it a failing row would be printed as a dump of the object's raw bytes
    // instead of something like freqHzKhzText(440).
    std::ostream& operator<< (std::ostream& os, const TextCase& c)
    {
        return os << c.family << "(" << c.value << ")";
    }

    // Carries no state; it only binds the row type. The INSTANTIATE blocks below feed it, and each
    // of its TEST_P bodies runs once for each of their rows.
    class FamilyText : public ::testing::TestWithParam<TextCase> {};

    TEST_P (FamilyText, ReadsAsTheUserSeesIt)
    {
        const auto& c = GetParam();
        // The explicit UTF-8 pointer matters for the degree rows: a juce::String built from a
        // plain char pointer expects ASCII and would not decode the two-byte sign.
        EXPECT_EQ (c.text (c.value, 0), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }

    TEST_P (FamilyText, IgnoresTheHostsLengthLimit)
    {
        const auto& c = GetParam();
        // Two characters is shorter than nearly all the expected texts, so a function that cut its
        // result to the limit would show up here: "28.00 Hz" must not become "28".
        EXPECT_EQ (c.text (c.value, 2), c.text (c.value, 0));
    }

// Takes the label from the function's own name, so the two cannot drift apart. The cast rounds the
// literal to float before the call, as a parameter would hold it, and the expected strings allow
// for that: 9.95 arrives slightly low and shows as 9.9. The parentheses keep a leading minus with
// its number, including -0.0.
#define ROW(family, value, expected) TextCase { #family, Text (family), (float) (value), expected }
// For functions made by a factory call, where the label is given by hand so that it can name the
// band or table in use.
#define ROW_OF(label, factory, value, expected) TextCase { label, factory, (float) (value), expected }

    // Rows sit on both sides of the points where a text changes form. The choice is made on the
    // raw value, before rounding: 999.99 stays in Hz and reads "1000.0 Hz", while 1000 reads
    // "1.000 kHz"; 9999 reads "10.00 kHz" but 10000 reads "10.0 kHz". The three ScFreq functions
    // take a knob position from 0 to 1 instead of a frequency, and each has its own border for
    // "Off": vScFreqText still reads "Off" at 0.05 and shows 20.5 Hz at 0.06.
    INSTANTIATE_TEST_SUITE_P (Frequency, FamilyText, ::testing::Values (
        ROW (freqHzKhzText, 999.99, "1000.0 Hz"),
        ROW (freqHzKhzText, 1000, "1.000 kHz"),
        ROW (freqHzKhzText, 99.999, "100.00 Hz"),
        ROW (freqHzKhzText, 12345.6, "12.346 kHz"),
        ROW (freqHzKhzText, 440, "440.0 Hz"),
        ROW (freqHzKhzText, 28, "28.00 Hz"),
        ROW (freqHzKhzText, 99.99, "99.99 Hz"),
        ROW (freqHzKhzText, 30000, "30.000 kHz"),
        ROW (freqKhz2Text, 999, "999 Hz"),
        ROW (freqKhz2Text, 12.5, "12.5 Hz"),
        ROW (freqKhz2Text, 45.678, "45.678 Hz"),
        ROW (freqKhz2Text, 1000, "1.00 kHz"),
        ROW (freqKhz2Text, 20000, "20.00 kHz"),
        ROW (freqKhzAutoText, 9999, "10.00 kHz"),
        ROW (freqKhzAutoText, 10000, "10.0 kHz"),
        ROW (freqKhzAutoText, 1500, "1.50 kHz"),
        ROW (freqKhzAutoText, 20, "20 Hz"),
        ROW (freqKhz1Text, 6325, "6.3 kHz"),
        ROW (freqKhz1Text, 7000, "7.0 kHz"),
        ROW (freqKhz1Text, 14000, "14.0 kHz"),
        ROW (freqKhz1Text, 999, "999 Hz"),
        ROW (rateHzText, 0.5, "0.50 Hz"),
        ROW (rateHzText, 0.999, "1.00 Hz"),
        ROW (rateHzText, 1, "1.0 Hz"),
        ROW (rateHzText, 12.34, "12.3 Hz"),
        ROW (hzOrOffText, 0, "Off"),
        ROW (hzOrOffText, 19.9, "Off"),
        ROW (hzOrOffText, 20, "20.0 Hz"),
        ROW (hzOrOffText, 200, "200.0 Hz"),
        ROW (vScFreqText, 0, "Off"),
        ROW (vScFreqText, 0.05, "Off"),
        ROW (vScFreqText, 0.06, "20.5 Hz"),
        ROW (vScFreqText, 0.5, "150 Hz"),
        ROW (vScFreqText, 0.99, "780 Hz"),
        ROW (vScFreqText, 1, "800 Hz"),
        ROW (kScFreqText, 0, "Off"),
        ROW (kScFreqText, 0.009, "Off"),
        ROW (kScFreqText, 0.01, "20 Hz"),
        ROW (kScFreqText, 0.5, "98 Hz"),
        ROW (kScFreqText, 0.99, "484 Hz"),
        ROW (kScFreqText, 1, "500 Hz"),
        ROW (bScFreqText, 0, "Off"),
        ROW (bScFreqText, 0.039, "Off"),
        ROW (bScFreqText, 0.04, "20 Hz"),
        ROW (bScFreqText, 0.4, "58 Hz"),
        ROW (bScFreqText, 0.405, "60 Hz"),
        ROW (bScFreqText, 1, "500 Hz")));

    // These functions differ mainly in how they sign values near zero, so they are not
    // interchangeable. gainDb2Text signs by the raw value, so -0.001 reads "-0.00 dB", yet
    // negative zero reads "+0.00 dB". signedDbText leaves zero bare but gives 0.03 a plus.
    // signedDbAbove05Text needs more than 0.05 for a plus, so 0.05 reads "0.1 dB" and 0.1 reads
    // "+0.1 dB". reductionDbText takes a positive amount and shows it negative: 6 becomes "-6.0
    // dB".
    INSTANTIATE_TEST_SUITE_P (LevelFromValue, FamilyText, ::testing::Values (
        ROW (dbText, -20, "-20.0 dB"),
        ROW (dbText, 0, "0.0 dB"),
        ROW (dbText, -3.25, "-3.2 dB"),   // an exact tie rounds to even
        ROW (db2Text, -0.25, "-0.25 dB"),
        ROW (db2Text, 0, "0.00 dB"),
        ROW (gainDb2Text, 0, "+0.00 dB"),
        ROW (gainDb2Text, -0.001, "-0.00 dB"),
        ROW (gainDb2Text, -0.0, "+0.00 dB"),
        ROW (gainDb2Text, 6, "+6.00 dB"),
        ROW (gainDb2Text, -30, "-30.00 dB"),
        ROW (signedDbText, 0, "0.0 dB"),
        ROW (signedDbText, -0.0, "0.0 dB"),
        ROW (signedDbText, 0.03, "+0.0 dB"),
        ROW (signedDbText, 15, "+15.0 dB"),
        ROW (signedDbText, -24, "-24.0 dB"),
        ROW (signedDbZeroPlusText, 0, "+0.0 dB"),
        ROW (signedDbZeroPlusText, -0.01, "-0.0 dB"),
        ROW (signedDbZeroPlusText, 24, "+24.0 dB"),
        ROW (signedDbAbove005Text, 0, "0.0 dB"),
        ROW (signedDbAbove005Text, 0.005, "0.0 dB"),
        ROW (signedDbAbove005Text, 0.01, "+0.0 dB"),
        ROW (signedDbAbove005Text, 0.1, "+0.1 dB"),
        ROW (signedDbAbove005Text, -24, "-24.0 dB"),
        ROW (signedDbAbove04Text, 0.04, "0.0 dB"),
        ROW (signedDbAbove04Text, 0.05, "+0.1 dB"),
        ROW (signedDbAbove04Text, 15.5, "+15.5 dB"),
        ROW (signedDbAbove05Text, 0.03, "0.0 dB"),
        ROW (signedDbAbove05Text, 0.05, "0.1 dB"),
        ROW (signedDbAbove05Text, 0.1, "+0.1 dB"),
        ROW (signedDbAbove05Text, 15, "+15.0 dB"),
        ROW (signedDbAbove05Text, -7.3, "-7.3 dB"),
        ROW (reductionDbText, 0, "0 dB"),
        ROW (reductionDbText, 0.04, "0 dB"),
        ROW (reductionDbText, 0.05, "-0.1 dB"),
        ROW (reductionDbText, 6, "-6.0 dB")));

    // Inputs are knob positions from 0 to 1. knobDbSplitText has two slopes that meet at 0.5: the
    // lower half covers 24 dB and the upper half 12 dB, so 0.503 is 0.003 x 24 = 0.072 dB and
    // reads "+0.1 dB", while 0.502 gives 0.048 and reads "0.0 dB". qBandGainText moves in half
    // steps: 0.52 is 0.2 from the centre and falls to "0.0", 0.53 is 0.3 and rises to "+0.5". Its
    // row at -1 shows the clamp to the lower end.
    INSTANTIATE_TEST_SUITE_P (LevelFromKnob, FamilyText, ::testing::Values (
        ROW (knobDb24Text, 0, "-24.0 dB"),
        ROW (knobDb24Text, 0.5, "-12.0 dB"),
        ROW (knobDb24Text, 1, "0.0 dB"),
        ROW (knobDbSplitText, 0, "-24.0 dB"),
        ROW (knobDbSplitText, 0.25, "-12.0 dB"),
        ROW (knobDbSplitText, 0.5, "0.0 dB"),
        ROW (knobDbSplitText, 0.502, "0.0 dB"),
        ROW (knobDbSplitText, 0.503, "+0.1 dB"),
        ROW (knobDbSplitText, 1, "+12.0 dB"),
        ROW (knobDb40Text, 0, "-40 dB"),
        ROW (knobDb40Text, 0.6, "-16 dB"),
        ROW (knobDb40Text, 0.8, "-8 dB"),
        ROW (knobDb40Text, 1, "0 dB"),
        ROW (knobCentreText, 0, "-10.0"),
        ROW (knobCentreText, 0.5, "0.0"),
        ROW (knobCentreText, 0.51, "+0.2"),
        ROW (knobCentreText, 1, "+10.0"),
        ROW (faderDbText, 0, "-inf dB"),
        ROW (faderDbText, 0.0005, "-inf dB"),
        ROW (faderDbText, 0.001, "-60.2 dB"),
        ROW (faderDbText, 0.25, "-36.0 dB"),
        ROW (faderDbText, 0.4, "-28.8 dB"),
        ROW (faderDbText, 0.5, "-24.0 dB"),
        ROW (faderDbText, 1, "0.0 dB"),
        ROW (qBandGainText, -1, "-5.0"),
        ROW (qBandGainText, 0, "-5.0"),
        ROW (qBandGainText, 0.47, "-0.5"),
        ROW (qBandGainText, 0.5, "0.0"),
        ROW (qBandGainText, 0.52, "0.0"),
        ROW (qBandGainText, 0.53, "+0.5"),
        ROW (qBandGainText, 1, "+5.0"),
        ROW (qAirText, 0, "0.0"),
        ROW (qAirText, 0.5, "5.0"),
        ROW (qAirText, 1, "10.0")));

    // Non-owning pointers to the two tables. teCentredDbText takes the table as its argument, so
    // the PE and ME rows below run the same factory over different data.
    const double* const peTaper = te2PeOutputTaper;
    const double* const meTaper = te2MeOutputTaper;

    // Rows cover the ends of a knob, the position that reads 0 dB, and the step from the off text
    // to the first number. The off text is part of each function's contract and differs between
    // them: "-inf", "-oo dB", "Off" or a plain "-60 dB". Some results come straight from tables
    // checked further down: dInText at 0.5 lands on entry 10 of 20, which is 0, and at 1 on entry
    // 20, 12.2177, shown as "+12.2 dB". aBandGainText gives an unknown name the same text as "lfg"
    // at full travel, 14.8 dB.
    INSTANTIATE_TEST_SUITE_P (LevelThroughTapers, FamilyText, ::testing::Values (
        ROW (nv73LevelText, 0, "-inf"),
        ROW (nv73LevelText, 0.0125, "-72.6 dB"),
        ROW (nv73LevelText, 0.025, "-66.6 dB"),
        ROW (nv73LevelText, 0.5, "-10.8 dB"),
        ROW (nv73LevelText, 1, "9.9 dB"),
        ROW (hx69LevelText, 0, "-oo dB"),
        ROW (hx69LevelText, 0.001, "-oo dB"),
        ROW (hx69LevelText, 0.799988, "0.0 dB"),
        ROW (hx69LevelText, 1, "10.0 dB"),
        ROW (lRecText, 0, "-oo dB"),
        ROW (lRecText, 0.0009, "-oo dB"),
        ROW (lRecText, 0.001, "-72.9 dB"),   // the stored float lies just above 0.001
        ROW (lRecText, 0.63501, "0.0 dB"),
        ROW (lRecText, 1, "9.5 dB"),
        ROW (lReproText, 0.0009, "-oo dB"),
        ROW (lReproText, 0.001, "-79.3 dB"),
        ROW (lReproText, 0.827545, "0.0 dB"),
        ROW (lReproText, 1, "9.3 dB"),
        ROW (tGainText, 0, "Off"),
        ROW (tGainText, 0.09, "Off"),
        ROW (tGainText, 0.09375, "-68.1 dB"),
        ROW (tGainText, 0.33027, "0.0 dB"),
        ROW (tGainText, 1, "27.9 dB"),
        ROW (cxAmountText, 0, "Off"),
        ROW (cxAmountText, 0.0005, "Off"),
        ROW (cxAmountText, 0.001, "-57.9 dB"),
        ROW (cxAmountText, 0.01, "-38.6 dB"),
        ROW (cxAmountText, 0.5, "0.0 dB"),
        ROW (cxAmountText, 1, "+12.0 dB"),
        ROW (rOutText, 0, "-6.0 dB"),
        ROW (rOutText, 0.5, "0.0 dB"),
        ROW (rOutText, 1, "+6.0 dB"),
        ROW (pMicText, 0, "30.0 dB"),
        ROW (pMicText, 0.6, "45.2 dB"),
        ROW (pMicText, 1, "65.0 dB"),
        ROW (pLineText, 0, "0.0 dB"),
        ROW (pLineText, 1, "12.0 dB"),
        ROW (tThrText, 0, "Off"),
        ROW (tThrText, 0.01, "Off"),
        ROW (tThrText, 0.0125, "1.9 dB"),
        ROW (tThrText, 0.02, "1.9 dB"),
        ROW (tThrText, 0.03, "1.8 dB"),
        ROW (tThrText, 0.4, "-13.5 dB"),
        ROW (tThrText, 1, "-41.0 dB"),
        ROW (dInText, 0, "-12.4 dB"),
        ROW (dInText, 0.5, "+0.0 dB"),
        ROW (dInText, 1, "+12.2 dB"),
        ROW (dOutText, 0, "-23.6 dB"),
        ROW (dOutText, 0.5, "+0.0 dB"),
        ROW (dOutText, 1, "+24.8 dB"),
        ROW (zLaText, 0, "-80.5 dB"),
        ROW (zLaText, 0.380585, "-29.2 dB"),
        ROW (zLaText, 1, "-0.0 dB"),
        ROW (zOutText, 0, "Off"),
        ROW (zOutText, 0.05, "Off"),
        ROW (zOutText, 0.055, "-oo dB"),
        ROW (zOutText, 0.06, "-26.6 dB"),
        ROW (zOutText, 0.5, "0.0 dB"),
        ROW (zOutText, 1, "12.1 dB"),
        ROW (hMidText, 0, "0.0 dB"),
        ROW (hMidText, 1, "15.3 dB"),
        ROW (rmOutText, 0, "-60 dB"),
        ROW (rmOutText, 0.0005, "-57.9 dB"),
        ROW (rmOutText, 0.1, "-13.9 dB"),
        ROW (rmOutText, 0.5, "0.0 dB"),
        ROW (rmOutText, 1, "+12.0 dB"),
        ROW (teLowTableText, 0, "0.0"),
        ROW (teLowTableText, 0.06, "0.0"),
        ROW (teLowTableText, 0.5, "5.0"),
        ROW (teLowTableText, 1, "10.5"),
        ROW (teHighTableText, 0, "0.0"),
        ROW (teHighTableText, 0.5, "5.1"),
        ROW (teHighTableText, 1, "10.0"),
        ROW_OF ("aBandGainText hfg", aBandGainText ("hfg"), 0, "-22.0 dB"),
        ROW_OF ("aBandGainText hfg", aBandGainText ("hfg"), 0.005, "-22.0 dB"),
        ROW_OF ("aBandGainText hfg", aBandGainText ("hfg"), 0.5, "0.0 dB"),
        ROW_OF ("aBandGainText hfg", aBandGainText ("hfg"), 1, "19.6 dB"),
        ROW_OF ("aBandGainText mfg", aBandGainText ("mfg"), 0, "-19.0 dB"),
        ROW_OF ("aBandGainText mfg", aBandGainText ("mfg"), 1, "19.4 dB"),
        ROW_OF ("aBandGainText lfg", aBandGainText ("lfg"), 0, "-16.7 dB"),
        ROW_OF ("aBandGainText lfg", aBandGainText ("lfg"), 1, "14.8 dB"),
        ROW_OF ("aBandGainText other letter", aBandGainText ("xyz"), 1, "14.8 dB"),
        ROW_OF ("rBandGainText 0", rBandGainText (0), 0, "-12.3 dB"),
        ROW_OF ("rBandGainText 0", rBandGainText (0), 0.5, "0.0 dB"),
        ROW_OF ("rBandGainText 0", rBandGainText (0), 1, "+12.3 dB"),
        ROW_OF ("rBandGainText 1", rBandGainText (1), 0, "-12.8 dB"),
        ROW_OF ("rBandGainText 2", rBandGainText (2), 1, "+8.1 dB"),
        ROW_OF ("rBandGainText 3", rBandGainText (3), 1, "+14.4 dB"),
        ROW_OF ("teCentredDbText PE", teCentredDbText (peTaper), 0, "-10.0 dB"),
        ROW_OF ("teCentredDbText PE", teCentredDbText (peTaper), 0.5, "0.0 dB"),
        ROW_OF ("teCentredDbText PE", teCentredDbText (peTaper), 1, "+10.0 dB"),
        ROW_OF ("teCentredDbText ME", teCentredDbText (meTaper), 0, "-10.0 dB"),
        ROW_OF ("teCentredDbText ME", teCentredDbText (meTaper), 0.5, "0.0 dB"),
        ROW_OF ("teCentredDbText ME", teCentredDbText (meTaper), 1, "+10.0 dB")));

    // One factory serves these tables; its arguments are the table, the number of decimals and the
    // unit suffix. An empty suffix leaves the bare number, as in "35.0". The last row reuses the
    // window table with two decimals to show that the precision comes from the argument and not
    // from the table: "20.0 ms" becomes "20.00 ms".
    INSTANTIATE_TEST_SUITE_P (TableTaper, FamilyText, ::testing::Values (
        ROW_OF ("tableTaperText level", tableTaperText (sx1LevelTable, 1, " dB"), 0, "-oo dB"),
        ROW_OF ("tableTaperText level", tableTaperText (sx1LevelTable, 1, " dB"), 0.5, "-8.0 dB"),
        ROW_OF ("tableTaperText level", tableTaperText (sx1LevelTable, 1, " dB"), 0.6995, "0.0 dB"),
        ROW_OF ("tableTaperText level", tableTaperText (sx1LevelTable, 1, " dB"), 0.7, "0.0 dB"),
        ROW_OF ("tableTaperText level", tableTaperText (sx1LevelTable, 1, " dB"), 1, "12.0 dB"),
        ROW_OF ("tableTaperText window", tableTaperText (sx1WindowTable, 1, " ms"), 0, "2.0 ms"),
        ROW_OF ("tableTaperText window", tableTaperText (sx1WindowTable, 1, " ms"), 0.666667, "10.0 ms"),
        ROW_OF ("tableTaperText window", tableTaperText (sx1WindowTable, 1, " ms"), 1, "20.0 ms"),
        ROW_OF ("tableTaperText crossfade", tableTaperText (sx1CrossfadeTable, 1, " ms"), 0, "0.1 ms"),
        ROW_OF ("tableTaperText crossfade", tableTaperText (sx1CrossfadeTable, 1, " ms"), 0.22147, "5.0 ms"),
        ROW_OF ("tableTaperText crossfade", tableTaperText (sx1CrossfadeTable, 1, " ms"), 1, "100.0 ms"),
        ROW_OF ("tableTaperText bright", tableTaperText (sx1BrightTable, 1, ""), 0.35, "35.0"),
        ROW_OF ("tableTaperText loud", tableTaperText (sx1LoudTable, 1, " dB"), 0.14, "-86.0 dB"),
        ROW_OF ("tableTaperText loud", tableTaperText (sx1LoudTable, 1, " dB"), 1, "0.0 dB"),
        ROW_OF ("tableTaperText noise", tableTaperText (sx1NoiseTable, 1, ""), 0.45, "45.0"),
        ROW_OF ("tableTaperText S-max", tableTaperText (sx1SMaxTable, 1, " dB"), 0.930233, "0.0 dB"),
        ROW_OF ("tableTaperText S-max", tableTaperText (sx1SMaxTable, 1, " dB"), 1, "6.0 dB"),
        ROW_OF ("tableTaperText S-min", tableTaperText (sx1SMinTable, 1, " dB"), 0, "-80.0 dB"),
        ROW_OF ("tableTaperText S-min", tableTaperText (sx1SMinTable, 1, " dB"), 0.232558, "-60.0 dB"),
        ROW_OF ("tableTaperText two decimals", tableTaperText (sx1WindowTable, 2, " ms"), 1, "20.00 ms")));

    // Many of these drop decimals or signs past a border. degreesText shows a plus and one decimal
    // below 10 degrees, then neither: 5 reads "+5.0" and 45 reads "45", while 9.99 is still below
    // the border and reads "+10.0". percentText uses a general number format, so a million reads
    // "1e+06 %". partsText spreads 0 to 100 percent over 2 to 8 parts: 50 gives 2 + 0.5 x 6 = 5.
    // signedPercentText drops even the unit when the size is under 0.5.
    INSTANTIATE_TEST_SUITE_P (OtherUnits, FamilyText, ::testing::Values (
        ROW (msText, 0.5, "0.5 ms"),
        ROW (msText, 9.95, "9.9 ms"),   // the float lies just below 9.95
        ROW (msText, 10, "10 ms"),
        ROW (msText, 12.5, "12.5 ms"),
        ROW (msText, 2000, "2000 ms"),
        ROW (ms0Text, 0.5, "0.5 ms"),
        ROW (ms0Text, 1000, "1000 ms"),
        ROW (ms1Text, 12, "12.0 ms"),
        ROW (percentText, 100, "100 %"),
        ROW (percentText, 33.3, "33.3 %"),
        ROW (percentText, 0, "0 %"),
        ROW (percentText, 1000000, "1e+06 %"),
        ROW (signedPercentText, 0.4, "0"),
        ROW (signedPercentText, -0.4, "0"),
        ROW (signedPercentText, 0.5, "+0.5 %"),
        ROW (signedPercentText, 50, "+50 %"),
        ROW (signedPercentText, -50, "-50 %"),
        ROW (knobPercentText, 0, "0 %"),
        ROW (knobPercentText, 0.333, "33 %"),
        ROW (knobPercentText, 1, "100 %"),
        ROW (dbPerOctText, 9.5, "9.5 dB/oct"),
        ROW (dbPerOctText, 9.99, "10.0 dB/oct"),
        ROW (dbPerOctText, 12, "12 dB/oct"),
        ROW (octText, 0.5, "0.50 oct"),
        ROW (octText, 1, "1.0 oct"),
        ROW (octText, 2.25, "2.2 oct"),
        ROW (ratioText, 1, "1.0 : 1"),
        ROW (ratioText, 4, "4.0 : 1"),
        ROW (ratioText, 10, "10 : 1"),
        ROW (ratioText, 20.5, "20.5 : 1"),
        ROW (ratioInfText, 0, "1.0 : 1"),
        ROW (ratioInfText, 0.5, "4.0 : 1"),
        ROW (ratioInfText, 0.9999, "Inf : 1"),
        ROW (ratioInfText, 1, "Inf : 1"),
        ROW (ratioKnobText, 0, "2.0 : 1"),
        ROW (ratioKnobText, 0.5, "6.0 : 1"),
        ROW (ratioKnobText, 1, "10.0 : 1"),
        ROW (centsText, 0, "0.00 ct"),
        ROW (centsText, 9.5, "9.50 ct"),
        ROW (centsText, 10.27, "10.3 ct"),
        ROW (centsText, -5, "-5.00 ct"),
        ROW (partsText, 0, "2 parts"),
        ROW (partsText, 25, "4 parts"),   // 1.5 parts above 2 round to even
        ROW (partsText, 50, "5 parts"),
        ROW (partsText, 100, "8 parts"),
        ROW (softHardText, -3, "Soft 3"),
        ROW (softHardText, -0.5, "0"),
        ROW (softHardText, 0.5, "0"),
        ROW (softHardText, 2.5, "Hard 2.5"),
        ROW (panText, -0.04, "C"),
        ROW (panText, 0.05, "0.05 R"),
        ROW (panText, -30, "30 L"),
        ROW (panText, 12.5, "12.5 R"),
        ROW (panText, 100, "100 R"),
        ROW (degreesText, 0.04, "0.0\xc2\xb0"),
        ROW (degreesText, 0.05, "+0.1\xc2\xb0"),
        ROW (degreesText, 5, "+5.0\xc2\xb0"),
        ROW (degreesText, -5, "-5.0\xc2\xb0"),
        ROW (degreesText, 9.99, "+10.0\xc2\xb0"),
        ROW (degreesText, 45, "45\xc2\xb0"),
        ROW (degreesText, -45, "-45\xc2\xb0")));

    // The rows pin scaling and off borders. squareText is 400 times the square of the position, so
    // 0.5 gives 100. offOrAtLeastOneText reads "OFF" below 0.5 and lifts anything from there up to
    // 1 to "1.0", so 0.7 also reads "1.0". offQuarterText works in steps of 0.25: 0.1 is nearer to
    // zero and reads "OFF", 0.125 is the halfway point and goes up to "0.25". numberText0 drops
    // decimals for whole numbers but keeps 12.5 as it is.
    INSTANTIATE_TEST_SUITE_P (PlainNumbers, FamilyText, ::testing::Values (
        ROW (numberText0, 25, "25"),
        ROW (numberText0, 12.5, "12.5"),
        ROW (numberText1, 3, "3.0"),
        ROW (numberText1, 5, "5.0"),
        ROW (numberText2, 5, "5.00"),
        ROW (numberText3, 0.707, "0.707"),
        ROW (numberText3, 1, "1.000"),
        ROW (intText, 4, "4"),
        ROW (intText, 2.5, "3"),      // halves round away from zero
        ROW (intText, -0.5, "-1"),
        ROW (intText, -100, "-100"),
        ROW (tenthsText, 0.5, "5.0"),
        ROW (tenthsText, 0.8, "8.0"),
        ROW (tenths2Text, 0.5, "5.00"),
        ROW (tenths2Text, 1, "10.00"),
        ROW (squareText, 0.5, "100.0"),
        ROW (squareText, 1, "400.0"),
        ROW (offOrAtLeastOneText, 0.4, "OFF"),
        ROW (offOrAtLeastOneText, 0.5, "1.0"),
        ROW (offOrAtLeastOneText, 0.7, "1.0"),
        ROW (offOrAtLeastOneText, 4, "4.0"),
        ROW (offTenthsText, 0, "OFF"),
        ROW (offTenthsText, 0.5, "5.0"),
        ROW (offTenthsLowerText, 0, "Off"),
        ROW (offTenthsLowerText, 0.25, "2.5"),
        ROW (offQuarterText, 0.1, "OFF"),
        ROW (offQuarterText, 0.125, "0.25"),
        ROW (offQuarterText, 0.2, "0.25"),
        ROW (offQuarterText, 4, "4.00")));

#undef ROW
#undef ROW_OF

    // The list is kept by hand: a text function missing from it is not run against the extremes.
    // Each factory is represented by one instance. This is a plain TEST that can share the
    // fixture's name because the parameterised suites are registered with a prefix, as in
    // Frequency/FamilyText.
    TEST (FamilyText, EveryFamilyCopesWithValuesOutsideItsRange)
    {
        // Knob families clamp; a host that hands over garbage gets a text, never a crash.
        const Text families[] { freqHzKhzText,
                                freqKhz2Text,
                                freqKhzAutoText,
                                freqKhz1Text,
                                rateHzText,
                                hzOrOffText,
                                vScFreqText,
                                kScFreqText,
                                bScFreqText,
                                dbText,
                                db2Text,
                                gainDb2Text,
                                signedDbText,
                                signedDbZeroPlusText,
                                signedDbAbove005Text,
                                signedDbAbove04Text,
                                signedDbAbove05Text,
                                reductionDbText,
                                knobDb24Text,
                                knobDbSplitText,
                                knobDb40Text,
                                knobCentreText,
                                faderDbText,
                                qBandGainText,
                                qAirText,
                                nv73LevelText,
                                hx69LevelText,
                                lRecText,
                                lReproText,
                                tGainText,
                                cxAmountText,
                                rOutText,
                                pMicText,
                                pLineText,
                                tThrText,
                                dInText,
                                dOutText,
                                zLaText,
                                zOutText,
                                hMidText,
                                rmOutText,
                                teLowTableText,
                                teHighTableText,
                                msText,
                                ms0Text,
                                ms1Text,
                                percentText,
                                signedPercentText,
                                knobPercentText,
                                dbPerOctText,
                                octText,
                                ratioText,
                                ratioInfText,
                                ratioKnobText,
                                centsText,
                                partsText,
                                softHardText,
                                panText,
                                degreesText,
                                numberText0,
                                numberText1,
                                numberText2,
                                numberText3,
                                intText,
                                tenthsText,
                                tenths2Text,
                                squareText,
                                offOrAtLeastOneText,
                                offTenthsText,
                                offTenthsLowerText,
                                offQuarterText,
                                aBandGainText ("hfg"), rBandGainText (3), teCentredDbText (te2PeOutputTaper),
                                tableTaperText (sx1LevelTable, 1, " dB") };
        // NaN compares false with everything, so it slips through a clamp written as two
        // comparisons. 1.0e30f is finite but far beyond the range of int, so turning it into a
        // table index without limiting it first would be undefined. -1 and 2 lie just outside a
        // knob's 0 to 1.
        const float extremes[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), 1.0e30f, -1.0e30f, -1.0f, 2.0f };
        // Only a non-empty text is required; what the text says for such input is left open, apart
        // from the clamped values that rows above pin down.
        for (const auto& family : families)
            for (float v : extremes)
                EXPECT_TRUE (family (v, 0).isNotEmpty()) << v;
    }

    // ---------------------------------------------------------------------------------
    // Typed text back to values

    struct ParseCase
    {
        // Comes from the same macro token as the parse function, so the printed name is that of
        // the function that ran.
        const char* family;
        std::function<float (const juce::String&)> parse;
        // Exactly what the user enters, including stray spaces, units and the UTF-8 degree sign.
        const char* typed;
        float expected;
    };

    // The quotes make blanks visible in a failure message, which matters for input such as "  440
    // " and for the empty string.
    std::ostream& operator<< (std::ostream& os, const ParseCase& c)
    {
        return os << c.family << "(\"" << c.typed << "\")";
    }

    // A second fixture is needed because TestWithParam is tied to one row type.
    class FamilyParse : public ::testing::TestWithParam<ParseCase> {};

    TEST_P (FamilyParse, ReadsTheTypedValue)
    {
        const auto& c = GetParam();
        // Allows a few units in the last place, since a parser may scale its number, as "1.5k"
        // does by 1000. A NaN result fails whatever was expected, because NaN equals nothing.
        EXPECT_FLOAT_EQ (c.parse (juce::String (juce::CharPointer_UTF8 (c.typed))), c.expected);
    }

// The function name serves as both label and callable, and the cast lets rows use integer or
// double literals.
#define PARSE(family, typed, expected) ParseCase { #family, family, typed, (float) (expected) }

    // A number is read from the front and what follows it may choose the scale; text without a
    // number gives 0. For freqValue a k in either case multiplies by 1000, with or without Hz.
    // partsValue reads a bare number as a part count, so "5" gives (5 - 2) / 6 x 100 = 50, while
    // "5%" is taken as 5 percent. Counts outside 2 to 8 are limited: "9 parts" gives 100 and "1"
    // gives 0. unsignedNumberValue drops the minus that signedNumberValue keeps.
    INSTANTIATE_TEST_SUITE_P (TypedText, FamilyParse, ::testing::Values (
        PARSE (freqValue, "1.5k", 1500),
        PARSE (freqValue, "2 kHz", 2000),
        PARSE (freqValue, "500 Hz", 500),
        PARSE (freqValue, "  440  ", 440),
        PARSE (freqValue, "1K", 1000),
        PARSE (freqValue, "abc", 0),
        PARSE (numberValue, "-3.5 dB", -3.5),
        PARSE (numberValue, "  +6", 6),
        PARSE (numberValue, "12", 12),
        PARSE (numberValue, "x", 0),
        PARSE (numberValue, "nan", 0),       // never a NaN into the parameter
        PARSE (partsValue, "5", 50),
        PARSE (partsValue, "40%", 40),
        PARSE (partsValue, "5%", 5),
        PARSE (partsValue, "9 parts", 100),
        PARSE (partsValue, "8", 100),
        PARSE (partsValue, "2", 0),
        PARSE (partsValue, "1", 0),
        PARSE (partsValue, "", 0),
        PARSE (signedNumberValue, "-45\xc2\xb0", -45),
        PARSE (signedNumberValue, "+30 deg", 30),
        PARSE (signedNumberValue, "12.5", 12.5),
        PARSE (unsignedNumberValue, "-6 dB", 6),
        PARSE (unsignedNumberValue, "3.5", 3.5)));

#undef PARSE

    TEST (FamilyParse, AnOverflowingNumberStaysFinite)
    {
        // 1e999 is too large even for a double, so a standard conversion yields infinity. This
        // check is needed beside the next one, because infinity would also be greater than
        // 1.0e30f. The exact limit is left open.
        EXPECT_TRUE (std::isfinite (numberValue ("1e999")));
        EXPECT_GT (numberValue ("1e999"), 1.0e30f);
        EXPECT_LT (numberValue ("-1e999"), -1.0e30f);
    }

    // The reduction is held as a positive amount and its text adds the minus, so the parser has to
    // take the minus off again. A parse that kept the sign would hand back -6 for a value of 6.
    TEST (FamilyParse, ReductionRoundTripsThroughItsText)
    {
        // Typing what the text shows gives the value back.
        const float typed = unsignedNumberValue ("-6 dB");
        EXPECT_EQ (reductionDbText (typed, 0), "-6.0 dB");
    }

    // ---------------------------------------------------------------------------------
    // Display tables: the points they must hold and their rising order

    bool isTenths (double v) { return std::abs (v * 10.0 - std::round (v * 10.0)) < 1e-6; }

    // Returns the index of the first entry lower than the one before it, so a failing test prints
    // where the order breaks. A template because some tables hold float and others double.
    template <typename T>
    int firstFallingEntry (const T* table, int count)
    {
        // Starts at 1 because each entry is compared with its predecessor. Equal neighbours pass,
        // which the tables need: several have flat stretches at an end. count is the number of
        // entries, not the last index.
        for (int i = 1; i < count; ++i)
            if (table[i] < table[i - 1])
                return i;
        // No index can be -1, so it stands for a table that never falls; a table of one entry ends
        // up here too.
        return -1;
    }

    // The table has one entry per hundredth of knob travel, 0 to 100. Entry 50 is 150 and entry 99
    // is 780, the same figures the vScFreqText rows expect at 0.5 and 0.99.
    TEST (DisplayTables, SideChainReadoutHoldsItsStatedEntries)
    {
        const struct { int index; float hz; } stated[] {
            { 0, 20 }, { 1, 20 }, { 2, 20 }, { 3, 20.1f }, { 4, 20.2f }, { 5, 20.3f }, { 6, 20.5f }, { 7, 20.8f },
            { 8, 21.1f }, { 9, 21.5f }, { 10, 22 }, { 50, 150 }, { 99, 780 }, { 100, 800 } };
        for (const auto& s : stated)
            EXPECT_FLOAT_EQ (vScFreqTable[s.index], s.hz) << s.index;
        // Entry 5 is 20.3 and entry 6 is 20.5, which puts the border between the positions 0.05
        // and 0.06.
        for (int i = 0; i < 6; ++i)
            EXPECT_LT (vScFreqTable[i], 20.5f) << i;   // knob positions below 0.06 read "Off"
        // 101 entries, as both end positions count.
        EXPECT_EQ (firstFallingEntry (vScFreqTable, 101), -1);
    }

    // These tables have 201 entries, one per half hundredth of travel, so a position maps to entry
    // 200 x position: 0.06 is entry 12, which is why teLowTableText still reads "0.0" there, and
    // 0.5 is entry 100, giving 5.0 in one table and 5.1 in the other.
    TEST (DisplayTables, DialTablesHoldTheirStatedEntries)
    {
        // Each row carries its table pointer, so one loop can check entries of all three tables.
        const struct { const double* table; int entry; double value; } stated[] {
            { teLowTable, 0, 0.0 }, { teLowTable, 12, 0.0 }, { teLowTable, 20, 0.5 }, { teLowTable, 40, 1.6 },
            { teLowTable, 60, 2.7 }, { teLowTable, 100, 5.0 }, { teLowTable, 160, 8.4 }, { teLowTable, 199, 10.5 },
            { teLowTable, 200, 10.5 },
            { teHighTable, 0, 0.0 }, { teHighTable, 2, 0.0 }, { teHighTable, 20, 0.9 }, { teHighTable, 60, 3.0 },
            { teHighTable, 100, 5.1 }, { teHighTable, 160, 8.1 }, { teHighTable, 195, 10.0 }, { teHighTable, 200, 10.0 },
            { hMidTable, 0, 0.0 }, { hMidTable, 200, 15.3 } };
        for (const auto& s : stated)
            EXPECT_DOUBLE_EQ (s.table[s.entry], s.value) << s.entry;
        // The flat start has to be whole: the list above names only entries 0 and 12, and this
        // fills in those between.
        for (int i = 0; i <= 12; ++i)
            EXPECT_EQ (teLowTable[i], 0.0) << i;
        // The same at the upper end, where the last six entries stay at 10.0.
        for (int i = 195; i <= 200; ++i)
            EXPECT_EQ (teHighTable[i], 10.0) << i;
        for (int i = 0; i < 201; ++i)
        {
            // The dial texts show one decimal, so an entry that is not a whole tenth would be
            // displayed as something other than what the table holds. The comparison has a small
            // tolerance because most tenths have no exact binary form.
            EXPECT_TRUE (isTenths (teLowTable[i])) << i;
            EXPECT_TRUE (isTenths (teHighTable[i])) << i;
        }
        EXPECT_EQ (firstFallingEntry (teLowTable, 201), -1);
        EXPECT_EQ (firstFallingEntry (teHighTable, 201), -1);
        // hMidTable is held only to its two ends and its order, not to whole tenths.
        EXPECT_EQ (firstFallingEntry (hMidTable, 201), -1);
    }

    // Each band has 101 entries with the centre at index 50, so a knob in the middle reads 0 dB
    // and equal turns either way give equal boost and cut.
    TEST (DisplayTables, BandGainRowsAreSymmetricAboutTheCentre)
    {
        // Indexed by band, in the same order as the argument of rBandGainText: the last two,
        // 8.0615 and 14.394, are what its rows for bands 2 and 3 show as "+8.1 dB" and "+14.4 dB".
        const double ends[] { 12.344, 12.752, 8.0615, 14.394 };
        for (int b = 0; b < 4; ++b)
        {
            EXPECT_DOUBLE_EQ (rBandGainTable[b][0], -ends[b]) << b;
            EXPECT_DOUBLE_EQ (rBandGainTable[b][50], 0.0) << b;
            EXPECT_DOUBLE_EQ (rBandGainTable[b][100], ends[b]) << b;
            // k runs from the centre outwards to both ends. At k = 0 the centre is compared with
            // its own negative, which holds because 0.0 and -0.0 compare equal.
            for (int k = 0; k <= 50; ++k)
                EXPECT_DOUBLE_EQ (rBandGainTable[b][50 + k], -rBandGainTable[b][50 - k]) << b << " " << k;
            // Symmetry alone does not imply order: two entries swapped on one side and mirrored on
            // the other would still pass the loop above.
            EXPECT_EQ (firstFallingEntry (rBandGainTable[b], 101), -1) << b;
        }
    }

    TEST (DisplayTables, TypedInTablesKeepTheirEnds)
    {
        // A marker for the off position and not a level, so it must not be blended with its
        // neighbour. Halfway between entries 0 and 1 a blend would give about -498.6 dB, whereas
        // the tThrText row at 0.0125, half of one of the 40 steps, expects "1.9 dB".
        EXPECT_EQ (tThrTable[0], -999.0f);
        EXPECT_FLOAT_EQ (tThrTable[1], 1.9f);
        EXPECT_FLOAT_EQ (tThrTable[40], -41.0f);
        EXPECT_FLOAT_EQ (dInTable[0], -12.4146f);
        // Compared exactly, unlike the ends: the centre entry has to be zero itself and not merely
        // close to it.
        EXPECT_EQ (dInTable[10], 0.0f);
        EXPECT_FLOAT_EQ (dInTable[20], 12.2177f);
        EXPECT_FLOAT_EQ (dOutTable[0], -23.6041f);
        EXPECT_EQ (dOutTable[10], 0.0f);
        EXPECT_FLOAT_EQ (dOutTable[20], 24.8202f);
        // tThrTable is left out of the order check because its levels go down as the knob goes up,
        // from 1.9 to -41.
        EXPECT_EQ (firstFallingEntry (dInTable, 21), -1);
        EXPECT_EQ (firstFallingEntry (dOutTable, 21), -1);
    }
}

// -------------------------------------------------------------------------------------
// The same texts through the host's view of the parameters, by ID

namespace
{
    // The value tree state needs an AudioProcessor to attach its parameters to, and the stub base
    // supplies one.
    class TextHost final : public StubProcessor
    {
    public:
        // The base class is built before the member, so *this is already a usable processor when
        // state adds the parameters to it. The nullptr means no undo manager.
        TextHost() : state (*this, nullptr, "STATE", createParameterLayout()) {}

        // Built on first call and then shared, so the whole layout is created once and not once
        // per row. Sharing is sound because the tests only convert values and texts and never set
        // a parameter, so the order of the rows does not matter.
        static TextHost& instance()
        {
            static TextHost host;
            return host;
        }

        // Gives nullptr for an unknown ID, which callers have to check. The pointer is not owned
        // by the caller and stays valid as long as the host object.
        juce::RangedAudioParameter* byId (const juce::String& id) { return state.getParameter (id); }


    private:
        juce::AudioProcessorValueTreeState state;
    };

    /** A plain value (or the default when value is NaN) and the text the host shows. */
    struct HostTextCase
    {
        const char* id;
        // In the parameter's own units, not the normalised 0 to 1 that the host uses.
        float value;
        const char* expected;
    };

    // Rows that ask for the default print "nan" as their value.
    std::ostream& operator<< (std::ostream& os, const HostTextCase& c) { return os << c.id << "(" << c.value << ")"; }

    class HostText : public ::testing::TestWithParam<HostTextCase> {};

    // Follows the host's path: plain value to normalised, then getText, which converts back and
    // calls the attached text function. A wrong range fails here as well as a wrong function.
    TEST_P (HostText, ShowsTheFamilysText)
    {
        const auto& c = GetParam();
        auto* p = TextHost::instance().byId (c.id);
        // ASSERT and not EXPECT, so a misspelt ID ends the row here instead of going on to use a
        // null pointer.
        ASSERT_NE (p, nullptr) << c.id;
        // getDefaultValue is already normalised and must not be converted a second time.
        // convertTo0to1 first fits the value to the parameter's range and step, so a row's value
        // should be one the range can hold, or the text will belong to a neighbouring value.
        const float normalised = std::isnan (c.value) ? p->getDefaultValue() : p->convertTo0to1 (c.value);
        EXPECT_EQ (p->getText (normalised, 0), juce::String (juce::CharPointer_UTF8 (c.expected)));
    }

    // NaN works as a marker because any ordinary number could be a real plain value. It has to be
    // tested with std::isnan, since comparing it with == is false even against itself.
    constexpr float atDefault = std::numeric_limits<float>::quiet_NaN();

    // Rows with atDefault fix both the default value and its text. The default of b1_spec_den
    // reads "5 parts", which is 50 percent on the scale of 2 to 8 parts.
    INSTANTIATE_TEST_SUITE_P (GlobalsAndBands, HostText, ::testing::Values (
        HostTextCase { "out_gain", atDefault, "+0.00 dB" },
        HostTextCase { "out_gain", -3.5f, "-3.50 dB" },
        HostTextCase { "b1_freq", atDefault, "28.00 Hz" },
        HostTextCase { "b3_freq", atDefault, "1.000 kHz" },
        HostTextCase { "b1_freq", 440.0f, "440.0 Hz" },
        HostTextCase { "b1_gain", atDefault, "+0.00 dB" },
        HostTextCase { "b1_spec_den", atDefault, "5 parts" },
        HostTextCase { "b1_spec_den", 100.0f, "8 parts" }));

    // The rows are picked to tell similar text functions apart once they are attached. ins5_r_16k
    // at 1 reads "+14.4 dB", the end of band row 3, and ins5_r_40 at 0 reads "-12.3 dB", the start
    // of row 0, so a mixed-up band index would fail. ins1_a_hf and ins1_a_lf do the same for the
    // named bands. IDs with other ins numbers sample further bays. The two ins1_cm_fold rows check
    // that the border at 20 Hz survives the trip through the normalised range.
    INSTANTIATE_TEST_SUITE_P (Bays, HostText, ::testing::Values (
        HostTextCase { "ins1_r_comp", atDefault, "4.0 : 1" },
        HostTextCase { "ins1_r_comp", 1.0f, "Inf : 1" },
        HostTextCase { "ins1_f_in", atDefault, "-28.8 dB" },
        HostTextCase { "ins1_f_out", atDefault, "-24.0 dB" },
        HostTextCase { "ins1_t_thr", atDefault, "-13.5 dB" },
        HostTextCase { "ins1_t_gain", atDefault, "0.0 dB" },
        HostTextCase { "ins1_t_ratio", atDefault, "6.0 : 1" },
        HostTextCase { "ins2_d_in1", 0.5f, "+0.0 dB" },
        HostTextCase { "ins1_v_sc", atDefault, "Off" },
        HostTextCase { "ins1_k_scf", atDefault, "Off" },
        HostTextCase { "ins1_a_hf", 1.0f, "19.6 dB" },
        HostTextCase { "ins1_a_lf", 0.0f, "-16.7 dB" },
        HostTextCase { "ins1_a_level", 0.0f, "-inf" },
        HostTextCase { "ins2_q_2k5", 0.53f, "+0.5" },
        HostTextCase { "ins5_r_16k", 1.0f, "+14.4 dB" },
        HostTextCase { "ins5_r_40", 0.0f, "-12.3 dB" },
        HostTextCase { "ins1_r_out", atDefault, "0.0 dB" },
        HostTextCase { "ins4_g_tc", 0.5f, "100.0" },
        HostTextCase { "ins4_g_bl", 0.333f, "33 %" },
        HostTextCase { "ins1_p_mic", atDefault, "45.2 dB" },
        HostTextCase { "ins1_b_scf", atDefault, "Off" },
        HostTextCase { "ins6_b_thr", atDefault, "+15.0 dB" },
        HostTextCase { "ins1_u_in", atDefault, "-16 dB" },
        HostTextCase { "ins1_u_out", atDefault, "-8 dB" },
        HostTextCase { "ins7_u_att", 0.2f, "0.25" },
        HostTextCase { "ins1_z_la", atDefault, "-29.2 dB" },
        HostTextCase { "ins3_z_out", 0.05f, "Off" },
        HostTextCase { "ins1_z_out", atDefault, "0.0 dB" },
        HostTextCase { "ins4_w_lvln", 0.0f, "-oo dB" },
        HostTextCase { "ins4_w_lvln", atDefault, "0.0 dB" },
        HostTextCase { "ins4_w_window", atDefault, "10.0 ms" },
        HostTextCase { "ins4_w_xfade", atDefault, "5.0 ms" },
        HostTextCase { "ins4_w_loud", atDefault, "-86.0 dB" },
        HostTextCase { "ins4_w_smin", atDefault, "-60.0 dB" },
        HostTextCase { "ins6_h_bassg", 0.0f, "Off" },
        HostTextCase { "ins1_h_level", atDefault, "0.0 dB" },
        HostTextCase { "ins1_l_rec", atDefault, "0.0 dB" },
        HostTextCase { "ins1_l_repro", atDefault, "0.0 dB" },
        HostTextCase { "ins1_cl_in", 0.1f, "+0.1 dB" },
        HostTextCase { "ins1_ds_hp", atDefault, "7.0 kHz" },
        HostTextCase { "ins1_ds_lp", atDefault, "14.0 kHz" },
        HostTextCase { "ins1_mm_trim", -0.25f, "-0.25 dB" },
        HostTextCase { "ins1_te_pout", 0.0f, "-10.0 dB" },
        HostTextCase { "ins1_te_mout", 1.0f, "+10.0 dB" },
        HostTextCase { "ins1_te_lfb", 1.0f, "10.5" },
        HostTextCase { "ins1_te_mlp", 1.0f, "10.0" },
        HostTextCase { "ins1_rm_out", 0.0f, "-60 dB" },
        HostTextCase { "ins1_rm_in", atDefault, "3.0" },
        HostTextCase { "ins1_cx_amb", 0.0f, "Off" },
        HostTextCase { "ins1_cx_amb", 1.0f, "+12.0 dB" },
        HostTextCase { "ins2_px_lfb", 0.5f, "5.0" },
        HostTextCase { "ins1_hg_dens", -100.0f, "-100" },
        HostTextCase { "ins1_bt_out", 0.1f, "+0.1 dB" },
        HostTextCase { "ins1_cm_fold", 19.9f, "Off" },
        HostTextCase { "ins1_cm_fold", 20.0f, "20.0 Hz" }));

    // expected is in plain units, so a row can be read without knowing the parameter's range.
    struct HostParseCase
    {
        const char* id;
        const char* typed;
        float expected;
    };

    std::ostream& operator<< (std::ostream& os, const HostParseCase& c) { return os << c.id << "(\"" << c.typed << "\")"; }

    class HostParse : public ::testing::TestWithParam<HostParseCase> {};

    TEST_P (HostParse, TypedTextSetsThePlainValue)
    {
        const auto& c = GetParam();
        auto* p = TextHost::instance().byId (c.id);
        ASSERT_NE (p, nullptr) << c.id;
        const float normalised = p->getValueForText (juce::String (juce::CharPointer_UTF8 (c.typed)));
        // The typed value has passed through the normalised range and back, which costs some
        // precision, so the tolerance is one thousandth of the expected size: 1.5 for 1500 and
        // 0.045 for -45. The floor of 1 keeps it at 0.001 for small values, where a purely
        // relative limit would shrink towards zero.
        EXPECT_NEAR (p->convertFrom0to1 (normalised), c.expected, 1e-3f * std::max (1.0f, std::abs (c.expected)));
    }

    // Shows which parser each parameter uses. b1_gain keeps the minus of "-3.5 dB", while
    // b1_spec_amt turns "-6 dB" into 6. b1_spec_den takes "5" as a part count, giving 50, and "5%"
    // as 5 percent.
    INSTANTIATE_TEST_SUITE_P (TypedByUser, HostParse, ::testing::Values (
        HostParseCase { "b1_freq", "1.5k", 1500.0f },
        HostParseCase { "b1_freq", "2 kHz", 2000.0f },
        HostParseCase { "b1_freq", "500 Hz", 500.0f },
        HostParseCase { "b1_gain", "-3.5 dB", -3.5f },
        HostParseCase { "out_gain", "+6", 6.0f },
        HostParseCase { "b1_spec_den", "9 parts", 100.0f },
        HostParseCase { "b1_spec_den", "5", 50.0f },
        HostParseCase { "b1_spec_den", "5%", 5.0f },
        HostParseCase { "b1_prot", "-45\xc2\xb0", -45.0f },
        HostParseCase { "b1_spec_amt", "-6 dB", 6.0f }));
}
