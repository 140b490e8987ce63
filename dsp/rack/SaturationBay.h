#pragma once

#include "dsp/rack/BayParamValues.h"

#include <atomic>

/** The Saturation kind (kind 2): a stereo waveshaper with four curves, optional automatic
    level compensation, a tone tilt around 800 Hz, an output gain and a dry/wet mix. The
    rack pass runs it directly, not through the slot dispatch. The unit screen draws its
    transfer curve with saturationShape and saturationAutoLevel, so what it shows is what
    the audio path applies. */

/** One bay's Saturation state; the processor holds eight beside the bay records. */
struct SaturationSlotState
{
    SaturationSlotState() noexcept = default;
    SaturationSlotState (const SaturationSlotState&) = delete;
    SaturationSlotState& operator= (const SaturationSlotState&) = delete;

    std::atomic<float> inputMeter { -120.0f };    // dB, peak of the last block
    std::atomic<float> outputMeter { -120.0f };
    double sampleRate = 48000.0;
    float toneCoef = 0.0f;         // one-pole low-pass of the tone split, e^(-2 pi 800 / fs)
    float dcCoef = 0.0f;           // DC blocker, e^(-2 pi 8 / fs)
    float lastDriveGain = -1.0f;   // drive reached by the last block; negative: none since the reset
    /** The output gain as played, in dB: a raised one glides up (15 ms), a lowered one is
        taken at once. Taken at once, an output raised 28 dB lifted the first milliseconds
        of a drive on its way up under its automatic level still near the old one. */
    float outputDbNow = 0.0f;
    /** The mix the last block ended on: a new one moves across the block with the drive.
        Taken at once, a mix raised from 6 to 84 % weighed the whole of a drive on its way
        up through the settings between, where the level that answers it lags the clipping. */
    float lastMix = 0.0f;
    /** The automatic level switch of the last block: switched, the level moves from the
        old one across the block as well. Taken at once, "Auto" off under a drive of
        25 dB lifted the wet 12 dB in one sample while a mix falling from 95 % to 15 %
        still weighed nearly all of it. */
    bool lastAutoLevel = true;
    /** The tone and character of the last block. The tone moves across the block in dB with
        the drive and the mix; a new character, which cannot, takes a lowered mix at once.
        Both taken at once ("Velvet" to "Glow", the tone from -6 % to +86 %, which made the
        wet three times as loud) under a mix falling from 80 % to 5 % across the block, the
        first samples weighed the new, hot wet at nearly the old share (7.4 dB). */
    float lastTone = 0.0f;
    int lastShape = -1;
    float lastDriven[2] {};
    float toneState[2] {};
    float lastShaped[2] {};
    float dcState[2] {};
};

/** The per-block settings of a Saturation bay. The defaults are the layout's. */
struct SaturationChoiceParams
{
    float driveDb = 9.0f;          // clamped to 0..48 by the engine
    int shape = 0;                 // 0 "Silk", 1 "Glow", 2 "Bite", 3 "Velvet"
    float tone = 0.0f;             // -1..1
    float outputDb = 0.0f;
    float mix = 1.0f;              // 0..1
    bool autoLevel = true;
};

/** The shaper curve f (x); shapes other than 1, 2 and 3 are "Silk". */
float saturationShape (int shape, float x) noexcept;

/** Level compensation for a linear drive gain: a signal peaking at 0.25 (-12 dB) leaves
    the shaper at about the same peak. */
float saturationAutoLevel (int shape, float driveGain) noexcept;

/** Sets the rate (48000 when not above 0), the two coefficients, and clears the state. */
void prepareSaturationSlot (SaturationSlotState&, double sampleRate) noexcept;

/** Clears the running values and the meters and forgets the last drive; the rate and
    coefficients stay. The rack pass calls it when the bay's kind changes. */
void resetSaturationSlot (SaturationSlotState&) noexcept;

/** One block in place on channel 0 (and 1 when numChannels is 2), the IN fade in ramp. */
void processSaturationChoice (SaturationSlotState& state, float* const* channels, int numChannels, int numSamples,
                              const SaturationChoiceParams& params, const float* ramp) noexcept;

/** The block's settings from the bay's "s_" parameters; a missing parameter keeps its
    default. */
SaturationChoiceParams& fillSaturationParams (SaturationChoiceParams& out, const BayParamValues& bay) noexcept;
