#pragma once

#include <juce_core/juce_core.h>

#include "dsp/eq/CreativeFilterSpec.h"
#include "editor/eq_display/BandCurves.h"

#include <array>

class DisplayModel;

/** The display's per-band curves over the model: a band's magnitude at the 320 columns
    through the shared column tables, the band's extra dynamic stages, and its phase in
    each phase mode with its rotation. Message thread; no allocation. */
class DisplayCurves
{
public:
    static constexpr int columns = BandCurveTables::columns;

    explicit DisplayCurves (const DisplayModel&);

    BandCurveTables tables;
    const std::array<float, columns>& columnFreq = tables.columnFreq;

    void setCurveSampleRate (double fs) noexcept { tables.setSampleRate (fs); }
    void computeBandCurve (int code, float gain, float frequency, float q, float steepness, float* out,
                           const CreativeFilterSpec* spec) const noexcept;
    bool addBandExtraStages (int band, float* curve) const noexcept;
    bool computeBandPhase (int band, int phaseMode, double fs, float* out) const noexcept;
    void addRotationPhase (int band, double fs, float* out) const noexcept;

private:
    bool rotationTerms (int band, double fs, double& e, double& c, int& d) const noexcept;

    const DisplayModel& model;

    JUCE_DECLARE_NON_COPYABLE (DisplayCurves)
};
