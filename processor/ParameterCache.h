#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

/** The parameters the audio path reads, looked up once by ID when the processor is
    built, so that nothing on the audio thread searches for a parameter. A value is the
    raw atomic plain value of the parameter; a parameter is its ranged object. An ID the
    layout does not have leaves its pointer null, and readers then fall back to that
    parameter's default behaviour. */
struct ParameterCache
{
    using Value = std::atomic<float>*;
    using Param = juce::RangedAudioParameter*;

    static constexpr int numBands = 100;
    static constexpr int numBays = 8;

    // Global stereo widener (filled through a binding list) and the two mode switches.
    struct Widener
    {
        Value on {}, width {}, fx {}, fxType {}, mix {}, shift {}, tight {}, delay {}, size {},
              warm {}, rotation {}, pan {}, bass {}, bassFreq {}, bassGain {}, level {}, mode {};
    } widener;
    Value phaseModuleMode {};

    // Per-band values in the audio path's row order.
    struct Band
    {
        Value rotation {}, invert {};
        Value width {}, depth {};
        Value wRot {}, wPan {}, wLevel {}, wFx {}, wFxType {}, wMix {}, wShift {}, wTight {}, wDelay {}, wSize {}, wWarm {};
        Value freq {}, gain {}, q {}, type {}, slope {}, place {}, on {}, used {};
        Value dyn {}, dynRange {}, dynThr {}, dynAtt {}, dynRel {}, dynAuto {};
        Value scExt {}, scFree {}, scLo {}, scHi {}, solo {};
        Value spec {}, specDen {}, specAmt {}, specSens {}, specSpeed {}, specTilt {};
        Value lfo {}, lfoTarget {}, lfoShape {}, lfoSync {}, lfoDiv {}, lfoRate {}, lfoDepth {};
        Value phaseMode {};
        std::array<Value, 15> creative {};      // "adv" .. "adv_thick" in layout order
        Value custom {};
        Value ttMode {}, satOn {}, satModel {}, satDrive {}, satMix {}, satOut {}, ttT {}, ttN {};
        Param freqParam {}, gainParam {}, qParam {};
    };
    std::array<Band, numBands> bands;

    /** Per band: how many times one of its Value slots took a new value, counted after
        the value is stored (the processor's parameter-change notice, which follows the
        tree state's store). A band whose count stands as when its values were last read
        has the same values, and the audio thread need not read them again. */
    std::array<std::atomic<std::uint32_t>, numBands> bandChanges {};

    ParameterCache();
    ~ParameterCache();
    ParameterCache (const ParameterCache&) = delete;
    ParameterCache& operator= (const ParameterCache&) = delete;

    Value outGain {}, inGain {};

    struct Spectral
    {
        Value maskOn {}, maskAmount {}, maskAuto {}, maskAtt {}, maskRel {}, maskMode {};
        Value resOn {}, resAmount {}, resAuto {}, resAtt {}, resRel {}, resMode {};
        Value resLo {}, maskLo {}, maskHi {}, resHi {};
        Value harmonicsOn {};
        Value ttOn {}, ttSep {}, ttDecay {}, ttOutT {}, ttOutN {}, ttSoloT {}, ttSoloN {};
    } spectral;

    /** The parameters that modulation links move, per target kind: one per band for the
        per-band targets, the global row for the others; null where a target has none. */
    static constexpr int numModTargets = 39;
    std::array<std::array<Param, numModTargets>, numBands> bandModTargets {};
    std::array<Param, numModTargets> globalModTargets {};

    Param modTargetParam (int band, int target) const noexcept
    {
        if (target < 0 || target >= numModTargets)
            return nullptr;
        if (band >= 0 && band < numBands && bandModTargets[(size_t) band][(size_t) target] != nullptr)
            return bandModTargets[(size_t) band][(size_t) target];
        return globalModTargets[(size_t) target];
    }

    struct Envelope
    {
        Value lo {}, hi {}, attack {}, release {}, sensitivity {}, targetBand {}, macro {};
    } envelope;

    /** Every bay parameter of one bay, indexed like the bay suffix table. */
    struct Bay
    {
        Value type {}, on {};
    };
    std::array<Bay, numBays> bays;

    struct Globals
    {
        Value bypass {}, autoGain {}, midOff {}, sideOff {}, leftOff {}, rightOff {};
        Value phaseMode {}, linearResolution {}, rackZero {}, phaseInvert {};
    } globals;

    /** Looks every pointer up in the audio path's row order; `beforeGlobals` runs between
        the band parameter objects and the global flags (the undo history attaches there). */
    void fill (juce::AudioProcessorValueTreeState& tree, const std::function<void()>& beforeGlobals = {});

private:
    /** Counts into bandChanges: the band of each parameter index, -1 for the others. */
    struct ChangeWatch final : public juce::AudioProcessorListener
    {
        ChangeWatch (ParameterCache& c, juce::AudioProcessor& p)
            : cache (c),
              processor (p)
        {
        }
        ~ChangeWatch() override { processor.removeListener (this); }
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            if (index >= 0 && index < (int) bandOfIndex.size() && bandOfIndex[(size_t) index] >= 0)
                cache.bandChanges[(size_t) bandOfIndex[(size_t) index]].fetch_add (1, std::memory_order_release);
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { }

        ParameterCache& cache;
        juce::AudioProcessor& processor;
        std::vector<std::int8_t> bandOfIndex;
    };
    std::unique_ptr<ChangeWatch> changeWatch;
};

/** The band creative-model suffixes in layout order. */
extern const char* const creativeParamSuffixes[15];
