#pragma once

#include "dsp/rack/RackSlotParams.h"

/** The latency in samples that a bay holding `kind` adds at a sample rate (the latency
    rule of its row in ModuleKinds.cpp), as the processor reports it to the host with
    "Rack Zero Delay" off. Kinds without latency give 0. The SX-1's latency depends on its
    settings, hence the snapshot. */
int rackKindLatencySamples (int kind, double sampleRate, const Sx1Params& sx1) noexcept;

/** The processor's rack latency: the sum over the bays' kinds, leaving out the latency
    kinds while "Rack Zero Delay" is on. Every bay counts, whatever its IN switch. */
int rackLatencySamples (const int (&bayKinds)[8], double sampleRate, bool rackZeroDelay,
                        const Sx1Params (&sx1)[8]) noexcept;
