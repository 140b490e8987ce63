#pragma once

/** The TE-2's two equaliser halves as designs: the program half, a 12-node passive network
    whose five reactive elements (four capacitors, one inductor) are trapezoidal companion
    models, solved once per design into six rows; and the mid half, three second-order
    sections with a fixed interaction between them. Pure functions; nothing allocates. */

/** One design of the program half. Rows 0..4: the voltage across element k, row 5: the
    output; each row's first five coefficients multiply the element states, the sixth the
    input. gains: the companion conductances. Element 1 is the inductor. */
struct Te2ProgramModel
{
    double rows[6][6] {};
    double gains[5] {};
    bool inductor[5] { false, true, false, false, false };

    /** One sample: the output from the current states, then the states move on. */
    double tick (double* s, double x) const noexcept
    {
        double v[6];
        for (int k = 0; k < 6; ++k)
        {
            const double* r = rows[k];
            v[k] = r[0] * s[0] + r[1] * s[1] + r[2] * s[2] + r[3] * s[3] + r[4] * s[4] + r[5] * x;
        }
        for (int k = 0; k < 5; ++k)
        {
            const double next = 2.0 * (gains[k] * v[k]) - s[k];
            s[k] = inductor[k] ? -next : next;
        }
        return v[5];
    }
};

/** The program knobs, in the order of their pot tapers. */
enum Te2Pot { te2LowBoost, te2LowAtten, te2HighBoost, te2HighBandwidth, te2HighAtten };

/** The fraction of its pot's resistance a program knob (clamped to 0..1) sets: linear up to
    0.01, log-linear between the taper's breakpoints, reaching 1 at the top. */
double te2PotFraction (int pot, double knob) noexcept;

/** Solves the program network for knob values 0..1 and switch indexes (all clamped) at a
    sample period of 1 / internal rate; fills rows and gains, leaves the inductor flags. */
void te2DesignProgramNetwork (Te2ProgramModel& out, double lowBoost, double lowAtten, double highBoost, double highBandwidth,
                              double highAtten, int lowFreq, int highFreq, int highAttenFreq, double samplePeriod) noexcept;

/** One mid section, b0, b1, b2, a1, a2 (a0 = 1). */
struct Te2Section
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The three mid sections (Low Peak, Mid Dip, High Peak) for knob values 0..1 and switch
    indexes (clamped to 0..4, 0..10, 0..4) at a rate. */
void te2DesignSection (Te2Section (&out)[3], double lowPeak, double midDip, double highPeak,
                       int lowPeakFreq, int dipFreq, int highPeakFreq, double rate) noexcept;

/** Centre frequencies of the mid sections in Hz, by switch index. */
extern const double te2LowPeakHz[5];
extern const double te2DipHz[11];
extern const double te2HighPeakHz[5];

/** The mid half's states for one design slot: set A for the main path, set B for the
    interaction terms; two per section (transposed direct form II). */
struct Te2MidState
{
    double a[3][2] {};
    double b[3][2] {};
};

inline double te2RunSection (const Te2Section& s, double (&z)[2], double x) noexcept
{
    const double y = s.b0 * x + z[0];
    z[0] = s.b1 * x - s.a1 * y + z[1];
    z[1] = s.b2 * x - s.a2 * y;
    return y;
}

/** One sample of the mid half: the three sections in series, less the interaction of the
    Mid Dip's own cut with the two peaks. */
inline double te2MidEqTick (const Te2Section (&s)[3], Te2MidState& st, double e) noexcept
{
    const double b = te2RunSection (s[2], st.a[2], te2RunSection (s[1], st.a[1], te2RunSection (s[0], st.a[0], e)));
    const double g = te2RunSection (s[1], st.b[1], b) - b;
    const double j = te2RunSection (s[0], st.b[0], g);
    const double l = te2RunSection (s[2], st.b[2], g);
    return b - 0.1014399 * (j - g) - 0.05150096 * (l - g);
}

/** The network's nodal solve (shared with the PQ-1A). */
void te2SolveNetwork (double (&a)[12][12], double (&b)[12][6]) noexcept;
