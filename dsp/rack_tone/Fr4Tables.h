#pragma once

/** The FR-4's band table, generated at build time by tools/gen_fr4_tables.cpp:
    [fitted rate 44.1, 48, 88.2, 96 kHz][band][step][section][b0, b1, b2, a0, a1, a2].
    Step k holds the band's boost at the folded knob position 0.51 + 0.01 k; a cut plays
    the same sections inverted. Each band minus one is positive real, so any sum of
    cutting bands has a stable inverse. */
extern const double fr4BandTable[4][4][50][2][6];
