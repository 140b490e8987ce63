#include "dsp/rack_tone/ToneDispatch.h"

#include "dsp/rack/ModuleKinds.h"

bool runToneEngine (RackSlotState& state, float* const* channels, int numChannels, int numSamples,
                    const RackSlotParams& params, const float* inRamp) noexcept
{
    if (! state.tone)
        return false;   // a record without tone engines: the caller stands in
    auto& tone = *state.tone;
    const float mix = std::clamp (params.mix, 0.0f, 1.0f);
    float inPeak = 0.0f, outPeak = 0.0f;

    switch (params.engineType)
    {
        case EngineType::nv73:
            tone.nv73.process (channels, numChannels, numSamples, params.nv73, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.nv73.drive);
            return true;

        case EngineType::cs4k:
            tone.cs4k.process (channels, numChannels, numSamples, params.cs4k, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, 0.0f);
            return true;

        case EngineType::pq1a:
            runWrappedEngine (state, tone.pq1a, channels, numChannels, numSamples, params.pq1a, inRamp, params.mix,
                              [] (const Pq1aEngine&) { return 0.0f; });
            return true;

        case EngineType::ar4:
            runWrappedEngine (state, tone.ar4, channels, numChannels, numSamples, params.ar4, inRamp, params.mix,
                              [] (const Ar4Engine&) { return 0.0f; });
            return true;

        case EngineType::px5:
            runWrappedEngine (state, tone.px5, channels, numChannels, numSamples, params.px5, inRamp, params.mix,
                              [] (const Px5Engine&) { return 0.0f; });
            return true;

        case EngineType::rm1:
            tone.rm1.process (channels, numChannels, numSamples, params.rm1, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.rm1.compression);
            return true;

        case EngineType::mg4:
        {
            tone.mg4.process (channels, numChannels, numSamples, params.mg4, inRamp, state.sampleRate, inPeak, outPeak, mix);
            const float readout = inPeak > 1.0e-4f ? std::clamp (20.0f * std::log10 (inPeak / std::max (outPeak, 1.0e-9f)), 0.0f, 24.0f) : 0.0f;
            storeToneMeters (state, inPeak, outPeak, readout);
            return true;
        }

        case EngineType::tp610:
        {
            auto& e = tone.tp610;
            e.process (channels, numChannels, numSamples, params.tp610, inRamp, state.sampleRate, inPeak, outPeak, mix);
            // The gain the input met at 1 kHz, less what came out; 0 while the unit passes its input.
            const double inDb = 20.0 * std::log10 (std::max ((double) inPeak, 1e-9)), outDb = 20.0 * std::log10 (std::max ((double) outPeak, 1e-9));
            const float readout = e.switchedOff || ! (inPeak > 1.0e-5f) ? 0.0f : (float) std::clamp (inDb + e.gainDbAt (1000.0) - outDb, 0.0, 24.0);
            storeToneMeters (state, inPeak, outPeak, readout);
            return true;
        }

        case EngineType::sx1:
            // No mix: the levels are the whole effect. Its readout is the S activity.
            tone.sx1.process (channels, numChannels, numSamples, params.sx1, inRamp, state.sampleRate, inPeak, outPeak);
            storeToneMeters (state, inPeak, outPeak, (float) (9.0 * tone.sx1.activity));
            return true;

        case EngineType::cx3:
            runWrappedEngine (state, tone.cx3, channels, numChannels, numSamples, params.cx3, inRamp, params.mix,
                              [] (const Cx3Engine& e) { return std::clamp (e.readout, 0.0f, 24.0f); });
            return true;

        case EngineType::bt2:
            runWrappedEngine (state, tone.bt2, channels, numChannels, numSamples, params.bt2, inRamp, params.mix,
                              [] (const Bt2Engine&) { return 0.0f; });
            return true;

        case EngineType::hg2:
            runWrappedEngine (state, tone.hg2, channels, numChannels, numSamples, params.hg2, inRamp, params.mix,
                              [] (const Hg2Engine& e) { return std::clamp (e.compression, 0.0f, 24.0f); });
            return true;

        case EngineType::ax102:
            tone.ax102.process (channels, numChannels, numSamples, params.ax102, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.ax102.gainReadingDb);
            return true;

        case EngineType::hx69:
            tone.hx69.process (channels, numChannels, numSamples, params.hx69, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.hx69.driveReadout);
            return true;

        case EngineType::mq4:
            tone.mq4.process (channels, numChannels, numSamples, params.mq4, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, 0.0f);
            return true;

        case EngineType::fr4:
            tone.fr4.process (channels, numChannels, numSamples, params.fr4, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, 0.0f);
            return true;

        case EngineType::tb252:
            tone.tb252.process (channels, numChannels, numSamples, params.tb252, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, 0.0f);
            return true;

        case EngineType::te2:
            runWrappedEngine (state, tone.te2, channels, numChannels, numSamples, params.te2, inRamp, params.mix,
                              [] (const Te2Engine&) { return 0.0f; });
            return true;

        case EngineType::vs212:
        {
            auto& e = tone.vs212;
            e.process (channels, numChannels, numSamples, params.vs212, inRamp, state.sampleRate, inPeak, outPeak, mix);
            // The gain the input met at 1 kHz, less what came out.
            const double inDb = 20.0 * std::log10 (std::max ((double) inPeak, 1e-9)), outDb = 20.0 * std::log10 (std::max ((double) outPeak, 1e-9));
            const float readout = inPeak > 1.0e-5f ? (float) std::clamp (inDb + e.gainDbAt (1000.0) - outDb, 0.0, 24.0) : 0.0f;
            storeToneMeters (state, inPeak, outPeak, readout);
            return true;
        }

        case EngineType::dl88:
            tone.dl88.process (channels, numChannels, numSamples, params.dl88, inRamp, state.sampleRate, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.dl88.gainReductionDb);
            return true;

        case EngineType::ox15:
            tone.ox15.process (channels, numChannels, numSamples, params.ox15, inRamp, inPeak, outPeak, mix);
            storeToneMeters (state, inPeak, outPeak, tone.ox15.saturationDb);
            return true;

        default:
            return false;
    }
}

bool isToneEngineType (int engineType) noexcept
{
    switch (engineType)
    {
        case EngineType::nv73: case EngineType::cs4k: case EngineType::pq1a: case EngineType::ar4:
        case EngineType::px5: case EngineType::rm1: case EngineType::mg4: case EngineType::tp610:
        case EngineType::sx1: case EngineType::cx3: case EngineType::bt2: case EngineType::hg2:
        case EngineType::ax102: case EngineType::hx69: case EngineType::mq4: case EngineType::fr4:
        case EngineType::tb252: case EngineType::te2: case EngineType::vs212: case EngineType::dl88:
        case EngineType::ox15:
            return true;
        default:
            return false;
    }
}

void setToneZeroLatency (RackSlotState& state, bool zeroLatency) noexcept
{
    if (! state.tone)
        return;
    state.tone->nv73.zeroLatency = zeroLatency;
    state.tone->pq1a.zeroLatency = zeroLatency;
    state.tone->rm1.zeroLatency = zeroLatency;
    state.tone->tp610.zeroLatency = zeroLatency;
    state.tone->mg4.zeroLatency = zeroLatency;
    state.tone->sx1.zeroLatency = zeroLatency;
    state.tone->cx3.zeroLatency = zeroLatency;
    state.tone->bt2.zeroLatency = zeroLatency;
    state.tone->hg2.zeroLatency = zeroLatency;
    state.tone->ax102.zeroLatency = zeroLatency;
    state.tone->hx69.zeroLatency = zeroLatency;
    state.tone->tb252.zeroLatency = zeroLatency;
    state.tone->vs212.zeroLatency = zeroLatency;
    state.tone->te2.zeroLatency = zeroLatency;
    state.tone->ar4.zeroLatency = zeroLatency;
    state.tone->ox15.setZeroLatency (zeroLatency);
}

void resetToneEngines (RackSlotState& state) noexcept
{
    if (! state.tone)
        return;
    state.tone->nv73.reset();
    state.tone->cs4k.reset();
    if (state.tone->pq1a.sampleRate > 0.0)
        state.tone->pq1a.reset();
    state.tone->rm1.reset();
    state.tone->tp610.reset();
    state.tone->mg4.reset();
    state.tone->sx1.reset();
    state.tone->cx3.reset();
    state.tone->bt2.reset();
    state.tone->hg2.reset();
    state.tone->ax102.reset();
    state.tone->hx69.reset();
    state.tone->mq4.reset();
    state.tone->fr4.reset();
    state.tone->tb252.reset();
    state.tone->vs212.reset();
    if (state.tone->te2.sampleRate > 0.0)
        state.tone->te2.reset();
    if (state.tone->ar4.sampleRate > 0.0)
        state.tone->ar4.reset();
    if (state.tone->px5.sampleRate > 0.0)
        state.tone->px5.reset();
    state.tone->dl88.reset();
    state.tone->ox15.reset();
}

void prepareToneEngineOfType (ToneEngines& tone, EngineType type, double sampleRate)
{
    switch (type)
    {
        case EngineType::dl88:
            tone.dl88.prepare (sampleRate);
            break;
        case EngineType::ox15:
            tone.ox15.prepare (sampleRate);
            break;
        case EngineType::sx1:
            tone.sx1.prepare (sampleRate);
            break;
        case EngineType::cx3:
            tone.cx3.prepare (sampleRate);
            break;
        case EngineType::bt2:
            tone.bt2.prepare (sampleRate);
            break;
        case EngineType::hg2:
            tone.hg2.prepare (sampleRate);
            break;
        case EngineType::mg4:
            tone.mg4.prepare (sampleRate);
            break;
        case EngineType::vs212:
            tone.vs212.prepare (sampleRate);
            break;
        case EngineType::tp610:
            tone.tp610.prepare (sampleRate);
            break;
        default:
            break;   // the others prepare themselves at their first block, in place
    }
}

void prepareToneEngines (RackSlotState& state, double sampleRate)
{
    state.tone.make();
    // These size their buffers here, so an audio-thread prepare at the same rate reuses them.
    state.tone->dl88.prepare (sampleRate);
    state.tone->ox15.prepare (sampleRate);
    state.tone->sx1.prepare (sampleRate);
    state.tone->cx3.prepare (sampleRate);
    state.tone->bt2.prepare (sampleRate);
    state.tone->hg2.prepare (sampleRate);
}
