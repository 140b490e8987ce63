#pragma once

#include "dsp/rack/RackSlotParams.h"
#include "dsp/rack_tone/Cx3Analysis.h"
#include "dsp/rack_tone/Cx3Fft.h"

#include <vector>

/** The CX-3's delay at a rate: the base latency of the nearest fitted rate scaled to the
    rate, and never less than the frame size, which is the transform's own delay. Rates
    of 0 or less count as 48 kHz. */
int cx3LatencySamples (double sampleRate) noexcept;

/** Dot product of two float arrays in four interleaved partial sums. */
float cx3Dot (const float* a, const float* b, int count) noexcept;

/** Sets an analyser up for a rate and frame size over the engine's transform, then
    clears it. Allocates. */
void cx3ConfigureAnalyser (Cx3Analyser& analyser, double sampleRate, int frameSize, const Cx3Fft& fft);

/** The CX-3 voice separator: the input is split bin by bin into ambience, voice and
    voice reverb, each with its level and mode. With latency it is a short-time
    transform with overlap-add; with "Rack Zero Delay" on, a minimum-phase FIR rebuilt
    from the same gains after every analysis frame. With "Stereo" off it processes the
    mid signal and writes it to both channels. Its readout is how far the ambience share
    of the power lies below the whole, in dB. */
struct Cx3Engine
{
    double sampleRate = 0.0;
    int frameSize = 0;
    Cx3Fft fft;
    Cx3Analyser analyser[2];
    std::vector<float> wetLine[2];
    int wetIndex = 0, extraDelay = 0;
    float readout = 0.0f;
    bool zeroLatency = false;
    Cx3KernelBank kernels;              // the FIR lengths, the two kernels per channel, the work buffer
    std::vector<float> firLine[2];      // 2 L each: every sample written twice, L apart
    int firPosition[2] {};
    std::vector<float> dryLine[2];
    int dryIndex[2] {};
    int latency = 0;

    // The output gain and the mix scale each frame's resynthesis (and each FIR kernel), so
    // a new setting comes in with the frames analysed under it, crossfaded by their
    // overlap. On the undelayed path the dry share is held on this line until the new
    // kernel plays and glides in over its crossfade, one mix a sample.
    std::vector<float> heldMix;
    int heldIndex = 0;
    bool heldPrimed = false;
    float mixNow = 0.0f, mixAim = 0.0f, mixStep = 0.0f;
    int glideLeft = 0;
    // The delayed path's dry share follows the frames' own crossfade: each frame carries
    // the mix it was analysed under, and the mix played is the overlap-add of the four
    // frames over the sample, window for window as their wet, then the extra delay.
    // Where the dry and a wet of the other sign nearly cancel, a glide of its own met the
    // frames' crossfade at other weights, and the moments between cancelled far less.
    float frameMix[4] {};         // newest first
    std::vector<float> mixLine;   // the extra delay, stepped with the wet line

    // Until a channel's first frame builds its kernel, both its kernels are the unit
    // impulse of the start, scaled by the frames' wet factor as a built kernel would be.
    bool kernelBuilt[2] {};
    // Set by restartUndelayed: the next undelayed block builds the kernels from the
    // analysis at once. Left to the first frame, the unit kernels played the whole input at
    // the wet gain for a hop, over settings that keep a component of it (11 to 16 dB over
    // both steady levels).
    bool kernelsFromAnalysis = false;
    // The right channel's analysis stands still while "Stereo" is off; switched on, it
    // takes up where the mid analysis is instead of playing what it held from long ago.
    bool analysedStereo = false;
    // Switched to the mid, the frames still under way were analysed per side: the right
    // channel plays the left's wet plus what its own pending wet differed by, so both
    // sides hear the setting they were analysed under until the mid's frames take over.
    std::vector<float> sidesTail;
    int tailPosition = 0, tailLeft = 0;

    /** Sizes everything for a rate and clears it; a rate that is not positive leaves the
        engine unprepared. Allocates only where the buffers must grow. */
    void prepare (double rate);

    /** resetSlotEngines: analysers, delay lines and kernels back to their start, when the
        engine has a rate. Never allocates. */
    void reset() noexcept;

    /** Into "Rack Zero Delay": the analysers go on as they are, the FIR lines start from
        silence and the first block builds each analysed channel's kernel from the gains
        its analysis holds. Never allocates. */
    void restartUndelayed() noexcept;

    void resetAnalysis (Cx3Analyser& a) noexcept;

    /** Both kernels of each channel back to a unit impulse, the FIR lines cleared. */
    void resetGains() noexcept;

    /** The wrapped-engine call: in place, numChannels 1 or 2, mix 0..1. An engine never
        prepared leaves the block untouched. */
    void process (float* const* channels, int numChannels, int numSamples, const Cx3Params& params,
                  const float* inRamp, float mix) noexcept;

private:
    template<bool ZeroLatency>
    void run (float* const* channels, int numChannels, int numSamples, const Cx3Params& params, const Cx3Levels& levels,
              const float* inRamp, float mix) noexcept;
    /** Samples from a setting's change to the middle of the undelayed path's mix glide,
        and the glide's length. */
    int settingDelay() const noexcept;
    int settingGlide() const noexcept;
    /** One sample of the held mix: the newest setting in, the dry share due out. */
    void advanceMix (float mix, int delay, int glide) noexcept;
    /** The mix of the frames the analyser's output sample at this frame position is
        overlap-added from (before the extra delay). */
    float framesMix (const Cx3Analyser& a) const noexcept;
    float firSample (int channel, float x) noexcept;
    void clearNonFinite() noexcept;
    /** Mono to stereo: the right channel's analysis, delay lines and FIR made a copy of
        the left's, each side's analysis frame refilled from its dry line and its level
        statistics moved to that side's level. No allocation. */
    void continueRightFromLeft() noexcept;
    /** How many samples of an analyser's input frame are filled. */
    static size_t framedSamples (const Cx3Analyser& a) noexcept;
    /** Stereo to mono: the one analysis goes on from the mean of both channels' input
        frames and statistics (at the mid's level); the wet still under way plays out per
        side (the delayed path) or from the mean of both FIR lines (undelayed). */
    void continueMidFromBoth (bool delayedPath) noexcept;
};
