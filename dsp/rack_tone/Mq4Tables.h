#pragma once

/** The MQ-4's fitted tables, generated at build time by tools/gen_mq4_tables.cpp. Every
    section is b0, b1, b2, a0 (1), a1, a2, designed at the fitted rates 44.1, 48, 88.2 and
    96 kHz (in that order). */

/** The fixed main chain: 10 sections in series. */
extern const double mq4MainSections[4][10][6];
/** Five bands of three sections in series, each fed from the input. */
extern const double mq4BandSections[4][5][3][6];
/** One section per air frequency 2.5, 5, 10, 20, 40 kHz. */
extern const double mq4AirSections[4][5][6];
/** A band's weight at knob steps 0..20: 0 at 10, 1 at 20, slightly negative at 0. */
extern const double mq4BandWeights[5][21];
/** The air weight at knob steps 0..20: 0.0118 rising to 1. */
extern const double mq4AirWeights[21];
