#pragma once

#include "editor/units/UnitCurves.h"

#include <array>
#include <complex>
#include <memory>
#include <vector>

struct RackSlotState;

/** The frequency responses the unit screen draws for the tone kinds, on the grid of 241
    points from 20 Hz to 20 kHz (80 a decade), computed from a snapshot of the bay.

    Kinds whose curve needs an engine's designed sections read them from an engine mirror:
    a bay record of the screen's own, prepared at the bay's rate and designed from the
    snapshot by the engines' own code (one short silent block through the slot dispatch),
    so the screen never reads a record the audio thread is rewriting, and no pointer into
    an engine the audio thread may prepare again. Message thread. */
namespace unitcurves
{
    inline constexpr int responsePoints = 241;

    /** f(k) = 20 x 1000^(k / 240) Hz. */
    double gridFrequency (int k) noexcept;
    const std::vector<double>& gridFrequencies();

    /** True for the kinds drawn as a frequency response. */
    bool isResponseKind (int kind) noexcept;
    /** True for the response kinds whose curve is modelled here (every one of them). */
    bool hasResponseModel (int kind) noexcept;

    /** True for the kinds drawn relative to their 1 kHz value. */
    bool isRelativeKind (int kind) noexcept;

    class EngineMirror
    {
    public:
        EngineMirror();
        ~EngineMirror();

        /** Designs the mirror's engine of the snapshot's kind for its settings, preparing
            the mirror first when the bay's rate changed; settings unchanged since the last
            update cost nothing. A bay never prepared (rate 0) leaves the mirror
            unprepared: its curves are flat. */
        void update (const Snapshot& snapshot);

        const RackSlotState& bay() const noexcept { return *state; }
        double preparedRate() const noexcept { return rate; }

    private:
        std::unique_ptr<RackSlotState> state;
        double rate = 0.0;
        // What the mirror was last designed from: a repaint with the same settings skips it.
        int designedKind = -1;
        std::array<float, bayParamSuffixCount> designedValues {};
    };

    /** The level in dB of the snapshot's kind at grid point k (0..240), relative kinds less
        their 1 kHz value; 0 for kinds without a response. */
    double responseDbAt (const Snapshot& snapshot, const EngineMirror& mirror, int k);

    /** All 241 points. */
    std::array<double, responsePoints> responseCurve (const Snapshot& snapshot, const EngineMirror& mirror);

    /** The level in dB at any frequency, before the 1 kHz reference of the relative kinds
        is taken off. The OX-15 and DL-88 evaluate their tables afresh here, uncached: the
        screen's curve reads them through responseDbAt. */
    double absoluteResponseDb (const Snapshot& snapshot, const EngineMirror& mirror, double frequency);

    /** The process-wide response tables: built on first use after a key change and shared
        by every unit screen of the process. */
    struct ResponseCaches
    {
        /** The OX-15 variant of a snapshot: 4 for the input path, else 0..3. */
        static int ox15Variant (const Snapshot& snapshot) noexcept;
        /** The kernel set the bay's OX-15 plays (from the mirror; the second set while the
            bay is unprepared). */
        static int ox15RateSet (const EngineMirror& mirror) noexcept;
        /** The cached OX-15 table for a variant and kernel set, rebuilt only when either
            changed. */
        static const std::vector<double>& ox15 (int variant, int rateSet = 1);
        /** The cached DL-88 table for a response and rate, rebuilt only when either changed. */
        static const std::vector<std::complex<double>>& dl88 (int ir, double rate);
        /** How many times each table was built in this process. */
        static int ox15Builds() noexcept;
        static int dl88Builds() noexcept;
    };

    /** The DL-88's curve at grid point k from its table entry (1 + 0j past the table's end),
        the blend and the mirror's two tilt stages at the mirror's rate. */
    double dl88ResponseAt (const std::vector<std::complex<double>>& table, int k, double blend, const EngineMirror& mirror,
                           double frequency) noexcept;
}
