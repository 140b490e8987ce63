// The stereo width glow: its per-frame easing, the side-share analysis of the newest
// scope frames, and the global and band strips with their animated strands.

#include "editor/eq_display/WidthDisplay.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/RealFft.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayCurves.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/DisplayPainter.h"
#include "editor/eq_display/DisplayShared.h"
#include "editor/eq_display/OverlayDrawing.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneDrawing.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

using overlaydraw::ease;

namespace
{
    /** The bodies' half heights as shares of a strip's thickness, widest first. */
    constexpr float bodyShares[3] = { 1.0f, 0.66f, 0.33f };

    // Picks the time by direction, so a value can appear faster than it goes away.
    bool easeRiseFall (float& value, float target, float step, float rise, float fall) noexcept
    {
        return ease (value, target, step, target > value ? rise : fall, 0.003f);
    }
}

WidthDisplay::WidthDisplay (DisplayModel& modelIn, DisplayAnalyser& analyserIn, DisplayCurves& curvesIn,
                            DisplayPainter& painterIn, const DisplayShared& sharedIn)
    : model (modelIn),
      analyser (analyserIn),
      curves (curvesIn),
      painter (painterIn),
      shared (sharedIn)
{
    auto& tree = model.processor.parameters;
    wdOn = tree.getRawParameterValue ("wd_on");
    wdMode = tree.getRawParameterValue ("wd_mode");
    bypass = tree.getRawParameterValue ("bypass");
    globalStrip.reserve (400);
    strip.reserve (400);
    smoothScratch.reserve (400);
}

WidthDisplay::~WidthDisplay()
{
    // The pool's shares work on this object's strips and buffers, so they must be done with before
    // those members are destroyed.
    finishStrands();
}

double WidthDisplay::analysisRate() const noexcept
{
    // The rate divides and sets the Nyquist frequency further down, so a processor that has no
    // rate yet is read as 44.1 kHz instead of 0.
    const double fs = model.processor.sampleRate;
    return fs > 0.0 ? fs : 44100.0;
}

// --- Frame ----------------------------------------------------------------------------------

bool WidthDisplay::updateWidthDisplay (float step)
{
    const bool active = shared.widenerPlaced && parameter (wdOn) > 0.5f && parameter (bypass) < 0.5f;
    const bool bands = parameter (wdMode) > 0.5f;
    bool changed = false;

    // Only a difference in the counter matters, not its size, so its wrap does no harm. The audio
    // counts as fresh until the counter has stood still for 0.25 s, which bridges frames that fall
    // between two audio blocks.
    const std::uint32_t counter = model.processor.widthScopeWritePos.load (std::memory_order_acquire);
    if (counter == widthLastCounter)
        widthIdleTime += step;
    else
    {
        widthLastCounter = counter;
        widthIdleTime = 0.0f;
    }
    widthFresh = active && widthIdleTime < 0.25f;

    // The two modes have a fade each, so a change of mode crosses from one display to the other
    // instead of switching.
    changed |= easeRiseFall (widthGlobalFade, active && ! bands ? 1.0f : 0.0f, step, 0.14f, 0.22f);
    changed |= easeRiseFall (widthBandsFade, active && bands ? 1.0f : 0.0f, step, 0.14f, 0.22f);

    // The band parameters are looked up once, on the first update. One that is not found stays
    // null and its band keeps the neutral width 1 below.
    if (! bandWidthParamsResolved)
    {
        auto& tree = model.processor.parameters;
        for (int b = 0; b < numBands; ++b)
            bandWidthParams[(size_t) b] = tree.getRawParameterValue (bandParamId (b, "width"));
        bandWidthParamsResolved = true;
    }
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        const auto* p = bandWidthParams[i];
        // Percent to a factor held to 0..3: 150 becomes 1.5.
        const float u = p != nullptr ? juce::jlimit (0.0f, 3.0f, p->load (std::memory_order_relaxed) * 0.01f) : 1.0f;
        const bool shown = model.isUsed (b) && model.isOn (b);
        // A band that is hidden and fully faded takes its width at once. When it is shown later it
        // starts from the right width and does not glide there from an old one.
        if (bandWidthShow[i] <= 0.0f && ! shown)
        {
            changed |= bandWidthValue[i] != u;
            bandWidthValue[i] = u;
            continue;
        }
        changed |= ease (bandWidthValue[i], u, step, 0.06f, 0.003f);
        // A width within 0.005 of neutral is not shown, except on the selected band.
        const bool wanted = shown && (std::abs (u - 1.0f) > 0.005f || b == model.selectedBand);
        changed |= easeRiseFall (bandWidthShow[i], wanted ? 1.0f : 0.0f, step, 0.12f, 0.2f);
    }

    // The analysis is skipped only when both fades are exactly 0, so it goes on while the glow
    // fades out.
    if (! active && widthGlobalFade == 0.0f && widthBandsFade == 0.0f)
        return changed;
    float levelsBefore = 0.0f;
    for (float v : widthLevel)
        levelsBefore += v;
    analyseStereoWidth (step);
    // The strands' time runs only while fresh audio arrives and something shows, and every such
    // frame needs a repaint. Once the audio stops the strands stand still.
    if (widthFresh && (widthGlobalFade > 0.0f || widthBandsFade > 0.0f))
    {
        widthAnimTime += step;
        return true;
    }
    float levelsAfter = 0.0f;
    for (float v : widthLevel)
        levelsAfter += v;
    // Without fresh audio the levels still fall; their sum before and after tells whether a
    // repaint is worth it, until a frame moves it by 0.001 or less.
    return changed || std::abs (levelsAfter - levelsBefore) > 0.001f;
}

// Finds, for points spread evenly in octaves, how much of the sound is side signal (sideShare) and
// how loud it is (widthLevel). It runs without fresh audio too: the shares then keep their values
// apart from the smoothing between neighbours, and the levels fall to 0.
void WidthDisplay::analyseStereoWidth (float step)
{
    if (fftLeft == nullptr)
    {
        fftLeft = std::make_unique<RealFft> (11);
        fftRight = std::make_unique<RealFft> (11);
        widthWindow.resize ((size_t) scopeFrames);
        // A Hann window for a repeating block: it divides by the frame count, not by one less, so
        // it is 0 at the first frame and 1 in the middle.
        for (int j = 0; j < scopeFrames; ++j)
            widthWindow[(size_t) j] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) j / (float) scopeFrames);
    }
    const double fs = analysisRate();
    if ((float) fs != widthSampleRate)
    {
        widthSampleRate = (float) fs;
        // The points run from 25 Hz at index 0 to the top at index 83. The top stays below the
        // Nyquist frequency: 0.45 * 44100 = 19845 Hz, while at 48 kHz the 20 kHz limit applies.
        // The later code uses 83 as the last index as well, so the two have to agree.
        const double top = std::min (0.45 * fs, 20000.0);
        for (int j = 0; j < points; ++j)
            widthFrequencies[(size_t) j] = (float) (25.0 * std::pow (top / 25.0, (double) j / 83.0));
    }

    const auto& processor = model.processor;
    if (widthFresh)
    {
        // The newest 2048 frames in order; the counter wraps, the ring index is its low bits.
        const std::uint32_t c = processor.widthScopeWritePos.load (std::memory_order_acquire);
        const auto& ring = processor.widthScopeRing;
        float* left = fftLeft->timeData();
        float* right = fftRight->timeData();
        for (int j = 0; j < scopeFrames; ++j)
        {
            const auto frame = (size_t) ((c - (std::uint32_t) scopeFrames + (std::uint32_t) j) & 2047u);
            left[j] = ring[2 * frame].load (std::memory_order_relaxed) * widthWindow[(size_t) j];
            right[j] = ring[2 * frame + 1].load (std::memory_order_relaxed) * widthWindow[(size_t) j];
        }
        fftLeft->forward();
        fftRight->forward();
    }

    // Half the width of a point's band in octaves, 0.8 of the distance between two points. With a
    // top of 20 kHz the range is log2 (800) = 9.64 octaves, the points are 0.116 apart and s is
    // 0.093, so neighbouring bands overlap.
    const double s = std::log2 ((double) widthFrequencies[83] / (double) widthFrequencies[0]) * 0.8 / 83.0;
    const double binWidth = fs / (double) scopeFrames;
    std::array<float, points> share {};
    const auto* L = fftLeft->binData();
    const auto* R = fftRight->binData();
    for (int j = 0; j < points; ++j)
    {
        const double f = widthFrequencies[(size_t) j];
        float r = sideShare[(size_t) j];
        float a = 0.0f;
        if (widthFresh)
        {
            int lo = juce::jlimit (1, 1024, (int) std::ceil (f * std::pow (2.0, -s) / binWidth));
            int hi = juce::jlimit (1, 1024, (int) std::floor (f * std::pow (2.0, s) / binWidth));
            // Low bands can be narrower than a bin and hold none. Near 60 Hz at 48 kHz the bins
            // are 23.4 Hz apart, lo is 3 and hi is 2, so the nearest bin, 3, stands in. Bin 0 is
            // left out by the limits, so a constant offset does not count.
            if (hi < lo)
                lo = hi = juce::jlimit (1, 1024, (int) std::lround (f / binWidth));
            double S = 0.0, M = 0.0;
            for (int k = lo; k <= hi; ++k)
            {
                const std::complex<double> l (L[k]), rr (R[k]);
                // Powers of side and mid. Equal channels give a share of 0, opposite ones 1, and a
                // signal in one channel alone gives 0.25 of each and so 0.5.
                S += std::norm ((l - rr) * 0.5);
                M += std::norm ((l + rr) * 0.5);
            }
            // In near silence the ratio means nothing, so the point keeps its former share; this
            // also avoids dividing by zero.
            if (S + M > 1.0e-14)
                r = (float) (S / (S + M));
            // The scaled power in dB maps -80 to 0, -52 to 0.5 and -24 to 1. The 1e-20 keeps the
            // logarithm finite when the power is zero.
            a = juce::jlimit (0.0f, 1.0f, (float) ((10.0 * std::log10 ((S + M) * std::pow (2.0, -18.0) + 1.0e-20) + 80.0) / 56.0));
        }
        auto& level = widthLevel[(size_t) j];
        // The exponential makes the speed independent of the frame rate: at a step of 16 ms a rise
        // covers about 37 % of the distance and a fall about 5 %.
        level += (a - level) * (1.0f - std::exp (-step / (a > level ? 0.035f : 0.3f)));
        // An exponential fall would never quite end; the snap to 0 lets a silent display come to
        // rest.
        if (level < 0.002f)
            level = 0.0f;
        // The new shares wait in a local array, because the pass below needs those of both
        // neighbours before any smoothing.
        share[(size_t) j] = r;
    }

    for (int j = 0; j < points; ++j)
    {
        // Neighbours are mixed 1-2-1, weighted by level, so loud points outweigh quiet ones.
        // Shares 0.2, 0.6, 0.2 at levels 0, 1, 0 give 0.58 where the plain mix gives 0.4. The 0.05
        // keeps the sum of weights above zero in silence, and at the ends a point is its own
        // neighbour.
        const int a = std::max (j - 1, 0), b = std::min (j + 1, points - 1);
        const float wa = widthLevel[(size_t) a] + 0.05f, wj = widthLevel[(size_t) j] + 0.05f, wb = widthLevel[(size_t) b] + 0.05f;
        const float target = (wa * share[(size_t) a] + 2.0f * wj * share[(size_t) j] + wb * share[(size_t) b]) / (wa + 2.0f * wj + wb);
        auto& value = sideShare[(size_t) j];
        // The first fresh analysis sets the shares outright. The flag is set only after the loop,
        // so that holds for all the points and not just the first.
        if (widthHasData)
            value += (target - value) * (1.0f - std::exp (-step / 0.11f));
        else
            value = target;
    }
    if (widthFresh)
        widthHasData = true;
}

// --- Rules ----------------------------------------------------------------------------------

float WidthDisplay::interpolateWidthCurve (float f, const std::array<float, points>& curve) const noexcept
{
    // Before the first analysis the frequencies may still be 0; the first value is returned then,
    // which keeps the logarithms below from dividing by zero.
    const float f0 = widthFrequencies[0], f83 = widthFrequencies[83];
    if (f0 <= 0.0f || f <= f0)
        return curve[0];
    if (f >= f83)
        return curve[83];
    // The position is measured in octaves, as the points are spaced. For 25 Hz to 20 kHz, 707 Hz
    // lies at 41.5, halfway between values 41 and 42. The index stops at 82 so that i + 1 stays
    // within the curve.
    const float p = std::log2 (f / f0) / std::log2 (f83 / f0) * 83.0f;
    const int i = juce::jlimit (0, 82, (int) p);
    return curve[(size_t) i] + (curve[(size_t) i + 1] - curve[(size_t) i]) * (p - (float) i);
}

// How strongly a band's width acts at f, from 0 to 1. The floors on the frequency and the ratio
// keep both divisions finite.
float WidthDisplay::bandWidthWeight (int band, float f) const noexcept
{
    const float F = std::max (model.modulatedFrequency (band), 5.0f);
    const float r = std::max (f / F, 1.0e-4f);
    const int type = model.effectiveBandType (band);
    switch (type)
    {
        case BandShape::lowShelf:
        case BandShape::lowCut:
            // Full weight below the band's frequency, 0.71 at it and 0.24 an octave above; the
            // high types mirror this.
            return 1.0f / std::sqrt (r * r * r * r + 1.0f);
        case BandShape::highShelf:
        case BandShape::highCut:
        {
            const float i = 1.0f / r;
            return 1.0f / std::sqrt (i * i * i * i + 1.0f);
        }
        case BandShape::tiltShelf:
        case BandShape::flatTilt:
            return 1.0f;
        default: break;
    }
    if (type >= BandShape::creativeBase)
        return 1.0f;
    // A bell that is even in octaves: with a Q of 1, both twice and half the frequency give |d| =
    // 1.5 and a weight of 0.55. A higher Q narrows it, and the floor of 0.3 stops it from becoming
    // flat.
    const float d = (r - 1.0f / r) * std::max (model.modulatedQ (band), 0.3f);
    return 1.0f / std::sqrt (d * d + 1.0f);
}

float WidthDisplay::bandWidthThickness (float width, float plotHeight) noexcept
{
    // The square keeps ordinary widths slim: in a plot 400 px high, a width of 1 gives 8.9 px and
    // 3 gives the full 80 px.
    const float v = juce::jlimit (0.0f, 1.0f, width / 3.0f);
    return std::max (plotHeight, 1.0f) * 0.2f * v * v;
}

juce::Colour WidthDisplay::widthGlowColour (float m) noexcept
{
    static const juce::Colour dark (0xff7d8189), light (0xffc3c6cc), bright (0xffffffff);
    const float c = juce::jlimit (0.0f, 1.0f, m);
    // Eases the mix at both ends, then spends half of it on each pair of colours: 0.5 is exactly
    // the light grey, 0.25 is 31 % of the way from dark to light.
    const float s = c * c * (3.0f - 2.0f * c);
    return s < 0.5f ? dark.interpolatedWith (light, 2.0f * s) : light.interpolatedWith (bright, 2.0f * s - 1.0f);
}

juce::ColourGradient WidthDisplay::widthGlowGradient (const std::vector<WidthGlowPoint>& pts, float alpha, float factor) const
{
    // The points must not be empty. The span is at least 1 px, so the positions below never divide
    // by zero.
    const float x0 = pts.front().x, span = std::max (pts.back().x - x0, 1.0f);
    juce::ColourGradient gradient;
    gradient.point1 = { x0, 0.0f };
    gradient.point2 = { x0 + span, 0.0f };
    gradient.isRadial = false;
    auto colourOf = [alpha, factor] (const WidthGlowPoint& p)
    {
        return widthGlowColour (p.mix).withAlpha (juce::jlimit (0.0f, 1.0f, p.brightness * alpha * factor));
    };
    // Thins the colour stops to fewer than 80 however long the strip is: 400 points take every
    // tenth. The stride can miss the last point, so it is added on its own.
    const size_t k = std::max (pts.size() / 40, (size_t) 1);
    for (size_t i = 0; i < pts.size(); i += k)
        gradient.addColour (juce::jlimit (0.0, 1.0, (double) ((pts[i].x - x0) / span)), colourOf (pts[i]));
    gradient.addColour (1.0, colourOf (pts.back()));
    return gradient;
}

// --- Drawing --------------------------------------------------------------------------------

void WidthDisplay::addThinned (juce::Path& path, bool startNew)
{
    // The points a renderer needs (the drawn line moves by a twentieth of a pixel at most):
    // where a strip is thin its strands are nearly straight and most points go.
    scenedraw::thinPolyline (linePoints, 0.05f, thinPoints);
    for (size_t k = 0; k < thinPoints.size(); ++k)
        if (k == 0 && startNew)
            path.startNewSubPath (thinPoints[k]);
        else
            path.lineTo (thinPoints[k]);
}

// The caller sets the same gradient on g first, because the fallback fills with whatever g holds.
void WidthDisplay::fill (juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient,
                         const PathCoverage* made)
{
    // The renderer's own coverage, each column's colour looked up once, where the context
    // allows; the same bytes either way.
    if (! directraster::fillWithGradient (g, path, gradient, gradientScratch, made))
        g.fillPath (path);
}

// c is the share of the thickness used on each side of the centre line. The outline is added to,
// not cleared, and the scratch buffers come from the caller so that parts on different threads
// each use their own.
void WidthDisplay::makeBody (const std::vector<WidthGlowPoint>& pts, float c, std::vector<juce::Point<float>>& line,
                             std::vector<juce::Point<float>>& thin, juce::Path& outline)
{
    // Along the top edge and back along the bottom, each thinned to the points a renderer
    // needs.
    auto add = [&] (bool startNew)
    {
        scenedraw::thinPolyline (line, 0.05f, thin);
        for (size_t k = 0; k < thin.size(); ++k)
            if (k == 0 && startNew)
                outline.startNewSubPath (thin[k]);
            else
                outline.lineTo (thin[k]);
    };
    line.clear();
    for (const auto& p : pts)
        line.push_back ({ p.x, p.y - c * p.thickness });
    add (true);
    line.clear();
    for (size_t i = pts.size(); i-- > 0;)
        line.push_back ({ pts[i].x, pts[i].y + c * pts[i].thickness });
    // Continues the same sub-path, so the two edges join at the right end and the close joins them
    // at the left.
    add (false);
    outline.closeSubPath();
}

void WidthDisplay::drawWidthStrip (juce::Graphics& g, StripStrands& laid, keptcoverage::KeptFills* bodies)
{
    const auto& pts = laid.points;
    const float alpha = laid.alpha;

    for (int i = 0; i < 3; ++i)
    {
        // The three bodies lie on one another, so the faint fill builds up towards the centre
        // line.
        const float c = bodyShares[(size_t) i];
        auto make = [&] (juce::Path& outline) { makeBody (pts, c, linePoints, thinPoints, outline); };
        const auto body = widthGlowGradient (pts, alpha, 0.028f);
        g.setGradientFill (body);
        if (bodies != nullptr)
        {
            // The outline follows only the points' places and thicknesses; the levels
            // that change every frame go into the gradient.
            bodyKey.clear();
            // The key has to hold everything makeBody reads. If the outline came to depend on
            // another value, that value would have to be added here or an old shape would be kept.
            bodyKey.push_back (c);
            for (const auto& p : pts)
                bodyKey.insert (bodyKey.end(), { p.x, p.y, p.thickness });
            bodies->fill (g, bodyKey.data(), (int) bodyKey.size(), make);
            continue;
        }
        // Outlined and covered with the strands (on the pool where they were started).
        fill (g, laid.bodies[(size_t) i], body, bodyFramed ? &laid.bodyCoverages[(size_t) i] : nullptr);
    }

    // Through the renderer, the strands are stroked with bevelled joints: at their widths
    // (under 3.5 px) a rounded joint's arc lies within a few hundredths of a pixel of the
    // bevel.
    juce::Rectangle<int> clip;
    juce::Point<int> offset;
    const bool framed = directraster::gentleFrame (g, clip, offset);
    for (int j = 0; j < strands; ++j)
    {
        // e is 0 for the middle strand (j = 6) and 1 for the outer ones (j = 0 and 12); f dims
        // them from 1 to 0.38.
        const float e = std::abs (2.0f * (float) j / 12.0f - 1.0f);
        const auto& line = laid.lines[(size_t) j];
        shape.clear();
        const float f = 1.0f - 0.62f * e;
        auto strand = [&] (int slot, float width, float factor)
        {
            const auto gradient = widthGlowGradient (pts, alpha, factor);
            g.setGradientFill (gradient);
            // A column at a time where the strand is gentle and the context allows: far
            // cheaper than the renderer's outline of so long and thin a stroke. The columns'
            // levels were made with the line (on the pool where it was started); made again
            // here where the clip is another.
            auto& made = laid.strokes[(size_t) slot];
            if (framed && made.gentle && ! made.isFor (clip, offset))
                directraster::buildGentleStroke (line.data(), (int) line.size(), width, clip, offset, made);
            if (directraster::drawGentleStroke (g, made, gradient, gradientScratch))
                return;
            // The fallback path is made only when needed and then serves both strokes of the
            // strand. addThinned reads linePoints, hence the copy.
            if (shape.isEmpty())
            {
                linePoints.assign (line.begin(), line.end());
                addThinned (shape, true);
            }
            stroked.clear();
            juce::PathStrokeType (width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded).createStrokedPath (stroked, shape);
            fill (g, stroked, gradient);
        };
        // Strands 4 to 8 get a wide, faint stroke under the thin one. The widths and slots here
        // must match those in makeStrands, where the levels were made for them.
        if (e < 0.4f)
            strand (2 * j, 3.4f, 0.16f * f);
        strand (2 * j + 1, e < 0.01f ? 1.3f : 0.9f, 0.78f * f);
    }
}

// Slots are reused from frame to frame and still hold their old contents, so the caller sets the
// points, alpha, phase and keptBodies each time.
WidthDisplay::StripStrands& WidthDisplay::nextStrip()
{
    if (strips.size() <= stripCount)
        strips.emplace_back();
    return strips[stripCount++];
}

// Makes one share of all strips: the body with the part's own index and each strandParts-th strand
// from there. Parts write to separate slots and scratch buffers and only read what the layout set,
// so they can run at the same time.
void WidthDisplay::makeStrands (int part)
{
    // Uses the time copied at layout, so all parts draw the same moment even if the animation time
    // moves on meanwhile.
    const float T = strandTime;
    for (size_t s = 0; s < stripCount; ++s)
    {
        auto& laid = strips[s];
        const auto& pts = laid.points;
        if (! laid.keptBodies)
        {
            auto& outline = laid.bodies[(size_t) part];
            outline.clear();
            makeBody (pts, bodyShares[(size_t) part], shareLine[(size_t) part], shareThin[(size_t) part], outline);
            if (bodyFramed)
                laid.bodyCoverages[(size_t) part].build (bodyClip, outline, juce::AffineTransform::translation (bodyOffset));
        }
        for (int j = part; j < strands; j += strandParts)
        {
            const float d = 2.0f * (float) j / 12.0f - 1.0f, e = std::abs (d);
            const float ph = 1.7f * (float) j + laid.phase;
            const float k = 1.1f + 0.23f * (float) (j % 5);
            auto& line = laid.lines[(size_t) j];
            line.clear();
            for (const auto& p : pts)
            {
                const float t = p.x * (0.031f + 0.006f * (float) j);
                const float wave = 0.06f * std::sin (2.3f * t - 0.7f * T + ph / 2.0f) + 0.16f * std::sin (T * k + t + ph);
                // The strand keeps its place at 0.86 * d of the thickness and sways around it. The
                // waves reach at most 0.22, reduced to 0.143 on the outer strands, so these stay
                // within about 1.003 of the thickness.
                line.push_back ({ p.x, p.y + p.thickness * ((1.0f - 0.35f * e) * wave + 0.86f * d) });
            }
            // Without a frame to draw into the clip is empty: only whether the strand is
            // gentle is made, and its draw makes the levels for the frame it meets.
            auto cover = [&] (int slot, float width)
            {
                directraster::buildGentleStroke (line.data(), (int) line.size(), width, strandClip, strandOffset,
                                                 laid.strokes[(size_t) slot]);
            };
            if (e < 0.4f)
                cover (2 * j, 3.4f);
            cover (2 * j + 1, e < 0.01f ? 1.3f : 0.9f);
        }
    }
}

// Brings each started share to its end and then forgets the pool. A null pool means nothing is
// running, which drawWidthGlow also relies on to choose who makes the strands.
void WidthDisplay::finishStrands()
{
    if (strandPool == nullptr)
        return;
    for (auto& share : strandShares)
        share.finish (*strandPool);
    strandPool = nullptr;
}

void WidthDisplay::startWidthGlow (juce::Graphics& g, const float* columnX, const PoolSource& poolSource)
{
    // An earlier start that was never drawn may still be working on the strips the layout is about
    // to rewrite.
    finishStrands();
    layOutStrips (g, columnX);
    // Returning here or without a pool leaves the layout in place, and drawWidthGlow makes the
    // strands itself.
    if (stripCount == 0 || ! poolSource)
        return;
    auto* pool = poolSource();
    if (pool == nullptr)
        return;
    for (int part = 0; part < strandParts; ++part)
    {
        auto& share = strandShares[(size_t) part];
        share.owner = this;
        share.part = part;
        share.start (*pool);
    }
    strandPool = pool;
}

void WidthDisplay::layOutStrips (juce::Graphics& g, const float* columnX)
{
    laidOut = true;
    stripCount = 0;
    strandTime = widthAnimTime;
    // Cleared first because the result of gentleFrame is not checked.
    strandClip = {};
    strandOffset = {};
    directraster::gentleFrame (g, strandClip, strandOffset);
    bodyFramed = directraster::coverageFrame (g, bodyClip, bodyOffset);
    globalStrip.clear();
    bandStripPoints.fill (0);
    bandStripTop.fill (0.0f);
    if (widthGlobalFade < 0.01f && widthBandsFade < 0.01f)
        return;
    const float W = (float) model.getWidth(), H = (float) model.getHeight();
    // With two lanes the global strip stays in the upper one.
    const float bottom = model.hasTwoLanes() ? PlotArea::height (H) / 2.0f + 5.0f : PlotArea::bottom (H);
    const float nyquist = (float) (analysisRate() * 0.5);

    if (widthGlobalFade >= 0.01f)
    {
        const bool follow = analyser.analyzerOn && ! analyser.laneSilent[0];
        const float height = std::max (bottom - PlotArea::topEdge, 1.0f);
        for (float x = PlotArea::leftEdge; x <= PlotArea::right (W); x += 3.0f)
        {
            const float f = model.xToFrequency (x);
            if (f >= nyquist)
                break;
            const float A = std::max (interpolateWidthCurve (f, sideShare), 0.0f);
            const float B = interpolateWidthCurve (f, widthLevel);
            // The strip rides on the analyser's trace, or rests at mid-height when there is none:
            // 251 at a height of 500.
            const float y = follow ? analyser.spectrumY (x, nyquist, bottom, height) : 24.0f + (H - 46.0f) / 2.0f;
            // A share of 0.25 gives 0.125 * 0.2 = 2.5 % of the height, and a share of 1 gives 20
            // %.
            globalStrip.push_back ({ x, y, std::pow (A, 1.5f) * height * 0.2f, 1.2f * A, B });
        }
        const int n = (int) globalStrip.size();
        if (n > 8)
        {
            // Two passes of a running mean over up to 5 points on each side (15 px) calm the
            // trace's jagged line. Near the ends fewer points are averaged and the divisor
            // follows. The scratch keeps smoothed values out of the means still to come.
            smoothScratch.resize ((size_t) n);
            for (int pass = 0; pass < 2; ++pass)
            {
                for (int i = 0; i < n; ++i)
                {
                    const int lo = std::max (i - 5, 0), hi = std::min (i + 5, n - 1);
                    float sum = 0.0f;
                    for (int k = lo; k <= hi; ++k)
                        sum += globalStrip[(size_t) k].y;
                    smoothScratch[(size_t) i] = sum / (float) (hi - lo + 1);
                }
                for (int i = 0; i < n; ++i)
                    globalStrip[(size_t) i].y = smoothScratch[(size_t) i];
            }
        }
        if (globalStrip.size() >= 2 && widthGlobalFade >= 0.01f)
        {
            auto& laid = nextStrip();
            laid.points = globalStrip;
            laid.alpha = widthGlobalFade;
            laid.phase = 0.0f;
            // This strip's place and thickness move with the audio, so its bodies are made anew
            // each time.
            laid.keptBodies = false;
        }
    }

    if (widthBandsFade >= 0.01f)
    {
        const auto& columnFreq = curves.columnFreq;
        for (int b = 0; b < numBands; ++b)
        {
            const auto i = (size_t) b;
            const float amount = bandWidthShow[i] * widthBandsFade;
            if (amount < 0.01f)
                continue;
            const int p = model.place (b);
            // -1 stands for a band that belongs to no single lane.
            const int lane = model.laneMode == DisplayView::leftRight ? (p == BandPlace::left    ? 0
                                                                         : p == BandPlace::right ? 1
                                                                                                 : -1)
                             : model.laneMode == DisplayView::midSide ? (p == BandPlace::mid    ? 0
                                                                         : p == BandPlace::side ? 1
                                                                                                : -1)
                                                                      : -1;
            const float width = bandWidthValue[i];
            const float top = bandWidthThickness (width, PlotArea::height (H));
            // A width of 1 gives a mix of 0.25, 2 gives 0.75, and from 2.5 on it is 1.
            const float mix = juce::jlimit (0.0f, 1.0f, (width - 1.0f) * 0.5f + 0.25f);
            const float selectedFactor = b == model.selectedBand ? 1.0f : 0.72f;
            strip.clear();
            for (int c = 0; c < columns && columnFreq[(size_t) c] < nyquist; ++c)
            {
                const float f = columnFreq[(size_t) c];
                const float u = bandWidthWeight (b, f);
                // Columns before the band's reach are skipped, and the first weak one after it
                // ends the strip, so the strip is one unbroken run.
                if (u < 0.03f)
                {
                    if (! strip.empty())
                        break;
                    continue;
                }
                const float gain = painter.bandCurveValid[i] ? painter.bandCurves[i][(size_t) c] : 0.0f;
                // Keeps the strip inside the view; the inner max stops the limits from crossing
                // when the view is very low.
                const float y = juce::jlimit (12.0f, std::max (H - 24.0f, 12.0f), model.gainToY (gain, lane));
                const float B = interpolateWidthCurve (f, widthLevel);
                // Even in silence a band keeps 0.6 of its brightness, as its width is a setting
                // and not only a measurement.
                strip.push_back ({ columnX[c], y, u * top, mix, (0.4f * B + 0.6f) * u * selectedFactor });
            }
            bandStripPoints[i] = (int) strip.size();
            bandStripTop[i] = top;
            if (strip.size() >= 2)
            {
                auto& laid = nextStrip();
                laid.points = strip;
                laid.alpha = amount;
                // A different phase for each band keeps their strands from swaying in step.
                laid.phase = 0.9f * (float) b;
                laid.keptBodies = keepBandBodies;
            }
        }
    }
}

void WidthDisplay::drawWidthGlow (juce::Graphics& g, const float* columnX)
{
    // Without a start this frame the layout is made now. The strands must be finished by one of
    // the two ways below before a strip is drawn.
    if (! laidOut)
        layOutStrips (g, columnX);
    if (strandPool != nullptr)
        finishStrands();
    else
        for (int part = 0; part < strandParts; ++part)
            makeStrands (part);
    // Makes the next frame lay out afresh; left set, a draw without a start would show these
    // strips again.
    laidOut = false;
    bandBodies.begin();
    for (size_t s = 0; s < stripCount; ++s)
    {
        auto& laid = strips[s];
        drawWidthStrip (g, laid, laid.keptBodies ? &bandBodies : nullptr);
    }
}
