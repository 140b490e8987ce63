#pragma once

#include "dsp/rack/FittedDynamics.h"
#include "dsp/rack/RackBayContext.h"
#include "dsp/rack/VodiduTables.h"

struct RackSlotParams;

/** One channel of the VODIDU: its detector filters, colour-stage emphasis and
    de-emphasis, mode tone filters and mean square. */
struct VodiduChannel
{
    fitted::Section sidechainPeak;
    fitted::Section emphasis[3];
    fitted::Section deemphasis[3];
    fitted::Section tone[4];          // high-pass, high shelf, low shelf, first-order high-pass
    fitted::Section detectorShelf;
    double meanSquare = 0.0;
};

/** The VODIDU compressor of a rack bay (two bays wide): one gain for both channels from
    the stronger detector, a colour stage driven by "THD", and fixed tone filters per mode
    ("Off" keeps the colour without compressing). */
struct VodiduEngine
{
    VodiduChannel channel[2];
    BiquadCoeffs sidechainPeak, detectorShelf;
    BiquadCoeffs emphasis[3], deemphasis[3];
    BiquadCoeffs toneHighPass, toneHighShelf, toneLowShelf, toneFirstOrder;
    double envelopeA = 0.0, envelopeB = 0.0;   // dB of reduction, shared by both channels
    double preparedRate = 0.0;                 // 0: not prepared
    float lastSidechain = -1.0f;               // -1: not designed
    int lastMode = -1;
    /** Samples left in which deeper reduction is taken at once, after the mode changed or
        the drive rose; the detector's drive (dB) the last block ran with and its peak
        level before that drive. */
    int catchSamples = 0;
    double lastDriveDb = 0.0, recentLevel = 0.0;
    double lastColourDb = 0.0;   // the gain into the colour stage's emphasis, less the reduction
    /** Set when a kind change starts the unit inside playing program: its first block
        takes the reduction of the level its detector meets in that block before the first
        sample, as after a raised drive. */
    bool settleOnStart = false;

    /** Back to silence and unprepared: the next block designs every filter. */
    void reset() noexcept;

    /** One block of the bay in place (numChannels clamped to 1..2); writes the bay's meters
        and returns the output level in dB. */
    static float process (VodiduEngine& e, const RackBayContext& state, float* const* channels, int numChannels, int numSamples,
                          const RackSlotParams& params, const float* ramp) noexcept;
};
