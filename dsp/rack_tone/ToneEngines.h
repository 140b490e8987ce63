#pragma once

#include "dsp/rack_tone/Ar4Engine.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Bt2Engine.h"
#include "dsp/rack_tone/Cs4kEngine.h"
#include "dsp/rack_tone/Cx3Engine.h"
#include "dsp/rack_tone/Dl88Engine.h"
#include "dsp/rack_tone/Fr4Engine.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Mg4Engine.h"
#include "dsp/rack_tone/Mq4Engine.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Px5Engine.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Tp610Engine.h"
#include "dsp/rack_tone/Vs212Engine.h"

#include <memory>

/** The tone engine records of one bay, held by value in its RackSlotState. Each kind's
    engine joins here as it is built. */
struct ToneEngines
{
    Nv73Engine nv73;
    Cs4kEngine cs4k;
    Pq1aEngine pq1a;
    Rm1Engine rm1;
    Tp610Engine tp610;
    Mg4Engine mg4;
    Sx1Engine sx1;
    Cx3Engine cx3;
    Bt2Engine bt2;
    Hg2Engine hg2;
    Ax102Engine ax102;
    Hx69Engine hx69;
    Mq4Engine mq4;
    Fr4Engine fr4;
    Tb252Engine tb252;
    Vs212Engine vs212;
    Te2Engine te2;
    Ar4Engine ar4;
    Px5Engine px5;
    Dl88Engine dl88;
    Ox15Engine ox15;
};

/** A bay's tone engines, held apart from its record: together they are some hundreds of
    kilobytes of filter state, which only a bay that holds a tone kind needs. A record made
    on its own has them from the start; the rack's records make them on the message thread
    for a tone kind and give them back for any other (RackSlotState's "without tone
    engines" form). While there are none, the tone dispatch stands in for the kind. */
class ToneEnginesHolder
{
public:
    struct Empty {};

    ToneEnginesHolder() : engines (std::make_unique<ToneEngines>()) {}
    explicit ToneEnginesHolder (Empty) noexcept {}

    /** Makes them, each as constructed, when there are none (message thread; allocates). */
    void make()
    {
        if (engines == nullptr)
            engines = std::make_unique<ToneEngines>();
    }
    /** Gives them back (message thread, while the audio thread runs none of them). */
    void release() noexcept { engines.reset(); }

    explicit operator bool() const noexcept { return engines != nullptr; }
    ToneEngines* operator->() noexcept { return engines.get(); }
    const ToneEngines* operator->() const noexcept { return engines.get(); }
    ToneEngines& operator*() noexcept { return *engines; }

private:
    std::unique_ptr<ToneEngines> engines;
};
