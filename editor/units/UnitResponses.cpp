/*
 * Computes the frequency response in dB that the unit screen draws, on a logarithmic grid starting
 * at 20 Hz. Some kinds are calculated straight from the snapshot's parameters; the others read
 * filter sections out of an EngineMirror, a private slot state that designs itself by running the
 * real engine on a short silent block. The mirror must therefore be updated with a snapshot before
 * a curve is asked for with that same snapshot. Tables for ox15 and dl88 are kept in process-wide
 * caches that hold one entry each and have no lock, so callers must stay on one thread.
 */
#include "editor/units/UnitResponses.h"

#include "dsp/rack/RackSlotState.h"
#include "dsp/rack/SlotDispatch.h"
#include "dsp/rack_tone/Tb252Engine.h"
#include "editor/units/RackKindRows.h"
#include "editor/units/RackResponses.h"

#include <algorithm>
#include <cmath>

namespace unitcurves
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    /** The kinds whose curve reads designed engine sections. */
    bool needsMirror (int kind) noexcept
    {
        // This list has to match the kinds that absoluteResponseDb and the caches read from the
        // mirror. A kind left out would never be designed by update, and its curve would stay flat
        // or show old state. pq1a, tb252, px5 and bt2 are absent because their parameters alone
        // are enough.
        switch (kind)
        {
            case ModuleKind::mq4: case ModuleKind::fr4: case ModuleKind::mg4: case ModuleKind::vs212:
            case ModuleKind::tp610: case ModuleKind::cs4k: case ModuleKind::dl88: case ModuleKind::rm1:
            case ModuleKind::hg2: case ModuleKind::ox15: case ModuleKind::te2: case ModuleKind::ar4:
            case ModuleKind::ax102: case ModuleKind::hx69:
                return true;
            default:
                return false;
        }
    }

    double finiteOr0 (double v) noexcept { return std::isfinite (v) ? v : 0.0; }

    struct Ox15Cache
    {
        // Variants are clamped to 0..4 before the comparison, so -1 can never match and the first
        // request builds the table.
        int variant = -1, rateSet = -1;
        std::vector<double> values;
        int builds = 0;
    };
    struct Dl88Cache
    {
        int ir = -1;
        double rate = -1.0;
        std::vector<std::complex<double>> values;
        int builds = 0;
    };
    Ox15Cache& ox15Cache() { static Ox15Cache c; return c; }
    Dl88Cache& dl88Cache() { static Dl88Cache c; return c; }
}

double gridFrequency (int k) noexcept
{
    // Equal steps in k are equal frequency ratios, 80 steps to a decade: k = 0 gives 20 Hz, 80
    // gives 200 Hz, 160 gives 2 kHz and 240 gives 20 kHz.
    return 20.0 * std::pow (1000.0, (double) k / 240.0);
}

const std::vector<double>& gridFrequencies()
{
    static const std::vector<double> f = []
    {
        std::vector<double> v ((size_t) responsePoints);
        for (int k = 0; k < responsePoints; ++k)
            v[(size_t) k] = gridFrequency (k);
        return v;
    }();
    return f;
}

bool isResponseKind (int kind) noexcept
{
    return rackkinds::row (kind).unit.drawsResponse;
}

bool hasResponseModel (int kind) noexcept
{
    return isResponseKind (kind);
}

bool isRelativeKind (int kind) noexcept
{
    // These kinds are drawn relative to their own level at 1 kHz, so their curves show the shape
    // and not the overall gain.
    return kind == ModuleKind::vs212 || kind == ModuleKind::tp610 || kind == ModuleKind::cs4k
        || kind == ModuleKind::rm1 || kind == ModuleKind::ax102;
}

EngineMirror::EngineMirror() : state (std::make_unique<RackSlotState>()) {}
EngineMirror::~EngineMirror() = default;

void EngineMirror::update (const Snapshot& s)
{
    // Returning early leaves the last design in place, so switching to such a kind and back with
    // unchanged values needs no new run.
    if (! needsMirror (s.kind))
        return;
    // Written as a negated comparison so that a NaN rate also counts as unprepared.
    if (! (s.bayRate > 0.0))
    {
        // The bay has never been prepared: neither is the mirror, so its curves are flat.
        if (rate != 0.0)
        {
            state = std::make_unique<RackSlotState>();
            rate = 0.0;
        }
        designedKind = -1;
        return;
    }
    // The design key holds only kind and values, so a new rate has to clear designedKind;
    // otherwise the same settings would keep sections designed for the old rate.
    if (s.bayRate != rate)
    {
        state->sampleRate = s.bayRate;
        prepareSlotDelay (*state, s.bayRate);
        rate = s.bayRate;
        designedKind = -1;
    }
    // The floats are compared exactly, which works because the snapshot has already replaced NaN;
    // a NaN never equals itself and would force a redesign on each call.
    if (s.kind == designedKind && s.values == designedValues)
        return;
    designedKind = s.kind;
    designedValues = s.values;
    if (s.kind == ModuleKind::ox15)
        return;   // its curve needs only the kernel set its prepare chose

    // From silence, the engine starts its first block at its settings' targets, so one
    // short block designs what the bay plays once its glides settle.
    auto& tone = state->tone;
    // Only the engine about to run is reset. Without this it would carry on from the previous
    // design's state and might still be gliding when its sections are read.
    switch (s.kind)
    {
        case ModuleKind::mq4:   tone->mq4.reset(); break;
        case ModuleKind::fr4:   tone->fr4.reset(); break;
        case ModuleKind::mg4:   tone->mg4.reset(); break;
        case ModuleKind::vs212: tone->vs212.reset(); break;
        case ModuleKind::tp610: tone->tp610.reset(); break;
        case ModuleKind::cs4k:  tone->cs4k.reset(); break;
        case ModuleKind::dl88:  tone->dl88.reset(); break;
        case ModuleKind::rm1:   tone->rm1.reset(); break;
        case ModuleKind::hg2:   tone->hg2.reset(); break;
        case ModuleKind::te2:   tone->te2.reset(); break;
        case ModuleKind::ar4:   tone->ar4.reset(); break;
        case ModuleKind::ax102: tone->ax102.reset(); break;
        case ModuleKind::hx69:  tone->hx69.reset(); break;
        default:                resetSlotEngines (*state); break;
    }
    // A copy, because the snapshot is const and the engine type must be set for the kind being
    // designed.
    RackSlotParams params = s.params;
    params.engineType = moduleKindToDspType (s.kind);
    constexpr int n = 32;
    // The inputs are zeroed but the ramp is not, so the fill that follows is required. The
    // processed audio is discarded; what counts is the state the run leaves in the engines.
    float left[n] {}, right[n] {}, ramp[n];
    std::fill (ramp, ramp + n, 1.0f);
    float* channels[] { left, right };
    runSlotEngine (*state, channels, 2, n, params, ramp);
}

int ResponseCaches::ox15Variant (const Snapshot& s) noexcept
{
    if (! (s.value ("ox_path") >= 0.5f))
        return 4;
    // With the path value at 0.5 or above, the two switches form an index: EQ on and IPS on gives
    // 1, EQ off and IPS off gives 2, EQ on and IPS off gives 3.
    return (bayvalue::on (s.value ("ox_eq")) ? 1 : 0) + (bayvalue::on (s.value ("ox_ips")) ? 0 : 2);
}

int ResponseCaches::ox15RateSet (const EngineMirror& mirror) noexcept
{
    return mirror.preparedRate() > 0.0 ? mirror.bay().tone->ox15.rateSet : 1;
}

const std::vector<double>& ResponseCaches::ox15 (int variant, int rateSet)
{
    auto& c = ox15Cache();
    const int v = std::clamp (variant, 0, 4);
    // The grid never changes, so it is not part of the key. The returned reference is to the
    // single cached entry: a later call with another variant or rate set overwrites what it shows.
    if (v != c.variant || rateSet != c.rateSet)
    {
        c.values = rackresponse::ox15BuildResponseTable (v, gridFrequencies(), rateSet);
        c.variant = v;
        c.rateSet = rateSet;
        ++c.builds;
    }
    return c.values;
}

const std::vector<std::complex<double>>& ResponseCaches::dl88 (int ir, double rate)
{
    auto& c = dl88Cache();
    // One entry again, so alternating between two responses or two rates rebuilds the table on
    // each call.
    if (ir != c.ir || rate != c.rate)
    {
        c.values = rackresponse::dl88BuildResponseTable (ir, rate, gridFrequencies());
        c.ir = ir;
        c.rate = rate;
        ++c.builds;
    }
    return c.values;
}

int ResponseCaches::ox15Builds() noexcept { return ox15Cache().builds; }
int ResponseCaches::dl88Builds() noexcept { return dl88Cache().builds; }

double dl88ResponseAt (const std::vector<std::complex<double>>& table, int k, double blend, const EngineMirror& mirror,
                       double frequency) noexcept
{
    // An index outside the table counts as unity gain, which makes the blend 0 dB at any setting.
    const std::complex<double> h = k >= 0 && (size_t) k < table.size() ? table[(size_t) k] : std::complex<double> (1.0, 0.0);
    const double b = std::isfinite (blend) ? blend : 0.0;
    // Dry and filtered signals are summed as complex values, so phase matters: at b = 0.5, h = 0
    // gives about -6 dB, while h = -1 cancels completely and is held at -180 dB by the floor.
    const double mix = 20.0 * std::log10 (std::max (1.0e-9, std::abs ((1.0 - b) + b * h)));
    const double s = mirror.bay().tone->dl88.rate;
    double tilt = 0.0;
    if (s > 0.0 && mirror.preparedRate() > 0.0)
    {
        // Here z is the one-sample delay at the engine's own rate, not the snapshot's, since the
        // shelf sections belong to that engine. Adding the tilt in dB is the same as multiplying
        // the gains.
        const auto z = std::polar (1.0, -2.0 * pi * frequency / s);
        const auto& e = mirror.bay().tone->dl88;
        tilt = 20.0 * std::log10 (std::max (1.0e-12, std::abs (rackresponse::bayBiquadResponse (z, e.lfShelf)
                                                              * rackresponse::bayBiquadResponse (z, e.hfShelf))));
    }
    return mix + tilt;
}

double absoluteResponseDb (const Snapshot& s, const EngineMirror& mirror, double f)
{
    const auto& p = s.params;
    const auto& tone = mirror.bay().tone;
    // An unprepared mirror has no designed sections to read, so the kinds that depend on them
    // report a flat 0 dB.
    const bool prepared = mirror.preparedRate() > 0.0;
    switch (s.kind)
    {
        case ModuleKind::mq4:   return prepared ? rackresponse::mq4Response (tone->mq4, p.mq4, f) : 0.0;
        case ModuleKind::fr4:   return prepared ? rackresponse::fr4Response (tone->fr4, p.fr4, f) : 0.0;
        case ModuleKind::vs212: return prepared ? finiteOr0 (tone->vs212.gainDbAt (f)) : 0.0;
        case ModuleKind::tp610: return prepared ? finiteOr0 (tone->tp610.gainDbAt (f)) : 0.0;
        case ModuleKind::cs4k:  return prepared ? rackresponse::cs4kResponse (tone->cs4k, p.cs4k, f) : 0.0;
        case ModuleKind::rm1:   return prepared ? rackresponse::rm1Response (tone->rm1, f) : 0.0;
        case ModuleKind::te2:   return prepared ? rackresponse::te2Response (tone->te2, p.te2, f) : 0.0;
        case ModuleKind::ar4:   return prepared ? rackresponse::ar4Response (tone->ar4, p.ar4, f) : 0.0;
        case ModuleKind::ax102: return prepared ? rackresponse::ax102Response (tone->ax102, p.ax102, f) : 0.0;
        case ModuleKind::hx69:  return prepared ? rackresponse::hx69Response (tone->hx69, f) : 0.0;
        case ModuleKind::mg4:   return prepared ? rackresponse::mg4Response (tone->mg4, f) : 0.0;
        case ModuleKind::hg2:   return prepared ? rackresponse::hg2Response (tone->hg2, f) : 0.0;
        case ModuleKind::pq1a:  return rackresponse::pq1aResponse (p.pq1a, f, 192000.0);
        case ModuleKind::tb252:
        {
            float gains[Tb252Engine::bandCount];
            tb252Gains (p.tb252, gains);
            return rackresponse::tb252Response (gains, f, s.rate);
        }
        case ModuleKind::px5:   return rackresponse::px5Response (p.px5.main, p.px5.px_analog, f, s.rate);
        case ModuleKind::bt2:   return rackresponse::bt2Response (p.bt2, f);
        case ModuleKind::ox15:
            // Builds a table for just this one frequency and bypasses the cache, as the dl88 case
            // does. That suits a single query, but whole curves should go through the cached
            // tables.
            return rackresponse::ox15BuildResponseTable (ResponseCaches::ox15Variant (s), { f }, ResponseCaches::ox15RateSet (mirror))[0];
        case ModuleKind::dl88:
        {
            // The clamp keeps the rounded value well inside the range of int. The blend is a
            // percentage, so 50 becomes 0.5.
            const int ir = (int) std::lround (std::clamp (s.value ("y_ir"), -1.0e6f, 1.0e6f));
            return dl88ResponseAt (rackresponse::dl88BuildResponseTable (ir, s.rate, { f }), 0, s.value ("y_blend") * 0.01, mirror, f);
        }
        default:                return 0.0;
    }
}

double responseDbAt (const Snapshot& s, const EngineMirror& mirror, int k)
{
    // An index off either end gives the nearest end point instead of failing.
    const int kk = std::clamp (k, 0, responsePoints - 1);
    const double f = gridFrequency (kk);
    double out;
    switch (s.kind)
    {
        case ModuleKind::ox15:
        {
            const auto& t = ResponseCaches::ox15 (ResponseCaches::ox15Variant (s), ResponseCaches::ox15RateSet (mirror));
            out = (size_t) kk < t.size() ? t[(size_t) kk] : 0.0;
            break;
        }
        case ModuleKind::dl88:
        {
            const int ir = (int) std::lround (std::clamp (s.value ("y_ir"), -1.0e6f, 1.0e6f));
            const auto& t = ResponseCaches::dl88 (ir, s.rate);
            out = dl88ResponseAt (t, kk, s.value ("y_blend") * 0.01, mirror, f);
            break;
        }
        default:
            out = absoluteResponseDb (s, mirror, f);
            // A kind at +3 dB at 1 kHz and +5 dB here is drawn at +2 dB.
            if (isRelativeKind (s.kind))
                out -= absoluteResponseDb (s, mirror, 1000.0);
            break;
    }
    return std::isfinite (out) ? out : 0.0;
}

// Gives the same values as calling responseDbAt for each point, but fetches the cached table or
// the 1 kHz reference once instead of per point.
std::array<double, responsePoints> responseCurve (const Snapshot& s, const EngineMirror& mirror)
{
    std::array<double, responsePoints> out {};
    const auto& f = gridFrequencies();
    if (s.kind == ModuleKind::ox15)
    {
        const auto& t = ResponseCaches::ox15 (ResponseCaches::ox15Variant (s), ResponseCaches::ox15RateSet (mirror));
        for (int k = 0; k < responsePoints; ++k)
            out[(size_t) k] = (size_t) k < t.size() && std::isfinite (t[(size_t) k]) ? t[(size_t) k] : 0.0;
        return out;
    }
    if (s.kind == ModuleKind::dl88)
    {
        const int ir = (int) std::lround (std::clamp (s.value ("y_ir"), -1.0e6f, 1.0e6f));
        const auto& t = ResponseCaches::dl88 (ir, s.rate);
        const double blend = s.value ("y_blend") * 0.01;
        for (int k = 0; k < responsePoints; ++k)
        {
            const double v = dl88ResponseAt (t, k, blend, mirror, f[(size_t) k]);
            out[(size_t) k] = std::isfinite (v) ? v : 0.0;
        }
        return out;
    }
    // If the reference is not finite, each difference is not finite either, and the whole curve
    // falls back to 0 dB.
    const double reference = isRelativeKind (s.kind) ? absoluteResponseDb (s, mirror, 1000.0) : 0.0;
    for (int k = 0; k < responsePoints; ++k)
    {
        const double v = absoluteResponseDb (s, mirror, f[(size_t) k]) - reference;
        out[(size_t) k] = std::isfinite (v) ? v : 0.0;
    }
    return out;
}
}
