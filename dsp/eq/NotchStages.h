#pragma once

#include "dsp/eq/BiquadTypes.h"
#include "dsp/eq/StateVariableSection.h"

#include <array>
#include <cstdint>

/** A series of notches run as parallel resonators, one stage after the other.

    Every section of one notch carries the notch's zeros, so in a cascade the section at a
    wide notch's low edge lifts everything under the notch (up to some 130 dB at its own
    resonance) and the one at its high edge takes it back. Held still the two cancel;
    moved, the memories summed under one design meet the next, the cancellation fails and
    the band plays far over anything its settings give.

    Here the two sections that one prototype pole pair gives a notch (one under its centre,
    one over it) form a stage, split into partial fractions: a direct share of the stage's
    input plus one resonator per section, each the section's poles over a numerator of
    first degree, both fed the stage's input and summed. A stage's response is its
    prototype pair's alone, which no other stage has to take back, and a resonator's
    memory is its own poles' response to that input and nothing more; each runs in
    state-variable form, whose integrators stand for the signal whatever the
    coefficients. The stages in series are the same filter as the cascade. */
struct NotchStages
{
    static constexpr int maxSections = BiquadCascade::maxSections;

    /** False when the cascade runs as it is: no stages were asked for, or they could not
        be made (see makeNotchStages). */
    bool active = false;
    std::int32_t stageCount = 0;
    std::int32_t sectionCount = 0;
    // One past the last resonator of each stage, in the order the stages run. A notch's
    // resonators take the slots of its sections, its stages in the reverse of the
    // design's order (the sharpest resonance last); each runs on the states of its slot,
    // which a design of the same structure gives the same poles.
    std::array<std::int32_t, maxSections> stageEnd {};
    std::array<double, maxSections> direct {};   // each stage's direct share of its input
    std::array<StateVariableSection, maxSections> resonators {};
};

/** The stages of a cascade built as a series of notches: consecutive sections whose zeros
    agree form one notch, and each pair of its sections that one prototype pole pair gave
    (their poles a band-stop mapping's mirror images about the centre) one stage; any
    other section is a stage of its own. Leaves `stages` inactive (the cascade then runs
    as it is) when a section's poles are not strictly inside the unit circle or a share
    comes out too large to sum without losing the signal. */
void makeNotchStages (const BiquadCascade& cascade, NotchStages& stages) noexcept;

/** Filters m samples of one channel in place. states holds one entry per resonator,
    its two integrators as s1 and s2. */
void runNotchStages (const NotchStages& stages, SectionState* states, double* x, int m) noexcept;

/** Two channels at once, each on its own states: the same filter as one at a time (to
    rounding: its resonators' shares are summed in another order). */
void runNotchStages (const NotchStages& stages, SectionState* left, SectionState* right, double* x0, double* x1, int m) noexcept;
