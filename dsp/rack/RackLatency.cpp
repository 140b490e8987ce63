#include "dsp/rack/RackLatency.h"

#include "dsp/rack/Mm1Engine.h"
#include "dsp/rack/ModuleKinds.h"
#include "dsp/rack_tone/Ax102Engine.h"
#include "dsp/rack_tone/Bt2Engine.h"
#include "dsp/rack_tone/Cx3Engine.h"
#include "dsp/rack_tone/Hg2Engine.h"
#include "dsp/rack_tone/Hx69Engine.h"
#include "dsp/rack_tone/Nv73Engine.h"
#include "dsp/rack_tone/Ox15Engine.h"
#include "dsp/rack_tone/Sx1Engine.h"
#include "dsp/rack_tone/Te2Engine.h"
#include "dsp/rack_tone/Vs212Engine.h"

#include <cmath>

namespace
{
    /** The four-rate FIR families: 0 near 48 kHz, 1 near 44.1 kHz, 2 near 96 kHz,
        3 near 88.2 kHz; -1 from 150 kHz up. Ties go to the 48 kHz and 96 kHz families. */
    int rateClass4 (double fs) noexcept
    {
        if (fs >= 150000.0)
            return -1;
        if (fs >= 75000.0)
            return std::abs (fs - 96000.0) <= std::abs (fs - 88200.0) ? 2 : 3;
        return std::abs (fs - 48000.0) <= std::abs (fs - 44100.0) ? 0 : 1;
    }

    /** The nearest of the six fitted rates on a log scale; a tie keeps the lower index. */
    int fittedRate6 (double fs) noexcept
    {
        static constexpr double rates[] { 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
        const double rate = fs > 0.0 ? fs : 48000.0;
        int best = 0;
        double bestDistance = std::abs (std::log (rates[0] / rate));
        for (int i = 1; i < 6; ++i)
        {
            const double distance = std::abs (std::log (rates[i] / rate));
            if (distance < bestDistance)
            {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    }

    int pq1aLatency (double fs) noexcept
    {
        static constexpr int kernelLength[] { 511, 511, 127, 127 };
        static constexpr int baseDelay[] { 108, 118, 57, 57 };
        const int c = rateClass4 (fs);
        return c < 0 ? 0 : (kernelLength[c] - 1) / 2 + baseDelay[c];
    }

    int ar4Latency (double fs) noexcept
    {
        static constexpr int kernelLength[] { 257, 257, 65, 65 };
        const int c = rateClass4 (fs);
        return c < 0 ? 0 : ((kernelLength[c] - 1) / 2) / (c <= 1 ? 4 : 2);
    }
}

int rackKindLatencySamples (int kind, double fs, const Sx1Params& sx1) noexcept
{
    switch (kind)
    {
        case ModuleKind::sk1:   return fs < 60000.0 ? 4 : 0;   // 2x oversampling
        case ModuleKind::nv73:  return nv73LatencySamples (fs);
        case ModuleKind::mg4:   return fs < 60000.0 ? 59 : 55;
        case ModuleKind::vs212: return vs212LatencySamples (fs);
        case ModuleKind::gb4k:  return fs < 60000.0 ? 86 : 118;
        case ModuleKind::tp610: return fs < 60000.0 ? 86 : (fs < 130000.0 ? 82 : 39);
        case ModuleKind::hx69:  return hx69LatencySamples (fs > 0.0 ? fs : 48000.0);
        case ModuleKind::ax102: return ax102LatencySamples (fs);
        case ModuleKind::ox15:  return ox15LatencySamples (fs);
        case ModuleKind::cl13:  return 66;
        case ModuleKind::pq1a:  return pq1aLatency (fs);
        case ModuleKind::tb252: return 31;
        case ModuleKind::ar4:   return ar4Latency (fs);
        case ModuleKind::mm1:   return mm1LatencySamples (fs);
        case ModuleKind::rm1:   { static constexpr int byRate[] { 24, 24, 48, 48, 96, 96 }; return byRate[fittedRate6 (fs)]; }
        case ModuleKind::te2:   return te2LatencySamples (fs);
        case ModuleKind::ds1:   return (int) std::lround (0.015 * fs);   // look-ahead
        case ModuleKind::bt2:   return bt2LatencySamples (fs);
        case ModuleKind::sx1:   return sx1LatencySamples (fs, sx1);
        case ModuleKind::cx3:   return cx3LatencySamples (fs);
        case ModuleKind::hg2:   return hg2LatencySamples (fs);
        case ModuleKind::cm5511: { static constexpr int byRate[] { 29, 32, 59, 64, 118, 128 }; return byRate[fittedRate6 (fs)]; }

        default: return 0;
    }
}

int rackLatencySamples (const int (&bayKinds)[8], double sampleRate, bool rackZeroDelay,
                        const Sx1Params (&sx1)[8]) noexcept
{
    int total = 0;
    for (int bay = 0; bay < 8; ++bay)
    {
        const int kind = bayKinds[bay];
        if (rackZeroDelay && isLatencyKind (kind))
            continue;
        total += rackKindLatencySamples (kind, sampleRate, sx1[bay]);
    }
    return total;
}
