#pragma once

#include <juce_core/juce_core.h>

class DisplayInput;
class DisplayModel;

/** The band nodes' motion, once per frame over the model: a node that (re)appears starts
    from its band's parameters; nodes ease their frequency, gain and steepness towards the
    parameters and spring their Q (the dragged node sits on its parameters); the
    processor's live values of each band (dynamic gain, extra stages, modulation) are
    taken in. Also the short pop of the Q text after a Q change. */
class NodeAnimation
{
public:
    NodeAnimation (DisplayModel&, const DisplayInput&);

    /** The Q text's pop, 1 after a Q change, decaying with a 160 ms time constant. */
    float qFlash = 0.0f;

    /** A band that became used after its node had fully appeared starts from its
        parameters and fades in; an unused band loses its pick. True when any did. */
    bool followBandUse();
    /** One frame of node motion; true while something moves. */
    bool animateNodes (float step);

    /** A spring of angular frequency 26 per second and damping ratio 0.62 on ln Q, in
        up to 8 substeps; true while it moves. */
    static bool springQ (float step, float& shown, float& velocity, float target) noexcept;

private:
    DisplayModel& model;
    const DisplayInput& input;

    JUCE_DECLARE_NON_COPYABLE (NodeAnimation)
};
