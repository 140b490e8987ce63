#pragma once

// The content of the three embedded data files, made from closed-form designs with fixed
// seeds, so every run writes the same bytes:
//
//   dl88_ir.bin    ("DLIR" v2) 126 colour responses at 44.1/48/88.2/96 kHz: a direct
//                  path, early reflections and a bank of decaying modes, each defined in
//                  seconds and sampled per rate, normalised to unit energy.
//   dl88_noise.bin ("DLNZ") 48 kHz, 32 s loops: mains hum (50 Hz and harmonics, all
//                  periodic over the loop) and gently tilted hiss, filtered circularly so
//                  the loop joins without a step.
//   ox_tables.bin  ("OXTB" v3) a 127-tap windowed-sinc interpolation kernel and a 65-tap
//                  half-band (each summing to 2), the soft-clip table, per rate set nine
//                  minimum-phase tape-path responses (input path, then record/playback
//                  pairs for two speeds x two equalisation standards; the playback
//                  emphasis is the exact inverse of the record emphasis), four B-spline
//                  saturation curves and sixteen hiss-shaping responses.
//
// Header-only so that the tests can rebuild the bytes and compare them with what the
// build embedded.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

namespace embedded_data_gen
{
    using Bytes = std::vector<uint8_t>;

    struct Writer
    {
        Bytes b;
        void u32 (uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) (v >> (8 * i))); }
        void i32 (int32_t v) { u32 ((uint32_t) v); }
        void f32 (float v) { uint32_t u; std::memcpy (&u, &v, 4); u32 (u); }
        void i16 (int16_t v) { b.push_back ((uint8_t) ((uint16_t) v & 0xff)); b.push_back ((uint8_t) ((uint16_t) v >> 8)); }
        void tag (const char* t) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) t[i]); }
    };

    /** splitmix64: a small generator whose sequence is fixed by its seed on every platform. */
    struct Rng
    {
        uint64_t s;
        explicit Rng (uint64_t seed) : s (seed) {}
        uint64_t next()
        {
            uint64_t z = (s += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return z ^ (z >> 31);
        }
        double uniform() { return (double) (next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
        double range (double lo, double hi) { return lo + (hi - lo) * uniform(); }
        double gauss() { return (uniform() + uniform() + uniform() + uniform() - 2.0) * 1.7320508075688772; }
    };

    constexpr double twoPi = 2.0 * M_PI;
    constexpr int dlirResponses = 126;
    constexpr double dlirRates[4] = { 44100.0, 48000.0, 88200.0, 96000.0 };
    constexpr double dlirShortest = 6107.0 / 44100.0;   // seconds
    constexpr double dlirLongest = 24373.0 / 96000.0;

    // ---------------------------------------------------------------- DLIR

    struct Mode { double f, t60, amp, phase[2]; };
    struct Reflection { double t, gain[2]; };
    struct ColourDesign
    {
        double seconds;
        bool stereo;
        std::vector<Mode> modes;
        std::vector<Reflection> reflections;
    };

    inline ColourDesign colourDesign (int n)
    {
        Rng r (0x444c4952ull * 1000003ull + (uint64_t) n);
        ColourDesign d;
        d.seconds = n == 0 ? dlirShortest : n == dlirResponses - 1 ? dlirLongest
                                                                    : r.range (dlirShortest, dlirLongest);
        d.stereo = (n % 2) == 0;
        const int modes = 10 + (int) (r.uniform() * 8.0);
        for (int k = 0; k < modes; ++k)
        {
            Mode m;
            m.f = 60.0 * std::pow (200.0, r.uniform());               // 60 Hz .. 12 kHz
            m.t60 = d.seconds * r.range (0.15, 0.6) / std::sqrt (m.f / 1000.0 + 0.3);
            m.amp = r.range (0.2, 1.0) / std::sqrt (modes);
            m.phase[0] = r.range (0.0, twoPi);
            m.phase[1] = r.range (0.0, twoPi);
            d.modes.push_back (m);
        }
        const int refl = 3 + (int) (r.uniform() * 5.0);
        for (int k = 0; k < refl; ++k)
        {
            Reflection e;
            e.t = r.range (0.0007, 0.025);
            e.gain[0] = r.range (-0.5, 0.5) * std::exp (-e.t / 0.02);
            e.gain[1] = r.range (-0.5, 0.5) * std::exp (-e.t / 0.02);
            d.reflections.push_back (e);
        }
        return d;
    }

    inline int colourLength (const ColourDesign& d, double rate) { return (int) std::ceil (d.seconds * rate - 1e-9); }

    /** One channel of a response at a rate, unit energy over both channels. */
    inline void renderColour (const ColourDesign& d, double rate, std::vector<double>* out, int channels)
    {
        const int L = colourLength (d, rate);
        for (int c = 0; c < channels; ++c)
        {
            auto& h = out[c];
            h.assign ((size_t) L, 0.0);
            h[0] = 1.0;
            for (const auto& e : d.reflections)
            {
                const int at = (int) std::lround (e.t * rate);
                if (at > 0 && at < L)
                    h[(size_t) at] += e.gain[c];
            }
            for (const auto& m : d.modes)
            {
                if (m.f > 0.45 * rate)
                    continue;
                // Recursive oscillator: a decaying phasor advanced by one complex product.
                const double decay = std::exp (-6.907755278982137 / (m.t60 * rate));
                const std::complex<double> step = std::polar (decay, twoPi * m.f / rate);
                std::complex<double> p = std::polar (m.amp, m.phase[c]);
                for (int i = 0; i < L; ++i)
                {
                    h[(size_t) i] += p.real() * (i == 0 ? 0.0 : 1.0);
                    p *= step;
                }
            }
            // Half-cosine fade over the last tenth so the end carries no step.
            const int fade = std::max (1, L / 10);
            for (int i = 0; i < fade; ++i)
                h[(size_t) (L - fade + i)] *= 0.5 * (1.0 + std::cos (M_PI * (i + 1) / fade));
        }
        double energy = 0.0;
        for (int c = 0; c < channels; ++c)
            for (double v : out[c])
                energy += v * v;
        const double g = 1.0 / std::sqrt (energy / channels);
        for (int c = 0; c < channels; ++c)
            for (double& v : out[c])
                v *= g;
    }

    /** Block-scaled int16: every run of 16 samples shares one float scale. */
    inline void writeScaledBlock (Writer& w, const std::vector<double>& h)
    {
        const int L = (int) h.size();
        const int blocks = (L + 15) / 16;
        std::vector<float> scales ((size_t) blocks);
        for (int b = 0; b < blocks; ++b)
        {
            double peak = 0.0;
            for (int k = b * 16; k < std::min (L, b * 16 + 16); ++k)
                peak = std::max (peak, std::abs (h[(size_t) k]));
            scales[(size_t) b] = (float) (peak / 32767.0);
            w.f32 (scales[(size_t) b]);
        }
        for (int k = 0; k < L; ++k)
        {
            const float s = scales[(size_t) (k / 16)];
            const double q = s > 0.0f ? std::round (h[(size_t) k] / s) : 0.0;
            w.i16 ((int16_t) std::clamp (q, -32767.0, 32767.0));
        }
    }

    inline Bytes makeDlir()
    {
        Writer w;
        w.tag ("DLIR");
        w.u32 (2);
        w.i32 (4);
        std::vector<ColourDesign> designs;
        for (int n = 0; n < dlirResponses; ++n)
            designs.push_back (colourDesign (n));
        std::vector<double> ch[2];
        for (double rate : dlirRates)
        {
            w.u32 ((uint32_t) rate);
            w.i32 (dlirResponses);
            for (const auto& d : designs)
            {
                const int channels = d.stereo ? 2 : 1;
                renderColour (d, rate, ch, channels);
                w.i32 ((int32_t) ch[0].size());
                w.i32 (channels);
                for (int c = 0; c < channels; ++c)
                    writeScaledBlock (w, ch[c]);
            }
        }
        return std::move (w.b);
    }

    // ---------------------------------------------------------------- DLNZ

    constexpr uint32_t dlnzRate = 48000;
    constexpr uint32_t dlnzFrames = 1536000;   // 32 s

    inline Bytes makeDlnz()
    {
        const int N = (int) dlnzFrames;
        std::vector<double> hum[2], hiss[2];
        // Hum: 50 Hz with decaying odd-rich harmonics and a slow 0.25 Hz swell (8 periods
        // per loop); every component has a whole number of periods in the loop.
        const double harm[8] = { 1.0, 0.35, 0.5, 0.12, 0.25, 0.06, 0.12, 0.04 };
        for (int c = 0; c < 2; ++c)
        {
            hum[c].assign ((size_t) N, 0.0);
            for (int i = 0; i < N; ++i)
            {
                const double t = (double) i / dlnzRate;
                double v = 0.0;
                for (int k = 0; k < 8; ++k)
                    v += harm[k] * std::sin (twoPi * 50.0 * (k + 1) * t + 0.7 * k + 0.3 * c);
                hum[c][(size_t) i] = v * (1.0 + 0.15 * std::sin (twoPi * 0.25 * t + c));
            }
        }
        // Hiss: white noise through a gentle rise (first-order high shelf) and a soft top,
        // run twice round the loop so the filter state at the seam is the loop's own.
        for (int c = 0; c < 2; ++c)
        {
            Rng r (0x444c4e5aull + (uint64_t) c * 7919ull);
            std::vector<double> white ((size_t) N);
            for (auto& v : white)
                v = r.gauss();
            hiss[c].assign ((size_t) N, 0.0);
            double lp = 0.0, top = 0.0;
            const double aLp = std::exp (-twoPi * 1500.0 / dlnzRate);
            const double aTop = std::exp (-twoPi * 16000.0 / dlnzRate);
            for (int pass = 0; pass < 2; ++pass)
                for (int i = 0; i < N; ++i)
                {
                    const double x = white[(size_t) i];
                    lp = (1.0 - aLp) * x + aLp * lp;
                    const double rise = x - 0.6 * lp;            // +8 dB above ~1.5 kHz
                    top = (1.0 - aTop) * rise + aTop * top;
                    if (pass == 1)
                        hiss[c][(size_t) i] = top;
                }
        }
        auto peakOf = [] (const std::vector<double>* p)
        {
            double m = 0.0;
            for (int c = 0; c < 2; ++c)
                for (double v : p[c])
                    m = std::max (m, std::abs (v));
            return m;
        };
        const double humPeak = peakOf (hum), hissPeak = peakOf (hiss);
        // Full-scale levels at 0 dB on the level knobs: hum peaks at -60 dBFS; hiss is
        // stored at its peak, which sits about 12 dB over its RMS, at -66 dBFS.
        const float humScale = (float) (std::pow (10.0, -60.0 / 20.0) / 32767.0);
        const float hissScale = (float) (std::pow (10.0, -66.0 / 20.0) / 32767.0);

        Writer w;
        w.b.reserve (20 + 8 * (size_t) N);
        w.tag ("DLNZ");
        w.u32 (dlnzRate);
        w.u32 (dlnzFrames);
        w.f32 (humScale);
        w.f32 (hissScale);
        for (int c = 0; c < 2; ++c)
            for (double v : hum[c])
                w.i16 ((int16_t) std::lround (v / humPeak * 32767.0));
        for (int c = 0; c < 2; ++c)
            for (double v : hiss[c])
                w.i16 ((int16_t) std::lround (v / hissPeak * 32767.0));
        return std::move (w.b);
    }

    // ---------------------------------------------------------------- OXTB

    struct Biquad { double b0, b1, b2, a1, a2; };

    inline Biquad rbj (int type, double f, double gainDb, double q, double fs)
    {
        // type 0 peak, 1 low shelf, 2 high shelf (shelf slope 1 when q <= 0)
        const double A = std::pow (10.0, gainDb / 40.0);
        const double w = twoPi * f / fs, c = std::cos (w), s = std::sin (w);
        const double alpha = q > 0.0 ? s / (2.0 * q) : s / 2.0 * std::sqrt (2.0);
        double b0, b1, b2, a0, a1, a2;
        if (type == 0)
        {
            b0 = 1 + alpha * A; b1 = -2 * c; b2 = 1 - alpha * A;
            a0 = 1 + alpha / A; a1 = -2 * c; a2 = 1 - alpha / A;
        }
        else
        {
            const double sq = 2.0 * std::sqrt (A) * alpha;
            if (type == 1)
            {
                b0 = A * ((A + 1) - (A - 1) * c + sq); b1 = 2 * A * ((A - 1) - (A + 1) * c); b2 = A * ((A + 1) - (A - 1) * c - sq);
                a0 = (A + 1) + (A - 1) * c + sq; a1 = -2 * ((A - 1) + (A + 1) * c); a2 = (A + 1) + (A - 1) * c - sq;
            }
            else
            {
                b0 = A * ((A + 1) + (A - 1) * c + sq); b1 = -2 * A * ((A - 1) + (A + 1) * c); b2 = A * ((A + 1) + (A - 1) * c - sq);
                a0 = (A + 1) - (A - 1) * c + sq; a1 = 2 * ((A - 1) - (A + 1) * c); a2 = (A + 1) - (A - 1) * c - sq;
            }
        }
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    /** First-order shelf (1 + s tz) / (1 + s tp) by the bilinear transform; minimum phase
        for positive time constants, and its inverse swaps tz and tp. */
    inline Biquad firstOrder (double tz, double tp, double fs)
    {
        const double K = 2.0 * fs;
        const double n0 = 1 + K * tz, n1 = 1 - K * tz, d0 = 1 + K * tp, d1 = 1 - K * tp;
        return { n0 / d0, n1 / d0, 0.0, d1 / d0, 0.0 };
    }

    inline Biquad inverse (const Biquad& b)
    {
        return { 1.0 / b.b0, b.a1 / b.b0, b.a2 / b.b0, b.b1 / b.b0, b.b2 / b.b0 };
    }

    /** Impulse response of a cascade, delayed by `delay`, `length` samples in all. */
    inline std::vector<float> cascadeResponse (const std::vector<Biquad>& sections, int length, int delay)
    {
        std::vector<double> x ((size_t) (length - delay), 0.0);
        x[0] = 1.0;
        for (const auto& s : sections)
        {
            double z1 = 0.0, z2 = 0.0;
            for (auto& v : x)
            {
                const double y = s.b0 * v + z1;
                z1 = s.b1 * v - s.a1 * y + z2;
                z2 = s.b2 * v - s.a2 * y;
                v = y;
            }
        }
        std::vector<float> out ((size_t) length, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            out[(size_t) delay + i] = (float) x[i];
        return out;
    }

    struct TapeStandard { double hfTimeConstant, lfTimeConstant, headBumpHz, lossHz; };

    /** Record (first) and playback (second) designs of tape variant v = 0..3 (15 ips NAB,
        15 ips CCIR, 7.5 ips NAB, 7.5 ips CCIR) at rate fs. The emphasis pair cancels
        exactly; the playback side adds the head bump and the high-frequency loss. */
    inline void tapeDesigns (int v, double fs, std::vector<Biquad>& record, std::vector<Biquad>& playback)
    {
        static const TapeStandard standards[4] = {
            { 50e-6, 3180e-6, 55.0, 18000.0 },
            { 35e-6, 0.0, 60.0, 18000.0 },
            { 50e-6, 3180e-6, 32.0, 11000.0 },
            { 70e-6, 0.0, 35.0, 11000.0 },
        };
        const auto& s = standards[v];
        record.clear();
        playback.clear();
        // High-frequency pre-emphasis: a rise from 1 / (2 pi t) that levels off 12 dB up.
        record.push_back (firstOrder (s.hfTimeConstant, s.hfTimeConstant / 3.981071705534972, fs));
        // Low-frequency cut below 1 / (2 pi t1), levelling off 10 dB down towards DC.
        // That is a (1 + s t1 / a) / (1 + s t1) with a = -10 dB: unity at the top.
        if (s.lfTimeConstant > 0.0)
        {
            const double a = 0.31622776601683794;
            auto lf = firstOrder (s.lfTimeConstant / a, s.lfTimeConstant, fs);
            lf.b0 *= a;
            lf.b1 *= a;
            record.push_back (lf);
        }
        for (const auto& b : record)
            playback.push_back (inverse (b));
        playback.push_back (rbj (0, s.headBumpHz, 2.5, 0.9, fs));
        playback.push_back (rbj (2, std::min (s.lossHz, 0.4 * fs), -3.0, 0.0, fs));
    }

    /** The input path: flat but for a slight softening of the top octave. */
    inline std::vector<Biquad> inputPathDesign (double fs) { return { rbj (2, std::min (19000.0, 0.4 * fs), -1.0, 0.0, fs) }; }

    inline std::vector<Biquad> hissShapeDesign (int v, double fs)
    {
        const bool slow = v >= 2;
        return { rbj (2, 3000.0, slow ? 7.0 : 5.0, 0.0, fs), rbj (2, std::min (slow ? 10000.0 : 16000.0, 0.4 * fs), -6.0, 0.0, fs) };
    }

    constexpr int oxBulkDelay = 64;
    constexpr int oxNoiseLength = 1024;

    inline std::vector<double> windowedSinc (int taps, int centre, double cutoff, double beta)
    {
        // cutoff as a fraction of the sample rate; Kaiser window
        auto bessel0 = [] (double x) { double s = 1, t = 1; for (int k = 1; k < 40; ++k) { t *= (x / (2 * k)) * (x / (2 * k)); s += t; } return s; };
        std::vector<double> h ((size_t) taps);
        for (int n = 0; n < taps; ++n)
        {
            const double m = n - centre;
            const double sinc = m == 0 ? 2.0 * cutoff : std::sin (twoPi * cutoff * m) / (M_PI * m);
            const double r = m / (double) centre;
            h[(size_t) n] = sinc * bessel0 (beta * std::sqrt (std::max (0.0, 1.0 - r * r))) / bessel0 (beta);
        }
        return h;
    }

    inline double splineTarget (int v, double a)
    {
        static const double knee[4] = { 2.0, 1.8, 1.6, 1.45 };
        const double p = 2.5;
        return a / std::pow (1.0 + std::pow (a / knee[v], p), 1.0 / p);
    }

    constexpr int oxCoefficients = 24;
    constexpr double oxDomainEnd = 8.0;

    inline std::vector<double> splineKnots()
    {
        std::vector<double> t;
        for (int i = 0; i < 4; ++i) t.push_back (0.0);
        const int interior = oxCoefficients - 4;
        for (int i = 1; i <= interior; ++i) t.push_back (oxDomainEnd * i / (interior + 1));
        for (int i = 0; i < 4; ++i) t.push_back (oxDomainEnd);
        return t;
    }

    inline Bytes makeOxtb()
    {
        Writer w;
        w.tag ("OXTB");
        w.u32 (3);

        // Kernel A: 127-tap linear-phase interpolation lowpass; kernel B: 65-tap half-band
        // (its even taps off the centre are exactly 0). Both scaled to sum to 2, the gain a
        // 2x interpolator needs.
        auto a = windowedSinc (127, 63, 0.225, 8.0);
        double sa = 0; for (double v : a) sa += v;
        w.i32 (127);
        for (double v : a) w.f32 ((float) (v * 2.0 / sa));
        auto b = windowedSinc (65, 32, 0.25, 7.0);
        for (int n = 0; n < 65; ++n)
            if (n != 32 && (n - 32) % 2 == 0) b[(size_t) n] = 0.0;
        double odd = 0; for (int n = 1; n < 65; n += 2) odd += b[(size_t) n];
        w.i32 (65);
        for (int n = 0; n < 65; ++n)
            w.f32 ((float) (n == 32 ? 1.0 : b[(size_t) n] / odd));

        w.f32 (-0.015f);

        // Soft-clip table: identity up to 1.2, then a knee that levels off towards 2.
        const double xs[14] = { 0.0, 0.3, 0.6, 0.9, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 7.0, 9.0, 12.0 };
        auto clipY = [] (double x) { return x <= 1.2 ? x : 1.2 + 0.8 * std::tanh ((x - 1.2) / 0.8); };
        auto clipS = [] (double x) { if (x <= 1.2) return 1.0; const double t = std::tanh ((x - 1.2) / 0.8); return 1.0 - t * t; };
        w.i32 (14);
        for (double x : xs) w.f32 ((float) x);
        for (double x : xs) w.f32 ((float) clipY (x));
        for (double x : xs) w.f32 ((float) clipS (x));

        struct SetInfo { int rate, factor, length; };
        const SetInfo sets[4] = { { 44100, 4, 16384 }, { 48000, 4, 16384 }, { 88200, 2, 32768 }, { 96000, 2, 32768 } };
        w.i32 (4);
        auto put = [&w] (const std::vector<float>& r) { for (float v : r) w.f32 (v); };
        for (const auto& s : sets)
        {
            w.i32 (s.rate);
            w.i32 (s.factor);
            w.i32 (oxBulkDelay);
            w.i32 (s.length);
            put (cascadeResponse (inputPathDesign (s.rate), s.length, oxBulkDelay));
            for (int v = 0; v < 4; ++v)
            {
                std::vector<Biquad> rec, play;
                tapeDesigns (v, s.rate, rec, play);
                put (cascadeResponse (rec, s.length, oxBulkDelay));
                put (cascadeResponse (play, s.length, oxBulkDelay));
            }
        }

        // Saturation curves: variation-diminishing cubic B-splines (coefficients at the
        // Greville points) of concave curves below the identity, so z(0) = 0, the slope at
        // 0 is about 1 and |z| <= |a| everywhere.
        const auto knots = splineKnots();
        for (int v = 0; v < 4; ++v)
        {
            w.i32 ((int32_t) knots.size());
            for (double k : knots) w.f32 ((float) k);
            w.i32 (oxCoefficients);
            for (int i = 0; i < oxCoefficients; ++i)
            {
                const double g = (knots[(size_t) i + 1] + knots[(size_t) i + 2] + knots[(size_t) i + 3]) / 3.0;
                w.f32 ((float) splineTarget (v, g));
            }
            w.f32 ((float) oxDomainEnd);
        }

        // Hiss shaping per rate set and variant: a rising shelf and a softened top, the
        // last quarter faded out, levelled so the hiss sits near -70 dBFS RMS (7.5 ips
        // 4 dB louder). The sum and difference mixes keep each channel at unit power.
        for (const auto& s : sets)
            for (int v = 0; v < 4; ++v)
            {
                auto r = cascadeResponse (hissShapeDesign (v, s.rate), oxNoiseLength, 0);
                for (int i = 0; i < oxNoiseLength / 4; ++i)
                    r[(size_t) (oxNoiseLength - oxNoiseLength / 4 + i)] *= (float) (0.5 * (1.0 + std::cos (M_PI * (i + 1) / (oxNoiseLength / 4))));
                double e = 0; for (float x : r) e += (double) x * x;
                const double level = std::pow (10.0, ((v >= 2 ? -66.0 : -70.0) + (v % 2 == 1 ? -1.0 : 0.0)) / 20.0);
                w.i32 (oxNoiseLength);
                for (float x : r) w.f32 ((float) (x * level / std::sqrt (e)));
                w.f32 (0.8f);
                w.f32 (0.6f);
            }
        return std::move (w.b);
    }
}
