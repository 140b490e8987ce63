#pragma once

/** Degrees in (-180, 180], with 180 added first when the band's polarity is flipped.
    A non-finite angle counts as no rotation. */
double wrapPhaseDegrees (double phase, bool invert) noexcept;

/** The second-order all-pass that turns a band's phase by its angle at the band
    frequency. The identity design has g 0, k 1 and sign 0. */
struct PhaseRotatorDesign
{
    double g = 0.0;    // prewarped centre term tan (pi fc / fs)
    double k = 1.0;    // damping 1 / Q
    int sign = 0;      // +1 positive angle, -1 negative, 0 identity
};

/** Pure: the band display draws the same rotation the audio path runs. */
PhaseRotatorDesign designPhaseRotator (double phaseDegrees, double frequency, double q, double sampleRate) noexcept;

/** Turns one band's phase on one or two channels. The wet part fades in and out over
    20 ms and its coefficients glide over 5 ms; a change of direction fades out fully
    and starts again with the new sign, so no angle change ever clicks. */
struct PhaseRotator
{
    double state[2][2] {};   // integrator states ic1, ic2 per channel
    double logG = 0.0, k = 1.0;
    double targetLogG = 0.0, targetK = 1.0;
    int sign = 0;            // sign the rotator runs with; 0 while idle
    float mix = 0.0f;        // wet amount
    float mixTarget = 0.0f;
    double glide = 0.0;      // per-sample coefficient glide factor (5 ms)
    double mixStep = 0.0;    // per-sample mix step (20 ms for a full fade)

    /** Sets the glide and fade rates for the sample rate and makes the rotator idle. */
    void prepare (double sampleRate) noexcept;

    /** Clears states, sign and mix. */
    void reset() noexcept;

    /** Clears the integrator states alone: the rotation and its fade stand. */
    void clearStates() noexcept;

    /** In place on one or two channels; on = the band asks for a rotation this block. */
    void process (float* const* channels, int numChannels, int numSamples, const PhaseRotatorDesign& design,
                  bool on) noexcept;

    /** Idle with nothing left to fade: a band at angle 0 can skip the call. */
    bool atRest() const noexcept { return sign == 0 && mix <= 0.0f; }
};
