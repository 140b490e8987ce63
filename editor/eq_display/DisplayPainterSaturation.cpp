// What the saturation adds, over the analyser: the faint curve with its fading outline,
// and at each peak a stalk, a blob of light (accumulated at half resolution) and a dot.

#include "editor/eq_display/SaturationMeasure.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/OverlayDrawing.h"
#include "editor/eq_display/PlotArea.h"

#include <algorithm>
#include <cmath>

using overlaydraw::alphaByte;
using overlaydraw::white;

// Maps the pixel column back to the bins it covers. Where x - 1 to x + 1 spans at most one bin,
// the level is interpolated; where it spans more, the highest bin wins, so that a narrow peak is
// not lost between columns. An empty table, or a column starting at or beyond nyquist, gives
// floorDb. satLevelDb must hold at least satBins values, because only emptiness is tested.
float SaturationMeasure::satLevelAt (float x, double nyquist, float floorDb) const noexcept
{
    const int n = satBins;
    if (satLevelDb.empty() || n <= 0)
        return floorDb;
    const double fLo = model.xToFrequency (x - 1.0f);
    if (fLo >= nyquist)
        return floorDb;
    // The clamp lets the interpolation ask for bin r + 1 at the upper end: past the last bin it
    // reads the last one again.
    auto at = [this, n] (long i) { return satLevelDb[(size_t) std::clamp (i, 0L, (long) n - 1)]; };
    const double g = fLo / nyquist * n, l = model.xToFrequency (x + 1.0f) / nyquist * n;
    if (l - g <= 1.0)
    {
        // With 1024 bins up to 24000 Hz, 100 Hz lies at 4.27, giving 0.73 of bin 4 plus 0.27 of
        // bin 5.
        const double m = model.xToFrequency (x) / nyquist * n;
        const long r = (long) std::floor (m);
        const double t = m - (double) r;
        return (float) ((1.0 - t) * at (r) + t * at (r + 1));
    }
    // Rounded outwards, so partly covered bins count: a span from 10.4 to 13.2 searches bins 10 to
    // 14.
    const long first = std::clamp ((long) std::floor (g), 0L, (long) n - 1);
    const long last = std::clamp ((long) std::ceil (l), first, (long) n - 1);
    float highest = -1.0e30f;
    for (long i = first; i <= last; ++i)
        highest = std::max (highest, satLevelDb[(size_t) i]);
    return highest;
}

// Draws the curve straight into g, but gathers the glow of the peaks in satPeakBuffer, which is
// turned into satPeakImage and enlarged. Buffer, image and the remembered row range persist
// between calls, so that only the rows concerned are cleared and converted.
void SaturationMeasure::drawSaturationOverlay (juce::Graphics& g, float bottom, float spectrumHeight, double nyquist)
{
    const float fade = analyser.satFade;
    const int width = model.getWidth(), height = model.getHeight();
    if (fade < 0.01f || satLevelDb.empty() || (float) PlotArea::right (width) <= 20.0f)
        return;

    // 1. The curve
    juce::Path fill, line;
    fill.startNewSubPath (PlotArea::leftEdge, bottom);
    float lastX = PlotArea::leftEdge;
    for (float x = PlotArea::leftEdge; x <= (float) PlotArea::right (width); x += 2.0f)
    {
        // The first column is exempt, so the outline has a starting point before any lineTo.
        if (x > PlotArea::leftEdge && model.xToFrequency (x - 1.0f) >= nyquist)
            break;
        const float y = bottom - analyser.spectrumLevel01 (x, satLevelAt (x, nyquist, -200.0f)) * spectrumHeight * 0.9f;
        fill.lineTo (x, y);
        x == PlotArea::leftEdge ? line.startNewSubPath (x, y) : line.lineTo (x, y);
        lastX = x;
    }
    // Drops to the floor at the last column reached, which lies left of the plot's edge when
    // nyquist ended the loop early.
    fill.lineTo (lastX, bottom);
    fill.closeSubPath();
    g.setColour (white (0.06f * fade));
    g.fillPath (fill);

    // 2. The outline, fading out towards the floor
    for (const auto& [strokeWidth, alpha] : { std::pair { 5.0f, 0.16f }, std::pair { 1.7f, 0.9f } })
    {
        // Full strength down to 18 px above the floor, gone at 2 px above it, so silent stretches
        // leave no line along the bottom. The wide faint pass goes first, as a halo under the
        // narrow bright one.
        g.setGradientFill (juce::ColourGradient (white (fade * alpha), 0.0f, bottom - 18.0f, white (0.0f), 0.0f, bottom - 2.0f, false));
        g.strokePath (line, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // 3. Marks
    if (satPeaks.empty())
        return;
    // Rounded up so that an odd size is still covered: a width of 801 gives 401 columns.
    const int iw = std::max ((width + 1) / 2, 1), ih = std::max ((height + 1) / 2, 1);
    if (! satPeakImage.isValid() || satPeakImage.getWidth() != iw || satPeakImage.getHeight() != ih)
    {
        satPeakImage = juce::Image (juce::Image::ARGB, iw, ih, true, juce::SoftwareImageType());
        satPeakBuffer.assign ((size_t) iw * (size_t) ih, 0.0f);
        // An empty range (top below bottom): the fresh buffer has no earlier rows to clear, and
        // the min and max further down then take this frame's rows alone.
        satPeakTopRow = ih;
        satPeakBottomRow = -1;
    }
    satPeakMarks.clear();
    const int rowBottom = std::clamp ((int) std::floor (bottom / 2.0f), 0, ih - 1);
    int top = ih;
    for (const auto& peak : satPeaks)
    {
        // Counts accepted marks only; once the limit is reached, later entries of satPeaks are
        // left out.
        if ((int) satPeakMarks.size() >= maxMarks)
            break;
        const float x = model.frequencyToX (peak.frequency);
        if (x < PlotArea::leftEdge || x > (float) PlotArea::right (width))
            continue;
        const float a = analyser.spectrumLevel01 (x, peak.level);
        // The same scaling as the curve's, so a dot and the curve agree in height for equal
        // levels.
        const float y = bottom - a * spectrumHeight * 0.9f;
        if (bottom - y < 3.0f)
            continue;
        // Strength runs from 0.3 to 1: a height of 0.2 gives 0.5, and 0.35 or more gives 1.
        satPeakMarks.push_back ({ x, y, std::clamp ((a - 0.05f) / 0.3f, 0.3f, 1.0f) });
        // 16 px is the reach of the largest blob, radius 8 at half resolution. A peak at y = 100
        // therefore starts at row 42.
        top = std::min (top, std::max ((int) std::floor ((y - 16.0f) / 2.0f), 0));
    }
    if (satPeakMarks.empty())
        return;

    // 4. Clear the rows that can have changed
    const int clearFrom = std::max (std::min (satPeakTopRow, top), 0);
    const int clearTo = std::min (std::max (rowBottom, satPeakBottomRow), ih - 1);
    for (int r = clearFrom; r <= clearTo; ++r)
        std::fill_n (satPeakBuffer.begin() + (std::ptrdiff_t) r * iw, iw, 0.0f);

    // 5. Stalks and blobs at half resolution
    auto add = [&] (int c, int r, float v)
    {
        if (c >= 0 && c < iw && r >= 0 && r < ih)
            satPeakBuffer[(size_t) r * (size_t) iw + (size_t) c] += v;
    };
    for (const auto& m : satPeakMarks)
    {
        const int c = (int) std::floor (m.x / 2.0f);
        const int r0 = std::max ((int) std::floor (m.y / 2.0f), 0);
        for (int i = r0; i <= rowBottom; ++i)
        {
            // Fades linearly from the peak to nothing at the floor; halfway down, a mark of
            // strength 1 adds 0.08. The max avoids dividing by zero when the stalk is one row
            // high.
            const float v = (1.0f - (float) (i - r0) / (float) std::max (rowBottom - r0, 1)) * m.strength * 0.16f;
            add (c, i, v);
            add (c - 1, i, v * 0.45f);
            add (c + 1, i, v * 0.45f);
        }
        // In half-resolution pixels: about 3 for strength 0.3, and 8 for strength 1.
        const float radius = (11.0f * m.strength * m.strength + 5.0f) / 2.0f;
        const float cx = m.x / 2.0f, cy = m.y / 2.0f;
        const int rFrom = std::max ((int) std::floor (cy - radius), 0), rTo = std::min ((int) std::ceil (cy + radius), ih - 1);
        const int cFrom = std::max ((int) std::floor (cx - radius), 0), cTo = std::min ((int) std::ceil (cx + radius), iw - 1);
        for (int r = rFrom; r <= rTo; ++r)
            for (int col = cFrom; col <= cTo; ++col)
            {
                const float dx = (float) col + 0.5f - cx, dy = (float) r + 0.5f - cy;
                const float d = std::sqrt (dx * dx + dy * dy) / radius;
                if (d < 1.0f)
                    add (col, r, (1.0f - d) * (1.0f - d) * m.strength * 0.85f);
            }
    }

    // 6. Into the image as premultiplied white
    {
        juce::Image::BitmapData pixels (satPeakImage, juce::Image::BitmapData::writeOnly);
        for (int r = clearFrom; r <= clearTo; ++r)
        {
            auto* row = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (r));
            for (int col = 0; col < iw; ++col)
            {
                // The fade is applied here, not in the buffer. Overlapping glows can sum above 1,
                // so the value is clamped: 1.3 at full fade becomes 255. Premultiplied white needs
                // the same value in all four channels.
                const auto v = (juce::uint8) std::clamp ((int) std::lround (satPeakBuffer[(size_t) r * (size_t) iw + (size_t) col] * fade * 255.0f), 0, 255);
                row[col].setARGB (v, v, v, v);
            }
        }
    }
    satPeakTopRow = top;
    satPeakBottomRow = rowBottom;

    // 7. The rows with content, scaled by 2
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    // Both row ends are included: rows 42 to 100 are 59 rows, drawn 118 px high from y = 84.
    g.drawImage (satPeakImage, 0, 2 * top, 2 * iw, 2 * (rowBottom - top) + 2, 0, top, iw, rowBottom - top + 1);

    // 8. Stalks and dots on top
    for (const auto& m : satPeakMarks)
    {
        // The stalk is cut into three parts of 0.34, 0.33 and 0.33 of its height, each fainter
        // than the one above. The dot uses the fade without the strength, so weak peaks stay
        // readable.
        const float a = fade * m.strength, d = bottom - m.y;
        g.setColour (white (0.5f * a));
        g.fillRect (m.x - 0.7f, m.y, 1.4f, 0.34f * d);
        g.setColour (white (0.28f * a));
        g.fillRect (m.x - 0.7f, m.y + 0.34f * d, 1.4f, 0.33f * d);
        g.setColour (white (0.11f * a));
        g.fillRect (m.x - 0.7f, m.y + 0.67f * d, 1.4f, 0.33f * d);
        g.setColour (white (0.95f * fade));
        g.fillRect (m.x - 1.5f, m.y - 1.5f, 3.0f, 3.0f);
    }
}
