// The module strip's painting: the drifting backdrop (cached at the pixel scale, rendered
// again at most 15 times a second), the cards, the add slot, the scroll bar, the edge
// shades and the OFF shading.

#include "editor/modules/DevicePanel.h"
#include "editor/modules/StretchImage.h"

#include "editor/eq_display/BackdropTint.h"
#include "editor/eq_display/DirectRaster.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/GradientFill.h"
#include "editor/look/PixelBlend.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    constexpr std::uint32_t dimText = 0xff8d8d8du, brightText = 0xffeeeeeeu;

    juce::Colour white (float alpha) { return juce::Colours::white.withAlpha (alpha); }

    bool softwareRendered (const juce::Component& c)
    {
        if (auto* peer = c.getPeer())
        {
            const auto engines = peer->getAvailableRenderingEngines();
            const int index = peer->getCurrentRenderingEngine();
            return juce::isPositiveAndBelow (index, engines.size()) && engines[index] == "Software Renderer";
        }
        return false;
    }

    // The drifting glows at a moment: each a soft ellipse twice as wide as high, its light
    // falling from its centre to its rim along a radius r.
    struct GlowShape { float x, y, r, alphaByte; };
    struct GlowPlace { float cx, cy, phaseA, phaseB, speed, size, alpha; };
    constexpr GlowPlace glowPlaces[] = {
        { 0.0f, 0.55f, 0.0f, 1.3f, 0.05f, 0.46f, 0.125f },   { 0.28f, 0.8f, 2.1f, 0.4f, 0.037f, 0.4f, 0.105f },
        { 0.52f, 0.3f, 4.0f, 2.2f, 0.044f, 0.5f, 0.115f },   { 0.74f, 0.75f, 1.2f, 3.1f, 0.033f, 0.42f, 0.105f },
        { 0.95f, 0.4f, 5.3f, 0.9f, 0.047f, 0.46f, 0.125f },  { 0.4f, 0.55f, 3.3f, 4.4f, 0.027f, 0.6f, 0.075f },
    };
    constexpr int glowCount = (int) (sizeof (glowPlaces) / sizeof (glowPlaces[0]));
    constexpr float glowHeightRatio = 0.55f;   // the ellipse's half height over its half width
    constexpr float bandPeakByte = 15.0f, bandHalfWidth = 0.25f;

    std::array<GlowShape, glowCount> glowsAt (float W, float H, float ts)
    {
        std::array<GlowShape, glowCount> out {};
        for (int i = 0; i < glowCount; ++i)
        {
            const auto& glow = glowPlaces[i];
            const float o = ts * glow.speed * juce::MathConstants<float>::twoPi;
            const float x = (glow.cx + 0.22f * std::sin (glow.phaseA + o) + 0.06f * std::sin (2.3f * o + glow.phaseB)) * W;
            const float y = (glow.cy + 0.35f * std::sin (1.3f * o + glow.phaseB)) * H;
            const float r = (0.9f + 0.1f * std::sin (1.7f * o + glow.phaseA)) * W * glow.size;
            const float k = 0.75f + 0.25f * std::sin (2.0f * glow.phaseB + 1.9f * o);
            out[(size_t) i] = { x, y, r, k * glow.alpha * 255.0f };
        }
        return out;
    }

    float bandCentreAt (float W, float ts) { return (0.5f + 0.7f * std::sin (0.045f * ts)) * W; }

    /** What a square of the strip (strip pixels) shows of the drift at a moment. */
    using SquareLight = DevicePanel::SquareLight;
    static_assert (glowCount == DevicePanel::driftGlows);

    SquareLight squareLight (const std::array<GlowShape, glowCount>& glows, float bandCentre, float W,
                             juce::Rectangle<float> box)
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
            const float nx = juce::jlimit (box.getX(), box.getRight(), glow.x), ny = juce::jlimit (box.getY(), box.getBottom(), glow.y);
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

#if TAVI_PIXELBLEND_AVX2
    /** Eight pixels at a time of a row of the picture backdrop from x while eight fit (the
        steps of the four-at-a-time loop below); returns where it stopped. */
    __attribute__ ((target ("avx2"))) int composeEight (const juce::PixelARGB* gr, const juce::PixelARGB* gl,
                                                        const juce::PixelARGB* sp, juce::PixelARGB* d, int x, int end,
                                                        bool fading, juce::uint32 fill, int fadeLevel, bool wholePicture) noexcept
    {
        const __m256i fill8 = _mm256_set1_epi32 ((int) fill);
        for (; x + 8 <= end; x += 8)
        {
            __m256i p = pixelblend::blendEight (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (gr + x)),
                                                _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (gl + x)));
            if (fading)
            {
                const __m256i picture = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (sp + x));
                p = pixelblend::blendEight (p, fill8);
                p = pixelblend::blendEight (p, wholePicture ? picture : pixelblend::scaleEight (picture, fadeLevel));
            }
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (d + x), p);
        }
        return x;
    }
#endif

    void dashedRoundedRect (juce::Graphics& g, juce::Rectangle<float> r, float corner, float on, float off)
    {
        juce::Path outline, dashed;
        outline.addRoundedRectangle (r, corner);
        const float dashes[] = { on, off };
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.fillPath (dashed);
    }
}

void DevicePanel::paint (juce::Graphics& g)
{
    const float m = juce::jmax (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
    const int iw = juce::jmax (1, juce::roundToInt ((float) getWidth() * m));
    const int ih = juce::jmax (1, juce::roundToInt ((float) getHeight() * m));

    // At rest the squares repainted show the step they were asked for.
    const auto t = restingDrift() && restDrawStep >= 0 ? restDrawStep : shownStepAt (editorSeams().now());
    const bool native = ! softwareRendered (*this);
    const std::int64_t key = backdropKeyFor (t);

    const bool sameImage = background.isValid() && background.getWidth() == iw && background.getHeight() == ih
                        && backgroundNative == native;
    if (! sameImage || key != backgroundKey || m != backgroundScale)
    {
        // At rest only the squares asked for are rendered again: the rest of the backdrop
        // keeps the picture the screen shows there.
        juce::RectangleList<int> pixels;
        const bool squares = restingDrift() && sameImage && m == backgroundScale && backgroundStep >= 0 && ! restPending.isEmpty();
        if (squares)
            for (const auto& r : restPending)
                pixels.add (r.toFloat().transformedBy (juce::AffineTransform::scale (m)).getSmallestIntegerContainer()
                                .getIntersection (background.getBounds()));
        restPending.clear();
        if (! sameImage)
            background = juce::Image (juce::Image::ARGB, iw, ih, true,
                                      native ? (const juce::ImageType&) juce::NativeImageType()
                                             : (const juce::ImageType&) juce::SoftwareImageType());
        juce::Graphics bg (background);
        if (squares)
            bg.reduceClipRegion (pixels);
        bg.addTransform (juce::AffineTransform::scale (m));
        renderBackdrop (bg, getWidth(), getHeight(), m, (double) t / 15.0, squares ? &pixels : nullptr);
        backgroundKey = key;
        backgroundStep = t;
        backgroundScale = m;
        backgroundNative = native;
        ++backgroundRenders;
    }

    {
        // The backdrop is opaque all over: where the renderer allows, it is copied out.
        juce::Graphics::ScopedSaveState save (g);
        g.setOpacity (1.0f);
        if (m != 1.0f)
            g.addTransform (juce::AffineTransform::scale (1.0f / m));
        if (! copyOpaqueImage (g, background))
            g.drawImageAt (background, 0, 0);
    }

    // At rest nothing on the cards changes (any change wakes the editor first), while the
    // drift under them moves on: the cards are drawn once into a clear layer, which lays
    // over the backdrop what drawing them there would, and each resting paint lays that.
    if (! restingDrift())
    {
        restCards = {};
        paintCards (g);
        return;
    }
    if (! restCards.isValid() || restCards.getWidth() != iw || restCards.getHeight() != ih || restCardsScale != m)
    {
        restCards = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        restCardsScale = m;
        juce::Graphics layer (restCards);
        layer.addTransform (juce::AffineTransform::scale (m));
        paintCards (layer);
        restCardsCovered = pixelblend::coveredAreas (restCards);
    }
    juce::Graphics::ScopedSaveState save (g);
    if (m != 1.0f)
        g.addTransform (juce::AffineTransform::scale (1.0f / m));
    // Laid only where the cards left anything in the layer (not the gaps between them).
    if (! directraster::blendImage (g, restCards, restCards.getBounds(), &restCardsCovered))
        g.drawImageAt (restCards, 0, 0);
}

void DevicePanel::renderBackdrop (juce::Graphics& g, int width, int height, float scale, double seconds,
                                  const juce::RectangleList<int>* only)
{
    const float W = (float) width, H = (float) height;
    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;

    // Without a background picture the ground is one colour, and the glows are laid
    // straight over it into the backdrop's own pixels (the same pixels, in one pass).
    const bool plainGround = tint.strength <= 0.001f && background.isValid()
                          && background.getWidth() == juce::roundToInt (W * scale)
                          && background.getHeight() == juce::roundToInt (H * scale);
    // Over a picture at a pixel scale of 1 the kept ground and fade are laid pixel by pixel.
    const bool composed = keepPictureLayers && ! plainGround && scale == 1.0f && tint.strength > 0.001f && background.isValid()
                          && background.getWidth() == width && background.getHeight() == height;
    if (! plainGround && ! composed)
    {
        g.fillAll (tint.tint (0xff050505u));
        tint.drawImage (g, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 0.9f);
    }

    // The layers of the step the resting drift has just looked at are those of this render.
    const auto key = backdropKeyFor ((std::int64_t) std::llround (seconds * 15.0));
    if (dueGlow.isValid() && dueGlowKey == key && dueGlow.getWidth() == juce::jmax (1, (width + 3) / 4)
        && dueGlow.getHeight() == juce::jmax (1, (height + 3) / 4))
    {
        std::swap (glowLayer, dueGlow);
        // The layers swapped out differ from these only where the looks since the copy
        // rendered: kept, the next look brings them up to date there instead of copying.
        spareGlow = dueGlowCopied ? std::move (dueGlow) : juce::Image();
        spareGlowBehind = dueGlowRendered;
    }
    else
    {
        makeGlowLayer (glowLayer, width, height, seconds, tint);
        spareGlow = {};
    }
    dueGlow = {};
    dueGlowCopied = false;
    dueGlowRendered.clear();

    if (plainGround)
    {
        const auto ground = juce::Colour (tint.tint (0xff050505u)).getPixelARGB();
        if (only != nullptr)
            for (const auto& r : *only)
                upscaleBilinearIn (glowLayer, background, r, &ground);
        else
            upscaleBilinear (glowLayer, background, &ground);
    }
    else
    {
        const int fw = juce::jmax (1, juce::roundToInt (W * scale)), fh = juce::jmax (1, juce::roundToInt (H * scale));
        if (glowFull.getWidth() != fw || glowFull.getHeight() != fh)
            glowFull = juce::Image (juce::Image::ARGB, fw, fh, false, juce::SoftwareImageType());
        if (only != nullptr)
            for (const auto& r : *only)
                upscaleBilinearIn (glowLayer, glowFull, r);
        else
            upscaleBilinear (glowLayer, glowFull);
        if (composed && composePictureBackdrop (width, height, tint, only))
            return;
        juce::Graphics::ScopedSaveState save (g);
        if (scale != 1.0f)
            g.addTransform (juce::AffineTransform::scale (1.0f / scale));
        g.drawImageAt (glowFull, 0, 0);
    }
    drawTopFade (g, W, tint);
}

bool DevicePanel::composePictureBackdrop (int width, int height, const BackdropTint& tint, const juce::RectangleList<int>* only)
{
    // Over a picture the ground (the dark fill and the picture over it) and the picture the
    // top fade lays row by row never move: both are kept, and a render lays the glows and
    // the fade's rows over the kept ground pixel by pixel with the renderer's own blends, in
    // the order and with the levels the renderer's fills would use, so the bytes are those
    // of drawing it all again.
    if (! background.isValid() || background.getWidth() != width || background.getHeight() != height
        || glowFull.getWidth() != width || glowFull.getHeight() != height || tint.strength <= 0.001f)
        return false;
    const float W = (float) width, H = (float) height;
    const auto groundColour = tint.tint (0xff050505u), fadeColour = tint.tint (0xff040404u);
    // What the kept layers were made for, compared as numbers (a render at rest makes no text).
    const PictureLayersKey key { (std::int64_t) tint.changeCount,
                                 { tint.strength, tint.hue, tint.saturation, backdropOriginY, backdropOriginX, backdropWidth },
                                 { groundColour.getARGB(), fadeColour.getARGB() },
                                 { width, height } };
    if (! (key == pictureKey) || ! pictureGround.isValid())
    {
        pictureGround = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        pictureSpans = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        {
            juce::Graphics ground (pictureGround);
            ground.fillAll (groundColour);
            tint.drawImage (ground, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 0.9f);
        }
        {
            // The picture's own pixels where it lands (at full opacity over nothing: the
            // renderer's span unchanged); each of the fade's rows draws it at the same place.
            juce::Graphics spans (pictureSpans);
            tint.drawImage (spans, { 0.0f, 0.0f, W, H }, backdropOriginY, backdropOriginX, backdropWidth, 2.0f / tint.strength);
        }
        pictureKey = key;
    }

    // The fade's rows: a fill of the fade colour at a falling alpha, then the picture at a
    // falling opacity (the renderer's level for a fully covered run of it).
    constexpr int fadeRows = 22;
    std::array<juce::PixelARGB, fadeRows> fill {};
    std::array<juce::uint32, fadeRows> level {};
    for (int i = 0; i < fadeRows; ++i)
    {
        const float f = 1.0f - ((float) i + 0.5f) / (float) fadeRows;
        fill[(size_t) i]
            = fadeColour.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt ((float) fadeColour.getAlpha() * f), 255))
                  .getPixelARGB();
        const auto alpha
            = (juce::uint32) juce::Colours::black.withAlpha (juce::jlimit (0.0f, 1.0f, 0.9f * f * tint.strength)).getAlpha();
        level[(size_t) i] = (255u * (alpha + 1u)) >> 8;
    }

    const juce::Image::BitmapData ground (pictureGround, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData spans (pictureSpans, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData glows (glowFull, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData out (background, juce::Image::BitmapData::readWrite);
    auto compose = [&] (juce::Rectangle<int> area)
    {
        area = area.getIntersection (background.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto* gr = reinterpret_cast<const juce::PixelARGB*> (ground.getLinePointer (y));
            const auto* gl = reinterpret_cast<const juce::PixelARGB*> (glows.getLinePointer (y));
            const auto* sp = reinterpret_cast<const juce::PixelARGB*> (spans.getLinePointer (y));
            auto* d = reinterpret_cast<juce::PixelARGB*> (out.getLinePointer (y));
            const int fadeRow = y / 2;
            const bool fading = fadeRow < fadeRows;
            const auto fadeFill = fading ? fill[(size_t) fadeRow] : juce::PixelARGB();
            // The picture at full opacity where its level is (nearly) whole, as the renderer lays it.
            const int fadeLevel = fading ? (int) level[(size_t) fadeRow] : 0;
            const bool wholePicture = fadeLevel >= 0xfe;
            int x = area.getX();
#if TAVI_PIXELBLEND_AVX2
            if (pixelblend::hasAvx2())
                x = composeEight (gr, gl, sp, d, x, area.getRight(), fading, fadeFill.getNativeARGB(), fadeLevel, wholePicture);
#endif
#if defined(__SSE2__)
            // Four pixels at a time, with the same integer steps as the pixels' own blends.
            const __m128i fill4 = _mm_set1_epi32 ((int) fadeFill.getNativeARGB());
            for (; x + 4 <= area.getRight(); x += 4)
            {
                __m128i p = pixelblend::blendFour (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (gr + x)),
                                                   _mm_loadu_si128 (reinterpret_cast<const __m128i*> (gl + x)));
                if (fading)
                {
                    const __m128i picture = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (sp + x));
                    p = pixelblend::blendFour (p, fill4);
                    p = pixelblend::blendFour (p, wholePicture ? picture : pixelblend::scaleFour (picture, fadeLevel));
                }
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (d + x), p);
            }
#endif
            for (; x < area.getRight(); ++x)
            {
                auto p = gr[x];
                p.blend (gl[x]);
                if (fading)
                {
                    p.blend (fadeFill);
                    if (wholePicture)
                        p.blend (sp[x]);
                    else
                        p.blend (sp[x], (juce::uint32) fadeLevel);
                }
                d[x] = p;
            }
        }
    };
    if (only != nullptr)
        for (const auto& r : *only)
            compose (r);
    else
        compose (background.getBounds());
    return true;
}

void DevicePanel::makeGlowLayer (juce::Image& into, int width, int height, double seconds, const BackdropTint& tint)
{
    const int sw = juce::jmax (1, (width + 3) / 4), sh = juce::jmax (1, (height + 3) / 4);
    if (into.getWidth() != sw || into.getHeight() != sh)
        into = juce::Image (juce::Image::ARGB, sw, sh, true, juce::SoftwareImageType());
    makeGlowLayerIn (into, width, height, seconds, tint, juce::RectangleList<int> (into.getBounds()));
}

void DevicePanel::makeGlowLayerIn (juce::Image& into, int width, int height, double seconds, const BackdropTint& tint,
                                   const juce::RectangleList<int>& areas)
{
    const float W = (float) width, H = (float) height;
    // The glows, the light band, the vignette and the floor shade change over tens of
    // pixels: they are drawn at a quarter of the size and laid over it smoothly, which
    // keeps a render well within its share of a frame.
    const int sw = into.getWidth(), sh = into.getHeight();
    {
        // Cleared row by row in place (a clear through the image makes a renderer per area).
        juce::Image::BitmapData pixels (into, juce::Image::BitmapData::readWrite);
        for (const auto& r : areas)
        {
            const auto area = r.getIntersection (into.getBounds());
            for (int y = area.getY(); y < area.getBottom(); ++y)
                std::memset (pixels.getPixelPointer (area.getX(), y), 0, (size_t) area.getWidth() * (size_t) pixels.pixelStride);
        }
    }
    const auto smallScale = juce::AffineTransform::scale ((float) sw / W, (float) sh / H);
    // Laid straight into the layer's pixels, each area's the bytes a whole render gives.
    layGlows (into, smallScale, gradientfill::Areas (areas, into.getBounds()), W, H, (float) seconds, tint);
    // The vignette and the floor shade never move: each is filled once into a clear layer,
    // which leaves exactly what the fill lays over every pixel, and that is laid over the
    // moving glows with the renderer's own blend, the same pixels as filling them again.
    if (shadeLayers[0].getWidth() != sw || shadeLayers[0].getHeight() != sh || shadeLayersSize != juce::Point<float> (W, H))
    {
        for (int k = 0; k < 2; ++k)
        {
            shadeLayers[k] = juce::Image (juce::Image::ARGB, sw, sh, true, juce::SoftwareImageType());
            juce::Graphics layer (shadeLayers[k]);
            layer.addTransform (smallScale);
            paintShade (layer, W, H, k);
        }
        shadeLayersSize = { W, H };
    }
    {
        juce::Image::BitmapData glows (into, juce::Image::BitmapData::readWrite);
        for (const auto& shade : shadeLayers)
        {
            const juce::Image::BitmapData over (shade, juce::Image::BitmapData::readOnly);
            for (const auto& r : areas)   // the list's areas never overlap
            {
                const auto area = r.getIntersection (into.getBounds());
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    pixelblend::blendRow (reinterpret_cast<juce::PixelARGB*> (glows.getPixelPointer (area.getX(), y)),
                                          reinterpret_cast<const juce::PixelARGB*> (over.getPixelPointer (area.getX(), y)),
                                          area.getWidth());
            }
        }
    }
}

void DevicePanel::drawTopFade (juce::Graphics& g, float W, const BackdropTint& tint)
{
    // The top fade into the display above.
    const auto c = tint.tint (0xff040404u);
    if (tint.strength <= 0.001f)
    {
        g.setGradientFill (juce::ColourGradient (c, 0.0f, 0.0f, c.withAlpha (0.0f), 0.0f, 44.0f, false));
        g.fillRect (0.0f, 0.0f, W, 44.0f);
    }
    else
    {
        for (int i = 0; i < 22; ++i)
        {
            const float f = 1.0f - ((float) i + 0.5f) / 22.0f;
            const auto strip = juce::Rectangle<float> (0.0f, 2.0f * (float) i, W, 2.0f);
            g.setColour (c.withAlpha ((juce::uint8) juce::jmin (juce::roundToInt ((float) c.getAlpha() * f), 255)));
            g.fillRect (strip);
            tint.drawImage (g, strip, backdropOriginY + 2.0f * (float) i, backdropOriginX, backdropWidth, 0.9f * f);
        }
    }
}

std::int64_t DevicePanel::backdropKeyFor (std::int64_t step) const
{
    const std::int64_t picture = backdrop != nullptr ? (std::int64_t) (std::uint32_t) backdrop->changeCount : 0;
    return (step * 1000003) ^ (picture << 40) ^ (std::int64_t) juce::roundToInt (backdropOriginY * 16.0f)
         ^ ((std::int64_t) juce::roundToInt (backdropOriginX) << 20);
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

void DevicePanel::layGlows (juce::Image& into, const juce::AffineTransform& transform, const gradientfill::Areas& areas, float W,
                            float H, float ts, const BackdropTint& tint) const
{
    auto base = juce::Colours::white;
    if (tint.strength > 0.001f)
        base = juce::Colours::white.interpolatedWith (
            juce::Colour::fromHSV (tint.hue, juce::jmin (juce::jmax (tint.saturation * 1.2f, 0.0f), 0.7f), 1.0f, 1.0f),
            tint.strength);
    auto baseAt = [base] (float alphaByte) {
        return base.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (alphaByte)));
    };

    for (const auto& glow : glowsAt (W, H, ts))
    {
        const float x = glow.x, y = glow.y, r = glow.r, a = glow.alphaByte;
        juce::ColourGradient gradient (baseAt (a), x, y, baseAt (0.0f), x + r, y, true);
        gradient.addColour (0.45, baseAt (a * 0.45f));
        juce::Path ellipse;
        ellipse.addEllipse (x - r, y - 0.55f * r, 2.0f * r, 1.1f * r);
        gradientfill::fillPath (into, ellipse, transform, gradient, areas);
    }

    // A light band wandering across.
    const float c = bandCentreAt (W, ts);
    juce::ColourGradient band (baseAt (0.0f), c - 0.25f * W, 0.0f, baseAt (0.0f), c + 0.25f * W, 0.0f, false);
    band.addColour (0.5, baseAt (15.0f));
    gradientfill::fillRect (into, { 0.0f, 0.0f, W, H }, transform, band, areas);
}

void DevicePanel::paintShade (juce::Graphics& g, float W, float H, int which)
{
    // Vignette (0) and floor shade (1), laid over the glows in that order.
    if (which == 0)
    {
        juce::ColourGradient vignette (juce::Colours::black.withAlpha ((juce::uint8) 0), 0.5f * W, 0.5f * H,
                                   juce::Colours::black.withAlpha ((juce::uint8) 128), 0.5f * W + 0.62f * W, 0.5f * H, true);
        vignette.addColour (0.65, juce::Colours::black.withAlpha ((juce::uint8) 26));
        g.setGradientFill (vignette);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0), 0.0f, 0.6f * H,
                                                 juce::Colours::black.withAlpha ((juce::uint8) 140), 0.0f, H, false));
    }
    g.fillRect (0.0f, 0.0f, W, H);
}

void DevicePanel::paintCards (juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (0, 0, juce::jmax (visibleWidth, 0), getHeight());

    // The slot the dragged card will drop into.
    if (draggedId >= 0)
    {
        const int index = (int) (std::find (placed.begin(), placed.end(), draggedId) - placed.begin());
        const auto slot = juce::Rectangle<float> (slotX (index) - drawnScroll, (float) cardTop,
                                                  (float) catalogue[(size_t) draggedId].width, (float) cardHeight);
        g.setColour (white (0.045f));
        g.fillRoundedRectangle (slot, 8.0f);
        g.setColour (white (0.3f));
        dashedRoundedRect (g, slot.reduced (0.5f).withSize (juce::jmax (slot.getWidth() - 1.0f, 0.0f), juce::jmax (slot.getHeight() - 1.0f, 0.0f)),
                           8.0f, 4.0f, 4.0f);
    }

    for (int id : placed)
        if (id != draggedId)
            paintCard (g, id);
    if (draggedId >= 0)
        paintCard (g, draggedId);

    if (canAddAny())
        paintAddSlot (g);

    if (placed.empty())
    {
        g.setColour (juce::Colour (dimText));
        g.setFont (makeUiFont (10.5f, 0.1f, false));
        g.drawText ("No modules on this page. Use the empty slot.",
                    juce::Rectangle<float> (10.0f, (float) cardTop, (float) visibleWidth - 20.0f, (float) cardHeight),
                    juce::Justification::centred, true);
    }

    paintScrollBar (g);
}

void DevicePanel::paintCard (juce::Graphics& g, int id)
{
    const auto& spec = catalogue[(size_t) id];
    const int cx = juce::roundToInt (spec.x - drawnScroll);
    const int cy = cardTop - juce::roundToInt (spec.lift * 3.0f);
    const int width = spec.width;
    const auto card = juce::Rectangle<float> ((float) cx, (float) cy, (float) width, (float) cardHeight);

    if (cx + width < -20 || cx > visibleWidth + 20 || ! g.clipRegionIntersects (card.toNearestInt().expanded (24)))
        return;

    const bool dragged = id == draggedId;
    const bool lit = dragged || hoveredHeader == id;

    if (spec.lift > 0.01f)
    {
        juce::Path shape;
        shape.addRoundedRectangle (card, 8.0f);
        juce::DropShadow (juce::Colours::black.withAlpha (spec.lift * 0.55f), 14, { 0, 5 }).drawForPath (g, shape);
    }

    const BackdropTint neutral;
    const auto& tint = backdrop != nullptr ? *backdrop : neutral;
    g.setColour (tint.tint (0xff1b1b1bu).interpolatedWith (tint.tint (0xff2a2a2au), spec.lift).withAlpha (0.28f + 0.55f * spec.lift));
    g.fillRoundedRectangle (card, 8.0f);

    g.setColour (white (0.07f + 0.26f * spec.lift));
    g.drawRoundedRectangle ((float) cx + 0.5f, (float) cy + 0.5f, (float) juce::jmax (width - 1, 0),
                            (float) juce::jmax (cardHeight - 1, 0), 8.0f, 1.0f);

    drawGlowText (g, *this, spec.title, { (float) cx + 10.0f, (float) cy + 4.0f, (float) width - 56.0f, 14.0f },
                  juce::Justification::centredLeft, makeUiFont (8.5f, 0.3f, true),
                  juce::Colour (lit ? brightText : dimText), true, 1.0f, 1);

    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 15));
    g.fillRect ((float) cx + 8.0f, (float) cy + 19.0f, (float) width - 16.0f, 1.0f);

    if (const int status = statusOf (id); status != 0)
    {
        const float bx = (float) (cx + width - (spec.removable ? 80 : 60));
        const bool off = status == 2;
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) (off ? 13 : 41)));
        g.fillRoundedRectangle (bx, (float) cy + 4.0f, 32.0f, 12.0f, 6.0f);
        g.setColour (white (off ? 0.3f : 0.65f));
        g.drawRoundedRectangle (bx + 0.5f, (float) cy + 4.5f, 31.0f, 11.0f, 6.0f, 0.8f);
        g.setColour (white (off ? 0.55f : 0.95f));
        g.setFont (makeUiFont (7.0f, 0.25f, true));
        g.drawText (off ? "OFF" : "AUTO", juce::Rectangle<float> (bx, (float) cy + 4.0f, 32.0f, 12.0f), juce::Justification::centred, false);
    }

    g.setColour (white (lit ? 0.55f : 0.2f));
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            g.fillRect ((float) (cx + width - 20 + 5 * i), (float) cy + 5.5f + 4.0f * (float) j, 2.2f, 2.2f);

    if (spec.removable)
    {
        const float bx = (float) (cx + width - 42);
        const float by = (float) (cardTop + 5 - juce::roundToInt (spec.lift * 3.0f));
        const bool hot = hoveredClose == id;
        if (hot)
        {
            g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 33));
            g.fillEllipse (bx, by, 14.0f, 14.0f);
        }
        g.setColour (white (hot ? 0.9f : 0.32f));
        g.drawLine (bx + 3.8f, by + 3.8f, bx + 10.2f, by + 10.2f, 1.2f);
        g.drawLine (bx + 3.8f, by + 10.2f, bx + 10.2f, by + 3.8f, 1.2f);
    }

    if (spec.description.isNotEmpty())
        drawGlowText (g, *this, spec.description,
                      { (float) cx + 10.0f, (float) (cy + spec.descriptionTop), (float) width - 20.0f, 70.0f },
                      juce::Justification::topLeft, makeUiFont (9.5f, 0.02f, false), juce::Colour (dimText), true, 0.7f, 5);

    for (size_t k = 0; k < spec.rows.size(); ++k)
    {
        const float y = (float) cy + 26.0f + 22.0f * (float) k;
        drawGlowText (g, *this, spec.rows[k].first, { (float) cx + 10.0f, y, 84.0f, 18.0f }, juce::Justification::centredLeft,
                      makeUiFont (8.5f, 0.2f, true), juce::Colour (dimText), true, 1.0f, 1);
        drawGlowText (g, *this, spec.rows[k].second, { (float) cx + 96.0f, y, (float) width - 104.0f, 18.0f },
                      juce::Justification::centredLeft, makeUiFont (10.5f, 0.02f, false), juce::Colour (brightText), true, 1.0f, 1);
    }
}

void DevicePanel::paintAddSlot (juce::Graphics& g)
{
    const float px = (float) juce::roundToInt (addSlotX - drawnScroll);
    const float s = (float) cardHeight;
    const auto slot = juce::Rectangle<float> (px, (float) cardTop, s, s);
    const bool hot = addSlotHovered;

    g.setColour (white (hot ? 0.06f : 0.025f));
    g.fillRoundedRectangle (slot, 8.0f);
    g.setColour (white (hot ? 0.5f : 0.18f));
    dashedRoundedRect (g, slot.reduced (0.5f), juce::jmin (8.0f, (s - 1.0f) * 0.5f), 5.0f, 4.0f);

    const float cx = px + s * 0.5f, cy = (float) cardTop + s * 0.5f - 6.0f;
    g.setColour (white (hot ? 0.85f : 0.36f));
    g.drawLine (cx - 8.0f, cy, cx + 8.0f, cy, 1.5f);
    g.drawLine (cx, cy - 8.0f, cx, cy + 8.0f, 1.5f);

    drawGlowText (g, *this, "ADD MODULE", { px, cy + 12.0f, s, 14.0f }, juce::Justification::centred,
                  makeUiFont (8.5f, 0.3f, true), juce::Colour (hot ? brightText : dimText), true, 1.0f, 1);
}

void DevicePanel::paintScrollBar (juce::Graphics& g)
{
    if (barAlpha <= 0.001f)
        return;
    const float f = barAlpha * barAlpha * (3.0f - 2.0f * barAlpha);
    const float slide = 3.0f * (1.0f - f);
    const float trackHeight = 3.0f * f + 1.0f;
    g.setColour (white (f * (0.04f + 0.03f * barHover)));
    g.fillRoundedRectangle (10.0f, (float) (cardTop + cardHeight + 3) + slide + (4.0f - trackHeight) * 0.5f,
                            (float) visibleWidth - 20.0f, trackHeight, 2.0f);

    const auto thumb = scrollThumbBounds();
    const float w = thumb.getWidth() * (0.92f + 0.08f * f);
    const float h = 1.5f + 2.5f * f + barHover;
    g.setColour (white (f * (0.26f + 0.29f * barHover)));
    g.fillRoundedRectangle (thumb.getX() + (thumb.getWidth() - w) * 0.5f, thumb.getY() + slide + (4.0f - h) * 0.5f, w, h, 2.5f);
}

void DevicePanel::paintEdgeShades (juce::Graphics& g)
{
    if (maxScroll() <= 0.0f)
        return;

    const float cardsEnd = juce::jmax (slotX ((int) placed.size()) - (float) visibleWidth, 0.0f);
    const float leftAlpha = juce::jlimit (0.0f, 1.0f, smoothScroll / 40.0f);
    const float rightAlpha = juce::jlimit (0.0f, 1.0f, (cardsEnd - smoothScroll) / 40.0f);

    if (shadeHeight != cardHeight + 4)
    {
        shadeHeight = cardHeight + 4;
        leftShade = juce::Image (juce::Image::ARGB, 36, shadeHeight, true);
        rightShade = juce::Image (juce::Image::ARGB, 36, shadeHeight, true);
        juce::Graphics gl (leftShade), gr (rightShade);
        for (int i = 0; i < 36; ++i)
        {
            const float u = 1.0f - ((float) i + 0.5f) / 36.0f;
            const auto alpha = (juce::uint8) juce::roundToInt (255.0f * u * u * (3.0f - 2.0f * u));
            // From the strip's top to its bottom, in the image's own coordinates.
            const float top = (float) (3 - cardTop), bottom = (float) (getHeight() + 3 - cardTop);
            const juce::ColourGradient column (juce::Colour ((juce::uint8) 0x17, (juce::uint8) 0x17, (juce::uint8) 0x19, alpha), 0.0f, top,
                                               juce::Colour ((juce::uint8) 0x09, (juce::uint8) 0x09, (juce::uint8) 0x0a, alpha), 0.0f, bottom, false);
            gl.setGradientFill (column);
            gl.fillRect (i, 0, 1, shadeHeight);
            gr.setGradientFill (column);
            gr.fillRect (35 - i, 0, 1, shadeHeight);
        }
    }

    if (leftAlpha > 0.0f)
    {
        g.setOpacity (leftAlpha);
        g.drawImageAt (leftShade, 0, cardTop - 3);
    }
    if (rightAlpha > 0.0f)
    {
        g.setOpacity (rightAlpha);
        g.drawImageAt (rightShade, visibleWidth - 36, cardTop - 3);
    }
    g.setOpacity (1.0f);
}

void DevicePanel::paintOffShades (juce::Graphics& g)
{
    for (int id : placed)
        if (statusOf (id) == 2)
        {
            const auto& spec = catalogue[(size_t) id];
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x73));
            g.fillRoundedRectangle ((float) juce::roundToInt (spec.x - drawnScroll), (float) (cardTop + 20),
                                    (float) spec.width, (float) (cardHeight - 20), 8.0f);
        }
}
