#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/CreativeFilterSpec.h"

#include <array>
#include <complex>

/** Pure evaluations the equaliser display turns into curve values: the unwrapped phase of
    a designed cascade over the display's columns, the exact response of the creative
    models that a plain cascade does not describe (delay combs, parallel phaser branches,
    the mode-mixing ladder) and the overlay curves of the Unmask and resonance-control
    banks. No state, no allocation; message thread. */
namespace eqeval
{
    /** Points of the phase lead-in below the first display column (1 Hz .. 9.44 Hz). */
    inline constexpr int leadInPoints = 40;
    /** Columns of every display curve. */
    inline constexpr int curveColumns = 320;

    /** Adds the cascade's phase in degrees to out[0..319], unwrapped per section over the
        40 lead-in points (leadZ1 = e^-jw, leadZ2 = e^-2jw) and then the 320 columns
        (colZ1, colZ2). A cascade with no sections leaves out unchanged. */
    void addUnwrappedPhase (const BiquadCascade& cascade,
                            const std::complex<double>* leadZ1, const std::complex<double>* leadZ2,
                            const std::complex<double>* colZ1, const std::complex<double>* colZ2,
                            float* out) noexcept;

    /** The band's response at evaluationHz for the creative models whose sound a designed
        cascade does not capture: 20 and 21 (parallel phaser branches), 26 to 32 (combs)
        and 3, 7 and 34 (the ladder). True with the result in out; false for every other
        model, with out untouched. */
    bool creativeResponseAt (const CreativeFilterSpec& spec, double sampleRate, double bandHz, double gainDb,
                             double q, double evaluationHz, std::complex<double>& out) noexcept;

    /** One bank of band-pass weighted gain changes as the overlays read them: centre
        frequencies (Hz), display Q, overlap weights and live gain changes (dB). */
    template <size_t N>
    struct OverlayBank
    {
        static constexpr int size = (int) N;
        std::array<float, N> centre {}, q {}, weight {}, liveDb {};
    };

    using UnmaskBank = OverlayBank<32>;
    using ResonanceBank = OverlayBank<64>;

    /** The Unmask bank's current gain change at a frequency, in dB. */
    float maskCurveAt (const UnmaskBank& bank, double frequencyHz) noexcept;

    /** The resonance bank's current cut at a frequency, in dB: only records that cut count. */
    float resonanceCutCurveAt (const ResonanceBank& bank, double frequencyHz) noexcept;
}
