#pragma once

#include "dsp/eq/BandDetector.h"
#include "dsp/eq/BandSpectralParts.h"

struct BandStageView;
struct SubBlockContext;

/** Everything band control keeps per band. */
struct BandDynamicsState
{
    LevelFollower follower;
    float bandDynGain = 0.0f;   // dB
    BandSpectralParts spectral;
};

/** The glide values a band's control step reads. */
struct BandGlideValues
{
    double frequency = 1000.0, q = 1.0, gainDb = 0.0;
};

/** Band control of one band in one sub-block: reads the band's dynamics, side-chain and
    spectral parameters (moved by their links) and runs the detector, the dynamic gain
    and the spectral parts with them. Writes the band's DYNAMICS, SIDE CHAIN and SPECTRAL
    sources and display values. Returns true when nothing of it runs (no detector, no
    spectral parts): the call only confirmed the band's control at rest, and another
    with the same settings would too. */
bool runBandControl (const BandStageView&, int band, const SubBlockContext&, BandDynamicsState&,
                     const BandGlideValues&) noexcept;
