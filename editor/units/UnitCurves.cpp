/*
 * Turns one bay's parameter values into numbers for plotting: output level against input level,
 * multiband gain against frequency, the saturation transfer curve and the harmonics of a test
 * tone. A snapshot is taken first: it reads each live parameter once, cleans it, and fills the
 * engines' parameter records from that private copy. The curve functions then work from the
 * snapshot or from plain numbers and change neither, so a curve cannot mix old and new settings.
 * The range table behind the cleaning is built on first use and only read afterwards.
 */
#include "editor/units/UnitCurves.h"

#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/ChannelCompressor.h"
#include "dsp/rack/Cl13Engine.h"
#include "dsp/rack/Fet76Engine.h"
#include "dsp/rack/Gb4kEngine.h"
#include "dsp/rack/Opto2aEngine.h"
#include "dsp/rack/Opto2aModels.h"
#include "dsp/rack/RackFilters.h"
#include "dsp/rack/Rms160Engine.h"
#include "dsp/rack/Sk1LevelTable.h"
#include "dsp/rack/Tl17Engine.h"
#include "dsp/rack/Tube1bTapers.h"
#include "dsp/rack_tone/Cx3Tapers.h"
#include "editor/units/BayValueReaders.h"
#include "editor/units/RackKindRows.h"
#include "editor/units/RackLevelCurves.h"
#include "processor/EditorServices.h"
#include "processor/RackServices.h"
#include "processor/RackStage.h"

#include <algorithm>
#include <cmath>

namespace unitcurves
{
namespace
{
    constexpr double pi = 3.14159265358979323846;

    // Finiteness is tested before the clamp because std::clamp hands a NaN straight back; anything
    // not finite counts as 0 dB, no change.
    double finiteDb (float v) noexcept { return std::isfinite (v) ? std::clamp ((double) v, -48.0, 48.0) : 0.0; }

    /** Each bay parameter's range and default, from the kinds' parameter rows. */
    struct Ranges
    {
        // Three parallel arrays indexed by bayParamSuffixIndex; a suffix without a row of its own
        // keeps a default of 0.
        std::array<float, bayParamSuffixCount> lo {}, hi {}, fallback {};

        Ranges()
        {
            // Suffixes that no row describes keep these wide limits, so ordinary values pass and
            // an infinity still becomes finite.
            lo.fill (-1.0e30f);
            hi.fill (1.0e30f);
            for (int kind = 0; kind < moduleKindCount; ++kind)
            {
                const auto& table = baytable::kindTable (kind);
                for (int r = 0; r < table.count; ++r)
                {
                    const auto& row = table.rows[r];
                    if ((row.flags & baytable::sharedParameter) != 0)
                        continue;   // the kind that creates it holds its range and default
                    // A negative index means an unknown suffix; cast to size_t it would land far
                    // outside the arrays.
                    const int i = bayParamSuffixIndex (row.suffix);
                    if (i < 0)
                        continue;
                    // Ordering the two ends allows a row to run backwards: 10 to -10 is stored as
                    // -10 to 10. std::clamp requires its low limit not to exceed its high one.
                    lo[(size_t) i] = std::min (row.min, row.max);
                    hi[(size_t) i] = std::max (row.min, row.max);
                    fallback[(size_t) i] = row.defaultValue;
                }
            }
        }
    };

    const Ranges& ranges()
    {
        // The language runs this initialisation once even if several threads arrive together, so
        // later calls need no lock.
        static const Ranges r;
        return r;
    }

    // NaN needs its own branch, since every comparison with it is false and the clamp would let it
    // through. Infinities simply land on the end of the range.
    float sanitised (int i, float v) noexcept
    {
        const auto& r = ranges();
        if (std::isnan (v))
            return r.fallback[(size_t) i];
        return std::clamp (v, r.lo[(size_t) i], r.hi[(size_t) i]);
    }

    // Anything not finite, +infinity included, reads as -400 dB. The 1000 dB limit keeps later
    // powers finite: 10^(1000/20) is 1e50.
    double finiteLevel (double dB) noexcept { return std::isfinite (dB) ? std::clamp (dB, -1000.0, 1000.0) : -400.0; }

    // The floor bounds the logarithm: 1e-9 gives -180 dB and 1e-6 gives -120 dB. The argument
    // order matters, because std::max returns its first argument when the second is NaN, so a NaN
    // gain also ends at the floor.
    double dbOf (double gain, double floor) noexcept { return 20.0 * std::log10 (std::max (floor, gain)); }

    double cl13Level (const Cl13Params& p, double v) noexcept
    {
        const double c = std::pow (10.0, std::clamp ((double) p.cl_ceil, -24.0, 0.0) / 20.0);
        const double d = std::pow (10.0, std::clamp ((double) p.cl_in, 0.0, 12.0) / 20.0);
        // The clip curve works in units of the ceiling, so 1 means "at the ceiling". With cl_ceil
        // -6, cl_in 6 and v -12, the sum -12 + 6 + 6 is 0 dB and x is 1. The return line
        // multiplies by c to get back to absolute level.
        const double x = std::pow (10.0, v / 20.0) * d / c;
        const double y = cl13ClipCurve (x, p.cl_mode, std::clamp ((double) p.cl_lift, 0.0, 1.0) + 1.0);
        const double t = p.cl_os ? 0.9440608762859234 : 1.0;   // the oversampled path's -0.5 dB
        const double g = std::pow (10.0, std::clamp ((double) p.cl_out, -24.0, 24.0) / 20.0);
        return dbOf (std::abs (y * t) * c * g, 1.0e-9);
    }

    double gb4kLevel (const Gb4kParams& p, double v) noexcept
    {
        // The level each release setting's detector settles a steady tone at, relative to
        // the curve: "0.1 S", "0.3 S", "0.6 S", "1.2 S", "AUTO".
        constexpr double releaseOffsetDb[5] { 0.028, 0.04, 0.074, 0.134, 0.051 };
        // Only the curve's input moves with b_head: steps 0 to 6 add -12 to +12 dB, and step 3
        // adds nothing. At step 3 with v -10 and b_thr -10, x is -10 + 13.245 + 0.2455, about
        // 3.49.
        const double x = std::clamp (p.b_head, 0, 6) * 4.0 + 4.0 - 16.0 + v - 1.3245 * p.b_thr + 0.24550687955388362;
        const double g = gb4kGainReductionCurve (p.b_ratio, x);
        // The curve's result is subtracted, so a positive g lowers the level; the opto2a, fet76
        // and tl17 curves are added instead.
        return v - g + p.b_makeup + releaseOffsetDb[std::clamp (p.b_rel, 0, 4)];
    }

    // The curves below follow the level through the whole unit, as a settled tone hears
    // it: the drive into the gain element, the element's reduction and the output stage.

    double opto2aLevel (const Opto2aParams& p, double v) noexcept
    {
        const int m = p.o_model;
        const auto& model = opto2aModels[std::clamp (m, 0, opto2aModelCount - 1)];
        // Model 0 ignores the limit switch and stays on its compress curve.
        const bool limit = p.o_lim && m != 0;
        // This gain shifts only the point where the curve is read. With v -20 and e 5 the curve is
        // read at -15, and its result is added to -20.
        const float e = opto2aDetectorGain (m, limit, p.o_pr);
        const auto& curve = limit ? model.limitCurve : model.compressCurve;
        return v + lookupPiecewiseLinear ((float) (e + v), curve.xs, curve.ys, curve.count)
                 + opto2aOutputGainDb (m, p.o_gain);
    }

    double fet76Level (const Fet76Params& p, double v) noexcept
    {
        const auto& F = fet76Models[std::clamp (p.f_model, 0, 5)];
        // The shift b enters x and leaves again in out, so it alters the reduction but not the
        // plain gain. An f_head of 20 on a model with driveFlag reads the reduction 4 dB higher,
        // then takes those 4 dB off.
        const double b = F.driveFlag ? (double) p.f_head - 16.0 : 0.0;
        // The input curve counts from its value at 0.75, the output curve from its value at 0.75.
        const double x = v + fet76KnobGain (F.inputGain, p.f_in) - F.inputGain[60] + b;
        // The output stage restores the reference and headroom shifts, then adds the output knob.
        const double out = F.inputGain[60] - b + fet76KnobGain (F.outputGain, p.f_out) - F.outputGain[60];
        return x + fet76GainReductionCurve (F, p.f_ratio, (float) x) + out;
    }

    double tl17Level (const Tl17Params& p, double v) noexcept
    {
        const auto& U = tl17Models[std::clamp (p.u_model, 0, 1)];
        // The number of positions depends on the model, so the clamp must follow the choice of U;
        // pos then indexes inputOffset.
        const int pos = std::clamp (p.u_pos, 0, U.positionCount - 1);
        // Detented knobs read their nearest step unless Vernier is on; step 15 is the reference.
        const double x = v + tl17KnobGain (U.inputGain, p.u_in, p.u_vern) - U.inputGain[15] + p.u_head - 16.0 + U.inputOffset[pos];
        // The reference and the headroom shift cancel against x, but inputOffset is not taken
        // back: it moves the point on the reduction curve and also stays in the output level.
        const double out = U.inputGain[15] - (p.u_head - 16.0) + tl17KnobGain (U.outputGain, p.u_out, p.u_vern) - U.outputGain[15];
        return x + tl17GainReductionCurve (U, pos, (float) x) + out;
    }

    double tube1bLevel (const Tube1bParams& p, double v) noexcept
    {
        const auto curve = [&] (bool fix) { return levelcurves::tube1bTransferCurve (p.t_thr, p.t_ratio, fix, v); };
        double change;
        switch (p.t_mode)
        {
            case tube1bFix:
                change = curve (true);
                break;
            case tube1bMan:
                change = curve (false);
                break;
            // Any other mode follows whichever curve reduces more: changes of -3 and -5 dB give
            // -5.
            default: change = std::min (curve (false), curve (true)); break;
        }
        // An output gain knob at Off reads far below the range: the curve goes down with it.
        return v + std::max ((double) tube1bGainFromKnob (p.t_gain), -400.0) + change;
    }
}

// An unknown suffix returns 0, which a caller cannot tell from a stored 0.
float Snapshot::value (const char* suffix) const noexcept
{
    const int i = bayParamSuffixIndex (suffix);
    return i >= 0 ? values[(size_t) i] : 0.0f;
}

Snapshot takeSnapshot (const BayParamValues& bay, int kind, double currentRate, double bayRate) noexcept
{
    Snapshot s;
    s.kind = std::clamp (kind, 0, moduleKindCount - 1);
    // Later maths divides by this rate, so an unusable one becomes 48 kHz. bayRate keeps 0 in that
    // case, which still shows that no valid rate was given.
    s.rate = currentRate > 0.0 && std::isfinite (currentRate) ? currentRate : 48000.0;
    s.bayRate = bayRate > 0.0 && std::isfinite (bayRate) ? bayRate : 0.0;

    // One read of every value, so the curve sees one consistent set; the engine's own
    // conversions then run on that copy.
    std::array<std::atomic<float>, bayParamSuffixCount> copy;
    // The view holds pointers into the local copy, so it must not outlive this call; the snapshot
    // itself keeps plain floats. Relaxed stores are enough because the copy is local.
    BayParamValues view;
    for (int i = 0; i < bayParamSuffixCount; ++i)
    {
        const float v = sanitised (i, bay.get (i, 0.0f));
        s.values[(size_t) i] = v;
        copy[(size_t) i].store (v, std::memory_order_relaxed);
        view.values[(size_t) i] = &copy[(size_t) i];
    }

    // Defaults go in first because fillSlotParams is skipped for kinds that are not dispatched,
    // and levelCurveAt then reads these values.
    defaultSlotParams (s.params);
    if (isDispatchedKind (s.kind))
        fillSlotParams (s.params, s.kind, view, false);
    // Filled whatever the kind, so the multiband functions have their crossovers in any snapshot.
    fillSaturationParams (s.saturation, view);
    fillMultibandParams (s.multiband, view);
    return s;
}

// A bay outside 0 to 7 never reaches the arrays: it yields kind 0 with an empty value set, a rate
// of 48 kHz and a bayRate of 0.
Snapshot takeSnapshot (const EditorServices& processor, int bay)
{
    // The rate comes from the bay's published prepare, never from the plain doubles a
    // prepare on another thread rewrites.
    if (bay < 0 || bay > 7)
        return takeSnapshot (BayParamValues {}, 0, 0.0, 0.0);
    const double rate = processor.rack.rackSlots[(size_t) bay].preparedRate.load (std::memory_order_acquire);
    return takeSnapshot (processor.rack.params.bays[(size_t) bay], getBayKind (processor, bay), rate, rate);
}

// True for any kind, because levelCurveAt's default branch falls back to a plain soft-knee curve.
bool hasLevelCurveModel (int) noexcept
{
    return true;
}

// Input and result are both in dB. The input is made finite before the dispatch, and a result that
// is not finite leaves as -400, so callers can plot each value unchecked.
double levelCurveAt (const Snapshot& s, double inputDb) noexcept
{
    const double v = finiteLevel (inputDb);
    const auto& p = s.params;
    double out;
    switch (s.kind)
    {
        case ModuleKind::cm5511:    out = levelcurves::cm5511TransferCurve (p.cm5511, v); break;
        case ModuleKind::cl13:      out = cl13Level (p.cl13, v); break;
        case ModuleKind::gb4k:      out = gb4kLevel (p.gb4k, v); break;
        case ModuleKind::sk1:       out = sk1LevelAt (p.sk1.n_sat, v); break;
        case ModuleKind::xc8:
            out = levelcurves::xc8TransferCurve (p.xc8.x_ratio, p.xc8.x_knee, p.xc8.x_in, p.xc8.x_out, p.xc8.x_glink,
                                                 p.xc8.x_algo, p.xc8.x_sclink, p.xc8.x_brit, v);
            break;
        case ModuleKind::fc670:
            out = levelcurves::fc670TransferCurve (p.fc670.k_model, p.fc670.k_in, p.fc670.k_thr, p.fc670.k_dc, p.fc670.k_out, v);
            break;
        case ModuleKind::vodidu:
            out = levelcurves::vodiduTransferCurve (p.vodidu.v_mode, p.vodidu.v_in, p.vodidu.v_out, p.vodidu.v_min,
                                                    p.vodidu.v_mout, v);
            break;
        case ModuleKind::stardrift:
            out = levelcurves::stardriftTransferCurve (p.stardrift.e_ratio, p.stardrift.e_in, p.stardrift.e_out,
                                                       p.stardrift.e_head, v);
            break;
        case ModuleKind::dualComp:
            out = levelcurves::dualCompTransferCurve (p.dualComp.d_mode1, p.dualComp.d_in1, p.dualComp.d_out1,
                                                      p.dualComp.d_auto, v, p.dualComp.d_att1, p.dualComp.d_rel1);
            break;
        case ModuleKind::opto2a:    out = opto2aLevel (p.opto2a, v); break;
        case ModuleKind::fet76:     out = fet76Level (p.fet76, v); break;
        case ModuleKind::tl17:      out = tl17Level (p.tl17, v); break;
        case ModuleKind::tube1b:    out = tube1bLevel (p.tube1b, v); break;
        case ModuleKind::nv73:      out = levelcurves::nv73TransferCurve (p.nv73, v); break;
        case ModuleKind::rms160Compressor:
            // Only the part above the scaled threshold is reduced. A detector reading of -10 with
            // threshold -20 is 10.2 dB over, and a compAmount of 0.5 takes off 5.1 dB before the
            // makeup.
            out = v - std::max (0.0, (double) rms160DetectorCurve ((float) v) - 1.01 * p.threshold) * p.rms160.compAmount
                    + p.makeup;
            break;
        case ModuleKind::optoCompressor:
            // The opto cell never bends more sharply than its 9 dB knee.
            out = softKneeGainComputer ((float) v, p.threshold, std::max (1.0f, p.ratio), std::max (9.0f, p.knee)) + p.makeup;
            break;
        case ModuleKind::variMuCompressor:
            out = levelcurves::variMuTransferCurve (p.threshold, v) + p.makeup;
            break;
        // An amount of 0.0005 or less counts as off and pulls the curve down by 400 dB instead of
        // converting a value near zero.
        case ModuleKind::cx3:
            // A steady tone is all voice: its amount and the output gain, nothing else.
            out = v + (p.cx3.cx_voice <= 0.0005f ? -400.0 : (double) cx3AmountToDb (p.cx3.cx_voice)) + finiteDb (p.cx3.cx_out);
            break;
        default:
            // Kinds without a case use the curve from their own row if it has one. The ratio is
            // held at 1 or more in the fallback.
            if (const auto curve = rackkinds::row (s.kind).levelCurve)
                out = curve (p, v);
            else
                out = softKneeGainComputer ((float) v, p.threshold, std::max (1.0f, p.ratio), p.knee) + p.makeup;
            break;
    }
    return std::isfinite (out) ? out : -400.0;
}

// Bilinear lookup in a grid of 21 saturation rows, 0.05 apart, and 25 level columns, 3 dB apart
// from -60 to +12 dB. Inputs beyond the grid take the value at its edge. An input of -16.5 dB
// gives p 14.5, halfway between the -18 and -15 dB columns; saturation 0.33 gives q 6.6, row 6
// with weight 0.6 towards row 7.
double sk1LevelAt (double saturation, double inputDb) noexcept
{
    const auto& S = sk1LevelTable().levelDb;
    const double sat = std::isfinite (saturation) ? std::clamp (saturation, 0.0, 1.0) : 0.0;
    const double p = std::clamp ((finiteLevel (inputDb) + 60.0) / 3.0, 0.0, 24.0);
    const double q = 20.0 * sat;
    // Capping at 19 and 23 keeps i + 1 and j + 1 inside the table; at full saturation i is 19 with
    // weight 1, which is exactly row 20.
    const int i = std::min ((int) q, 19), j = std::min ((int) p, 23);
    const double a = S[i][j] + (S[i][j + 1] - S[i][j]) * (p - j);
    const double b = S[i + 1][j] + (S[i + 1][j + 1] - S[i + 1][j]) * (p - j);
    return a + (b - a) * (q - i);
}

// Linear magnitude of one band of a four-way split with fourth-order Linkwitz-Riley slopes; phase
// is not modelled.
float multibandBandResponse (int band, double frequency, const float (&crossovers)[3], double rate) noexcept
{
    const double fs = rate > 0.0 && std::isfinite (rate) ? rate : 48000.0;
    // Stopping just short of half the rate keeps the tangent finite and positive, and the lower
    // limit keeps the crossover's tangent, a divisor, away from zero.
    const auto held = [fs] (double f) { return std::isfinite (f) ? std::clamp (f, 1.0e-3, 0.4999 * fs) : 1000.0; };
    const double tf = std::tan (pi * held (frequency) / fs);
    const auto lowPass = [&] (int c)
    {
        // The ratio of tangents applies the bilinear transform's frequency warping. At the
        // crossover r is 1 and the gain 0.5, about -6 dB; at r = 2 it is 1/17, about -24.6 dB.
        const double r = tf / std::tan (pi * held (crossovers[c]) / fs);
        const double r4 = r * r * r * r;
        return 1.0 / (1.0 + r4);
    };
    const auto highPass = [&] (int c) { return 1.0 - lowPass (c); };
    // Middle bands multiply the high-pass of their lower crossover by the low-pass of their upper
    // one. An unknown band gives 0, which multibandBandLevelDb shows as -120 dB plus the offset.
    switch (band)
    {
        case 0:  return (float) lowPass (0);
        case 1:  return (float) (highPass (0) * lowPass (1));
        case 2:  return (float) (highPass (1) * lowPass (2));
        case 3:  return (float) highPass (2);
        default: return 0.0f;
    }
}

double multibandBandLevelDb (const Snapshot& s, int band, double frequency, double offsetDb) noexcept
{
    const float g = multibandBandResponse (band, frequency, s.multiband.crossover, s.rate);
    const double o = std::isfinite (offsetDb) ? std::clamp (offsetDb, -1000.0, 1000.0) : 0.0;
    // The floor applies before the offset, so a silent band still moves with it.
    return dbOf (g, 1.0e-6) + o;
}

float saturationTransfer (const Snapshot& s, float x) noexcept
{
    return saturationTransferFrom (s.value ("s_type"), s.value ("s_drive"), s.value ("s_auto"), s.value ("s_out"), x);
}

std::array<float, 161> saturationCurve (const Snapshot& s) noexcept
{
    std::array<float, 161> y {};
    // Steps of 0.0125 from -1 to 1, with index 80 exactly at x = 0.
    for (int i = 0; i <= 160; ++i)
        y[(size_t) i] = saturationTransfer (s, -1.0f + 2.0f * (float) i / 160.0f);
    return y;
}

// Index 0 is the fundamental, and each bar is relative to it: 0.005 against 0.5 gives -40 dB. A
// harmonic stronger than the fundamental stops at 0 dB.
double ToneAnalysis::barDb (int n) const noexcept
{
    if (n < 0 || n > 9)
        return -80.0;
    // The floor avoids a division by zero when the fundamental is absent.
    const double reference = std::max (1.0e-6, harmonics[0]);
    return std::clamp (20.0 * std::log10 (std::max (harmonics[(size_t) n], 1.0e-30) / reference), -80.0, 0.0);
}

// Passes one period of a half-scale sine through the saturation curve and correlates the result
// with harmonics 1 to 10. Exactly one period fills the 256 samples, so the harmonics do not leak
// into each other and no window is needed.
ToneAnalysis analyseTestTone (const Snapshot& s) noexcept
{
    ToneAnalysis a;
    for (int k = 0; k < 256; ++k)
        a.tone[(size_t) k] = saturationTransfer (s, (float) (0.5 * std::sin (2.0 * pi * k / 256.0)));
    for (int n = 1; n <= 10; ++n)
    {
        double re = 0.0, im = 0.0;
        for (int k = 0; k < 256; ++k)
        {
            re += a.tone[(size_t) k] * std::cos (2.0 * pi * n * k / 256.0);
            im -= a.tone[(size_t) k] * std::sin (2.0 * pi * n * k / 256.0);
        }
        // Scaling by 2/256 turns the sum into a peak amplitude: an unchanged tone sums to 64 and
        // gives 0.5. Harmonic n is stored at n - 1, the order barDb expects.
        a.harmonics[(size_t) (n - 1)] = 2.0 * std::sqrt (re * re + im * im) / 256.0;
    }
    return a;
}
}
