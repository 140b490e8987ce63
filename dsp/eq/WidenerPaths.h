#pragma once

#include "dsp/eq/Widener.h"

#include <vector>

/** How the widener stage runs its two paths, the global widener and the chain of band
    wideners, and hands over between them.

    The band wideners run as one chain, in band order, each on the output of the one
    before. Each band's widener can lift its part of the image by some 20 dB, so many of
    them multiply to large gains that their rotations and mid/side weights then largely
    cancel. Faded in band by band, the chain would pass through partly faded states whose
    product cancels nothing: switching the bands on would blast the image tens of dB above
    where it settles. So the chain fades in and out as a whole, against the signal that
    enters it, and a band widener that starts while the chain fades starts at full.

    A chain that starts from silence first runs unheard until the lines of its effects
    hold the signal they read back, since a chain missing those reads cancels less than
    it will; a global widener that is playing keeps playing until then. In series, a
    band's lines fill with the output of the bands before it, settled only once their
    own lines hold what they read back: the wait is the sum of the bands' fills
    (widenerFillSeconds). A block in which both the input and the unheard chain stay below
    silentLevel ends that wait: the lines then hold what they will read back, and the
    chain fades in while nothing sounds. Otherwise the input would play uncut until
    the wait ran out, though the chain may take tens of dB from it. So does a block in
    which the unheard chain stays more than 80 dB (silentLevel) below a sounding input:
    the chain of random settings can take 100 dB and more from what the stages before
    it lift, and that input played uncut is a burst of all of it. With no global widener
    playing, any block in which the unheard chain comes out below its input ends the wait
    as well: what the wait guards against is a chain that, missing its reads, cancels
    less than it will and comes out louder than its input; one already quieter puts out
    less than the uncut input would. A global widener that is playing has an image of
    its own, and the wait plays that image instead of the input. There the chain's
    unfilled output ends no wait: it can come out far quieter in its first blocks than
    while its later lines fill with the earlier ones' unsettled output, which then swells
    it far over both images. In a block where it comes out below the global widener's
    image it is heard in that image's place all the same (faded in over 20 ms, dropped at
    once in a block where it does not), each sample a mix of the two, so that the wait
    never plays more than the global widener's image, nor that widener's often far
    lighter cut of what the stages before put out meanwhile where the chain takes more
    (playWait); once the lines are filled, the chain fades in from the share of it that
    was heard and the global widener out from the rest.

    While both paths run (a switch between global and bands mode, or the tail of one
    while the other starts), they run side by side on the same input and their changes
    add; with one fading out while the other fades in, the listener hears a crossfade
    between the two images, never one path run on the other's output. A global widener
    the filling chain holds on plays through the block in which the wait runs out, since
    the chain fades in only from the next: the two fades run together, and the input as
    it came is never part of the crossfade.

    Layout of the kept input (one block of the stage, n samples a row):

        kept[0]   left  as it entered the stage
        kept[1]   right as it entered the stage
        work[0]   left  copy the global widener runs on while the chain runs too
        work[1]   right copy
        unheard[0] left  the chain's output in a block it runs unheard
        unheard[1] right
*/
class WidenerPaths
{
public:
    /** Sizes the kept input for blocks of up to maxBlock samples (message thread, audio
        stopped) and resets. */
    void prepare (double sampleRate, int maxBlock);

    /** The chain fades from silence next time. */
    void reset() noexcept;

    /** Start of a block: whether the chain of band wideners should sound. Returns
        whether the chain runs in this block (wanted, or still fading out). */
    bool beginChain (bool chainWanted) noexcept;

    /** Whether a band widener that starts now may fade in by itself: only while the
        chain stands at full. Otherwise it starts at full and the chain's fade covers it. */
    bool chainAtFull() const noexcept { return chainFade >= 1.0 && chainTarget >= 1.0; }

    /** A band widener started with these settings: a chain that has not begun to fade in
        waits until its lines are filled, and then until those of every band running in
        the block (bandRuns) have filled one after another. */
    void bandStarted (const WidenerParams& params) noexcept;

    /** A band widener of the chain runs in this block with these settings. */
    void bandRuns (const WidenerParams& params) noexcept;

    /** Whether a playing global widener must keep playing: the chain that replaces it is
        still filling its lines, or filled them unheard in this block (after endChain) and
        fades in only from the next one. */
    bool holdsGlobal() const noexcept { return waitsForLines() || unheardInBlock; }

    /** The chain's fade, 0 .. 1. */
    double chainLevel() const noexcept { return chainFade; }

    /** Before the chain runs on the channels: keeps the stage input when the chain's fade
        or the global widener needs it. n must not exceed the prepared block size. */
    void keepInput (const float* left, const float* right, int n, bool globalRuns) noexcept;

    /** After the chain ran on the channels in place: its fade, applied against the input
        it started from. */
    void endChain (float* left, float* right, int n) noexcept;

    /** Runs the global widener: on the channels when the chain did not run in this
        block, else on the kept input, with its change added to the chain's output. In a
        block where the chain filled its lines unheard, its image plays, or the chain's
        unheard output where that came out below it (playWait). */
    void runGlobal (Widener& global, float* left, float* right, int n, const WidenerParams& params,
                    float fadeTarget) noexcept;

    /** Whether the chain has faded out, so that its band wideners may all stop. */
    bool chainSilent() const noexcept { return chainFade <= 0.0 && chainTarget <= 0.0; }

    /** Below this level (-80 dBFS) a sample counts as silence; a chain this far below
        its input makes nothing of it. */
    static constexpr float silentLevel = 1.0e-4f;

private:
    /** The chain is wanted but has not begun to fade in: it still fills its lines. */
    bool waitsForLines() const noexcept { return chainTarget > 0.0 && chainFade <= 0.0 && warmLeft > 0; }

    /** The wait beside a playing global widener, on its image in work: the chain's unheard
        output takes its place by the share chainHeard where it is the quieter. */
    void playWait (int n) noexcept;

    /** The larger magnitude of both channels' samples; infinite where one is not finite. */
    static float blockPeak (const float* left, const float* right, int n) noexcept;

    double sampleRate = 48000.0;
    double fadeStep = 1.0 / (0.02 * 48000.0);   // the wideners' own 20 ms fade
    int warmLeft = 0;                           // samples the starting chain still runs unheard
    bool bandStartedInBlock = false;            // a band widener started while the chain waits
    bool unheardInBlock = false;                // the chain ran unheard in this block
    float unheardPeak = 0.0f;                   // the unheard chain's peak in this block
    double chainHeard = 0.0;                    // the share of the unheard chain heard while it waits
    double blockFill = 0.0;                     // seconds: the fills of the bands run in this block
    double chainFade = 0.0, chainTarget = 0.0;
    bool chainRan = false, inputKept = false;
    bool globalPlays = false;   // a global widener runs in this block, beside the chain
    int capacity = 0;
    std::vector<float> kept[2], work[2], unheard[2];
};
