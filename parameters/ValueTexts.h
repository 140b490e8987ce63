#pragma once

/*  Value texts of the Float parameters: how each value reads in the host and in generic
    parameter views, and how a typed value is read back.

    Who attaches what:
    - parameters/ParameterLayout.cpp attaches the global and band families (frequency,
      gain, time, ratio, pan, plain number texts) and every text-to-value family
      (freqValue, numberValue, partsValue, signedNumberValue, unsignedNumberValue).
    - parameters/BayModuleGroups.cpp attaches the bay families, including the factories
      that carry data: tableTaperText with one of the sx1...Table tables, teCentredDbText
      with te2PeOutputTaper or te2MeOutputTaper, aBandGainText with "hfg"/"mfg"/"lfg" and
      rBandGainText with the band index 0..3.

    Value-to-text functions take the plain value (not the normalised one) and the host's
    maximum text length, which is ignored: texts are never shortened. All texts are
    locale-independent. */

#include <juce_core/juce_core.h>

#include "dsp/rack_tone/Sx1Tapers.h"
#include "dsp/rack_tone/Te2Tapers.h"

#include <functional>


// Frequency ------------------------------------------------------------------------------
juce::String freqHzKhzText (float value, int maximumStringLength);
juce::String freqKhz2Text (float value, int maximumStringLength);
juce::String freqKhzAutoText (float value, int maximumStringLength);
juce::String freqKhz1Text (float value, int maximumStringLength);
juce::String rateHzText (float value, int maximumStringLength);
juce::String hzOrOffText (float value, int maximumStringLength);
juce::String vScFreqText (float value, int maximumStringLength);
juce::String kScFreqText (float value, int maximumStringLength);
juce::String bScFreqText (float value, int maximumStringLength);

// Level in dB from the value itself ------------------------------------------------------
juce::String dbText (float value, int maximumStringLength);
juce::String db2Text (float value, int maximumStringLength);
juce::String gainDb2Text (float value, int maximumStringLength);
juce::String signedDbText (float value, int maximumStringLength);
juce::String signedDbZeroPlusText (float value, int maximumStringLength);
juce::String signedDbAbove005Text (float value, int maximumStringLength);
juce::String signedDbAbove04Text (float value, int maximumStringLength);
juce::String signedDbAbove05Text (float value, int maximumStringLength);
juce::String reductionDbText (float value, int maximumStringLength);

// Level in dB from a knob position 0..1 --------------------------------------------------
juce::String knobDb24Text (float value, int maximumStringLength);
juce::String knobDbSplitText (float value, int maximumStringLength);
juce::String knobDb40Text (float value, int maximumStringLength);
juce::String knobCentreText (float value, int maximumStringLength);
juce::String faderDbText (float value, int maximumStringLength);
juce::String qBandGainText (float value, int maximumStringLength);
juce::String qAirText (float value, int maximumStringLength);

// Level in dB through a module taper or a display table -----------------------------------
juce::String nv73LevelText (float value, int maximumStringLength);
juce::String hx69LevelText (float value, int maximumStringLength);
juce::String lRecText (float value, int maximumStringLength);
juce::String lReproText (float value, int maximumStringLength);
juce::String tGainText (float value, int maximumStringLength);
juce::String cxAmountText (float value, int maximumStringLength);
juce::String rOutText (float value, int maximumStringLength);
juce::String pMicText (float value, int maximumStringLength);
juce::String pLineText (float value, int maximumStringLength);
juce::String tThrText (float value, int maximumStringLength);
juce::String dInText (float value, int maximumStringLength);
juce::String dOutText (float value, int maximumStringLength);
juce::String zLaText (float value, int maximumStringLength);
juce::String zOutText (float value, int maximumStringLength);
juce::String hMidText (float value, int maximumStringLength);
juce::String rmOutText (float value, int maximumStringLength);
juce::String teLowTableText (float value, int maximumStringLength);
juce::String teHighTableText (float value, int maximumStringLength);

/** The AR-4 band gains: band is the parameter's band text ("hfg", "mfg", "lfg"); its
    first letter picks the table ("h", "m", any other). */
std::function<juce::String (float, int)> aBandGainText (const char* band);

/** The FR-4 band gains: band 0..3 picks the row of the band table. */
std::function<juce::String (float, int)> rBandGainText (int band);

/** A dB reading centred on the taper's middle entry (the TE-2 output dials). */
std::function<juce::String (float, int)> teCentredDbText (const double* table);

/** A reading through a 201-entry table over the knob, with the given decimals and unit. */
std::function<juce::String (float, int)> tableTaperText (const float* table, int decimals, const char* suffix);

// Other units -----------------------------------------------------------------------------
juce::String msText (float value, int maximumStringLength);
juce::String ms0Text (float value, int maximumStringLength);
juce::String ms1Text (float value, int maximumStringLength);
juce::String percentText (float value, int maximumStringLength);
juce::String signedPercentText (float value, int maximumStringLength);
juce::String knobPercentText (float value, int maximumStringLength);
juce::String dbPerOctText (float value, int maximumStringLength);
juce::String octText (float value, int maximumStringLength);
juce::String ratioText (float value, int maximumStringLength);
juce::String ratioInfText (float value, int maximumStringLength);
juce::String ratioKnobText (float value, int maximumStringLength);
juce::String centsText (float value, int maximumStringLength);
juce::String partsText (float value, int maximumStringLength);
juce::String softHardText (float value, int maximumStringLength);
juce::String panText (float value, int maximumStringLength);
juce::String degreesText (float value, int maximumStringLength);

// Plain numbers ---------------------------------------------------------------------------
juce::String numberText0 (float value, int maximumStringLength);
juce::String numberText1 (float value, int maximumStringLength);
juce::String numberText2 (float value, int maximumStringLength);
juce::String numberText3 (float value, int maximumStringLength);
juce::String intText (float value, int maximumStringLength);
juce::String tenthsText (float value, int maximumStringLength);
juce::String tenths2Text (float value, int maximumStringLength);
juce::String squareText (float value, int maximumStringLength);
juce::String offOrAtLeastOneText (float value, int maximumStringLength);
juce::String offTenthsText (float value, int maximumStringLength);
juce::String offTenthsLowerText (float value, int maximumStringLength);
juce::String offQuarterText (float value, int maximumStringLength);

// Text to value ---------------------------------------------------------------------------
float freqValue (const juce::String& text);
float numberValue (const juce::String& text);
float partsValue (const juce::String& text);
float signedNumberValue (const juce::String& text);
float unsignedNumberValue (const juce::String& text);

// Tables the factories above carry (201 entries each) --------------------------------------
// The SX-1 knob tables are the module's own tapers; te2PeOutputTaper and te2MeOutputTaper
// come from the TE-2 tapers. Accessors for the tables that only the texts read are in
// parameters/ValueTextTables.h.
inline constexpr const float* sx1LevelTable = sx1LevelTaper;          // "w_lvln", "w_lvls": -200 .. +12 dB
inline constexpr const float* sx1WindowTable = sx1WindowTaper;        // "w_window": 2 .. 20 ms
inline constexpr const float* sx1CrossfadeTable = sx1CrossfadeTaper;  // "w_xfade": 0.1 .. 100 ms
inline constexpr const float* sx1BrightTable = sx1BrightTaper;        // "w_bright": 0 .. 100
inline constexpr const float* sx1LoudTable = sx1LoudTaper;            // "w_loud": -100 .. 0 dB
inline constexpr const float* sx1NoiseTable = sx1NoiseTaper;          // "w_noise": 0 .. 100
inline constexpr const float* sx1SMaxTable = sx1SMaxTaper;            // "w_smax": -80 .. +6 dB
inline constexpr const float* sx1SMinTable = sx1SMinTaper;            // "w_smin": same readings as S-max
