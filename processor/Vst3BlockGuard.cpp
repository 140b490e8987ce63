#include "processor/Vst3BlockGuard.h"

#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
 #pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
 #pragma GCC diagnostic ignored "-Wextra-semi"
 #pragma GCC diagnostic ignored "-Wsign-conversion"
#endif
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace
{
    namespace Vst = Steinberg::Vst;
    using Steinberg::tresult;

    // The interface id of Vst::IAudioProcessor, spelled out here so that this file does
    // not need the id definitions that only JUCE's VST3 client compiles in.
    const Steinberg::TUID audioProcessorIid = INLINE_UID (0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);

    bool sameIid (const Steinberg::TUID a, const Steinberg::TUID b) noexcept
    {
        return std::memcmp (a, b, sizeof (Steinberg::TUID)) == 0;
    }

    // Room for the channel pointers of the split calls: more buses or channels than
    // this (far beyond the plug-in's own layouts) are not split but silenced.
    constexpr int maxBuses = 8;
    constexpr int maxChannels = 32;
}

struct Vst3BlockGuard::Layer final : public Vst::IAudioProcessor
{
    std::atomic<Vst::IAudioProcessor*> inner { nullptr };
    std::atomic<int> maxBlock { 0 };

    // JUCE's client walks the change flags of every parameter after each process call
    // that carries output parameter changes, though it only ever flags a change made
    // off the message thread. Every parameter change (any thread) counts here, after
    // JUCE's own listener has flagged it; while the count stands still there is nothing
    // to report and the call goes to JUCE without the output list. After a change the
    // list goes along for two calls, so a flag set a moment after the count still goes out.
    std::atomic<std::uint32_t> parameterChanges { 0 };
    std::uint32_t changesSeen = 0;
    int reportingCalls = 0;

    bool nothingToReport() noexcept
    {
        const auto count = parameterChanges.load (std::memory_order_acquire);
        if (count != changesSeen)
        {
            changesSeen = count;
            reportingCalls = 2;
        }
        if (reportingCalls == 0)
            return true;
        --reportingCalls;
        return false;
    }
    double sampleRate = 0.0;
    int sampleSize = Vst::kSample32;

    // The split calls' bus records and channel pointers, used only inside process.
    std::array<Vst::AudioBusBuffers, maxBuses> inputs {}, outputs {};
    std::array<std::array<void*, maxChannels>, maxBuses> inputPointers {}, outputPointers {};

    Vst::IAudioProcessor& target() const noexcept { return *inner.load (std::memory_order_acquire); }

    //==============================================================================
    // Identity and lifetime are the JUCE component's: this layer lives inside it.
    tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override { return target().queryInterface (wanted, obj); }
    Steinberg::uint32 PLUGIN_API addRef() override   { return target().addRef(); }
    Steinberg::uint32 PLUGIN_API release() override  { return target().release(); }

    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* ins, Steinberg::int32 numIns,
                                           Vst::SpeakerArrangement* outs, Steinberg::int32 numOuts) override
    {
        return target().setBusArrangements (ins, numIns, outs, numOuts);
    }

    tresult PLUGIN_API getBusArrangement (Vst::BusDirection dir, Steinberg::int32 index, Vst::SpeakerArrangement& arr) override
    {
        return target().getBusArrangement (dir, index, arr);
    }

    tresult PLUGIN_API canProcessSampleSize (Steinberg::int32 size) override { return target().canProcessSampleSize (size); }
    Steinberg::uint32 PLUGIN_API getLatencySamples() override { return target().getLatencySamples(); }
    tresult PLUGIN_API setProcessing (Steinberg::TBool state) override { return target().setProcessing (state); }
    Steinberg::uint32 PLUGIN_API getTailSamples() override { return target().getTailSamples(); }

    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& setup) override
    {
        const auto result = target().setupProcessing (setup);
        if (result == Steinberg::kResultOk)
        {
            sampleRate = setup.sampleRate;
            sampleSize = setup.symbolicSampleSize;
            maxBlock.store (std::max (0, (int) setup.maxSamplesPerBlock), std::memory_order_release);
        }
        return result;
    }

    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        const int limit = maxBlock.load (std::memory_order_acquire);
        Vst::IParameterChanges* const report = data.outputParameterChanges != nullptr && nothingToReport()
                                                 ? nullptr : data.outputParameterChanges;
        if (limit <= 0 || data.numSamples <= limit)
        {
            if (report == data.outputParameterChanges)
                return target().process (data);
            Vst::ProcessData quiet = data;
            quiet.outputParameterChanges = nullptr;
            return target().process (quiet);
        }

        if (data.numInputs > maxBuses || data.numOutputs > maxBuses || ! channelsFit (data.inputs, data.numInputs)
            || ! channelsFit (data.outputs, data.numOutputs))
        {
            silenceOutputs (data);
            return Steinberg::kResultOk;
        }

        Vst::ProcessContext context {};
        Vst::ProcessData part = data;
        part.inputs = data.inputs != nullptr ? inputs.data() : nullptr;
        part.outputs = data.outputs != nullptr ? outputs.data() : nullptr;

        const int total = data.numSamples;
        for (int start = 0; start < total; start += limit)
        {
            const bool first = start == 0, last = start + limit >= total;
            part.numSamples = std::min (limit, total - start);
            offsetBuses (data.inputs, data.numInputs, inputs, inputPointers, start);
            offsetBuses (data.outputs, data.numOutputs, outputs, outputPointers, start);

            // Parameter changes and events are taken in with the first part (JUCE's
            // client applies a block's parameter changes at its start anyway); what the
            // plug-in reports goes out with the last.
            part.inputParameterChanges = first ? data.inputParameterChanges : nullptr;
            part.inputEvents = first ? data.inputEvents : nullptr;
            part.outputParameterChanges = last ? report : nullptr;
            part.outputEvents = last ? data.outputEvents : nullptr;

            if (data.processContext != nullptr)
            {
                context = *data.processContext;
                advance (context, start);
                part.processContext = &context;
            }

            const auto result = target().process (part);
            if (result != Steinberg::kResultOk)
                return result;
        }
        return Steinberg::kResultOk;
    }

    //==============================================================================
    static bool channelsFit (const Vst::AudioBusBuffers* buses, Steinberg::int32 count) noexcept
    {
        for (int b = 0; buses != nullptr && b < count; ++b)
            if (buses[b].numChannels > maxChannels || buses[b].numChannels < 0)
                return false;
        return true;
    }

    void offsetBuses (const Vst::AudioBusBuffers* source, Steinberg::int32 count,
                      std::array<Vst::AudioBusBuffers, maxBuses>& buses,
                      std::array<std::array<void*, maxChannels>, maxBuses>& pointers, int start) noexcept
    {
        const size_t bytes = sampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float);
        for (int b = 0; source != nullptr && b < count; ++b)
        {
            buses[(size_t) b] = source[b];
            auto** channels = reinterpret_cast<void**> (source[b].channelBuffers32);
            if (channels == nullptr)
                continue;
            for (int c = 0; c < source[b].numChannels; ++c)
                pointers[(size_t) b][(size_t) c] = channels[c] == nullptr ? nullptr
                                                                          : static_cast<char*> (channels[c]) + bytes * (size_t) start;
            buses[(size_t) b].channelBuffers32 = reinterpret_cast<Vst::Sample32**> (pointers[(size_t) b].data());
        }
    }

    void advance (Vst::ProcessContext& context, int samples) const noexcept
    {
        context.projectTimeSamples += samples;
        context.continousTimeSamples += samples;
        const auto musical = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid;
        if ((context.state & musical) == musical && sampleRate > 0.0)
            context.projectTimeMusic += samples / sampleRate * context.tempo / 60.0;
    }

    void silenceOutputs (Vst::ProcessData& data) const noexcept
    {
        const size_t bytes = sampleSize == Vst::kSample64 ? sizeof (double) : sizeof (float);
        for (int b = 0; data.outputs != nullptr && b < data.numOutputs; ++b)
        {
            auto** channels = reinterpret_cast<void**> (data.outputs[b].channelBuffers32);
            for (int c = 0; channels != nullptr && c < data.outputs[b].numChannels; ++c)
                if (channels[c] != nullptr)
                    std::memset (channels[c], 0, bytes * (size_t) data.numSamples);
        }
    }
};

//==============================================================================
/** Counts every parameter change of the processor for the layer. Registered with the
    processor before JUCE's client registers its own listener, so it hears each change
    after JUCE has flagged it (processor listeners are called last-registered first). */
struct Vst3BlockGuard::ChangeCounter final : public juce::AudioProcessorListener
{
    explicit ChangeCounter (Layer& l) : layer (l) {}

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        layer.parameterChanges.fetch_add (1, std::memory_order_acq_rel);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    Layer& layer;
};

Vst3BlockGuard::Vst3BlockGuard (juce::AudioProcessor& owner)
    : processor (owner), layer (std::make_unique<Layer>()), counter (std::make_unique<ChangeCounter> (*layer))
{
    processor.addListener (counter.get());
}

Vst3BlockGuard::~Vst3BlockGuard()
{
    processor.removeListener (counter.get());
}

int Vst3BlockGuard::announcedBlockSize() const noexcept
{
    return layer->maxBlock.load (std::memory_order_acquire);
}

int32_t Vst3BlockGuard::queryIAudioProcessor (const Steinberg::TUID targetIid, void** obj)
{
    *obj = nullptr;
    if (! sameIid (targetIid, audioProcessorIid))
        return Steinberg::kNoInterface;

    // JUCE's VST3 component is the processor's play head for its whole life, and it is
    // the IAudioProcessor the layer forwards to.
    auto* juceProcessor = dynamic_cast<Vst::IAudioProcessor*> (processor.getPlayHead());
    if (juceProcessor == nullptr || juceProcessor == layer.get())
        return Steinberg::kNoInterface;

    layer->inner.store (juceProcessor, std::memory_order_release);
    layer->addRef();
    *obj = static_cast<Vst::IAudioProcessor*> (layer.get());
    return Steinberg::kResultOk;
}
