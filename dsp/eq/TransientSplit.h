#pragma once

// The tonal/transient split: its parameter record and its two engines, the STFT engine
// of the natural and linear phase modes and the filter bank of the zero-latency mode.

#include "dsp/eq/TransientSplitBank.h"
#include "dsp/eq/TransientSplitFft.h"
#include "dsp/eq/TransientSplitParams.h"
