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
