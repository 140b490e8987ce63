#include "dsp/rack_tone/ToneDispatch.h"

#include "dsp/rack/ModuleKinds.h"

bool runToneEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* inRamp) noexcept
{
    auto& tone = state.tone;
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    float inPeak = 0.0f, outPeak = 0.0f;

    switch (params.engineType + 3)
    {
        case ModuleKind::nv73:
            tone.nv73.process (channels, numChannels, numSamples, params.nv73, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.nv73.drive);
            return true;

        case ModuleKind::cs4k:
            tone.cs4k.process (channels, numChannels, numSamples, params.cs4k, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, 0.0f);
            return true;

        case ModuleKind::pq1a:
            runWrappedEngine (state, tone.pq1a, channels, numChannels, numSamples, params.pq1a, inRamp, params.mix,
                              [] (const Pq1aEngine&) { return 0.0f; });
            return true;

        case ModuleKind::rm1:
            tone.rm1.process (channels, numChannels, numSamples, params.rm1, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.rm1.compression);
            return true;

        case ModuleKind::mg4:
        {
            tone.mg4.process (channels, numChannels, numSamples, params.mg4, inRamp, state.sampleRate, inPeak, outPeak, mix);
            const float readout = inPeak > 1.0e-4f ? std::clamp (20.0f * std::log10 (inPeak / std::max (outPeak, 1.0e-9f)), 0.0f, 24.0f) : 0.0f;
            storeToneMeters (state, inPeak, outPeak, readout);
            return true;
        }

        case ModuleKind::tp610:
        {
            auto& e = tone.tp610;
            e.process (channels, numChannels, numSamples, params.tp610, inRamp, state.sampleRate, inPeak, outPeak, mix);
            // The gain the input met at 1 kHz, less what came out; 0 while the unit passes its input.
            const double inDb = 20.0 * std::log10 (std::max ((double) inPeak, 1e-9)), outDb = 20.0 * std::log10 (std::max ((double) outPeak, 1e-9));
            const float readout = e.switchedOff || ! (inPeak > 1.0e-5f) ? 0.0f : (float) std::clamp (inDb + e.gainDbAt (1000.0) - outDb, 0.0, 24.0);
            storeToneMeters (state, inPeak, outPeak, readout);
            return true;
        }

        case ModuleKind::dl88:
            tone.dl88.process (channels, numChannels, numSamples, params.dl88, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.dl88.gainReductionDb);
            return true;

        case ModuleKind::ox15:
            tone.ox15.process (channels, numChannels, numSamples, params.ox15, inRamp, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.ox15.saturationDb);
            return true;

        default:
            return false;
    }
}

void setToneZeroLatency (RackSlotState& state, bool zeroLatency) noexcept
{
    state.tone.nv73.zeroLatency = zeroLatency;
    state.tone.pq1a.zeroLatency = zeroLatency;
    state.tone.rm1.zeroLatency = zeroLatency;
    state.tone.tp610.zeroLatency = zeroLatency;
    state.tone.mg4.zeroLatency = zeroLatency;
    state.tone.ox15.setZeroLatency (zeroLatency);
}

void resetToneEngines (RackSlotState& state) noexcept
{
    state.tone.nv73.reset();
    state.tone.cs4k.reset();
    if (state.tone.pq1a.sampleRate > 0.0)
        state.tone.pq1a.reset();
    state.tone.rm1.reset();
    state.tone.tp610.reset();
    state.tone.mg4.reset();
    state.tone.dl88.reset();
    state.tone.ox15.reset();
}

void prepareToneEngines (RackSlotState& state, double sampleRate)
{
    state.tone.dl88.prepare (sampleRate);
    state.tone.ox15.prepare (sampleRate);
}
