#include "dsp/eq/BandSpectralParts.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/BasicShapeDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double sqrtTwo = 1.4142135623730951;
    constexpr double partCountFadeSeconds = 0.01;   // the old bells' fade-out under a new part count
    // ... and under a layout that leaps at the same count: the bells then take the old
    // ones' memories at their new frequencies, and the fade hides what that rings.
    constexpr double layoutLeapFadeSeconds = 0.03;
    // ... in which a part that falls by more than this ratio starts from rest.
    constexpr float leapFromRestRatio = 4.0f;

    /** v held to lo..hi, written out so that a lower bound rounded just past the upper
        one still gives a value (the lower bound). */
    double limitTo (double lo, double hi, double v) noexcept
    {
        return v < lo ? lo : (hi < v ? hi : v);
    }

    /** Inverts an n x n matrix by row reduction with partial pivoting; false when singular. */
    bool invertMatrix (double m[8][8], double inverse[8][8], int n) noexcept
    {
        double a[8][16] {};
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
            {
                a[i][j] = m[i][j];
                a[i][n + j] = i == j ? 1.0 : 0.0;
            }

        for (int col = 0; col < n; ++col)
        {
            int pivot = col;
            for (int r = col + 1; r < n; ++r)
                if (std::abs (a[r][col]) > std::abs (a[pivot][col]))
                    pivot = r;
            if (! (std::abs (a[pivot][col]) >= 1.0e-9))
                return false;
            if (pivot != col)
                for (int j = 0; j < 2 * n; ++j)
                    std::swap (a[col][j], a[pivot][j]);

            const double scale = 1.0 / a[col][col];
            for (int j = 0; j < 2 * n; ++j)
                a[col][j] *= scale;
            for (int r = 0; r < n; ++r)
            {
                if (r == col)
                    continue;
                const double factor = a[r][col];
                if (factor != 0.0)
                    for (int j = 0; j < 2 * n; ++j)
                        a[r][j] -= factor * a[col][j];
            }
        }

        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                inverse[i][j] = a[i][n + j];
        return true;
    }

    /** A part's frequency moves by more than this in one layout: the bells fade over. */
    constexpr double leapOctaves = 0.25;

    bool layoutLeapt (double from, double to) noexcept
    {
        return from > 0.0 && to > 0.0 && std::abs (std::log2 (to / from)) > leapOctaves;
    }

    void resetPart (BandSpectralParts& s, int i) noexcept
    {
        resetLevelFollower (s.specPartFollowers[(size_t) i]);
        s.specPartReduction[(size_t) i] = 0.0f;
        s.specPartBells[(size_t) i] = BiquadCoeffs {};
        s.specPartStates[0][i] = {};
        s.specPartStates[1][i] = {};
    }
}

double specCurve (double over, double amount) noexcept
{
    if (amount <= 0.0)
        return 0.0;
    const double x = over <= -3.0 ? 0.0 : (over >= 3.0 ? over : (over + 3.0) * (over + 3.0) / 12.0);
    const double c = std::clamp (x / 6.0, 0.0, 1.0);
    return amount * c * (2.0 - c);
}

double specSensOffset (double sensitivity) noexcept { return 12.0 - 0.16 * sensitivity; }
double specAttackMs (double speed) noexcept { return 50.0 * std::pow (0.01, speed); }
double specReleaseMs (double speed) noexcept { return 800.0 * std::pow (0.0375, speed); }

namespace
{
    void runSections (const BiquadCoeffs* bells, int count, SectionState* states, double* samples, int numSamples) noexcept
    {
        for (int part = 0; part < count; ++part)
        {
            const auto& c = bells[part];
            auto& s = states[part];
            for (int i = 0; i < numSamples; ++i)
                samples[i] = processSection (c, s, samples[i]);
            if (! std::isfinite (s.s1) || ! std::isfinite (s.s2))
                s = {};
        }
    }

    void runBellsOn (const BandSpectralParts& parts, SectionState* states, double* samples, int numSamples) noexcept
    {
        runSections (parts.specPartBells.data(), parts.specParts, states, samples, numSamples);
    }
}

void BandSpectralParts::runBells (int channel, double* samples, int numSamples) noexcept
{
    if (fadeLeft <= 0 || fadingParts <= 0)
    {
        runBellsOn (*this, specPartStates[channel], samples, numSamples);
        return;
    }

    // This sub-block's share of the replaced bells falls from fadeLeft / fadeLength to
    // (fadeLeft - 1) / fadeLength.
    auto* fading = fadingStates[channel];
    const double from = (double) fadeLeft / fadeLength, to = (double) (fadeLeft - 1) / fadeLength;
    for (int i = 0; i < numSamples; ++i)
    {
        double old = samples[i];
        for (int part = 0; part < fadingParts; ++part)
            old = processSection (fadingBells[(size_t) part], fading[part], old);
        double now = samples[i];
        for (int part = 0; part < specParts; ++part)
            now = processSection (specPartBells[(size_t) part], specPartStates[channel][part], now);
        const double share = from + (to - from) * (i + 1) / numSamples;
        samples[i] = share * old + (1.0 - share) * now;
    }
    for (auto* states : { fading, specPartStates[channel] })
        for (int part = 0; part < maxParts; ++part)
            if (! std::isfinite (states[part].s1) || ! std::isfinite (states[part].s2))
                states[part] = {};
}

bool BandSpectralParts::oldLayoutStands() const noexcept
{
    return oldParts > 0 && specParts == oldParts && specPartFreq[0] == oldFirstFrequency && specPartQ == oldPartQ;
}

void BandSpectralParts::holdOldBells() noexcept
{
    if (! oldBellsHeld && oldLayoutStands())
    {
        heldOldBells = specPartBells;
        oldBellsHeld = true;
    }
}

void BandSpectralParts::runOldBells (int channel, double* samples, int numSamples) noexcept
{
    if (oldBellsHeld)
        runSections (heldOldBells.data(), oldParts, oldPartStates[channel], samples, numSamples);
    else if (oldLayoutStands())
        runBellsOn (*this, oldPartStates[channel], samples, numSamples);
}

void BandSpectralParts::handBellStatesToOld() noexcept
{
    // The new filter's bells start from rest, as its sections do: they hear a new input
    // (a band moved to another channel hears another signal, a new shape another output),
    // and left with the old one's memories they rang it out on that input. A band moved
    // from Stereo to Side behind a deep cut lifted its near-silent input by some 64 dB.
    for (int c = 0; c < 2; ++c)
        for (int part = 0; part < maxParts; ++part)
        {
            oldPartStates[c][part] = specPartStates[c][part];
            specPartStates[c][part] = {};
            fadingStates[c][part] = {};
        }
    oldParts = specParts;
    oldFirstFrequency = specPartFreq[0];
    oldPartQ = specPartQ;
    oldBellsHeld = false;
}

void BandSpectralParts::clearBellStates() noexcept
{
    for (auto* states : { &specPartStates, &oldPartStates, &fadingStates })
        for (auto& channel : *states)
            for (auto& s : channel)
                s = {};
}

SpectralPartsOutcome runSpectralParts (BandSpectralParts& s, const SpectralPartsSettings& settings, const float* a,
                                       const float* b, int numChannels, int place, int m, double rate) noexcept
{
    const bool specOn = settings.on;
    const int shape = settings.shape;
    const double d = m / rate;
    const double f = settings.frequency;
    const double q = settings.q;

    // 1.-2. Layout: the number of parts and the range they cover.
    const double density = settings.density;
    const int parts = std::clamp ((int) std::lround (density / 100.0 * 6.0) + 2, 2, 8);

    double lo, hi;
    if (shape == BandShape::lowShelf)                                      { lo = f * 0.125; hi = f * 1.2; }
    else if (shape == BandShape::highShelf)                                { lo = f / 1.2; hi = f * 8.0; }
    else if (shape == BandShape::tiltShelf || shape == BandShape::flatTilt) { lo = 20.0; hi = 20000.0; }
    else
    {
        const double bw = std::clamp (2.0 * std::asinh (1.0 / (2.0 * std::max (q, 0.025) / sqrtTwo)) / std::log (2.0), 0.3, 8.0);
        lo = f * std::pow (2.0, -bw / 2.0);
        hi = f * std::pow (2.0, bw / 2.0);
    }
    // Every part stays below 0.45 of the sample rate, even for a band near Nyquist.
    const double top = 0.45 * rate;
    lo = std::min (std::max (lo, 10.0), top / 1.05);
    hi = limitTo (1.05 * lo, top, hi);
    const double span = std::log2 (hi / lo);
    const float partQ = (float) std::clamp (1.0 / (2.0 * std::sinh (std::log (2.0) * span / parts / 2.0)), 0.3, 12.0);

    if (s.fadeLeft > 0)
        --s.fadeLeft;
    const double firstFrequency = lo * std::pow (2.0, span / parts / 2.0);
    if (parts != s.specParts || movedBeyond (s.specPartFreq[0], firstFrequency, 0.002) || partQ != s.specPartQ)
    {
        // The old filter, still fading out on the layout replaced now, keeps the bells it
        // plays: without them its path let go of every cut in one sub-block (a band fading
        // from its old shape passed a tone its bells held 25 dB down at a new part count).
        s.holdOldBells();
        // A new count starts the parts anew, but each takes the level and reduction of the
        // old part nearest to it: restarted from rest they let go in one sub-block of all
        // the parts held down (a band holding a peak 19 dB down passed it at once).
        const int oldCount = parts != s.specParts ? s.specParts : 0;
        // A layout that leaps at the same count (a band's Q gliding fast through its low
        // values widens or narrows its range by octaves in one sub-block) fades over from
        // the old bells too, which go on at their old frequencies on a copy of the
        // memories. Moved at once on those memories, the bells rang what they had held: a
        // loud tone they cut came out of them as a burst spread over the whole spectrum,
        // some 60 dB above what they let through beside the tone on either side of the
        // move. Faded in, the moved bells keep the memories (started from rest, they rang
        // the tone's onset instead) and what they ring dies away under the fade.
        const bool leap
            = oldCount == 0 && s.specParts > 0 && s.fadeLeft <= 0
              && (layoutLeapt (s.specPartFreq[0], firstFrequency)
                  || layoutLeapt (s.specPartFreq[(size_t) parts - 1], lo * std::pow (2.0, (parts - 0.5) * span / parts)));
        struct Carried
        {
            float frequency;
            double levelDb, meanSquare, fast, slow;
        };
        Carried carried[BandSpectralParts::maxParts];
        for (int j = 0; j < oldCount; ++j)
        {
            const auto& old = s.specPartFollowers[(size_t) j];
            carried[j] = { s.specPartFreq[(size_t) j], old.levelDb, old.meanSquare, old.fast, old.slow };
        }
        // The old bells go on, on their own memories, while the new ones fade in: at a new
        // count the new ones start from rest, and switched in at once at the carried cuts
        // they rang the band's output (a band 90 dB down burst 18 dB above its level).
        if (oldCount > 0 || leap)
        {
            const int replaced = leap ? s.specParts : oldCount;
            s.fadingParts = replaced;
            for (int j = 0; j < replaced; ++j)
            {
                s.fadingBells[(size_t) j] = s.specPartBells[(size_t) j];
                for (int c = 0; c < 2; ++c)
                    s.fadingStates[c][j] = s.specPartStates[c][j];
            }
            s.fadeLength = s.fadeLeft
                = std::max (1, (int) std::lround ((leap ? layoutLeapFadeSeconds : partCountFadeSeconds) * rate / m));
        }
        if (parts != s.specParts)
            for (int i = 0; i < BandSpectralParts::maxParts; ++i)
                resetPart (s, i);
        s.specParts = parts;
        s.specPartQ = partQ;
        for (int i = 0; i < parts; ++i)
        {
            const float heldAt = s.specPartFreq[(size_t) i];
            s.specPartFreq[(size_t) i] = (float) (lo * std::pow (2.0, (i + 0.5) * span / parts));
            // What a bell's memories hold is the signal around where it stood. Carried to a
            // part more than two octaves below, where the bell is slower and narrower, they
            // fit nothing it would hold there and ring out at its frequency for as long as
            // it rings (a leap from 6.5 kHz to 16 Hz rang the band's noise input, cut by a
            // dB, near its own level for most of a second): such a part starts from rest,
            // its onset under the fade.
            if (leap && heldAt > s.specPartFreq[(size_t) i] * leapFromRestRatio)
                for (int c = 0; c < 2; ++c)
                    s.specPartStates[c][i] = {};
            auto& follower = s.specPartFollowers[(size_t) i];
            detectorDesign (follower, 0, rate, s.specPartFreq[(size_t) i], partQ);
            if (oldCount > 0)
            {
                auto distance = [&] (int j) { return std::abs (std::log (carried[j].frequency / s.specPartFreq[(size_t) i])); };
                int nearest = 0;
                for (int j = 1; j < oldCount; ++j)
                    if (distance (j) < distance (nearest))
                        nearest = j;
                const auto& old = carried[nearest];
                follower.levelDb = old.levelDb;
                follower.meanSquare = old.meanSquare;
                follower.fast = old.fast;
                follower.slow = old.slow;
            }
        }

        // How much a +6 dB bell of part j lifts part i: inverting it makes each part's
        // reduction land where it was asked for despite the overlapping bells.
        double matrix[8][8] {};
        const double A = std::pow (10.0, 0.15);
        for (int i = 0; i < parts; ++i)
            for (int j = 0; j < parts; ++j)
            {
                const double r = (double) s.specPartFreq[(size_t) i] / s.specPartFreq[(size_t) j];
                const double g = r * A / partQ, k = r / (partQ * A), h = 1.0 - r * r;
                matrix[i][j] = 10.0 * std::log10 ((g * g + h * h) / (k * k + h * h)) / 6.0;
            }
        if (! invertMatrix (matrix, s.specInverse, parts))
            for (int i = 0; i < 8; ++i)
                for (int j = 0; j < 8; ++j)
                    s.specInverse[i][j] = i == j ? 1.0 : 0.0;
        s.specPartGain.fill (1.0e9f);
    }

    // 4. Amount, sensitivity and speed.
    const double amount = settings.amount;
    const double sens = settings.sensitivity;
    const double speed = settings.speed;
    const double attack = specAttackMs (speed), release = specReleaseMs (speed), offset = specSensOffset (sens);

    // 5.-6. Part levels, tilted so that a natural spectrum reads flat, and their mean.
    double levels[8] {}, tilts[8] {};
    double mean = 0.0;
    for (int i = 0; i < parts; ++i)
    {
        auto& follower = s.specPartFollowers[(size_t) i];
        tilts[i] = 4.5 * std::log2 (s.specPartFreq[(size_t) i] / f);
        if (specOn)
            detectLevel (follower, a, b, numChannels, place, m, s.specPartFreq[(size_t) i], rate);
        levels[i] = tilts[i] + std::max (follower.levelDb, -90.0);
        mean += levels[i];
    }
    mean /= parts;
    if (specOn)
    {
        if (s.specMeanValid)
        {
            const double tau = s.specMean < mean ? 0.1 : 2.6;
            s.specMean += (float) ((1.0 - std::exp (-d / tau)) * (mean - s.specMean));
        }
        else
        {
            s.specMean = (float) mean;
            s.specMeanValid = true;
        }
    }

    // 7.-8. Reductions of the parts that stand out of the balance.
    const double floorDb = std::min (0.0, -25.0 - (settings.bandGainDb + settings.dynamicGainDb));
    SpectralPartsOutcome outcome;
    for (int i = 0; i < parts; ++i)
    {
        auto& follower = s.specPartFollowers[(size_t) i];
        const double target = specOn ? specCurve (levels[i] - std::max (tilts[i] - 60.0, offset + s.specMean), amount) : 0.0;
        dualRelease (follower.fast, follower.slow, target, attack, release, d);
        const double reduction = std::clamp (-follower.slow, floorDb, 0.0);
        s.specPartReduction[(size_t) i] = (float) reduction;
        outcome.idle = outcome.idle && reduction > -0.005;
        outcome.deepest = std::min (outcome.deepest, reduction);
    }

    // 9. Bell gains through the inverse interaction matrix.
    for (int i = 0; i < parts; ++i)
    {
        double g = 0.0;
        for (int j = 0; j < parts; ++j)
            g += s.specInverse[i][j] * s.specPartReduction[(size_t) j];
        g = roundToHundredth (std::clamp (g, -30.0, 30.0));
        if ((float) g != s.specPartGain[(size_t) i])
        {
            s.specPartGain[(size_t) i] = (float) g;
            s.specPartBells[(size_t) i] = designBellSection (rate, s.specPartFreq[(size_t) i], g, sqrtTwo * partQ);
        }
        if (g != 0.0)
            outcome.idle = false;
    }

    // 10. The parts are dropped once off and fully released.
    if (! specOn && outcome.idle)
    {
        s.specParts = 0;
        s.specMeanValid = false;
        s.fadeLeft = 0;
    }
    return outcome;
}
