#pragma once

#include "processor/ParameterCache.h"

class TAVIAudioProcessor;
namespace links { class LinkSet; }

/** Which phase modes the bands ask for, how long their kernels are and what latency they
    and the rest of the processor add. Read by the audio road's reconfiguration, the timer
    and the latency report. */

/** 1 below 60 kHz, 2 below 120 kHz, 4 below 240 kHz, else 8: how kernel lengths scale. */
int rateFactor (double sampleRate) noexcept;

/** The linear-phase kernel length of a resolution choice (0..4) at a rate. */
int linearPhaseLength (int resolutionIndex, double sampleRate) noexcept;
int linearPhaseResolution (const TAVIAudioProcessor&) noexcept;

/** Samples of the linear-phase kernel the settings ask for: its resolution's length with
    its lead-in, in every channel set it needs. */
int linearKernelSamples (const TAVIAudioProcessor&) noexcept;

/** The delay of a linear-phase kernel of `length` in `blocks` channel sets. */
int linearPhaseDelay (const TAVIAudioProcessor&, int length, int blocks) noexcept;

/** Whether the global phase mode is Zero latency (also without the parameter). */
bool isZeroLatencyMode (const TAVIAudioProcessor&) noexcept;

/** The editor's latency figure of the global phase mode: 1024 in the other modes, else 0. */
int phaseModeLatency (const TAVIAudioProcessor&) noexcept;

/** The band's phase mode: its own choice, or the global one when it follows it. */
int effectiveBandPhaseMode (const TAVIAudioProcessor&, int band) noexcept;
int effectiveBandPhaseMode (const ParameterCache&, int band) noexcept;

/** Whether the band goes into the linear-phase kernel: used, in Linear phase, not moving
    by itself, no stateful creative model and no stereo depth. */
bool isBandLinearPhaseEligible (const TAVIAudioProcessor&, int band) noexcept;
bool isBandLinearPhaseEligible (const ParameterCache&, const links::LinkSet&, int band) noexcept;

/** Whether any used band needs the linear-phase or the natural-phase engine. */
struct PhaseModesInUse { bool linear = false, natural = false; };
PhaseModesInUse phaseModesInUse (const TAVIAudioProcessor&) noexcept;

/** Channel sets of a phase mode's kernel: 2 when its bands mix Left/Right and Mid/Side
    placements on a stereo bus, else 1. */
int phaseModeSets (const TAVIAudioProcessor&, bool linearMode) noexcept;

/** The processor's whole latency in samples: phase modes, tonal/transient split and rack. */
int totalLatency (const TAVIAudioProcessor&) noexcept;
