#pragma once

#include <array>
#include <cstdint>

class DisplayAnalyser;
class DisplayModel;

/** The 3D view's analyser history: a ring of the last 30 spectra, one row every 80 ms on
    a grid counted from the first row, each row 200 terrain heights 0..1 across the plot,
    and the fraction of the current 80 ms slot that slides the rows back between two
    recordings. Message thread. */
class TerrainHistory
{
public:
    static constexpr int rows = 30, rowColumns = 200;
    static constexpr double rowIntervalMs = 80.0;
    using Row = std::array<float, rowColumns>;

    TerrainHistory (const DisplayModel&, const DisplayAnalyser&);

    /** Records a row when its 80 ms slot has come (one row however late the frame);
        true while at least one row exists. The analyser switched off empties the history. */
    bool recordTerrainHistory (double nowMs);

    /** Samples the live spectrum into a row; returns the columns reached before the
        Nyquist frequency. Heights are 0 while the analyser hears silence. */
    int sampleRow (Row& out) const noexcept;

    /** The terrain height of a frequency at an analyser level (dB): the level tilted by
        4.5 dB per octave about 1 kHz, -125 dB and below 0, -20 dB and above 1. */
    static float terrainHeight (float hz, float levelDb) noexcept;

    /** The history row k (1 the newest; older ones beyond the oldest repeat it). */
    const Row& historyRow (int k) const noexcept;

    std::array<Row, rows> terrainHeights {};
    std::int32_t terrainWriteIndex = 0;       // the ring slot of the newest row
    std::int32_t terrainRowCount = 0;         // rows since the analyser was switched on
    std::int32_t terrainRowLength = rowColumns;
    double terrainLastRowTime = 0.0;          // ms; 0 means none
    float terrainProgress = 0.0f;

private:
    const DisplayModel& model;
    const DisplayAnalyser& analyser;
};
