// The focus band's haze over the analyser and the gradient of the brighter spectrum line.

#include "editor/eq_display/FocusGlow.h"

#include "editor/eq_display/BandShapeDrawing.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/InteractionAnimation.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/look/KeptCoverage.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/SharedDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Draws a soft haze around the spectrum near the focus band and strokes the spectrum line with a
// gradient that brightens there. The haze is summed as floats at half resolution, blurred, turned
// into alpha levels, stretched to display pixels and then blended in the analyser colour. Both the
// haze and the trace's outlines can be prepared on a pool thread by a start call and are collected
// by the matching draw call. The buffers are shared members without a lock, so the finish call
// comes before they are touched again. A key over the haze's inputs lets an unchanged haze be
// drawn again without rendering.
FocusGlow::FocusGlow (const DisplayModel& modelIn, const DisplayAnalyser& analyserIn, const InteractionAnimation& animationIn)
    : model (modelIn),
      analyser (analyserIn),
      animation (animationIn),
      createdAt (juce::Time::getMillisecondCounterHiRes() * 0.001)
{
}

FocusGlow::~FocusGlow()
{
    // A queued job works in this object's members, so both jobs must have ended before those
    // members are destroyed. The trace job runs on the caller's pool, which therefore has to live
    // at least until this point.
    finishHaze();
    finishTraceStrokes();
}

double FocusGlow::now() const
{
    // Without a clock of its own the time counts from construction, which keeps the number small:
    // the shimmer takes it as a float, and a large count would lose its fractions of a second
    // there.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes() * 0.001 - createdAt;
}

// The spread is a fraction of the plot's width and falls with the square root of Q: Q 1 gives 0.1,
// Q 4 gives 0.05. The floor of 0.2 keeps a zero or negative Q out of the division, and from a Q of
// about 8.2 upwards the lower limit of 0.035 holds.
float FocusGlow::spreadForQ (float q) noexcept
{
    return juce::jlimit (0.035f, 0.2f, std::sqrt (1.0f / std::max (q, 0.2f)) * 0.1f);
}

// Returns false without touching the three results when no valid band has the focus, so what the
// caller put in them stays. The centre is a fraction of the plot's width, in the same units as the
// spread.
bool FocusGlow::focusBandRegion (int& type, float& centre, float& spread) const noexcept
{
    const int band = animation.focusBand;
    if (band < 0 || band >= DisplayModel::numBands)
        return false;
    type = model.effectiveBandType (band);
    centre = (model.frequencyToX (model.nodeFrequency[(size_t) band]) - PlotArea::leftEdge)
             / std::max (PlotArea::width ((float) model.getWidth()), 1.0f);
    // A shape without a Q gets the spread of Q 1, which is 0.1, whatever value its node holds.
    spread = DisplayModel::shapeHasQ (type) ? spreadForQ (model.nodeQ[(size_t) band]) : spreadForQ (1.0f);
    return true;
}

bool FocusGlow::accumulateHaze (float bottom, float spectrumHeight, float nyquist)
{
    return accumulateHaze (bottom, spectrumHeight, nyquist, now());
}

// Sums the haze's raw, unblurred light into the buffer and notes the touched rectangle in
// hazeBounds. False means that no band has the focus; true can still come with empty bounds, when
// no column weighs enough.
bool FocusGlow::accumulateHaze (float bottom, float spectrumHeight, float nyquist, double seconds)
{
    int type = 0;
    float centre = 0.0f, spread = 0.1f;
    if (! focusBandRegion (type, centre, spread))
        return false;
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    // Lengths scale with the spectrum's height: 184 gives 1, 368 gives 2, and the floor of 0.8
    // keeps the haze from shrinking further on a small display.
    const float S = std::max (spectrumHeight / 184.0f, 0.8f);
    // Half the display's size, rounded, with at least 8 pixels a side so that an unsized display
    // still gives a valid image.
    const int iw = std::max ((int) std::lround (width / 2.0f), 8), ih = std::max ((int) std::lround (height / 2.0f), 8);
    if (image.getWidth() != iw || image.getHeight() != ih)
    {
        // The new image starts out clear, so the area remembered for clearing is dropped with the
        // old one; it was measured in the old image's pixels.
        image = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        drawnArea = {};
    }
    // The sizes follow the image, and the buffer is zeroed on every run because the blur reads
    // pixels that no span touches. The scratch buffer needs no clearing, as the blur writes it
    // before reading it.
    buffer.resize ((size_t) (iw * ih));
    scratch.resize ((size_t) (iw * ih));
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    const float T = (float) seconds;

    hazeBounds = {};
    // Inverted limits stand for nothing touched yet: the first span replaces all four, and right
    // staying below left at the end means an empty haze.
    int left = iw, top = ih, right = -1, bottomRow = -1;
    // A column's spans are summed in a column of its own (in the same order, so to the
    // same values) and written to the buffer once: the buffer is walked down a column,
    // a row apart at each step.
    column.assign ((size_t) ih, 0.0f);
    int columnTop = ih, columnBottom = -1;
    auto addSpan = [&] (int k, float y0, float y1, float amount)
    {
        // Display heights are halved to buffer rows and both ends are included: 240 to 300 covers
        // rows 120 to 150. The ends may come in either order. The limits keep the index valid, so
        // a span wholly outside the image lands in its edge row.
        const int r0 = juce::jlimit (0, ih - 1, (int) std::floor (std::min (y0, y1) / 2.0f));
        const int r1 = juce::jlimit (0, ih - 1, (int) std::floor (std::max (y0, y1) / 2.0f));
        for (int r = r0; r <= r1; ++r)
            column[(size_t) r] += amount;
        columnTop = std::min (columnTop, r0);
        columnBottom = std::max (columnBottom, r1);
        left = std::min (left, k);
        right = std::max (right, k);
        top = std::min (top, r0);
        bottomRow = std::max (bottomRow, r1);
    };
    auto endColumn = [&] (int k)
    {
        // Just the rows this column touched are copied and zeroed, which leaves the column clear
        // for the next one. Inverting the limits afterwards makes a column without spans copy
        // nothing.
        for (int r = columnTop; r <= columnBottom; ++r)
        {
            buffer[(size_t) (r * iw + k)] = column[(size_t) r];
            column[(size_t) r] = 0.0f;
        }
        columnTop = ih;
        columnBottom = -1;
    };

    const float plotWidth = std::max (PlotArea::width (width), 1.0f);
    for (int k = 0; k < iw; ++k)
    {
        // The middle of the two display pixels that a buffer column covers: column 10 stands for
        // pixels 20 and 21, and is measured at 21.
        const float x = 2.0f * (float) k + 1.0f;
        if (x < PlotArea::leftEdge || x > PlotArea::right (width))
            continue;
        const float p = (x - PlotArea::leftEdge) / plotWidth;
        const float a = bandShapeWeight (type, centre, spread, p);
        // Skipping negligible weights saves the spectrum lookup and keeps hazeBounds, and with it
        // the blurred area, close around the band.
        if (a < 0.01f)
            continue;
        const float ys = analyser.spectrumY (x, nyquist, bottom, spectrumHeight);
        // The haze reaches further up than down: at full weight and scale 1 the base lengths are
        // 146 and 96 pixels, before the shimmer varies them along the plot and over time.
        const float up = (0.75f + 0.25f * shimmerWave (299.0f * p, T, 1.0f, 0.0f)) * (26.0f + 120.0f * a) * S;
        const float down = (0.75f + 0.25f * shimmerWave (299.0f * p, T, 0.8f, 1.0f)) * (16.0f + 80.0f * a) * S;
        // All spans start at the spectrum line and differ in length, so their overlap makes the
        // fade. Six upward layers add 0.24 of the weight near the line and just 0.04 at the tip;
        // the four downward ones add 0.1 and stop at the bottom. The line's own row gets both,
        // 0.34 in all.
        for (float f : { 1.0f, 0.78f, 0.58f, 0.40f, 0.24f, 0.12f })
            addSpan (k, ys, ys - up * f, a * 0.04f);
        for (float f : { 1.0f, 0.70f, 0.45f, 0.22f })
            addSpan (k, ys, std::min (ys + down * f, bottom), a * 0.025f);
        endColumn (k);
    }
    // The limits so far include their last pixel, while a rectangle's right and bottom lie one
    // past it.
    if (right >= left)
        hazeBounds = juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottomRow + 1);
    return true;
}

namespace
{
    // Folds one word into the key. The multiplication makes the order of the words count, and its
    // overflow simply wraps, as it does for unsigned numbers.
    std::uint64_t mix (std::uint64_t key, std::uint64_t word) noexcept { return (key ^ word) * 0x100000001b3ull; }
    std::uint64_t mixFloat (std::uint64_t key, float v) noexcept
    {
        // The float's exact bits are taken, so the smallest change in a value alters the word that
        // is mixed in, where a conversion to a whole number would drop it.
        std::uint32_t bits = 0;
        std::memcpy (&bits, &v, sizeof bits);
        return mix (key, bits);
    }
}

// Three box blurs in each direction, which together come close to a bell-shaped one. Running sums
// make the cost independent of the radius. Pixels beyond the edges count as zero, because the
// divisor stays 2 * radius + 1 there too. The result ends up in image, and scratch must hold width
// * height values.
void FocusGlow::blurHaze (float* image, float* scratch, std::vector<float>& sums, int width, int height, int radius) noexcept
{
    if (width <= 0 || height <= 0 || radius < 1)
        return;
    const float norm = 1.0f / (float) (2 * radius + 1);
    sums.resize ((size_t) width);
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        // Four lines side by side: each keeps its own running sum with its own steps,
        // and the four chains of additions overlap instead of waiting on each other.
        int line = 0;
        for (; line + 4 <= height; line += 4)
        {
            const float* s[4];
            float* d[4];
            float sum[4] = {};
            for (int j = 0; j < 4; ++j)
            {
                s[j] = image + (size_t) (line + j) * (size_t) width;
                d[j] = scratch + (size_t) (line + j) * (size_t) width;
            }
            // The window of pixel 0 reaches from 0 to the radius, as nothing lies to its left; a
            // line shorter than that is summed whole.
            for (int i = 0; i <= std::min (radius, width - 1); ++i)
                for (int j = 0; j < 4; ++j)
                    sum[j] += s[j][i];
            for (int i = 0; i < width; ++i)
            {
                // The sum is written first and then moved on by one pixel. With radius 6 at pixel
                // 10 it covers 4 to 16; then 17 enters and 4 leaves, which gives the window of
                // pixel 11.
                const int entering = i + radius + 1, leaving = i - radius;
                for (int j = 0; j < 4; ++j)
                {
                    d[j][i] = sum[j] * norm;
                    if (entering < width) sum[j] += s[j][entering];
                    if (leaving >= 0)     sum[j] -= s[j][leaving];
                }
            }
        }
        // The up to three lines left over take the same steps in the same order, so a line's
        // result doesn't depend on which loop handled it.
        for (; line < height; ++line)
        {
            const float* s = image + (size_t) line * (size_t) width;
            float* d = scratch + (size_t) line * (size_t) width;
            float sum = 0.0f;
            for (int i = 0; i <= std::min (radius, width - 1); ++i)
                sum += s[i];
            for (int i = 0; i < width; ++i)
            {
                d[i] = sum * norm;
                const int entering = i + radius + 1, leaving = i - radius;
                if (entering < width) sum += s[entering];
                if (leaving >= 0)     sum -= s[leaving];
            }
        }
        // The vertical pass keeps one running sum per column and goes through the buffer row by
        // row, so memory is read in order. It reads scratch and writes image, so a row that leaves
        // the window still has the value with which it entered.
        float* total = sums.data();
        std::fill (sums.begin(), sums.end(), 0.0f);
        for (int i = 0; i <= std::min (radius, height - 1); ++i)
        {
            const float* s = scratch + (size_t) i * (size_t) width;
            for (int c = 0; c < width; ++c)
                total[c] += s[c];
        }
        for (int i = 0; i < height; ++i)
        {
            float* d = image + (size_t) i * (size_t) width;
            for (int c = 0; c < width; ++c)
                d[c] = total[c] * norm;
            const int entering = i + radius + 1, leaving = i - radius;
            if (entering < height)
            {
                const float* s = scratch + (size_t) entering * (size_t) width;
                for (int c = 0; c < width; ++c)
                    total[c] += s[c];
            }
            if (leaving >= 0)
            {
                const float* s = scratch + (size_t) leaving * (size_t) width;
                for (int c = 0; c < width; ++c)
                    total[c] -= s[c];
            }
        }
    }
}

// A fingerprint of what the haze depends on: geometry, band, fade, time, colour and spectrum
// levels. Since the time is part of it, a moving clock gives a new key on each frame, and reuse
// happens when the clock stands still.
std::uint64_t FocusGlow::hazeKey (float bottom, float spectrumHeight, float nyquist, double seconds) const noexcept
{
    int type = 0;
    float centre = 0.0f, spread = 0.0f;
    // The result can be ignored: without a focus band the spread stays 0, which no band gives, as
    // its spread is at least 0.035. The two cases therefore feed different words into the key.
    focusBandRegion (type, centre, spread);
    std::uint64_t k = 0xcbf29ce484222325ull;
    for (float v : { bottom, spectrumHeight, nyquist, (float) model.getWidth(), (float) model.getHeight(), centre, spread,
                     animation.focusFade, animation.selectedBandActivity })
        k = mixFloat (k, v);
    std::uint64_t secondsBits = 0;
    std::memcpy (&secondsBits, &seconds, sizeof secondsBits);
    k = mix (k, secondsBits);
    k = mix (k, (std::uint64_t) (type + 1));
    k = mix (k, (std::uint64_t) juce::Colour (model.analyzerColour()).getARGB());
    for (float v : analyser.levelDb[0])
        k = mixFloat (k, v);
    return k;
}

void FocusGlow::fillPremultiplied()
{
    // The analyser colour at each alpha, premultiplied.
    const juce::Colour colour (model.analyzerColour());
    const auto red = (std::uint32_t) colour.getRed(), green = (std::uint32_t) colour.getGreen(), blue = (std::uint32_t) colour.getBlue();
    // Adding 127 before the division rounds to the nearest level: red 200 at alpha 128 is 25600 /
    // 255, stored as 100. Entry 0 comes out fully clear, and the colour's own alpha plays no part.
    for (std::uint32_t a = 0; a < 256; ++a)
        premultiplied[a].setARGB ((juce::uint8) a, (juce::uint8) ((red * a + 127) / 255), (juce::uint8) ((green * a + 127) / 255),
                                  (juce::uint8) ((blue * a + 127) / 255));
}

// Works out, for each column and row of the drawn area, which two haze pixels it lies between and
// how far along. It needs the final image size and drawn area, and must run before stretchRow.
void FocusGlow::placeStretch()
{
    // Each display pixel's centre read bilinearly from the half-resolution haze, as a
    // smooth stretch of the image would, but straight into pixels that are drawn 1:1.
    const int iw = image.getWidth(), ih = image.getHeight();
    const float sx = (float) model.getWidth() / (float) iw, sy = (float) model.getHeight() / (float) ih;
    auto place = [] (int count, int first, float scale, std::vector<int>& index, std::vector<float>& weight)
    {
        index.resize ((size_t) count);
        weight.resize ((size_t) count);
        for (int j = 0; j < count; ++j)
        {
            // With a scale of 2, display pixel 5 has its centre at 2.25 in the haze: index 2,
            // weight 0.25. Pixel 0 gives -0.25, and rounding down rather than towards zero makes
            // that index -1 with weight 0.75; the index is limited when it is read.
            const float s = ((float) (first + j) + 0.5f) / scale - 0.5f;
            const float f = std::floor (s);
            index[(size_t) j] = (int) f;
            weight[(size_t) j] = s - f;
        }
    };
    place (drawn.getWidth(), drawn.getX(), sx, columnIndex, columnWeight);
    place (drawn.getHeight(), drawn.getY(), sy, rowIndex, rowWeight);

    const int n = drawn.getWidth();
    for (auto& row : stretchedRows)
        row.assign ((size_t) n, 0.0f);
    // No source row has this number, so the first row drawn is sure to be stretched afresh instead
    // of matching what an earlier haze left behind.
    heldRows = { std::numeric_limits<int>::min(), std::numeric_limits<int>::min() };
    heldSpans = {};
}

// Writes one display row of alpha levels and returns the columns it wrote. Outside that range
// stretchedAlpha holds leftovers, so readers must go by the returned range. The last two stretched
// source rows are kept: display rows between source rows 2 and 3 share both, and the next ones
// just need row 4.
juce::Range<int> FocusGlow::stretchRow (int r)
{
    const int iw = image.getWidth(), ih = image.getHeight();
    const int n = drawn.getWidth();
    // The display columns whose two source columns meet a source row's pixels.
    auto columnsOf = [&] (int y) -> juce::Range<int>
    {
        const int lo = rowFirst[(size_t) y], hi = rowEnd[(size_t) y] - 1;
        if (hi < lo)
            return {};
        // The column indices never decrease, so a binary search finds the ends. A column with
        // index i reads pixels i and i + 1: source pixels 10 to 12 are met by the columns with
        // indices 9 to 12.
        const auto first = std::lower_bound (columnIndex.begin(), columnIndex.end(), lo - 1);
        const auto end = std::upper_bound (first, columnIndex.end(), hi);
        return { (int) (first - columnIndex.begin()), (int) (end - columnIndex.begin()) };
    };

    const juce::Image::BitmapData source (image, juce::Image::BitmapData::readOnly);
    const int top = rowIndex[(size_t) r];
    for (int k = 0; k < 2; ++k)
    {
        const int want = juce::jlimit (0, ih - 1, top + k);
        if (heldRows[0] == want || heldRows[1] == want)
            continue;
        // The other row of the pair may already be held and is needed below, so the new one goes
        // into the slot that doesn't hold it. At the image's top or bottom both numbers can be the
        // same row, which is then stretched once.
        const int other = juce::jlimit (0, ih - 1, top + 1 - k);
        const size_t slot = heldRows[0] == other ? 1u : 0u;
        // A source row stretched across the columns; at the image's edges its outermost
        // pixels carry on, as a stretch of the image would read them. Outside the columns
        // its pixels reach the row is zero.
        auto& out = stretchedRows[slot];
        const auto old = heldSpans[slot];
        // Clearing the old span is enough, as the rest of the row is zero already. The zeros
        // matter: where just one of the two rows has haze, the blend reads them from the other.
        std::fill (out.begin() + old.getStart(), out.begin() + old.getEnd(), 0.0f);
        const auto span = columnsOf (want);
        const auto* line = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (want));
        for (int c = span.getStart(); c < span.getEnd(); ++c)
        {
            const int i = columnIndex[(size_t) c];
            // Alpha alone is stretched. The haze has one colour throughout, so the premultiplied
            // table can supply the rest afterwards.
            const float a = (float) line[juce::jlimit (0, iw - 1, i)].getAlpha(), b = (float) line[juce::jlimit (0, iw - 1, i + 1)].getAlpha();
            out[(size_t) c] = a + (b - a) * columnWeight[(size_t) c];
        }
        heldRows[slot] = want;
        heldSpans[slot] = span;
    }
    const int upperRow = juce::jlimit (0, ih - 1, top), lowerRow = juce::jlimit (0, ih - 1, top + 1);
    const size_t u = heldRows[0] == upperRow ? 0u : 1u, l = heldRows[0] == lowerRow ? 0u : 1u;
    const auto& upper = stretchedRows[u];
    const auto& lower = stretchedRows[l];
    // The union spans from the lower start to the higher end. An empty range sits at column 0 and
    // would pull the start there, so when one row is empty the other's span is taken alone.
    auto range = heldSpans[u].getUnionWith (heldSpans[l]);
    if (heldSpans[u].isEmpty())
        range = heldSpans[l];
    else if (heldSpans[l].isEmpty())
        range = heldSpans[u];
    range = range.getIntersectionWith ({ 0, n });
    const float wy = rowWeight[(size_t) r];
    auto* alphaRow = stretchedAlpha.data() + (size_t) r * (size_t) n;
    int c = range.getStart();
   #if defined (__SSE2__)
    // The same steps four columns at a time: the truncating conversion and the two
    // saturating packs give what (int) (a + 0.5) limited to 0..255 gives.
    const __m128i zero = _mm_setzero_si128();
    const __m128 half = _mm_set1_ps (0.5f), weight = _mm_set1_ps (wy);
    for (; c + 4 <= range.getEnd(); c += 4)
    {
        const __m128 u4 = _mm_loadu_ps (upper.data() + c), l4 = _mm_loadu_ps (lower.data() + c);
        const __m128 a = _mm_add_ps (u4, _mm_mul_ps (_mm_sub_ps (l4, u4), weight));
        const __m128i levels = _mm_cvttps_epi32 (_mm_add_ps (a, half));
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (levels, zero), zero);
        const int packed = _mm_cvtsi128_si32 (bytes);
        std::memcpy (alphaRow + c, &packed, 4);
    }
   #endif
    // Takes the last columns that don't fill a group of four, or the whole range where the
    // processor has no such instructions.
    for (; c < range.getEnd(); ++c)
    {
        const float a = upper[(size_t) c] + (lower[(size_t) c] - upper[(size_t) c]) * wy;
        alphaRow[c] = (juce::uint8) juce::jlimit (0, 255, (int) (a + 0.5f));
    }
    return range;
}

// Going down the rows in order is what lets stretchRow find its source rows still held.
// placeStretch must have run for the current drawn area.
void FocusGlow::stretchAll()
{
    const int n = drawn.getWidth(), rows = drawn.getHeight();
    stretchedAlpha.resize ((size_t) n * (size_t) rows);
    rowRanges.resize ((size_t) rows);
    for (int r = 0; r < rows; ++r)
        rowRanges[(size_t) r] = stretchRow (r);
}

// Fills the display-sized image for contexts that can't be blended into directly. Every pixel of
// the drawn area is written, clear ones included, because the image is created without clearing
// and may hold an earlier haze. Outside that area its content is undefined, so it has to be drawn
// clipped.
void FocusGlow::upscale()
{
    juce::Image::BitmapData target (fullImage, juce::Image::BitmapData::writeOnly);
    const int n = drawn.getWidth();
    for (int r = 0; r < drawn.getHeight(); ++r)
    {
        const auto range = rowRanges[(size_t) r];
        const auto* alpha = stretchedAlpha.data() + (size_t) r * (size_t) n;
        auto* line = reinterpret_cast<juce::PixelARGB*> (target.getLinePointer (drawn.getY() + r)) + drawn.getX();
        for (int c = 0; c < range.getStart(); ++c)
            line[c] = premultiplied[0];
        for (int c = range.getStart(); c < range.getEnd(); ++c)
            line[c] = premultiplied[alpha[c]];
        for (int c = std::max (range.getEnd(), 0); c < n; ++c)
            line[c] = premultiplied[0];
    }
    fullImageCurrent = true;
}

namespace
{
    /** Blends the haze's pixels of one display row into a line of the target; a clear
        pixel leaves the target as it is, as its blend would. */
    void blendRow (juce::PixelRGB* line, const juce::uint8* alpha, const juce::PixelARGB* colours, int count) noexcept
    {
        int c = 0;
#if defined(__SSE2__)
        // Four packed pixels at a time (a window's image), reading no byte past the row.
        if constexpr (pixelblend::rgbBytesAreArgbOrder && sizeof (juce::PixelRGB) == 3)
        {
            auto* bytes = reinterpret_cast<juce::uint8*> (line);
            // Four pixels are blended, but the loop needs six left in the row. With a count of 10
            // it runs at 0 and 4, and the last two pixels are blended singly.
            for (; c + 6 <= count; c += 4)   // the load reads two pixels on
            {
                std::uint32_t four = 0;
                std::memcpy (&four, alpha + c, 4);
                if (four == 0)
                    continue;
                // The arguments run from the highest lane to the lowest, so the fourth pixel is
                // named first and pixel c ends up in the lowest lane, matching its place in
                // memory.
                const __m128i source
                    = _mm_set_epi32 ((int) colours[alpha[c + 3]].getNativeARGB(), (int) colours[alpha[c + 2]].getNativeARGB(),
                                     (int) colours[alpha[c + 1]].getNativeARGB(), (int) colours[alpha[c]].getNativeARGB());
                pixelblend::storeFourRgb (bytes + 3 * c, pixelblend::blendFour (pixelblend::loadFourRgb (bytes + 3 * c), source));
            }
        }
#endif
        for (; c < count; ++c)
            if (alpha[c] != 0)
                line[c].blend (colours[alpha[c]]);
    }

    // The counterpart for targets with an alpha channel. Four of these pixels fill a register
    // exactly, so the loop can run right up to the last full group without reading past the row.
    void blendRow (juce::PixelARGB* line, const juce::uint8* alpha, const juce::PixelARGB* colours, int count) noexcept
    {
        int c = 0;
       #if defined (__SSE2__)
        // Four pixels at a time; a run of clear haze pixels leaves the target as it is.
        for (; c + 4 <= count; c += 4)
        {
            std::uint32_t four = 0;
            // Four alpha bytes are compared as one number: zero means that all four pixels are
            // clear.
            std::memcpy (&four, alpha + c, 4);
            if (four == 0)
                continue;
            const __m128i source = _mm_set_epi32 ((int) colours[alpha[c + 3]].getNativeARGB(), (int) colours[alpha[c + 2]].getNativeARGB(),
                                                  (int) colours[alpha[c + 1]].getNativeARGB(), (int) colours[alpha[c]].getNativeARGB());
            auto* target = reinterpret_cast<__m128i*> (line + c);
            _mm_storeu_si128 (target, pixelblend::blendFour (_mm_loadu_si128 (target), source));
        }
       #endif
        for (; c < count; ++c)
            if (alpha[c] != 0)
                line[c].blend (colours[alpha[c]]);
    }
}

// Blends the stretched alpha straight into the context's own image. False means that the context
// doesn't allow it and nothing was drawn, so the caller must take the other way; true also covers
// a haze that lies wholly outside the clip.
bool FocusGlow::blendInto (juce::Graphics& g)
{
    directraster::Target direct;
    if (! directraster::targetOf (g, direct, false, true))
        return false;
    auto& target = direct.state->image;
    const auto offset = direct.offset;
    const auto area = drawn + offset;
    const auto& clip = *direct.clip;
    if (! clip.intersectsRectangle (area))
        return true;
    juce::Image::BitmapData data (target, juce::Image::BitmapData::readWrite);
    const bool argb = data.pixelFormat == juce::Image::ARGB;
    for (int r = 0; r < drawn.getHeight(); ++r)
    {
        // Rows that no clip rectangle touches are passed over before their range is looked at,
        // which pays when just a strip of the display is repainted.
        const int y = area.getY() + r;
        bool wanted = false;
        for (const auto& rect : clip)
            wanted = wanted || (y >= rect.getY() && y < rect.getBottom() && rect.getRight() > area.getX() && rect.getX() < area.getRight());
        if (! wanted)
            continue;
        const auto range = rowRanges[(size_t) r];
        if (range.isEmpty())
            continue;
        // The row's part that can hold a pixel, in the target's pixels.
        const int from = area.getX() + range.getStart(), to = area.getX() + range.getEnd();
        // Each clip rectangle is handled by itself, which relies on the list's rectangles not
        // overlapping: a pixel in two of them would be blended twice.
        for (const auto& rect : clip)
        {
            if (y < rect.getY() || y >= rect.getBottom())
                continue;
            // The overlap of haze and rectangle: a haze row from 100 to 180 and a rectangle from
            // 150 to 400 leave 150 to 180.
            const int x0 = std::max (from, rect.getX()), x1 = std::min (to, rect.getRight());
            if (x1 <= x0)
                continue;
            // The alpha rows start at the drawn area's left edge, not at the row's first visible
            // pixel, so the offset is counted from the area's x.
            const auto* alpha = stretchedAlpha.data() + (size_t) r * (size_t) drawn.getWidth() + (size_t) (x0 - area.getX());
            if (argb)
                blendRow (reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x0, y)), alpha, premultiplied.data(), x1 - x0);
            else if (data.pixelStride == (int) sizeof (juce::PixelRGB))
            {
                // A packed row (a window's image): the row's colours looked up first, then
                // blended as a layer's row is, eight at a time where the processor allows
                // (a clear haze pixel is a clear colour, which leaves the target as it is).
                const int n = x1 - x0;
                // The row buffer grows but never shrinks, so after the widest row it needs no more
                // allocation.
                rowColours.resize (std::max (rowColours.size(), (size_t) n));
                for (int c = 0; c < n; ++c)
                    rowColours[(size_t) c] = alpha[c] != 0 ? premultiplied[alpha[c]] : juce::PixelARGB (0, 0, 0, 0);
                pixelblend::blendRow (reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x0, y)), rowColours.data(), n);
            }
            else
                blendRow (reinterpret_cast<juce::PixelRGB*> (data.getPixelPointer (x0, y)), alpha, premultiplied.data(), x1 - x0);
        }
    }
    return true;
}

// Tells whether the haze must be rendered again, and stores the new key at once. A caller that
// gets true therefore has to render, or the next call with the same inputs would take the old
// pixels for current.
bool FocusGlow::hazeDue (const HazeArgs& a)
{
    const auto key = hazeKey (a.bottom, a.spectrumHeight, a.nyquist, a.seconds);
    const int W = std::max (model.getWidth(), 1), H = std::max (model.getHeight(), 1);
    // The display size is compared besides the image's validity because sizedFor is set by the
    // render itself, so it says for which size the pixels were really made.
    const bool reuse = key == lastKey && image.isValid() && sizedFor == juce::Point<int> (W, H);
    lastKey = key;
    return ! reuse;
}

// The whole preparation up to finished alpha rows. It runs on the pool or on the calling thread
// and uses no graphics context, so just the blending is left for the paint.
void FocusGlow::prepareHaze (const HazeArgs& a)
{
    if (renderHaze (a.bottom, a.spectrumHeight, a.nyquist, a.seconds) && ! drawn.isEmpty())
        stretchAll();
}

void FocusGlow::HazeJob::work()
{
    glow.prepareHaze (args);
}

// Begins the haze for a coming drawFocusGlow call. While the job is queued, the model, analyser
// and animation it reads must not change; drawFocusGlow waits for it.
void FocusGlow::startFocusGlow (float bottom, float spectrumHeight, float nyquist)
{
    // An earlier job may still be writing the buffers and reading its arguments, so it has to end
    // before either is replaced.
    finishHaze();
    started = { bottom, spectrumHeight, nyquist, now() };
    hasStarted = true;
    // With an unchanged key the pixels of the last render still hold, and the draw call will use
    // them as they are.
    if (! hazeDue (started))
        return;
    if (! renderBesidePaint)
    {
        prepareHaze (started);
        return;
    }
    // The pool is created on first use, with a single thread, so a display that renders within its
    // paint never has one.
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (1);
    hazeJob.args = started;
    hazeJob.start (*pool);
    jobQueued = true;
}

void FocusGlow::finishHaze()
{
    if (! jobQueued)
        return;
    // Clearing the flag makes a second call harmless, so the destructor, the start and the draw
    // can each call this without asking whether a job exists.
    jobQueued = false;
    if (! hazeJob.finish (*pool))
        ++hazeRendersOnPool;
}

// Draws the haze begun by startFocusGlow, or prepares it here when none was begun or the area has
// changed since. The time isn't compared: a started haze is drawn as of its start.
void FocusGlow::drawFocusGlow (juce::Graphics& g, float bottom, float spectrumHeight, float nyquist)
{
    const bool wasStarted = hasStarted && started.sameArea (bottom, spectrumHeight, nyquist);
    // A start serves one draw. The wait comes after the comparison but before any use of the drawn
    // area, which the job itself sets.
    hasStarted = false;
    finishHaze();
    if (! wasStarted)
    {
        const HazeArgs args { bottom, spectrumHeight, nyquist, now() };
        if (hazeDue (args))
            prepareHaze (args);
    }
    if (drawn.isEmpty())
        return;
    if (blendInto (g))
        return;
    const int W = std::max (model.getWidth(), 1), H = std::max (model.getHeight(), 1);
    if (! fullImage.isValid() || fullImage.getWidth() != W || fullImage.getHeight() != H)
    {
        // Left uncleared, since upscale writes the whole drawn area and the clip below hides the
        // rest. The flag is dropped because the new image holds no haze yet.
        fullImage = juce::Image (juce::Image::ARGB, W, H, false, juce::SoftwareImageType());
        fullImageCurrent = false;
    }
    if (! fullImageCurrent)
        upscale();
    g.saveState();
    // Beyond the drawn area the image may hold old or unset pixels, so the clip is needed for a
    // correct result, not just for speed.
    g.reduceClipRegion (drawn);
    g.setOpacity (1.0f);
    g.drawImageAt (fullImage, 0, 0);
    g.restoreState();
}

// Renders the half-resolution haze from the spans to premultiplied pixels and sets the drawn area.
// True with an empty drawn area means there was a focus band but nothing visible, as at a fade of
// 0.
bool FocusGlow::renderHaze (float bottom, float spectrumHeight, float nyquist, double seconds)
{
    // Dropped before anything else, as every way out of here changes what should be shown; a flag
    // left set would let the fallback draw the previous haze.
    fullImageCurrent = false;
    if (! accumulateHaze (bottom, spectrumHeight, nyquist, seconds))
    {
        // An empty drawn area makes the draw call stop early. drawnArea is kept on purpose: the
        // image still holds the old pixels, and the next render must clear them.
        drawn = {};
        return false;
    }
    ++hazeRenders;
    const float width = (float) model.getWidth(), height = (float) model.getHeight();
    const float S = std::max (spectrumHeight / 184.0f, 0.8f);
    const int iw = image.getWidth(), ih = image.getHeight();

    blurRadius = std::max ((int) std::lround (6.0f * S), 1);
    // Three box passes spread the haze by three radii at most: only that much around
    // what the spans reached is blurred (the rest of the buffer stays zero).
    const auto area = hazeBounds.expanded (3 * blurRadius + 1).getIntersection ({ 0, 0, iw, ih });
    if (! area.isEmpty())
    {
        const int aw = area.getWidth(), ah = area.getHeight();
        // The area is copied into a block of its own, so the blur's lines lie next to each other.
        // At scale 1 the radius is 6 and the margin 19 pixels a side. What is cut off is zero,
        // just as the blur takes it to be, so the result is the same.
        region.resize ((size_t) (aw * ah));
        for (int r = 0; r < ah; ++r)
            std::copy_n (buffer.data() + (size_t) ((area.getY() + r) * iw + area.getX()), aw, region.data() + (size_t) (r * aw));
        blurHaze (region.data(), scratch.data(), columnSums, aw, ah, blurRadius);
        for (int r = 0; r < ah; ++r)
            std::copy_n (region.data() + (size_t) (r * aw), aw, buffer.data() + (size_t) ((area.getY() + r) * iw + area.getX()));
    }

    // The fade is eased: 0.25 gives about 0.16, 0.5 gives 0.5, and 0 and 1 stay put, with a gentle
    // start and end.
    const float v = juce::jlimit (0.0f, 1.0f, animation.focusFade * animation.selectedBandActivity);
    const float m = v * v * (3.0f - 2.0f * v);
    fillPremultiplied();

    // Only the pixels the haze reaches are converted and drawn; the rest of the image
    // stays clear from the frame before.
    image.clear (drawnArea);
    // First 0 and end 0 mark a row without haze; stretchRow sees that as an empty span.
    rowFirst.assign ((size_t) ih, 0);
    rowEnd.assign ((size_t) ih, 0);
    int x0 = iw, y0 = ih, x1 = -1, y1 = -1;
    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        for (int r = area.getY(); r < area.getBottom(); ++r)
        {
            auto* line = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (r));
            const float* row = buffer.data() + (size_t) (r * iw);
            int first = iw, last = -1;
            for (int k = area.getX(); k < area.getRight(); ++k)
            {
                // The limits also catch the tiny negative values that the blur's running sums can
                // leave through rounding, which would not convert to an unsigned level.
                const float value = juce::jlimit (0.0f, 1.0f, row[k] * m);
                const auto alpha = (std::uint32_t) (value * 255.0f + 0.5f);
                // A level of 0, any value below about 0.002, is not written. That relies on the
                // previous haze having been cleared from the image above.
                if (alpha == 0)
                    continue;
                line[k] = premultiplied[alpha];
                first = std::min (first, k);
                last = k;
            }
            if (last >= first)
            {
                rowFirst[(size_t) r] = first;
                rowEnd[(size_t) r] = last + 1;
                x0 = std::min (x0, first);
                x1 = std::max (x1, last);
                y0 = std::min (y0, r);
                y1 = std::max (y1, r);
            }
        }
    }
    // Both areas and the size are set before the early returns, so a haze with no visible pixel
    // counts as done and is not rendered again for the same key.
    drawnArea = {};
    const int W = std::max (model.getWidth(), 1), H = std::max (model.getHeight(), 1);
    sizedFor = { W, H };
    drawn = {};
    if (x1 < x0)
        return true;
    // One clear pixel around keeps the stretched edges fading to nothing.
    drawnArea = juce::Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1).expanded (1).getIntersection (image.getBounds());
    const float sx = width / (float) iw, sy = height / (float) ih;
    // The edges are rounded outwards so that no partly covered display pixel is lost: with a
    // display 801 wide and an image 401 wide, left edge 50 lies at 99.87 and becomes 99, right
    // edge 60 lies at 119.85 and becomes 120.
    const int X0 = juce::jlimit (0, W, (int) std::floor ((float) drawnArea.getX() * sx));
    const int Y0 = juce::jlimit (0, H, (int) std::floor ((float) drawnArea.getY() * sy));
    const int X1 = juce::jlimit (0, W, (int) std::ceil ((float) drawnArea.getRight() * sx));
    const int Y1 = juce::jlimit (0, H, (int) std::ceil ((float) drawnArea.getBottom() * sy));
    if (X1 <= X0 || Y1 <= Y0)
        return true;
    drawn = juce::Rectangle<int>::leftTopRightBottom (X0, Y0, X1, Y1);
    // Comes last, as it reads the drawn area and the image size set above.
    placeStretch();
    return true;
}

// A horizontal gradient across the plot that follows the band's shape. The offset is the strength
// far from the band and the scale what the band adds: with 0.08 and 0.92 the strength runs from
// 0.08 to 1, and alpha then multiplies it.
juce::ColourGradient FocusGlow::focusGradient (float offset, float scale, float alpha) const
{
    int type = 0;
    float centre = 0.0f, spread = 0.1f;
    if (! focusBandRegion (type, centre, spread))
    {
        // Without a focus band fixed values stand in, so callers get a usable gradient in every
        // case.
        type = 0;
        centre = 0.0f;
        spread = 0.1f;
    }
    const float width = (float) model.getWidth();
    const juce::Colour colour (model.analyzerColour());
    auto at = [&] (float p)
    {
        const float w = juce::jlimit (0.0f, 1.0f, bandShapeWeight (type, centre, spread, p) * scale + offset);
        return colour.withAlpha (juce::jlimit (0.0f, 1.0f, w * alpha));
    };
    juce::ColourGradient gradient (at (0.0f), PlotArea::leftEdge, 0.0f, at (1.0f), PlotArea::right (width), 0.0f, false);
    // Together with the two ends this makes 49 stops, 1/48 of the plot apart, with straight blends
    // of colour between them.
    for (int k = 1; k <= 47; ++k)
        gradient.addColour ((double) k / 48.0, at ((float) k / 48.0f));
    return gradient;
}

// The x range in which the gradient shows anything, or an empty range when every stop is clear. It
// lets the trace's faint strokes be limited to the part around the band.
juce::Range<float> FocusGlow::visibleSpan (const juce::ColourGradient& gradient) noexcept
{
    const int n = gradient.getNumColours();
    int first = -1, last = -1;
    for (int i = 0; i < n; ++i)
        if (gradient.getColour (i).getAlpha() != 0)
        {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return {};
    // A colour blends towards its neighbouring stops: the span reaches the clear stops on
    // either side of the ones that show.
    const float x1 = gradient.point1.x, x2 = gradient.point2.x;
    // Stop positions are fractions between the gradient's two points. With those at 40 and 1000,
    // visible stops 10 to 20 of 48 give the span from stop 9 to stop 21, which is 220 to 460.
    auto at = [&] (int i) { return x1 + (float) gradient.getColourPosition (i) * (x2 - x1); };
    constexpr float unbounded = 1.0e9f;
    // A gradient carries its end colours on beyond its points, so a visible first or last stop
    // leaves that side without a limit.
    const float lo = first == 0 ? -unbounded : at (first - 1), hi = last == n - 1 ? unbounded : at (last + 1);
    return { std::min (lo, hi), std::max (lo, hi) };
}

// Decides for each of the four strokes its gradient, its columns and the points it needs. The
// points must not be empty, and the cutting takes their x to ascend; both callers turn away fewer
// than two points.
std::array<FocusGlow::TraceStroke, FocusGlow::traceStrokes> FocusGlow::planTrace (const std::vector<juce::Point<float>>& points,
                                                                                  float focus, juce::Rectangle<int> bounds) const
{
    // Bevelled joints: the trace bends gently between its points, where a bevel and a
    // rounded joint differ by a fraction of a pixel on the faint outer edge, and a bevel
    // needs no arc (nor its angles) at every point.
    const float alphas[traceStrokes] = { 0.035f, 0.08f, 0.2f, 1.0f }, widths[traceStrokes] = { 18.0f, 9.0f, 4.0f, 1.6f };
    std::array<TraceStroke, traceStrokes> plan;
    for (int k = 0; k < traceStrokes; ++k)
    {
        auto& stroke = plan[(size_t) k];
        stroke.width = widths[k];
        // At full focus the thin stroke's alpha far from the band is 0.08 * 0.25 = 0.02, about
        // level 5, so it shows along the whole trace. The widest one's is 0.0007, which is level
        // 0, so it is visible just around the band.
        stroke.gradient = focusGradient (0.08f, 0.92f, focus * alphas[k] * 0.25f);
        auto span = visibleSpan (stroke.gradient);
        if (span.isEmpty())
            continue;
        // Two pixels either side cover the gradient's own rounding; the trace is cut a
        // cap's width and more beyond that, so that its ends lie outside the clip and the
        // outline inside is the whole trace's.
        span = span.expanded (2.0f);
        // Half the stroke's width plus 4 pixels: 13 for the widest stroke, 4.8 for the thinnest.
        const float reach = widths[k] * 0.5f + 4.0f;
        stroke.whole
            = strokeWholeTrace || (span.getStart() <= points.front().x - reach && span.getEnd() >= points.back().x + reach);
        stroke.from = 0;
        stroke.to = points.size();
        if (! stroke.whole)
        {
            // A point is dropped only while the next one also lies beyond the reach, so one point
            // outside is kept on each side and the line enters the span at its true slope. The end
            // index is one past the last point, hence the 2 in the second loop.
            while (stroke.from + 1 < points.size() && points[stroke.from + 1].x < span.getStart() - reach)
                ++stroke.from;
            while (stroke.to > stroke.from + 1 && points[stroke.to - 2].x > span.getEnd() + reach)
                --stroke.to;
            stroke.left = (int) std::floor (std::max (span.getStart(), (float) bounds.getX()));
            stroke.right = (int) std::ceil (std::min (span.getEnd(), (float) bounds.getRight()));
            // The span lies outside the area being painted, so the stroke is left unmarked and
            // skipped.
            if (stroke.right <= stroke.left)
                continue;
        }
        stroke.shows = true;
    }
    return plan;
}

// Builds the outlines, and where possible their coverage, on the pool. It works from the copies
// that startTraceStrokes put into the job, so it needs neither the graphics context nor the
// caller's points.
void FocusGlow::TraceJob::work()
{
    const auto transform = juce::AffineTransform::translation (offset);
    for (int k = 0; k < traceStrokes; ++k)
    {
        const auto& stroke = plan[(size_t) k];
        auto& outline = outlines[(size_t) k];
        // Cleared before the test, so a stroke that doesn't show keeps no outline from an earlier
        // frame.
        outline.clear();
        if (! stroke.shows)
            continue;
        path.clear();
        path.preallocateSpace ((int) (3 * (stroke.to - stroke.from) + 1));
        path.startNewSubPath (points[stroke.from]);
        for (size_t i = stroke.from + 1; i < stroke.to; ++i)
            path.lineTo (points[i]);
        juce::PathStrokeType (stroke.width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
            .createStrokedPath (outline, path, {}, pixelScale);
        if (withCoverage)
        {
            // The clip the stroke's fill meets: the context's, narrowed to its columns.
            auto clip = deviceBounds;
            // These are the columns to which strokeTrace narrows its clip, moved to device pixels;
            // the coverage has to be built for the same clip with which it will be filled.
            if (! stroke.whole)
                clip = clip.getIntersection (
                    juce::Rectangle<int>::leftTopRightBottom (stroke.left, bounds.getY(), stroke.right, bounds.getBottom())
                    + offset);
            coverages[(size_t) k].build (clip, outline, transform);
        }
    }
}

// Plans the trace and hands its outlines to the given pool, which must stay alive until
// finishTraceStrokes has run. strokeTrace uses the result if it is called with the same points,
// focus and clip.
void FocusGlow::startTraceStrokes (juce::Graphics& g, const std::vector<juce::Point<float>>& points, float focus,
                                   juce::ThreadPool& strokePool)
{
    finishTraceStrokes();
    traceJobReady = false;
    if (points.size() < 2)
        return;
    // Copied, so the caller may change its own points while the job runs. The context is likewise
    // read here, before the job starts, as the worker must not touch it.
    traceJob.points = points;
    traceJob.focus = focus;
    traceJob.bounds = g.getClipBounds();
    traceJob.pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    traceJob.withCoverage = directraster::coverageFrame (g, traceJob.deviceBounds, traceJob.offset);
    traceJob.plan = planTrace (points, focus, traceJob.bounds);
    traceJob.start (strokePool);
    traceJobPool = &strokePool;
    traceJobReady = true;
}

// Waits for a started job and returns whether there was one. Forgetting the pool makes further
// calls do nothing.
bool FocusGlow::finishTraceStrokes()
{
    if (traceJobPool == nullptr)
        return false;
    traceJob.finish (*traceJobPool);
    traceJobPool = nullptr;
    return true;
}

// Strokes the trace with the prepared outlines when they match this call, and otherwise plans and
// builds them on the spot.
void FocusGlow::strokeTrace (juce::Graphics& g, const std::vector<juce::Point<float>>& points, float focus)
{
    finishTraceStrokes();
    // The flag is tested before the job's fields, and the points, the longest comparison, come
    // last. The clip counts too, because the plan's columns and the coverage were made for it.
    const bool made
        = traceJobReady && traceJob.focus == focus && traceJob.bounds == g.getClipBounds() && traceJob.points == points;
    traceJobReady = false;
    if (points.size() < 2)
        return;
    const auto plan = made ? traceJob.plan : planTrace (points, focus, g.getClipBounds());
    // The strokes go from the widest and faintest to the thin bright one, so the core lies on top
    // of its glow.
    for (int k = 0; k < traceStrokes; ++k)
    {
        const auto& stroke = plan[(size_t) k];
        if (! stroke.shows)
            continue;
        const auto& gradient = stroke.gradient;
        // Set on the context as well, because fillPath below takes its colours from there when the
        // direct fill is refused.
        g.setGradientFill (gradient);
        // What g.strokePath draws: the renderer's outline and coverage, each column's colour
        // looked up once where the context allows.
        auto draw = [&]
        {
            if (made)
            {
                const auto& outline = traceJob.outlines[(size_t) k];
                if (! directraster::fillWithGradient (g, outline, gradient, gradientScratch,
                                                      traceJob.withCoverage ? &traceJob.coverages[(size_t) k] : nullptr))
                    g.fillPath (outline);
                return;
            }
            strokePath.clear();
            strokePath.preallocateSpace ((int) (3 * (stroke.to - stroke.from) + 1));
            strokePath.startNewSubPath (points[stroke.from]);
            for (size_t i = stroke.from + 1; i < stroke.to; ++i)
                strokePath.lineTo (points[i]);
            strokeOutline.clear();
            juce::PathStrokeType (stroke.width, juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
                .createStrokedPath (strokeOutline, strokePath, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
            // Here the fill gets no prepared coverage, as the outline has just been made.
            if (! directraster::fillWithGradient (g, strokeOutline, gradient, gradientScratch))
                g.fillPath (strokeOutline);
        };
        if (stroke.whole)
        {
            draw();
            continue;
        }
        g.saveState();
        // The trace was cut beyond these columns, so without this clip its rounded ends could
        // show. The saved state gives the next stroke the full clip back.
        g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom (stroke.left, g.getClipBounds().getY(), stroke.right,
                                                                      g.getClipBounds().getBottom()));
        draw();
        g.restoreState();
    }
}
