#pragma once

#include "dsp/eq/BandDetector.h"
#include "dsp/eq/BiquadTypes.h"

#include <array>

/** A band's spectral parts: two to eight bells spread over the band's range whose gains
    follow the programme's spectral balance. A part of the spectrum that stands out of
    the balance is turned down by its bell. */
struct BandSpectralParts
{
    static constexpr int maxParts = 8;

    int specParts = 0;
    std::array<float, maxParts> specPartFreq {}, specPartReduction {}, specPartGain {};
    float specPartQ = 0.0f;
    double specInverse[maxParts][maxParts] {};
    std::array<LevelFollower, maxParts> specPartFollowers {};
    std::array<BiquadCoeffs, maxParts> specPartBells {};
    SectionState specPartStates[2][maxParts] {};
    /** The bells' memories on the band's old filter while the band crossfades from it: the
        bells cut both filters, each on memories of its own, taken over from the running
        ones when the crossfade starts (as the old filter takes over the band's). */
    SectionState oldPartStates[2][maxParts] {};
    /** The layout the old filter's bells were taken over with. While it stands the old
        filter's bells follow the running ones; once the parts are laid out anew (another
        shape, range or count) the old filter keeps the bells it last played (heldOldBells)
        until its crossfade ends: left without them, its path gave up every cut at once
        under the fade's weight. */
    int oldParts = 0;
    float oldFirstFrequency = 0.0f, oldPartQ = 0.0f;
    std::array<BiquadCoeffs, maxParts> heldOldBells {};
    bool oldBellsHeld = false;
    /** The bells of the layout a new part count replaced, on memories of their own: the
        new bells start from rest and fade in over them, as switching at once from one set
        of bells to the other rang the band's output. */
    std::array<BiquadCoeffs, maxParts> fadingBells {};
    SectionState fadingStates[2][maxParts] {};
    int fadingParts = 0;
    int fadeLeft = 0, fadeLength = 0;   // sub-blocks
    float specMean = 0.0f;
    bool specMeanValid = false;

    /** Runs the bells in series over one channel's samples (while a new part count fades
        in, crossfaded from the replaced bells). */
    void runBells (int channel, double* samples, int numSamples) noexcept;
    /** The same on the old filter's memories: the running bells while the layout it was
        taken over with stands, then the ones it last played. */
    void runOldBells (int channel, double* samples, int numSamples) noexcept;
    /** A crossfade starts: the old filter's bells go on from the running memories, the
        new filter's start from rest. */
    void handBellStatesToOld() noexcept;
    /** The old filter's bells are the running ones: the layout it was taken over with stands. */
    bool oldLayoutStands() const noexcept;
    /** The running bells are about to change (laid out anew, or dropped): the old filter,
        while it plays them, keeps them as they are until its crossfade ends. */
    void holdOldBells() noexcept;
    void clearBellStates() noexcept;
};

double specCurve (double over, double amount) noexcept;
double specSensOffset (double sensitivity) noexcept;
double specAttackMs (double speed) noexcept;
double specReleaseMs (double speed) noexcept;

/** One sub-block's settings of a band's spectral parts, as the parameters give them. */
struct SpectralPartsSettings
{
    bool on = false;                 // off: the parts only release what they still hold
    int shape = 0;                   // the band's shape code
    double frequency = 1000.0, q = 1.0;
    double bandGainDb = 0.0;         // the band's own gain and its dynamic gain, which
    double dynamicGainDb = 0.0;      // together set how deep a part may cut
    double density = 50.0;           // 0..100: two to eight parts
    double amount = 6.0;             // dB, 0..24
    double sensitivity = 50.0;       // 0..100
    double speed = 0.5;              // 0..1
};

/** What a sub-block of the spectral parts left: whether every part is at rest, and the
    deepest reduction of any part (dB, at most 0). */
struct SpectralPartsOutcome
{
    bool idle = true;
    double deepest = 0.0;
};

/** One sub-block of m samples of the band's input (a, b by placement, as `detectLevel`):
    the parts laid out over the band's range (and designed anew when it moved), their
    levels measured while on, the reductions of the parts that stand out, and the bells'
    gains through the inverse of how the bells lift each other. Once off and fully
    released the parts are dropped (specParts 0). */
SpectralPartsOutcome runSpectralParts (BandSpectralParts&, const SpectralPartsSettings&, const float* a,
                                       const float* b, int numChannels, int place, int m,
                                       double sampleRate) noexcept;
