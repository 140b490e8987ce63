// The module strip at rest: which squares of the drifting backdrop moved enough since
// the step they show to be drawn again, the soft layers rendered in those squares only,
// and the areas repainted.

#include "editor/modules/DevicePanel.h"
#include "editor/modules/StripDrift.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/look/PixelBlend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    using namespace stripdrift;

    /** What a square of the strip (strip pixels) shows of the drift at a moment. */
    using SquareLight = DevicePanel::SquareLight;
    static_assert (glowCount == DevicePanel::driftGlows);

    SquareLight squareLight (const std::array<GlowShape, glowCount>& glows, float bandCentre, float W, juce::Rectangle<float> box)
    {
        SquareLight out {};
        const float half = bandHalfWidth * W;
        // The nine points' light, glow by glow in the glows' order (the same steps for each
        // point as one point at a time, taken over the nine together).
        float px[9], py[9], dark[9];   // dark: the share of the ground the glows leave uncovered
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
            {
                px[j * 3 + i] = box.getX() + 0.5f * (float) i * box.getWidth();
                py[j * 3 + i] = box.getY() + 0.5f * (float) j * box.getHeight();
                dark[j * 3 + i] = 1.0f;
            }
        int first = 0;
#if defined(__SSE2__)
        // The first eight points four at a time, with the same single steps.
        for (; first + 4 <= 9; first += 4)
        {
            const __m128 x = _mm_loadu_ps (px + first), y = _mm_loadu_ps (py + first);
            const __m128 one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
            __m128 d = _mm_set1_ps (1.0f);
            for (int n = 0; n < glowCount; ++n)
            {
                const auto& glow = glows[(size_t) n];
                const __m128 r = _mm_set1_ps (glow.r), a = _mm_set1_ps (glow.alphaByte / 255.0f);
                const __m128 dx = _mm_div_ps (_mm_sub_ps (x, _mm_set1_ps (glow.x)), r);
                const __m128 dy = _mm_div_ps (_mm_sub_ps (y, _mm_set1_ps (glow.y)), r);
                const __m128 reach = _mm_add_ps (
                    _mm_mul_ps (dx, dx), _mm_div_ps (_mm_mul_ps (dy, dy), _mm_set1_ps (glowHeightRatio * glowHeightRatio)));
                _mm_storeu_ps (out.reach[n] + first, reach);
                const __m128 t = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (dx, dx), _mm_mul_ps (dy, dy)));
                const __m128 inner = _mm_mul_ps (a, _mm_sub_ps (one, _mm_mul_ps (t, _mm_set1_ps (0.55f / 0.45f))));
                const __m128 outer
                    = _mm_div_ps (_mm_mul_ps (_mm_mul_ps (a, _mm_set1_ps (0.45f)), _mm_max_ps (_mm_sub_ps (one, t), zero)),
                                  _mm_set1_ps (0.55f));
                const __m128 near = _mm_cmplt_ps (t, _mm_set1_ps (0.45f));
                const __m128 level = _mm_or_ps (_mm_and_ps (near, inner), _mm_andnot_ps (near, outer));
                const __m128 lit = _mm_cmple_ps (reach, one);
                d = _mm_or_ps (_mm_and_ps (lit, _mm_mul_ps (d, _mm_sub_ps (one, level))), _mm_andnot_ps (lit, d));
            }
            _mm_storeu_ps (dark + first, d);
        }
#endif
        for (int n = 0; n < glowCount; ++n)
        {
            const auto& glow = glows[(size_t) n];
            const float a = glow.alphaByte / 255.0f;
            auto& reach = out.reach[n];
            for (int k = first; k < 9; ++k)
            {
                const float dx = (px[k] - glow.x) / glow.r, dy = (py[k] - glow.y) / glow.r;
                reach[k] = dx * dx + dy * dy / (glowHeightRatio * glowHeightRatio);
                const float t = std::sqrt (dx * dx + dy * dy);
                const float level
                    = t < 0.45f ? a * (1.0f - t * (0.55f / 0.45f)) : a * 0.45f * juce::jmax (0.0f, 1.0f - t) / 0.55f;
                dark[k] = reach[k] > 1.0f ? dark[k] : dark[k] * (1.0f - level);
            }
        }
        for (int k = 0; k < 9; ++k)
        {
            const float band = bandPeakByte / 255.0f * juce::jmax (0.0f, 1.0f - std::abs (px[k] - bandCentre) / half);
            out.light[k] = 1.0f - dark[k] * (1.0f - band);
        }
        for (int n = 0; n < glowCount; ++n)
        {
            const auto& glow = glows[(size_t) n];
            const float rx = glow.r, ry = glowHeightRatio * glow.r;
            const float nx = juce::jlimit (box.getX(), box.getRight(), glow.x),
                        ny = juce::jlimit (box.getY(), box.getBottom(), glow.y);
            const float fx = juce::jmax (std::abs (box.getX() - glow.x), std::abs (box.getRight() - glow.x));
            const float fy = juce::jmax (std::abs (box.getY() - glow.y), std::abs (box.getBottom() - glow.y));
            const float nearest = juce::square ((nx - glow.x) / rx) + juce::square ((ny - glow.y) / ry);
            const float farthest = juce::square (fx / rx) + juce::square (fy / ry);
            out.rim[n] = farthest <= 1.0f ? 1 : (nearest >= 1.0f ? 0 : 2);
            // The most light it gives there: at the square's point nearest its centre.
            const float t = std::sqrt (juce::square (nx - glow.x) + juce::square (ny - glow.y)) / glow.r;
            const float a = glow.alphaByte / 255.0f;
            out.rimLight[n] = t < 0.45f ? a : a * 0.45f * juce::jmax (0.0f, 1.0f - t) / 0.55f;
        }
        return out;
    }

#if TAVI_PIXELBLEND_AVX2
    /** squareLight of eight squares at once, each lane one square, with the same single
        steps in the same order for every point, glow and rim: the same numbers. */
    __attribute__ ((target ("avx2"))) void squareLightEight (const std::array<GlowShape, glowCount>& glows, float bandCentre,
                                                             float W, const juce::Rectangle<float>* boxes,
                                                             SquareLight* out) noexcept
    {
        alignas (32) float bx[8], by[8], bw[8], bh[8], br[8], bb[8];
        for (int s = 0; s < 8; ++s)
        {
            bx[s] = boxes[s].getX();
            by[s] = boxes[s].getY();
            bw[s] = boxes[s].getWidth();
            bh[s] = boxes[s].getHeight();
            br[s] = boxes[s].getRight();
            bb[s] = boxes[s].getBottom();
        }
        const __m256 x0 = _mm256_load_ps (bx), y0 = _mm256_load_ps (by), w = _mm256_load_ps (bw), h = _mm256_load_ps (bh);
        const __m256 right = _mm256_load_ps (br), bottom = _mm256_load_ps (bb);
        const __m256 one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps(), half = _mm256_set1_ps (0.5f);
        const __m256 sign = _mm256_set1_ps (-0.0f);
        alignas (32) float lane[8];
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
            {
                const int k = j * 3 + i;
                const __m256 x = _mm256_add_ps (x0, _mm256_mul_ps (_mm256_mul_ps (half, _mm256_set1_ps ((float) i)), w));
                const __m256 y = _mm256_add_ps (y0, _mm256_mul_ps (_mm256_mul_ps (half, _mm256_set1_ps ((float) j)), h));
                __m256 d = one;
                for (int n = 0; n < glowCount; ++n)
                {
                    const auto& glow = glows[(size_t) n];
                    const __m256 r = _mm256_set1_ps (glow.r), a = _mm256_set1_ps (glow.alphaByte / 255.0f);
                    const __m256 dx = _mm256_div_ps (_mm256_sub_ps (x, _mm256_set1_ps (glow.x)), r);
                    const __m256 dy = _mm256_div_ps (_mm256_sub_ps (y, _mm256_set1_ps (glow.y)), r);
                    const __m256 reach = _mm256_add_ps (
                        _mm256_mul_ps (dx, dx),
                        _mm256_div_ps (_mm256_mul_ps (dy, dy), _mm256_set1_ps (glowHeightRatio * glowHeightRatio)));
                    _mm256_store_ps (lane, reach);
                    for (int s = 0; s < 8; ++s)
                        out[s].reach[n][k] = lane[s];
                    const __m256 t = _mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (dx, dx), _mm256_mul_ps (dy, dy)));
                    const __m256 inner
                        = _mm256_mul_ps (a, _mm256_sub_ps (one, _mm256_mul_ps (t, _mm256_set1_ps (0.55f / 0.45f))));
                    const __m256 outer = _mm256_div_ps (
                        _mm256_mul_ps (_mm256_mul_ps (a, _mm256_set1_ps (0.45f)), _mm256_max_ps (_mm256_sub_ps (one, t), zero)),
                        _mm256_set1_ps (0.55f));
                    const __m256 near = _mm256_cmp_ps (t, _mm256_set1_ps (0.45f), _CMP_LT_OQ);
                    const __m256 level = _mm256_blendv_ps (outer, inner, near);
                    const __m256 lit = _mm256_cmp_ps (reach, one, _CMP_LE_OQ);
                    d = _mm256_blendv_ps (d, _mm256_mul_ps (d, _mm256_sub_ps (one, level)), lit);
                }
                const __m256 distance = _mm256_andnot_ps (sign, _mm256_sub_ps (x, _mm256_set1_ps (bandCentre)));
                const __m256 band = _mm256_mul_ps (
                    _mm256_set1_ps (bandPeakByte / 255.0f),
                    _mm256_max_ps (zero, _mm256_sub_ps (one, _mm256_div_ps (distance, _mm256_set1_ps (bandHalfWidth * W)))));
                _mm256_store_ps (lane, _mm256_sub_ps (one, _mm256_mul_ps (d, _mm256_sub_ps (one, band))));
                for (int s = 0; s < 8; ++s)
                    out[s].light[k] = lane[s];
            }
        alignas (32) float rims[8], lights[8];
        for (int n = 0; n < glowCount; ++n)
        {
            const auto& glow = glows[(size_t) n];
            const __m256 gx = _mm256_set1_ps (glow.x), gy = _mm256_set1_ps (glow.y);
            const __m256 rx = _mm256_set1_ps (glow.r), ry = _mm256_set1_ps (glowHeightRatio * glow.r);
            const __m256 nx = _mm256_min_ps (_mm256_max_ps (gx, x0), right), ny = _mm256_min_ps (_mm256_max_ps (gy, y0), bottom);
            const __m256 fx = _mm256_max_ps (_mm256_andnot_ps (sign, _mm256_sub_ps (x0, gx)),
                                             _mm256_andnot_ps (sign, _mm256_sub_ps (right, gx)));
            const __m256 fy = _mm256_max_ps (_mm256_andnot_ps (sign, _mm256_sub_ps (y0, gy)),
                                             _mm256_andnot_ps (sign, _mm256_sub_ps (bottom, gy)));
            const __m256 ex = _mm256_div_ps (_mm256_sub_ps (nx, gx), rx), ey = _mm256_div_ps (_mm256_sub_ps (ny, gy), ry);
            const __m256 nearest = _mm256_add_ps (_mm256_mul_ps (ex, ex), _mm256_mul_ps (ey, ey));
            const __m256 qx = _mm256_div_ps (fx, rx), qy = _mm256_div_ps (fy, ry);
            const __m256 farthest = _mm256_add_ps (_mm256_mul_ps (qx, qx), _mm256_mul_ps (qy, qy));
            // 1 wholly inside, 0 wholly outside, 2 across the rim.
            const __m256 inside = _mm256_cmp_ps (farthest, one, _CMP_LE_OQ), outside = _mm256_cmp_ps (nearest, one, _CMP_GE_OQ);
            _mm256_store_ps (rims, _mm256_blendv_ps (_mm256_blendv_ps (_mm256_set1_ps (2.0f), zero, outside), one, inside));
            const __m256 cx = _mm256_sub_ps (nx, gx), cy = _mm256_sub_ps (ny, gy);
            const __m256 t = _mm256_div_ps (_mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (cx, cx), _mm256_mul_ps (cy, cy))), rx);
            const __m256 a = _mm256_set1_ps (glow.alphaByte / 255.0f);
            const __m256 outer = _mm256_div_ps (
                _mm256_mul_ps (_mm256_mul_ps (a, _mm256_set1_ps (0.45f)), _mm256_max_ps (zero, _mm256_sub_ps (one, t))),
                _mm256_set1_ps (0.55f));
            _mm256_store_ps (lights, _mm256_blendv_ps (outer, a, _mm256_cmp_ps (t, _mm256_set1_ps (0.45f), _CMP_LT_OQ)));
            for (int s = 0; s < 8; ++s)
            {
                out[s].rim[n] = (int) rims[s];
                out[s].rimLight[n] = lights[s];
            }
        }
    }
#endif

    /** squareLight of many squares. */
    void squareLights (const std::array<GlowShape, glowCount>& glows, float bandCentre, float W,
                       const std::vector<juce::Rectangle<float>>& boxes, std::vector<SquareLight>& out)
    {
        out.resize (boxes.size());
        size_t s = 0;
#if TAVI_PIXELBLEND_AVX2
        if (pixelblend::hasAvx2())
            for (; s + 8 <= boxes.size(); s += 8)
                squareLightEight (glows, bandCentre, W, boxes.data() + s, out.data() + s);
#endif
        for (; s < boxes.size(); ++s)
            out[s] = squareLight (glows, bandCentre, W, boxes[s]);
    }

    /** Whether a square's picture moved by `levels` or more between two moments; `pixel` is
        the width of a pixel of the soft layers on the strip, `through` the most of a change
        of the glows' light that the layers laid over them let show in the square (1: all). */
    bool squareMoved (const SquareLight& was, const SquareLight& now, const std::array<GlowShape, glowCount>& glows, float pixel,
                      int levels, float through)
    {
        // The light worked out here is not the renderer's to the level: a level of margin.
        const float enough = ((float) levels - 1.0f) / 255.0f;
        for (int i = 0; i < 9; ++i)
            if (std::abs (was.light[i] - now.light[i]) * through >= enough)
                return true;
        // A rim is a step in the glow's light, smoothed over a pixel: where one is, or was,
        // the square moved when the rim went so far that its step shows. The rim lies where
        // the reach is 1, and the reach changes by at most 1 over the glow's radius, so the
        // rim moved at most the reach's change times the radius.
        for (int n = 0; n < glowCount; ++n)
        {
            if (was.rim[n] == now.rim[n] && now.rim[n] != 2)
                continue;
            float shift = 0.0f;
            for (int i = 0; i < 9; ++i)
                shift = juce::jmax (shift, std::abs (std::sqrt (was.reach[n][i]) - std::sqrt (now.reach[n][i])));
            const float pixels = shift * glows[(size_t) n].r / pixel;
            const float step = juce::jmax (was.rimLight[n], now.rimLight[n]) * 255.0f * through;
            if (juce::jmin (pixels, 1.0f) * step >= (float) levels - 1.0f)
                return true;
        }
        return false;
    }

    /** The most of a change of the glows' light that shows anywhere in a box of the strip
        (W x H) once the layers over the glows are laid: the vignette and the floor shade
        (black over the glows in the soft layers) and the top fade (its colour, of alpha
        `fadeAlpha`, over the first 44 rows) each let 1 - their alpha of it through. Each is
        taken where it is least in the box, and a little more is let through than the
        renderer's fills give (their gradients are made of tables, to a level), so the
        squares the layers dim are drawn again once a change of `levels` shows there, as
        everywhere else. */
    float lightThrough (juce::Rectangle<float> box, float W, float H, float fadeAlpha)
    {
        // The vignette: a circle of radius 0.62 W about the middle, alpha 0 there, 26 at
        // 0.65 of the radius, 128 from the rim out.
        const float cx = 0.5f * W, cy = 0.5f * H;
        const float nx = juce::jlimit (box.getX(), box.getRight(), cx), ny = juce::jlimit (box.getY(), box.getBottom(), cy);
        const float d = std::sqrt (juce::square (nx - cx) + juce::square (ny - cy)) / (0.62f * W);
        const float vignette = d < 0.65f ? 26.0f * d / 0.65f : (d < 1.0f ? 26.0f + 102.0f * (d - 0.65f) / 0.35f : 128.0f);
        // The floor shade: alpha 0 at 0.6 H to 140 at the bottom.
        const float floor = 140.0f * juce::jlimit (0.0f, 1.0f, (box.getY() - 0.6f * H) / (0.4f * H));
        // The top fade: whether stepped in rows of two or one gradient, its alpha at row y is
        // at least 1 - (y + 1) / 44 of its colour's.
        const float fade = fadeAlpha * juce::jlimit (0.0f, 1.0f, 1.0f - (box.getBottom() + 2.0f) / 44.0f);
        const float through = (1.0f - vignette / 255.0f) * (1.0f - floor / 255.0f) * (1.0f - fade);
        return juce::jmin (1.0f, through + 0.02f);
    }

    /** The drift's glows and light band at a step, on a strip of W x H. */
    struct Moment
    {
        std::array<GlowShape, glowCount> glows;
        float band;
    };
    Moment momentAt (std::int64_t step, float W, float H)
    {
        const float ts = (float) ((double) step / 15.0);
        return { glowsAt (W, H, ts), bandCentreAt (W, ts) };
    }

    /** A resting square (strip pixels) with the ring of pixels its stretched edge blends
        in, from the centres of its outer pixels; sw x sh is the soft layers' size. */
    juce::Rectangle<float> squareBoxAt (int tx, int ty, int sw, int sh, float toStripX, float toStripY)
    {
        constexpr int side = DevicePanel::restTile;
        const int x0 = juce::jmax (tx * side - 1, 0), x1 = juce::jmin ((tx + 1) * side + 1, sw);
        const int y0 = juce::jmax (ty * side - 1, 0), y1 = juce::jmin ((ty + 1) * side + 1, sh);
        return juce::Rectangle<float>::leftTopRightBottom (((float) x0 + 0.5f) * toStripX, ((float) y0 + 0.5f) * toStripY,
                                                           ((float) x1 - 0.5f) * toStripX, ((float) y1 - 0.5f) * toStripY);
    }

    /** The area the rectangles cover, as few rectangles that do not overlap: cut into bands
        between the rectangles' top and bottom edges, each band's spans joined, and a span
        continued from the band above where it has the same columns. (Adding overlapping
        rectangles to a list one by one cuts them into pieces, and joining the pieces again
        afterwards costs more than the sweep.) With a bridge, spans of a band less than that
        apart are joined too, with the gap between them. */
    juce::RectangleList<int> joinedAreas (const std::vector<juce::Rectangle<int>>& rects, int bridge = 0)
    {
        std::vector<int> edges;
        for (const auto& r : rects)
            if (! r.isEmpty())
            {
                edges.push_back (r.getY());
                edges.push_back (r.getBottom());
            }
        std::sort (edges.begin(), edges.end());
        edges.erase (std::unique (edges.begin(), edges.end()), edges.end());

        std::vector<juce::Rectangle<int>> done, open, next;
        std::vector<std::pair<int, int>> spans;
        for (size_t k = 0; k + 1 < edges.size(); ++k)
        {
            const int top = edges[k], bottom = edges[k + 1];
            spans.clear();
            for (const auto& r : rects)
                if (! r.isEmpty() && r.getY() <= top && r.getBottom() >= bottom)
                    spans.emplace_back (r.getX(), r.getRight());
            std::sort (spans.begin(), spans.end());
            next.clear();
            for (size_t i = 0; i < spans.size();)
            {
                int left = spans[i].first, right = spans[i].second;
                for (++i; i < spans.size() && spans[i].first <= right + bridge; ++i)
                    right = juce::jmax (right, spans[i].second);
                const auto above = std::find_if (open.begin(), open.end(),
                                                 [=] (const juce::Rectangle<int>& o)
                                                 { return o.getX() == left && o.getRight() == right && o.getBottom() == top; });
                if (above != open.end())
                {
                    next.push_back (above->withBottom (bottom));
                    above->setWidth (0);   // taken on
                }
                else
                    next.push_back (juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom));
            }
            for (const auto& o : open)
                if (o.getWidth() > 0)
                    done.push_back (o);
            std::swap (open, next);
        }
        juce::RectangleList<int> out;
        for (const auto* list : { &done, &open })
            for (const auto& r : *list)
                if (! r.isEmpty())
                    out.addWithoutMerging (r);
        return out;
    }
}

void DevicePanel::layRestSquares (std::int64_t step)
{
    const int width = getWidth(), height = getHeight();
    const int sw = juce::jmax (1, (width + 3) / 4), sh = juce::jmax (1, (height + 3) / 4);
    restTilesWide = (sw + restTile - 1) / restTile;
    restTilesHigh = (sh + restTile - 1) / restTile;
    restTilesSize = { width, height };
    restTileSteps.assign ((size_t) (restTilesWide * restTilesHigh), step);
    // What each square shows, kept: the next looks compare against it.
    const float W = (float) width, H = (float) height;
    const auto moment = momentAt (step, W, H);
    std::vector<juce::Rectangle<float>> boxes;
    for (int ty = 0; ty < restTilesHigh; ++ty)
        for (int tx = 0; tx < restTilesWide; ++tx)
            boxes.push_back (squareBoxAt (tx, ty, sw, sh, W / (float) sw, H / (float) sh));
    squareLights (moment.glows, moment.band, W, boxes, restTileLights);
    // How much of the glows' light the layers over them let show, square by square (they
    // never move).
    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;
    const float fadeAlpha = tint.tint (0xff040404u).getFloatAlpha();
    restTileThrough.clear();
    for (const auto& box : boxes)
        restTileThrough.push_back (dimmedSquares ? lightThrough (box, W, H, fadeAlpha) : 1.0f);
}

juce::RectangleList<int> DevicePanel::repaintRestingDrift (double nowMs)
{
    juce::RectangleList<int> asked;
    if (! restingDrift() || getWidth() <= 0 || getHeight() <= 0)
        return asked;
    const auto step = shownStepAt (nowMs);
    if (step == restLookedStep)
        return asked;
    restLookedStep = step;

    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;
    const int width = getWidth(), height = getHeight();
    const int sw = juce::jmax (1, (width + 3) / 4), sh = juce::jmax (1, (height + 3) / 4);
    const int wide = (sw + restTile - 1) / restTile, high = (sh + restTile - 1) / restTile;
    // The layers the screen was last drawn from: those of the step last looked at, or
    // (once a paint took them) the backdrop's own.
    const auto& base = dueGlow.isValid() ? dueGlow : glowLayer;
    if (restTileSteps.size() != (size_t) (wide * high) || wide != restTilesWide || high != restTilesHigh || base.getWidth() != sw
        || base.getHeight() != sh || restTilesSize != juce::Point<int> (width, height))
    {
        makeGlowLayer (dueGlow, width, height, (double) step / 15.0, tint);
        dueGlowKey = backdropKeyFor (step);
        dueGlowCopied = false;
        layRestSquares (step);
        restDrawStep = step;
        asked.add (getLocalBounds());
        restPending = asked;
        repaint();
        return asked;
    }

    const float W = (float) width, H = (float) height;
    const float toStripX = W / (float) sw, toStripY = H / (float) sh;
    const auto now = momentAt (step, W, H);
    // Each square's light now against the light of the step it shows, which was kept when
    // it took that step.
    juce::RectangleList<int> render;   // quarter-size pixels
    // Kept between looks (their room stays): a look makes no lists of its own.
    auto& looked = restScratch.looked;
    auto& moved = restScratch.moved;
    auto& boxes = restScratch.boxes;
    auto& lights = restScratch.lights;
    auto& movedLights = restScratch.movedLights;
    looked.clear();
    moved.clear();
    boxes.clear();
    movedLights.clear();
    for (int ty = 0; ty < high; ++ty)
        for (int tx = 0; tx < wide; ++tx)
            if (const int n = ty * wide + tx; restTileSteps[(size_t) n] != step)
            {
                looked.push_back (n);
                boxes.push_back (squareBoxAt (tx, ty, sw, sh, toStripX, toStripY));
            }
    squareLights (now.glows, now.band, W, boxes, lights);
    for (size_t i = 0; i < looked.size(); ++i)
    {
        const int n = looked[i];
        if (! squareMoved (restTileLights[(size_t) n], lights[i], now.glows, toStripX, restTileLevels,
                           restTileThrough[(size_t) n]))
            continue;
        moved.push_back (n);
        movedLights.push_back (lights[i]);
    }
    if (moved.empty())
        return asked;

    // The moved squares of a row side by side make one run, and runs over the same columns
    // of rows one under the other make one block: each block is one area to render (with
    // the ring of pixels its stretched edge blends in), one clip rectangle of the window's
    // paint and one copy to the screen, however many squares it holds.
    struct Block
    {
        int top, bottom, first, last;   // rows and columns of squares, inclusive
    };
    std::vector<Block> blocks;
    for (size_t i = 0; i < moved.size();)
    {
        const int ty = moved[i] / wide, first = moved[i] % wide;
        int last = first;
        for (++i; i < moved.size() && moved[i] / wide == ty && moved[i] % wide == last + 1; ++i)
            ++last;
        auto under = std::find_if (blocks.begin(), blocks.end(),
                                   [ty, first, last] (const Block& b)
                                   { return b.bottom + 1 == ty && b.first == first && b.last == last; });
        if (under != blocks.end())
            under->bottom = ty;
        else
            blocks.push_back ({ ty, ty, first, last });
    }
    // The soft layers are rendered over each area's rows fill by fill, and a run of a row
    // costs far more to start than a pixel of it: areas of a band of rows a few squares
    // apart are rendered as one, the squares between them too (their layers get this step's
    // pixels, which their own stretch reads only when they are rendered again themselves).
    std::vector<juce::Rectangle<int>> renderAreas;
    for (const auto& block : blocks)
        renderAreas.push_back (juce::Rectangle<int>::leftTopRightBottom (
            juce::jmax (block.first * restTile - 1, 0), juce::jmax (block.top * restTile - 1, 0),
            juce::jmin ((block.last + 1) * restTile + 1, sw), juce::jmin ((block.bottom + 1) * restTile + 1, sh)));
    render = joinedAreas (renderAreas, restRenderBridge);

    // Only the moved squares (and their rings) are rendered again, over the last layers.
    if (&base != &dueGlow)
    {
        // The spare layers are the ones before the last paint's: only the areas rendered
        // since are copied over, not the whole layer.
        if (spareGlow.isValid() && spareGlow.getBounds() == glowLayer.getBounds()
            && spareGlow.getFormat() == glowLayer.getFormat())
        {
            const juce::Image::BitmapData from (glowLayer, juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to (spareGlow, juce::Image::BitmapData::readWrite);
            for (const auto& r : spareGlowBehind)
            {
                const auto area = r.getIntersection (glowLayer.getBounds());
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    std::memcpy (to.getPixelPointer (area.getX(), y), from.getPixelPointer (area.getX(), y),
                                 (size_t) area.getWidth() * (size_t) from.pixelStride);
            }
            dueGlow = std::move (spareGlow);
            spareGlow = {};
        }
        else
            dueGlow = glowLayer.createCopy();
        dueGlowCopied = true;
        dueGlowRendered.clear();
    }
    makeGlowLayerIn (dueGlow, width, height, (double) step / 15.0, tint, render);
    if (dueGlowCopied)
        dueGlowRendered.add (render);
    dueGlowKey = backdropKeyFor (step);
    for (size_t i = 0; i < moved.size(); ++i)
    {
        restTileSteps[(size_t) moved[i]] = step;
        restTileLights[(size_t) moved[i]] = movedLights[i];
    }
    std::vector<juce::Rectangle<int>> repainted;
    for (const auto& block : blocks)
    {
        // The block's squares on the strip: the backdrop is rendered again there, and only
        // there, so only they are repainted. The pixels beyond them keep the backdrop the
        // screen already shows (the squares there are rendered again when their own light
        // has moved); painting them again would lay the very same pixels.
        const int tx = block.first * restTile, ty = block.top * restTile;
        const int cx1 = juce::jmin ((block.last + 1) * restTile, sw), cy1 = juce::jmin ((block.bottom + 1) * restTile, sh);
        const juce::Rectangle<float> squares ((float) tx * toStripX, (float) ty * toStripY, (float) (cx1 - tx) * toStripX,
                                              (float) (cy1 - ty) * toStripY);
        const auto area = squares.getSmallestIntegerContainer().getIntersection (getLocalBounds());
        restPending.add (area);
        repainted.push_back (area);
    }
    asked = joinedAreas (repainted);
    restDrawStep = step;
    for (const auto& r : asked)
        repaint (r);
    return asked;
}
