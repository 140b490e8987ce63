#pragma once

#include "dsp/rack_tone/Cs4kEngine.h"
#include "dsp/rack_tone/Dl88Engine.h"
#include "dsp/rack_tone/Mg4Engine.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Pq1aEngine.h"
#include "dsp/rack_tone/Rm1Engine.h"
#include "dsp/rack_tone/Tp610Engine.h"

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
    Dl88Engine dl88;
    Ox15Engine ox15;
};
