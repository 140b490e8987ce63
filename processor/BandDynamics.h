#pragma once

#include "dsp/eq/BandDetector.h"
#include "dsp/eq/BandSpectralParts.h"

struct BandStageView;
struct SubBlockContext;

/** What a band's control read for the rest of its chunk when its dynamics alone act on it:
    a Bell's detector on its own side chain, its settings moved by no link, no spectral
    parts. The chunk's later sub-blocks repeat the detector and gain step with these (the
    band's other settings held over the chunk, as an idle band's are). */
struct BandControlHold
{
    bool held = false;            // the last control found the band so
    bool onlyGainMoves = false;   // and its update had nothing but the gain to follow
    BandDynamicsSettings settings;
    bool external = false;   // the detector listens to the external side chain
    int place = 2;
    double frequency = 1000.0;
    double perRangeDb = 0.0;   // the range's reciprocal for the DYNAMICS source (0: none)
};

/** Everything band control keeps per band. */
struct BandDynamicsState
{
    LevelFollower follower;
    float bandDynGain = 0.0f;   // dB
    BandSpectralParts spectral;
    BandControlHold hold;
    DetectionAhead ahead;   // a held control's detection of its chunk's later sub-blocks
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

/** runBandControl again for a later sub-block of the chunk of a band whose control was
    held (state.hold.held): the detector and the dynamic gain with the held settings, and
    the same sources and display values. Returns false, having done nothing, when a link
    now moves one of the held settings (runBandControl then reads them anew). */
bool repeatBandControl (const BandStageView&, int band, const SubBlockContext&, BandDynamicsState&) noexcept;
