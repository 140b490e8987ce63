#pragma once

/** MM-1 mastering maximiser (kind 35). Only its latency lives here so far; the engine
    record and its processing join this file when the module is built. */

/** The limiter's look-ahead in samples at a sample rate (48000 when not above 0): a hop of
    max (16, round (256 r)) plus a window of max (64, round (2048 r)), r = rate / 48000. */
int mm1LookaheadSamples (double sampleRate) noexcept;

/** The delay of the linear-phase path in samples: the FIR centre delay round (1200 r),
    the band ring round (12 r), the look-ahead and the convolvers' block of 512. */
int mm1LatencySamples (double sampleRate) noexcept;
