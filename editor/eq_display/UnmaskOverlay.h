#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/eq_display/ResponseEvaluators.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DisplayAnalyser;
class DisplayModel;
struct DisplayShared;

/** What the Unmask stage and resonance control do, shown over the analyser: the cut the
    Unmask stage makes, measured from spectra of the track before and after it and drawn
    on top of the trace; and the gain curves of the Unmask bands and of the resonance
    cuts across the whole plot. Message thread; the processor's rings and tables are read
    in place. */
class UnmaskOverlay
{
public:
    static constexpr int maxBins = 32768;
    using Row = std::array<float, maxBins>;

    UnmaskOverlay (DisplayModel&, DisplayAnalyser&, const DisplayShared&);

    // --- Masking spectra (run by the analyser while the masking feed runs) --------------
    /** One update of the side-chain, before and after spectra and the cut row; the
        largest change of a smoothed magnitude of the side-chain and after rows. */
    float updateUnmaskSpectra (float attack, float release, const std::function<void (float*)>& smoothing);
    void resetUnmaskSpectra() noexcept;

    // --- Frame update ---------------------------------------------------------------------
    /** Both take the engines' newest tables first (see takeEngineTables). */
    bool updateMaskOverlay (float dt);
    bool updateResonanceOverlay (float dt);
    /** Copies each engine's band or cut table into its bank when the engine published a
        new one since the last copy; a bank whose engine published nothing new keeps what
        it holds. Returns whether a bank changed. */
    bool takeEngineTables (bool resonance) noexcept;

    // --- Paint ------------------------------------------------------------------------------
    void drawUnmaskCutTrace (juce::Graphics&, float bottom0, float height0, float bottom1, float height1, double nyquist);
    void drawMaskOverlay (juce::Graphics&);
    void drawResonanceOverlay (juce::Graphics&);

    /** The overlays' own gain scale over the whole plot height. */
    float gainY (float db) const noexcept;
    /** The curve values the two overlays draw (the smaller of the two instances). */
    float maskCurve (double hz) const noexcept;
    float resonanceCurve (double hz) const noexcept;
    /** The points a gain curve runs through, left to right, and its lowest value (0 or below). */
    std::vector<juce::Point<float>> gainCurvePoints (bool resonance, float& lowest) const;

    // --- State ------------------------------------------------------------------------------
    /** Per lane: side-chain level, level before the Unmask stage, the cut (dB). */
    std::array<std::array<Row, 3>, 2> spectra;
    /** Per lane: the three pairs' time-smoothed magnitudes (side chain, before, after). */
    std::array<std::array<Row, 3>, 2> smoothed;
    Row afterScratch;
    std::array<std::vector<float>, 2> work;

    /** The two instances' band and cut tables. */
    std::array<eqeval::UnmaskBank, 2> unmaskBanks {};
    std::array<eqeval::ResonanceBank, 2> resonanceBanks {};
    /** Whether each Unmask instance hears a side-chain signal; read from the engines each
        frame unless a reader is set. */
    std::function<bool (int)> sideChainSignal;

    float maskOverlayFade = 0.0f, resonanceOverlayFade = 0.0f, unmaskWaitSeconds = 0.0f;
    std::array<float, 32> maskAmountsSeen {};
    std::array<float, 64> resonanceGainsSeen {};
    /** The engines' table versions last copied (taken at construction, so a bank starts
        from whatever the engines publish next). */
    std::array<uint32_t, 2> unmaskTableVersions {}, resonanceTableVersions {};

private:
    void drawGainCurve (juce::Graphics&, bool resonance);

    DisplayModel& model;
    DisplayAnalyser& analyser;
    const DisplayShared& shared;
};
