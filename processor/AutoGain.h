#pragma once

class TAVIAudioProcessor;

/** Automatic gain: predicts from the band responses how much louder the curve makes the
    programme, then trims the prediction by measuring the K-weighted loudness of the dry
    and the processed signal. Runs once per 16-sample sub-block. */
void evaluateAutoGain (TAVIAudioProcessor&, bool on) noexcept;

/** In a phase-mode switch's silence, while the gain is held: once the bands have moved
    since the gain last heard them (a design, a band on or off, a placement), a lift the
    gain holds goes at once, while nothing plays. */
void dropUnheardAutoGainLift (TAVIAudioProcessor&) noexcept;

/** Adds the sub-block's K-weighted energies of the dry copy and the processed channels,
    and of the whole curve (the bands' output before the solo filter; nullptr when no band
    is heard alone, the processed channels then). */
void measureAutoGain (TAVIAudioProcessor&, float* const* processed, const float* const* curve, int numChannels,
                      int numSamples) noexcept;
