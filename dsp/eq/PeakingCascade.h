#pragma once

#include <cmath>
#include <cstddef>

/** The dip cascade of unmask and resonance control: one peaking section per band, run
    in direct form I, in place, band after band, on up to two channels.

    An inactive band passes its input and keeps its history equal to the last two inputs
    it saw (x1 = y1 = the last sample, x2 = y2 = the one before), so that a band that
    becomes active starts from a steady state instead of a jump. */
/** True when every value is finite and at most `bound` in magnitude. */
inline bool allWithin (const float* values, int count, float bound) noexcept
{
    bool ok = true;
    for (int i = 0; i < count; ++i)
        ok = ok && std::abs (values[i]) <= bound;   // false for NaN
    return ok;
}

/** Far beyond any programme level: a state this large only rings out an overload for
    seconds, so the engines start again instead. */
constexpr float stateOverloadBound = 1.0e15f;

template <std::size_t NumBands>
struct PeakingCascade
{
    static constexpr int bandCount = (int) NumBands;

    // History, [channel][band].
    float x1[2][NumBands] {}, x2[2][NumBands] {}, y1[2][NumBands] {}, y2[2][NumBands] {};
    // Coefficients per band; a1 always equals b1 for a peaking section.
    float b0[NumBands] {}, b1[NumBands] {}, b2[NumBands] {}, a2[NumBands] {};
    bool active[NumBands] {};

    void clear() noexcept
    {
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < bandCount; ++b)
                x1[c][b] = x2[c][b] = y1[c][b] = y2[c][b] = 0.0f;
        for (auto& a : active)
            a = false;
    }

    /** Sets band b to a dip of gainDb (negative) with the band's peaking alpha and cos w. */
    void design (int b, float gainDb, float alpha, float cosW) noexcept
    {
        const float A = std::pow (10.0f, gainDb / 40.0f);
        const float a0 = 1.0f + alpha / A;
        b0[b] = (1.0f + alpha * A) / a0;
        b1[b] = -2.0f * cosW / a0;
        b2[b] = (1.0f - alpha * A) / a0;
        a2[b] = (1.0f - alpha / A) / a0;
    }

    /** Runs samples [offset, offset + length) of each channel through every band. */
    void run (float* const* channels, int numChannels, int offset, int length) noexcept
    {
        for (int b = 0; b < bandCount; ++b)
        {
            if (active[b])
            {
                if (numChannels == 2)
                    runStereo (b, channels[0] + offset, channels[1] + offset, length);
                else
                    runMono (b, 0, channels[0] + offset, length);
            }
            else
            {
                for (int c = 0; c < numChannels; ++c)
                {
                    const float* x = channels[c] + offset;
                    const float last = x[length - 1];
                    const float before = length > 1 ? x[length - 2] : x1[c][b];
                    x1[c][b] = y1[c][b] = last;
                    x2[c][b] = y2[c][b] = before;
                }
            }
        }
    }

    /** Sets history values too small to matter to 0, so a fading tail never turns denormal. */
    void flushTiny() noexcept
    {
        for (int c = 0; c < 2; ++c)
            for (int b = 0; b < bandCount; ++b)
            {
                auto flush = [] (float& v) { if (std::abs (v) < 1.0e-20f) v = 0.0f; };
                flush (x1[c][b]); flush (x2[c][b]); flush (y1[c][b]); flush (y2[c][b]);
            }
    }

    /** False when some history value is non-finite or beyond the bound. */
    bool isWithin (float bound) const noexcept
    {
        for (int c = 0; c < 2; ++c)
            if (! allWithin (x1[c], bandCount, bound) || ! allWithin (x2[c], bandCount, bound)
                || ! allWithin (y1[c], bandCount, bound) || ! allWithin (y2[c], bandCount, bound))
                return false;
        return true;
    }

private:
    void runMono (int b, int c, float* x, int length) noexcept
    {
        const float c0 = b0[b], c1 = b1[b], c2 = b2[b], d2 = a2[b];
        float px1 = x1[c][b], px2 = x2[c][b], py1 = y1[c][b], py2 = y2[c][b];
        for (int i = 0; i < length; ++i)
        {
            const float in = x[i];
            const float y = (c0 * in + c1 * px1 + c2 * px2 - d2 * py2) - c1 * py1;
            px2 = px1; px1 = in;
            py2 = py1; py1 = y;
            x[i] = y;
        }
        x1[c][b] = px1; x2[c][b] = px2; y1[c][b] = py1; y2[c][b] = py2;
    }

    // Both channels in one loop: two independent recursions keep the pipeline busy. The
    // y1 term comes last, so the feedback path is one multiply and one subtraction long.
    void runStereo (int b, float* l, float* r, int length) noexcept
    {
        const float c0 = b0[b], c1 = b1[b], c2 = b2[b], d2 = a2[b];
        float lx1 = x1[0][b], lx2 = x2[0][b], ly1 = y1[0][b], ly2 = y2[0][b];
        float rx1 = x1[1][b], rx2 = x2[1][b], ry1 = y1[1][b], ry2 = y2[1][b];
        for (int i = 0; i < length; ++i)
        {
            const float inL = l[i], inR = r[i];
            const float yl = (c0 * inL + c1 * lx1 + c2 * lx2 - d2 * ly2) - c1 * ly1;
            const float yr = (c0 * inR + c1 * rx1 + c2 * rx2 - d2 * ry2) - c1 * ry1;
            lx2 = lx1; lx1 = inL; ly2 = ly1; ly1 = yl;
            rx2 = rx1; rx1 = inR; ry2 = ry1; ry1 = yr;
            l[i] = yl;
            r[i] = yr;
        }
        x1[0][b] = lx1; x2[0][b] = lx2; y1[0][b] = ly1; y2[0][b] = ly2;
        x1[1][b] = rx1; x2[1][b] = rx2; y1[1][b] = ry1; y2[1][b] = ry2;
    }
};

/** A non-finite sample leaves the dip banks as silence. */
inline void silenceNonFinite (float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channels[c][i]))
                channels[c][i] = 0.0f;
}
