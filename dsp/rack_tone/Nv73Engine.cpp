#include "dsp/rack_tone/Nv73Engine.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/Nv73Tables.h"
#include "dsp/rack_tone/Nv73Tapers.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int classKernelLength[4] { 48, 48, 128, 128 };
    constexpr int classKernelDelay[4] { 12, 12, 64, 64 };
    constexpr int lineRowCount = 8;   // the line rows come first in the input stage's row number

    const double* classKernel (int c) noexcept
    {
        static const double* const kernels[4] { nv73ClassKernel0, nv73ClassKernel1, nv73ClassKernel2, nv73ClassKernel3 };
        return kernels[std::clamp (c, 0, 3)];
    }

    void reversed (const double* k, int n, double* out) noexcept
    {
        for (int i = 0; i < n; ++i)
            out[i] = k[n - 1 - i];
    }

    bool finite (const ToneFirstOrderState& s) noexcept { return std::isfinite (s.x1 + s.y1); }
}

int nv73LatencySamples (double fs) noexcept
{
    return (fs < 60000.0 ? 47 : 43) + classKernelDelay[splitRateClass4 (fs)];
}

double nv73OutputDb (double knob) noexcept
{
    return knob <= 0.5 ? knob * 48.0 - 24.0 : (knob - 0.5) * 24.0;
}

void nv73InterpolateFit (int band, double knob, double* out) noexcept
{
    band = std::clamp (band, 0, 11);
    if (! std::isfinite (knob))
        knob = 0.5;
    const int set = 2 * band + (knob >= 0.5 ? 1 : 0);
    const auto range = nv73FitRange (set);
    const double e = (knob - range.lo) / (range.hi - range.lo) * (range.n - 1);
    const int i = std::clamp ((int) std::floor (std::clamp (e, -1.0, (double) range.n)), 0, range.n - 2);
    const double t = std::clamp (e - i, 0.0, 1.0);
    const double* a = nv73FitSets[set][i];
    const double* b = nv73FitSets[set][i + 1];
    for (int k = 0; k < 13; ++k)
        out[k] = (1.0 - t) * a[k] + t * b[k];
}

void Nv73Engine::prepare (double rate) noexcept
{
    const bool sameRate = prepared && rate == sampleRate;
    if (! sameRate)
    {
        // A rate that is not usable designs for 48 kHz; the requested one is kept so the
        // engine does not prepare again on every block.
        const double fs = std::isfinite (rate) && rate > 0.0 ? rate : 48000.0;
        sampleRate = rate;
        factor = fs < 60000.0 ? 4 : 2;
        oversampledRate = factor * fs;
        rateClass = splitRateClass4 (fs);
        classLength = classKernelLength[rateClass];
        latency = nv73LatencySamples (fs);

        // The cache's copies never move or change; they are looked up once per engine.
        if (minimumSource[0] == nullptr)
        {
            minimumSource[0] = minPhaseKernelFor (resamplerKernel87, 87).data();
            minimumSource[1] = minPhaseKernelFor (resamplerKernel17, 17).data();
            for (int c = 0; c < 4; ++c)
                minimumSource[2 + c] = minPhaseKernelFor (classKernel (c), classKernelLength[c]).data();
        }
        linearChain.set (resamplerKernel87, resamplerKernel17);
        minimumChain.set (minimumSource[0], minimumSource[1]);
        minimumAvailable = true;
        reversed (classKernel (rateClass), classLength, classLinear);
        reversed (minimumSource[2 + rateClass], classLength, classMinimum);

        const double f = oversampledRate;
        highPass1 = designFirstOrderHighPass (std::tan (4.712388980384685 / f));
        highPass2 = designFirstOrderHighPass (std::tan (9.42477796076937 / f));
        transformerK = 4.593660698304432 / f;
        const PeakSpec stages[3] { { 1000.0, 1.0, 0.0 }, { 1600.0, 0.7, -2.3 }, { 7000.0, 0.7, -1.5 } };
        for (int i = 0; i < 3; ++i)
            designPeakPair (stages[i], f, emphasis[i], deemphasis[i]);
        fixedGain = designFittedBiquads (nv73FixedTransformer, f, fixed);
    }

    prepared = true;
    channel[0] = channel[1] = Channel {};
    chain.clear();
    classRing = ToneChainRing<128> {};
    built = false;
}

void Nv73Engine::reset() noexcept
{
    channel[0] = channel[1] = Channel {};
    chain.clear();
    classRing = ToneChainRing<128> {};
    built = false;
    gainsSet = false;
    eqBlend = 1.0;
    inputCross = 1.0;
    inputRow = -1;
    inputGain = eqGain = levelGain = outputGain = -1.0;
}

void Nv73Engine::buildSections (const Nv73Params& p) noexcept
{
    const double f = oversampledRate;
    const int inputRowNow
        = p.a_input == 0 ? std::clamp (p.a_line, 0, 7) : lineRowCount + std::clamp (p.a_mic, 0, 13) + (p.a_loz ? 14 : 0);
    if (inputRowNow != inputRow && gainsSet)
    {
        // Another transformer row: run on the old row's memories, the new sections rang
        // up at once to 8 dB over both settings. They start from rest, crossing over
        // from the old ones in 10 ms.
        for (int i = 0; i < 3; ++i)
            inputFading[i] = input[i];
        for (auto& ch : channel)
            for (int i = 0; i < 3; ++i)
            {
                ch.inputFade[i] = ch.input[i];
                ch.input[i] = Df1State<double> {};
            }
        inputCross = 0.0;
    }
    inputRow = inputRowNow;
    double g;
    if (p.a_input == 0)
        g = designFittedBiquads (nv73LineRows[inputRowNow], f, input);
    else
    {
        g = designFittedBiquads (nv73MicRows[inputRowNow - lineRowCount], f, input);
        if (p.a_pad)
            g *= 0.1;
    }
    inputGainTarget = g * std::pow (10.0, -0.0027455195405816954) * (p.a_phase ? -1.0 : 1.0);

    eqCount = 0;
    eqSplit = 0;
    eqGainTarget = 1.0;
    int mfSlot = -1, lfSlot = -1, hpfSlot = -1;   // where the switched bands' sections start
    if (p.a_eql)
    {
        auto addFitted = [this, f] (const double* row) {
            eqGainTarget *= designFittedBiquads (row, f, eq + eqCount);
            eqCount += 3;
        };
        addFitted (nv73EqTransformer);
        eqSplit = eqCount;
        eqHighPass = designFirstOrderHighPass (std::tan (5.183522425227018 / f));

        double row[13];
        const double hfDb = nv73GainTaperHf (p.a_hf);
        nv73InterpolateFit (p.a_lff > 0 ? 11 : 0, (hfDb + 22.0) / 41.6, row);
        addFitted (row);
        if (p.a_mff > 0)
        {
            mfSlot = eqCount;
            const double db = nv73GainTaperMf (p.a_mf);
            nv73InterpolateFit (std::min (p.a_mff, 6), (db + 19.0) / 38.4, row);
            addFitted (row);
        }
        if (p.a_lff > 0)
        {
            lfSlot = eqCount;
            const double db = nv73GainTaperLf (p.a_lf);
            nv73InterpolateFit (std::min (p.a_lff, 4) + 6, (db + 16.7) / 31.5, row);
            addFitted (row);
        }
        if (p.a_hpf > 0)
        {
            hpfSlot = eqCount;
            addFitted (nv73HpfRows[std::min (p.a_hpf, 4) - 1]);
        }
    }

    // The equaliser's sections sit in slots by which bands are in: a band switched in or
    // out moves the others to slots whose memories belong to another filter (or, with the
    // equaliser just switched in, to whatever it last played). They start again from rest,
    // with their scale.
    const int layout = (p.a_eql ? 1 : 0) | (p.a_mff > 0 ? 2 : 0) | (p.a_lff > 0 ? 4 : 0) | (p.a_hpf > 0 ? 8 : 0);
    if (layout != eqLayout)
    {
        // Switched in, the equaliser crosses over from its bypass: taken at once, a boost
        // of 20 dB played at once while a level lowered 46 dB after it still fell (8 dB).
        if (gainsSet && p.a_eql && (eqLayout & 1) == 0)
            eqBlend = 0.0;
        for (auto& ch : channel)
        {
            for (auto& section : ch.eq)
                section = Df1State<double> {};
            ch.eqHighPass = ToneFirstOrderState {};
        }
        eqLayout = layout;
        // The sections' own scale comes in with them, not glided under them.
        if (gainsSet)
            eqGain = eqGainTarget;
    }
    else if (gainsSet)
    {
        // A band moved to another frequency starts its sections from rest too: run on the
        // memories of the old frequency's sections, the mid band moved from 4.8 kHz to
        // 360 Hz rang up at once to 6 dB over both settings.
        const int moved[3] { p.a_mff != lastBuilt.mfFreq ? mfSlot : -1, p.a_lff != lastBuilt.lfFreq ? lfSlot : -1,
                             p.a_hpf != lastBuilt.hpf ? hpfSlot : -1 };
        for (const int slot : moved)
            if (slot >= 0)
                for (auto& ch : channel)
                    for (int i = slot; i < slot + 3; ++i)
                        ch.eq[i] = Df1State<double> {};
    }

    // A knob's glide step changes the sections at once: a scale lowered with them comes in
    // with them. Glided, a step that took the HF band from its boost to its cut fit (the
    // scale 10.7 dB down) played the new sections under the old scale for milliseconds
    // (8 dB over both settings). A raised scale still glides up: under it the new sections
    // play below their setting, never above, while taken at once it brought a 40 dB HF
    // boost in over a line gain still falling 30 dB (7 dB over both settings).
    if (gainsSet && std::abs (eqGainTarget) < std::abs (eqGain))
        eqGain = eqGainTarget;

    lastBuilt.input = p.a_input;
    lastBuilt.line = p.a_line;
    lastBuilt.mic = p.a_mic;
    lastBuilt.loz = p.a_loz;
    lastBuilt.pad = p.a_pad;
    lastBuilt.phase = p.a_phase;
    lastBuilt.eqIn = p.a_eql;
    lastBuilt.mfFreq = p.a_mff;
    lastBuilt.lfFreq = p.a_lff;
    lastBuilt.hpf = p.a_hpf;
    lastBuilt.hf = p.a_hf;
    lastBuilt.mf = p.a_mf;
    lastBuilt.lf = p.a_lf;
    built = true;
}

double Nv73Engine::runModel (Channel& ch, double x, double inGain, double eqGainNow, double levelNow) noexcept
{
    double v = x;
    for (int i = 0; i < 3; ++i)
        v = df1Step (input[i], ch.input[i], v);
    if (inputCross < 1.0)
    {
        double old = x;
        for (int i = 0; i < 3; ++i)
            old = df1Step (inputFading[i], ch.inputFade[i], old);
        v = old + inputCross * (v - old);
    }
    for (int i = 0; i < 3; ++i)
        v = df1Step (fixed[i], ch.fixed[i], v);
    v *= inGain * fixedGain;
    v -= 0.00018 * std::tanh (v / 0.0175);

    v = df1Step (emphasis[0], ch.emphasis[0], v);
    v = nv73CurveValue (nv73Curves[0], v, ch.curveHint[0]);
    v = df1Step (deemphasis[0], ch.deemphasis[0], v);
    v = runFirstOrder (highPass1, ch.highPass1, v);

    if (eqCount > 0)
    {
        const double bypass = v;
        for (int i = 0; i < eqSplit; ++i)
            v = df1Step (eq[i], ch.eq[i], v);
        v = runFirstOrder (eqHighPass, ch.eqHighPass, v);
        for (int i = eqSplit; i < eqCount; ++i)
            v = df1Step (eq[i], ch.eq[i], v);
        v *= eqGainNow;
        if (eqBlend < 1.0)
            v = bypass + eqBlend * (v - bypass);
    }

    v = df1Step (emphasis[1], ch.emphasis[1], v);
    v = nv73CurveValue (nv73Curves[1], v, ch.curveHint[1]);
    v = df1Step (deemphasis[1], ch.deemphasis[1], v);
    v = runFirstOrder (highPass2, ch.highPass2, v);
    v *= levelNow;

    v = df1Step (emphasis[2], ch.emphasis[2], v);
    v = nv73CurveValue (nv73Curves[2], v, ch.curveHint[2]);
    v = df1Step (deemphasis[2], ch.deemphasis[2], v);

    // Output transformer: s = s_prev + k (x - g(s)), three Newton steps from s_prev.
    const double k = transformerK, previous = ch.transformer;
    double s = previous;
    for (int i = 0; i < 3; ++i)
    {
        const double s2 = s * s;
        const double g = s * (1.0 + s2 * (52.198072182276924 + s2 * 1087.0800127479179));
        const double slope = 1.0 + s2 * (156.59421654683078 + s2 * 5435.400063739589);
        s -= (s - previous - k * (v - g)) / (1.0 + k * slope);
    }
    ch.transformer = s;
    const double s2 = s * s;
    return v - s * (1.0 + s2 * (52.198072182276924 + s2 * 1087.0800127479179));
}

void Nv73Engine::scaleInputPast (Channel& ch, double r) const noexcept
{
    ch.emphasis[0].scale (r);
    ch.deemphasis[0].scale (r);
    ch.emphasis[1].scale (r);
    ch.deemphasis[1].scale (r);
    for (int i = 0; i < eqCount; ++i)
        ch.eq[i].scale (r);
    for (auto* z : { &ch.highPass1, &ch.highPass2, &ch.eqHighPass })
    {
        z->x1 *= r;
        z->y1 *= r;
    }
}

template <int C>
void Nv73Engine::processBlock (float* const* channels, int numSamples, const float* inRamp, float mix, bool passThrough,
                               bool minimum, double levelTarget, double outputTarget, float& inPeak, float& outPeak,
                               double& wetPeak) noexcept
{
    const ToneChainKernels& kernels = minimum ? minimumChain : linearChain;
    const double* classTaps = minimum ? classMinimum : classLinear;
    const int dryDelay = minimum ? 0 : latency;
    // The model sits in the middle of the linear-phase chain: half the chain's delay and the
    // class FIR's after it.
    const int mixDelay = minimum ? 0 : std::min ((latency + classKernelDelay[rateClass]) / 2, mixRingLength - 1);
    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    const double smooth = 1.0 - std::exp (-1.0 / (0.01 * fs));
    const double flip = 1.0 - std::exp (-1.0 / (0.002 * fs));
    const double blendStep = 1.0 / (0.01 * fs);
    for (int n = 0; n < numSamples; ++n)
    {
        // The mix glides with the gains: jumped at once it weighed the new share of the
        // wet signal while the wet gains were still on their way from the old settings.
        // "Off" on the gain switch plays the dry signal as a mix of none: out of it the wet
        // path comes back with the mix's glide from none, as what it held from the settings
        // it ran under unheard plays out (taken at the old mix, 15 dB over both settings).
        //
        // The mix follows the wet path's gains through the chain: a gain set in the model
        // reaches the output only after the down-sampling half and the class FIR, so a mix
        // raised at once over a lowered input weighed the old, hot wet still leaving the
        // chain (6 dB over both settings). A lowered mix falls in 2 ms: on the 10 ms it
        // still weighed, at nearly the old share, a wet path whose gains rose tens of
        // decibels (11 dB).
        //
        // "Off" goes through the ring as the mix of none it plays: the wet still leaving the
        // chain when the switch leaves it was shaped unheard, at the gains of the settings
        // it ran under, and taken at the new mix at once it played hot (a level lowered
        // 50 dB and an output 28 dB, 8 dB over both settings).
        mixRing[mixRingPos] = passThrough ? 0.0f : mix;
        const double mixDue = mixRing[(mixRingPos - mixDelay) & (mixRingLength - 1)];
        mixRingPos = (mixRingPos + 1) & (mixRingLength - 1);
        mixNow = passThrough ? 0.0 : mixNow + (mixDue - mixNow) * (mixDue < mixNow ? flip : smooth);
        const double m = std::abs (mixDue - mixNow) < 1.0e-9 ? (mixNow = mixDue) : mixNow;
        // A polarity change passes through zero in 2 ms: on the gains' 10 ms, the input
        // stood near its old, flipped value while the level and output after it rose, and
        // the old polarity's wet met the dry in phase (7 dB over both settings). A lowered
        // input or level falls in 2 ms too: on the 10 ms the stages after them still ran hot
        // while a switch (the equaliser switched out, another input) raised what reached them
        // at once (7 dB).
        //
        // The input's sign and size glide apart: a flip with a lowered gain glided as one
        // plain gain through zero stood tens of decibels hot for some 15 ms, long after
        // the level and output after it had risen (8 dB). The size falls in decibels.
        const double inputBefore = inputGain;
        const double signTarget = inputGainTarget < 0.0 ? -1.0 : 1.0;
        inputSign += (signTarget - inputSign) * flip;
        if (std::abs (signTarget - inputSign) < 1.0e-9)
            inputSign = signTarget;
        const double sizeTarget = std::abs (inputGainTarget);
        inputSize = toneGlideGain (inputSize, sizeTarget, sizeTarget < inputSize ? flip : smooth);
        inputGain = inputSign * inputSize;
        // The filters between the input gain and the level hold their past at the old
        // gain: a lowered one rescales them, as if the past had come in at it. Left as
        // they were, a mic gain lowered 50 dB under a level raised 24 dB let the high-
        // passes' memory of the hot past (their slow, sub-audio part) play under the new
        // level for some 100 ms (16 dB). (A raised one leaves them.)
        if (std::abs (inputGain) < std::abs (inputBefore))
            for (int c = 0; c < C; ++c)
                scaleInputPast (channel[c], inputGain / inputBefore);
        eqGain = toneGlideGain (eqGain, eqGainTarget, smooth);
        eqBlend = std::min (eqBlend + blendStep, 1.0);
        inputCross = std::min (inputCross + blendStep, 1.0);
        levelGain = toneGlideGain (levelGain, levelTarget, std::abs (levelTarget) < std::abs (levelGain) ? flip : smooth);
        outputGain = toneGlideGain (outputGain, outputTarget, smooth);

        double x[2] {};
        float dry[2] {};
        toneTakeInput<C> (channels, n, channel, dryDelay, 1.0, inPeak, dry, x);

        runToneChain<C> (chain, kernels, factor, x, [this] (double* v) {
            for (int c = 0; c < C; ++c)
                v[c] = runModel (channel[c], v[c], inputGain, eqGain, levelGain);
        });

        for (int c = 0; c < C; ++c)
            classRing.push (c, x[c]);
        double y[2] {};
        toneChainDetail::dot<C> (classTaps, classRing.window (classLength), classLength, y);
        classRing.advance();

        for (int c = 0; c < C; ++c)
        {
            const double wet = y[c] * outputGain;
            const double magnitude = std::abs (wet);
            outPeak = std::max (outPeak, (float) magnitude);
            wetPeak = std::max (wetPeak, magnitude);
            channels[c][n] = toneMixSample (dry[c], wet, m, inRamp[n], passThrough);
        }
    }
}

void Nv73Engine::process (float* const* channels, int numChannels, int numSamples, const Nv73Params& p,
                          const float* inRamp, double rate, float& inPeak, float& outPeak, float mix) noexcept
{
    if (! prepared || ! (rate == sampleRate))
        prepare (rate);

    const double fs = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 48000.0;
    if (built)
    {
        // Knob moves glide per block over about 20 ms; switches rebuild at once.
        const double q = std::min (numSamples / (0.02 * fs), 1.0);
        auto glide = [q] (double from, double to) {
            const double moved = from + (to - from) * q;
            return std::abs (to - moved) < 1e-4 ? to : moved;
        };
        Nv73Params moved = p;
        moved.a_hf = (float) glide (lastBuilt.hf, p.a_hf);
        moved.a_mf = (float) glide (lastBuilt.mf, p.a_mf);
        moved.a_lf = (float) glide (lastBuilt.lf, p.a_lf);
        const auto& b = lastBuilt;
        const bool same = p.a_input == b.input && p.a_line == b.line && p.a_mic == b.mic && p.a_loz == b.loz
                       && p.a_pad == b.pad && p.a_phase == b.phase && p.a_eql == b.eqIn && p.a_mff == b.mfFreq
                       && p.a_lff == b.lfFreq && p.a_hpf == b.hpf && (double) moved.a_hf == b.hf
                       && (double) moved.a_mf == b.mf && (double) moved.a_lf == b.lf;
        if (! same)
            buildSections (moved);
    }
    else
        buildSections (p);

    const bool passThrough = (p.a_input == 0 && p.a_line == 7) || (p.a_input != 0 && p.a_mic == 7);
    const double levelTarget = std::pow (10.0, nv73LevelToDb (p.a_level) / 20.0);
    const double outputTarget = std::pow (10.0, nv73OutputDb (p.a_out) / 20.0);
    if (! gainsSet)
    {
        inputGain = inputGainTarget;
        inputSign = inputGainTarget < 0.0 ? -1.0 : 1.0;
        inputSize = std::abs (inputGainTarget);
        eqGain = eqGainTarget;
        levelGain = levelTarget;
        outputGain = outputTarget;
        mixNow = std::clamp (mix, 0.0f, 1.0f);
        std::fill (std::begin (mixRing), std::end (mixRing), mixNow);
        gainsSet = true;
    }

    const bool minimum = zeroLatency && minimumAvailable;
    const float m = std::clamp (mix, 0.0f, 1.0f);
    double wetPeak = 0.0;
    if (numChannels >= 2)
        processBlock<2> (channels, numSamples, inRamp, m, passThrough, minimum, levelTarget, outputTarget, inPeak, outPeak, wetPeak);
    else
        processBlock<1> (channels, numSamples, inRamp, m, passThrough, minimum, levelTarget, outputTarget, inPeak, outPeak, wetPeak);

    for (int c = 0; c < std::clamp (numChannels, 1, 2); ++c)
    {
        auto& ch = channel[c];
        bool ok = std::isfinite (ch.transformer) && finite (ch.highPass1) && finite (ch.highPass2) && finite (ch.eqHighPass);
        for (int i = 0; i < 3; ++i)
            ok = ok && ch.input[i].finite() && ch.inputFade[i].finite() && ch.fixed[i].finite() && ch.emphasis[i].finite()
                 && ch.deemphasis[i].finite();
        for (int i = 0; i < eqCount; ++i)
            ok = ok && ch.eq[i].finite();
        if (! ok)
            ch = Channel {};
    }

    const double gain = std::max (outputGain, 1e-9);
    drive = (float) std::clamp (20.0 * std::log10 (std::max (wetPeak, 1e-9) / gain) - 6.0, 0.0, 12.0);
}
