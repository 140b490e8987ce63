// The 3D view's analyser history: one row of terrain heights every 80 ms.

#include "editor/eq_display/TerrainHistory.h"

#include "editor/eq_display/DisplayAnalyser.h"
#include "editor/eq_display/DisplayModel.h"
#include "editor/eq_display/PlotArea.h"

#include <algorithm>
#include <cmath>

TerrainHistory::TerrainHistory (const DisplayModel& m, const DisplayAnalyser& a) : model (m), analyser (a) {}

float TerrainHistory::terrainHeight (float hz, float levelDb) noexcept
{
    // Tilts the spectrum by 4.5 dB per octave around 1 kHz and maps 105 dB to 0..1. At 1 kHz, -125
    // dB gives 0 and -20 dB gives 1; at 2 kHz, -24.5 dB already gives 1.
    const float h = (std::log2 (std::max (hz, 1.0e-3f) / 1000.0f) * 4.5f + levelDb + 125.0f) / 105.0f;
    // Infinite or NaN levels become the floor, as clamp would let a NaN through.
    return std::isfinite (h) ? std::clamp (h, 0.0f, 1.0f) : 0.0f;
}

int TerrainHistory::sampleRow (Row& out) const noexcept
{
    const float w = (float) model.getWidth();
    // A display narrower than the plot's margins still samples a plot of one pixel.
    const float p = std::max (PlotArea::width (w), 1.0f);
    const double nyquist = model.sampleRate() * 0.5;
    const bool silent = analyser.laneSilent[0];
    const float* levels = analyser.levelDb[0].data();
    int n = 0;
    for (int i = 0; i < rowColumns; ++i)
    {
        const float x = (float) i * p / (float) (rowColumns - 1) + PlotArea::leftEdge;
        const float t = std::clamp ((x - PlotArea::leftEdge) / p, 0.0f, 1.0f);
        // Columns are spaced evenly in log frequency from 10 Hz to 25 kHz; the middle, t = 0.5, is
        // 500 Hz.
        const float f = 10.0f * std::pow (2500.0f, t);
        // Columns from here on keep their old contents, so callers must stay within the returned
        // length. The first one is kept, so that length is at least 1 given any columns.
        if (i > 0 && f >= nyquist)
            break;
        out[(size_t) i] = silent ? 0.0f : terrainHeight (f, analyser.spectrumAt (levels, x, nyquist));
        n = i + 1;
    }
    return n;
}

bool TerrainHistory::recordTerrainHistory (double now)
{
    if (! analyser.analyzerOn)
    {
        // Switching the analyser off drops the history, and the zero time makes the next active
        // call restart the clock.
        terrainRowCount = 0;
        terrainLastRowTime = 0.0;
        return false;
    }
    if (terrainLastRowTime <= 0.0)
        terrainLastRowTime = now;
    const double elapsed = now - terrainLastRowTime;
    if (elapsed >= rowIntervalMs)
    {
        // A late frame records one row and stays on the grid.
        terrainLastRowTime = now - std::fmod (elapsed, rowIntervalMs);
        terrainWriteIndex = (terrainWriteIndex + 1) % rows;
        terrainRowLength = std::max (1, sampleRow (terrainHeights[(size_t) terrainWriteIndex]));
        terrainRowCount = std::min (terrainRowCount + 1, rows);
    }
    terrainProgress = (float) std::clamp ((now - terrainLastRowTime) / rowIntervalMs, 0.0, 1.0);
    return terrainRowCount > 0;
}

const TerrainHistory::Row& TerrainHistory::historyRow (int k) const noexcept
{
    const int age = std::clamp (k, 1, std::max (terrainRowCount, 1));
    // The added 31 keeps the dividend from going negative for ages up to 31, as % would then give
    // a negative index.
    return terrainHeights[(size_t) ((terrainWriteIndex - age + 31) % rows)];
}
