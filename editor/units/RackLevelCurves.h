#pragma once

#include "dsp/rack/RackSlotParams.h"

/** Static level curves (input level in dB to output level in dB) of the rack's fitted
    compressors and limiters, for the unit screen's transfer plot. Each is a pure function
    of the module's settings and one input level; none runs an engine. The knob tapers,
    knee curves and model records are the engines' own, so the plot and the sound read
    the same data. Non-finite or out-of-range settings act as the nearest valid ones;
    every result is finite. Message thread or any thread: no state. */
namespace levelcurves
{
    /** CM-5511: a smooth-knee compressor and a limiter stage joined by a high-order norm. */
    double cm5511TransferCurve (const Cm5511Params& params, double inputDb) noexcept;
    /** The CM-5511's sine detector constant in dB (about -3.11 dB). */
    double cm5511DetectorConstantDb() noexcept;

    /** XC-8: ratio 0..7, knee 0..2, input and output knobs 0..1 and four switches. */
    double xc8TransferCurve (int ratio, int knee, double input, double output, bool gainLink, bool algo,
                             bool sidechainLink, bool brit, double inputDb) noexcept;

    /** FC-670: model 0..2 and the input, threshold, DC threshold and output knobs 0..1. */
    double fc670TransferCurve (int model, double input, double threshold, double dcThreshold, double output,
                               double inputDb) noexcept;

    /** VODIDU: mode 0..3, input and output 0..20, mid input and mid output (dB). */
    double vodiduTransferCurve (int mode, double input, double output, double midInput, double midOutput,
                                double inputDb) noexcept;

    /** STARDRIFT: ratio 0..7, input and output 0..10.5, headroom 0..6. */
    double stardriftTransferCurve (int ratio, double input, double output, int headroom, double inputDb) noexcept;

    /** Dual Comp, channel 1: mode 0..3, input and output knobs 0..1, the auto switch and
        the attack and release settings whose level offsets the curve includes. */
    double dualCompTransferCurve (int mode, double input, double output, bool autoGain, double inputDb,
                                  double attack, double release) noexcept;

    /** Tube 1B: the gain change in dB (0 or negative) of one element at an input level,
        where its feedback loop settles: the output plus the measured reduction at the
        output (capped at the element's ceiling) equals the input. `fixElement` true reads
        the Fix element, false the Man element. */
    double tube1bGainChange (double thresholdKnob, double ratioKnob, bool fixElement, double inputDb) noexcept;
    /** The same, as the unit screen composes its level curve from it. */
    inline double tube1bTransferCurve (double thresholdKnob, double ratioKnob, bool fixElement, double inputDb) noexcept
    {
        return tube1bGainChange (thresholdKnob, ratioKnob, fixElement, inputDb);
    }

    /** The Vari-Mu Compressor: its tube's gain reduction for a settled sine at an input
        level, from the amount over the threshold (through a 3 dB soft floor) and a ratio
        that grows with it, 1.5 at the threshold up to 10; the "Ratio" knob does not
        reach it. Without the makeup gain. */
    double variMuTransferCurve (double threshold, double inputDb) noexcept;

    /** NV-73: the equaliser's gain in dB at a frequency as the analog circuit gives it:
        input coupling, the transformer's base response and the three bands' and the
        high-pass's fitted records; 0 dB with "EQ" out. */
    double nv73EqGainAt (const Nv73Params& params, double frequency) noexcept;
    /** NV-73: the input gain of the switches, the three transformer curves of the engine
        around the equaliser's 1 kHz gain and the level knob, then the output trim. The
        identity with the selected input's gain switch at "Off". */
    double nv73TransferCurve (const Nv73Params& params, double inputDb) noexcept;
}
