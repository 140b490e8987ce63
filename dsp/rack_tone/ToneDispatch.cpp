/*
 * Connects each tone engine to the rack through overloads chosen by engine type, which run a
 * block, reset, restart on a latency change or prepare. A block takes the engine's own part of
 * RackSlotParams and usually goes through one of two frames: runMeteredEngine for engines that are
 * handed the rate and report their peaks, runWrappedEngine for those that store a rate and have
 * their peaks measured from outside. The SX-1 and OX-15 fit neither and call process directly.
 * Each path ends in the bay's meters, and a small lambda picks the third readout after the engine
 * has run.
 */
#include "dsp/rack_tone/ToneDispatch.h"

namespace
{
    /** The gain the input met at 1 kHz, less what came out, for a preamp's reduction
        read-out; 0 for an input too quiet to read. */
    template<typename Engine>
    float reductionAtOneKilohertz (const Engine& engine, float inPeak, float outPeak) noexcept
    {
        // The negated test also turns away a NaN peak, which a plain "less than" would let
        // through. The threshold is -100 dB.
        if (! (inPeak > 1.0e-5f))
            return 0.0f;
        // The 1e-9 floor keeps log10 finite when the output is silent: such a block counts as -180
        // dB instead of minus infinity.
        const double inDb = 20.0 * std::log10 (std::max ((double) inPeak, 1e-9)),
                     outDb = 20.0 * std::log10 (std::max ((double) outPeak, 1e-9));
        // An input peak of 0.1 (-20 dB) with 30 dB of gain at 1 kHz should leave at +10 dB; if it
        // leaves at 0 dB, the reading is 10. Output above the expected level reads 0, and a silent
        // output stops at 24.
        return (float) std::clamp (inDb + engine.gainDbAt (1000.0) - outDb, 0.0, 24.0);
    }
}

void runRackUnit (Nv73Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The frame calls the lambda after process, so the drive shown is the one this block left in
    // the engine. The two unnamed floats are the block's peaks, which this kind does not need.
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.nv73, inRamp, params.mix,
                      [] (const Nv73Engine& engine, float, float) { return engine.drive; });
}

void runRackUnit (Cs4kEngine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The constant 0 is still stored each block, so a value the bay's readout held before does not
    // stay on show.
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.cs4k, inRamp, params.mix,
                      [] (const Cs4kEngine&, float, float) { return 0.0f; });
}

void runRackUnit (Pq1aEngine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // This engine keeps its own rate: the frame prepares it inside the block whenever that rate
    // differs from the bay's, then scans the channels before and after process to get the peaks.
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.pq1a, inRamp, params.mix,
                      [] (const Pq1aEngine&) { return 0.0f; });
}

void runRackUnit (Ar4Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.ar4, inRamp, params.mix,
                      [] (const Ar4Engine&) { return 0.0f; });
}

void runRackUnit (Px5Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.px5, inRamp, params.mix,
                      [] (const Px5Engine&) { return 0.0f; });
}

void runRackUnit (Rm1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.rm1, inRamp, params.mix,
                      [] (const Rm1Engine& engine, float, float) { return engine.compression; });
}

void runRackUnit (Mg4Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The reading comes from the peaks alone, as a plain input to output ratio, so any gain the
    // engine adds lowers it.
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.mg4, inRamp, params.mix,
                      [] (const Mg4Engine&, float inPeak, float outPeak) {
                          // Inputs at or below -80 dB read 0, so near silence does not make the
                          // meter jump. A peak of 0.5 in and 0.25 out reads about 6 dB; a louder
                          // output would be negative and is held at 0. The floor under outPeak
                          // prevents a division by zero.
                          return inPeak > 1.0e-4f
                                     ? std::clamp (20.0f * std::log10 (inPeak / std::max (outPeak, 1.0e-9f)), 0.0f, 24.0f)
                                     : 0.0f;
                      });
}

void runRackUnit (Tp610Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // 0 while the unit passes its input.
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.tp610, inRamp, params.mix,
                      [] (const Tp610Engine& engine, float inPeak, float outPeak)
                      { return engine.switchedOff ? 0.0f : reductionAtOneKilohertz (engine, inPeak, outPeak); });
}

void runRackUnit (Sx1Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // Both start at 0, so a block in which the engine finds no level is metered at the -180 dB
    // floor.
    float inPeak = 0.0f, outPeak = 0.0f;
    // No mix: the levels are the whole effect. Its readout is the S activity.
    e.process (channels, numChannels, numSamples, params.sx1, inRamp, bay.sampleRate, inPeak, outPeak);
    // Scales the activity for the readout: 0.5 is shown as 4.5.
    storeToneMeters (bay, inPeak, outPeak, (float) (9.0 * e.activity));
}

void runRackUnit (Cx3Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The limits of 0 and 24 match the ones the peak-based readings use, so a negative engine
    // value shows as 0. The output level that the frame returns is not used here.
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.cx3, inRamp, params.mix,
                      [] (const Cx3Engine& engine) { return std::clamp (engine.readout, 0.0f, 24.0f); });
}

void runRackUnit (Bt2Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // prepareRackUnit can give this engine its rate beforehand; when the stored rate then equals
    // the bay's, the frame goes straight to processing.
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.bt2, inRamp, params.mix,
                      [] (const Bt2Engine&) { return 0.0f; });
}

void runRackUnit (Hg2Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.hg2, inRamp, params.mix,
                      [] (const Hg2Engine& engine) { return std::clamp (engine.compression, 0.0f, 24.0f); });
}

void runRackUnit (Ax102Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.ax102, inRamp, params.mix,
                      [] (const Ax102Engine& engine, float, float) { return engine.gainReadingDb; });
}

void runRackUnit (Hx69Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.hx69, inRamp, params.mix,
                      [] (const Hx69Engine& engine, float, float) { return engine.driveReadout; });
}

void runRackUnit (Mq4Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.mq4, inRamp, params.mix,
                      [] (const Mq4Engine&, float, float) { return 0.0f; });
}

void runRackUnit (Fr4Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.fr4, inRamp, params.mix,
                      [] (const Fr4Engine&, float, float) { return 0.0f; });
}

void runRackUnit (Tb252Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.tb252, inRamp, params.mix,
                      [] (const Tb252Engine&, float, float) { return 0.0f; });
}

void runRackUnit (Te2Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The te2 block is the one the rows in Te2Rows.h fill, while the mix comes from the slot's
    // shared field. The TE-2 has no prepareRackUnit overload here, so its prepare falls in the
    // first block at a new rate.
    runWrappedEngine (bay, e, channels, numChannels, numSamples, params.te2, inRamp, params.mix,
                      [] (const Te2Engine&) { return 0.0f; });
}

void runRackUnit (Vs212Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // The shared reading needs gainDbAt from the engine and runs after process, so it asks for the
    // gain as this block left it.
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.vs212, inRamp, params.mix,
                      [] (const Vs212Engine& engine, float inPeak, float outPeak)
                      { return reductionAtOneKilohertz (engine, inPeak, outPeak); });
}

void runRackUnit (Dl88Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    runMeteredEngine (bay, e, channels, numChannels, numSamples, params.dl88, inRamp, params.mix,
                      [] (const Dl88Engine& engine, float, float) { return engine.gainReductionDb; });
}

void runRackUnit (Ox15Engine& e, const RackBayContext& bay, float* const* channels, int numChannels, int numSamples,
                  const RackSlotParams& params, const float* inRamp) noexcept
{
    // Neither frame is used, so the mix is clamped by hand as they would do it.
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    float inPeak = 0.0f, outPeak = 0.0f;
    // No rate is passed, unlike in the metered frame: the engine works at the rate its prepare was
    // given. It fills both peaks itself, so they must be read only after this call.
    e.process (channels, numChannels, numSamples, params.ox15, inRamp, inPeak, outPeak, mix);
    storeToneMeters (bay, inPeak, outPeak, e.saturationDb);
}

void restartRackUnitForZeroLatency (Sx1Engine& e) noexcept
{
    // Its analysis and its decisions are the same in both modes, and without the delay
    // the newest input plays: started from rest, the first frames played undecided at the
    // non-S level, on audio the settings hold down as S (a solo of non-S over silence on
    // both sides played the program at full level).
    if (! e.zeroLatency)
        e.reset();
}

void restartRackUnitForZeroLatency (Cx3Engine& e) noexcept
{
    // The flag must already hold the new mode when this is called: true means the delay has just
    // gone, and the engine goes on without a full reset.
    if (e.zeroLatency)
        e.restartUndelayed();
    else
        e.reset();
}

// These have no rate until their first block; a reset before it has nothing to clear.
void resetRackUnit (Pq1aEngine& e) noexcept
{
    // Written as "greater than 0", the test skips a rate of 0 and a NaN alike. Skipping is
    // harmless because the first block prepares the engine before it processes.
    if (e.sampleRate > 0.0)
        e.reset();
}

void resetRackUnit (Te2Engine& e) noexcept
{
    if (e.sampleRate > 0.0)
        e.reset();
}

void resetRackUnit (Ar4Engine& e) noexcept
{
    if (e.sampleRate > 0.0)
        e.reset();
}

void resetRackUnit (Px5Engine& e) noexcept
{
    if (e.sampleRate > 0.0)
        e.reset();
}

// These size their buffers here, so an audio-thread prepare at the same rate reuses them.
void prepareRackUnit (Dl88Engine& e, double sampleRate)
{
    // Overload resolution picks the engine, so callers can use one name for each kind that has a
    // prepare step here.
    e.prepare (sampleRate);
}
void prepareRackUnit (Ox15Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Sx1Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Cx3Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Bt2Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Hg2Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
// The MG-4, VS-212 and TP-610 are handed the rate again with each block; preparing them here moves
// the sizing of their banks off the audio thread.
void prepareRackUnit (Mg4Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Vs212Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnit (Tp610Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}

// The overloads from here on do the same work as prepareRackUnit but under a second name, so that
// a prepare for every bay can be told apart from one for a bay of the kind. Only six engines have
// one; an engine added to this set needs both.
void prepareRackUnitAhead (Dl88Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Ox15Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Sx1Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Cx3Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Bt2Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
void prepareRackUnitAhead (Hg2Engine& e, double sampleRate)
{
    e.prepare (sampleRate);
}
