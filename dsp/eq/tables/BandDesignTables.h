#pragma once

#include <array>
#include <cstddef>

/** Grids and fitted tables of the band designs. The grids are fixed; the table values
    are fitted by the generator programs in tools/ and checked in beside this header
    (each table file names the program that wrote it). Values are single precision. */
namespace bandtables
{
    namespace detail
    {
        template <std::size_t N>
        constexpr void fillSteps (std::array<float, N>& g, int& i, double from, double to, double step)
        {
            const int n = (int) ((to - from) / step + 0.5);
            for (int k = 0; k <= n; ++k)
                g[(std::size_t) i++] = (float) (from + step * k);
        }

        constexpr std::array<float, 77> makeMatchedFreqGrid()
        {
            std::array<float, 77> g {};
            int i = 0;
            g[(std::size_t) i++] = 0.0f;
            g[(std::size_t) i++] = 0.025f;
            g[(std::size_t) i++] = 0.05f;
            fillSteps<77> (g, i, 0.1, 2.3, 0.05);
            g[(std::size_t) i++] = 2.325f;
            g[(std::size_t) i++] = 2.35f;
            g[(std::size_t) i++] = 2.356194f;
            g[(std::size_t) i++] = 2.375f;
            fillSteps<77> (g, i, 2.4, 3.0, 0.025);
            return g;
        }

        constexpr std::array<float, 112> makeFitFreqGrid()
        {
            std::array<float, 112> g {};
            int i = 0;
            g[(std::size_t) i++] = 0.0f;
            g[(std::size_t) i++] = 0.1f;
            g[(std::size_t) i++] = 0.2f;
            fillSteps<112> (g, i, 0.25, 2.95, 0.025);
            return g;
        }

        constexpr std::array<float, 134> makeCutFreqGrid()
        {
            std::array<float, 134> g {};
            int i = 0;
            fillSteps<134> (g, i, 0.0, 0.25, 0.01);
            fillSteps<134> (g, i, 0.275, 2.95, 0.025);
            return g;
        }

        constexpr std::array<float, 70> makeCutQGrid()
        {
            std::array<float, 70> g {
                0.018f, 0.02084f, 0.02413f, 0.02794f, 0.03234f, 0.03745f, 0.04336f, 0.0502f, 0.05812f, 0.06729f,
                0.07791f, 0.0902f, 0.10444f, 0.12092f, 0.14f, 0.15939f, 0.18147f, 0.20661f, 0.23523f, 0.26782f,
                0.30492f, 0.34716f, 0.39525f, 0.45f };
            int i = 24;
            fillSteps<70> (g, i, 0.46, 0.62, 0.01);
            const float upper[] { 0.70705f, 0.80633f, 0.91955f, 1.04866f, 1.1959f, 1.36382f, 1.55531f, 1.7737f,
                                  2.02274f, 2.30675f, 2.63064f, 3.00001f, 3.42124f, 3.90161f, 4.44944f, 5.07418f,
                                  5.78665f, 6.59915f, 7.52574f, 8.58242f, 9.78748f, 11.16173f, 12.72895f, 14.51622f,
                                  16.55444f, 18.87884f, 21.52961f, 24.55258f, 28.0f };
            for (float v : upper)
                g[(std::size_t) i++] = v;
            return g;
        }

        constexpr std::array<double, 98> makeFirstOrderGrid()
        {
            std::array<double, 98> g {
                0.0004, 0.0004506, 0.0005077, 0.000572, 0.0006444, 0.000726, 0.0008179, 0.0009215, 0.0010382,
                0.0011696, 0.0013177, 0.0014845, 0.0016725, 0.0018843, 0.0021228, 0.0023916, 0.0026944,
                0.0030356, 0.00342, 0.003853, 0.0043408, 0.0048904, 0.005235988, 0.0055096, 0.0062072,
                0.0069932, 0.0078786, 0.0088761, 0.01, 0.0129155, 0.016681, 0.0215443, 0.0278256, 0.0359381,
                0.0464159, 0.0599484, 0.0774264, 0.1 };
            for (int k = 0; k < 60; ++k)
                g[(std::size_t) (38 + k)] = 0.15 + 0.05 * k;
            return g;
        }
    }

    // ---- Matched sections of Bell (kind 0), Low shelf (1), High shelf (2), Tilt shelf (3)
    inline constexpr int matchedKinds = 4, matchedFreqs = 77, matchedGains = 14, matchedQs = 21;
    inline constexpr std::array<float, matchedFreqs> matchedFreqGrid = detail::makeMatchedFreqGrid();
    inline constexpr std::array<float, matchedGains> matchedGainGrid { 1, 2, 3, 4.5f, 6, 8, 10, 12, 15, 18, 21, 24, 27, 30 };
    inline constexpr std::array<float, matchedQs> matchedQGrid {
        0.03f, 0.05f, 0.1f, 0.14f, 0.2f, 0.3f, 0.45f, 0.7f, 1, 1.25f, 1.5f, 2, 2.5f, 3.5f, 5, 7, 10, 14, 20, 28, 40 };

    /** Angular frequency per (kind, gain, Q) node above which the correction surface
        takes a different branch; 0 where the node has none. */
    extern const float matchedThreshold[matchedKinds][matchedGains][matchedQs];
    /** (dA1, dA2, centreDb, upperDb) per node. */
    extern const float matchedCorrection[matchedKinds][matchedFreqs][matchedGains][matchedQs][4];

    // ---- Notch, Band pass, All pass
    inline constexpr int fitFreqs = 112, notchQs = 34, bandQs = 60;
    inline constexpr std::array<float, fitFreqs> fitFreqGrid = detail::makeFitFreqGrid();
    inline constexpr std::array<float, notchQs> notchQGrid {
        0.025f, 0.03126f, 0.0391f, 0.04889f, 0.06114f, 0.07646f, 0.09561f, 0.11956f, 0.14952f, 0.18698f,
        0.23382f, 0.2924f, 0.36566f, 0.45727f, 0.57183f, 0.71509f, 0.89424f, 1.11827f, 1.39843f, 1.74878f,
        2.18691f, 2.7348f, 3.41995f, 4.27676f, 5.34822f, 6.68811f, 8.36369f, 10.45906f, 13.07938f, 16.35618f,
        20.45391f, 25.57825f, 31.98641f, 40.0f };
    inline constexpr std::array<float, bandQs> bandQGrid {
        0.025f, 0.02833f, 0.0321f, 0.03638f, 0.04123f, 0.04672f, 0.05294f, 0.05999f, 0.06798f, 0.07704f,
        0.0873f, 0.09893f, 0.11211f, 0.12704f, 0.14396f, 0.16313f, 0.18486f, 0.20949f, 0.23739f, 0.26901f,
        0.30485f, 0.34545f, 0.39147f, 0.44361f, 0.5027f, 0.56966f, 0.64554f, 0.73153f, 0.82897f, 0.93939f,
        1.06452f, 1.20631f, 1.367f, 1.54908f, 1.75542f, 1.98925f, 2.25422f, 2.55449f, 2.89475f, 3.28033f,
        3.71728f, 4.21242f, 4.77352f, 5.40936f, 6.1299f, 6.94641f, 7.87168f, 8.9202f, 10.10838f, 11.45483f,
        12.98063f, 14.70967f, 16.66902f, 18.88936f, 21.40545f, 24.25669f, 27.48771f, 31.14912f, 35.29823f, 40.0f };

    /** (dA1, dA2) per (frequency, Q). */
    extern const float notchCorrection[fitFreqs][notchQs][2];
    /** (dA1, dA2, zero position) per (frequency, Q). */
    extern const float bandPassFit[fitFreqs][bandQs][3];
    /** (dA1, dA2) per (frequency, Q). */
    extern const float allPassCorrection[fitFreqs][bandQs][2];

    // ---- Cut sections
    inline constexpr int cutFreqs = 134, cutQs = 70;
    inline constexpr std::array<float, cutFreqs> cutFreqGrid = detail::makeCutFreqGrid();
    inline constexpr std::array<float, cutQs> cutQGrid = detail::makeCutQGrid();

    /** (dA1, dA2, dB) per (frequency, Q) of the resonant second-order cut sections. */
    extern const float lowCutCorrection[cutFreqs][cutQs][3];
    extern const float highCutCorrection[cutFreqs][cutQs][3];
    /** Per Q row of the High cut table: how many edges split its frequency axis into
        continuous segments, and the edges. */
    extern const int highCutEdgeCount[cutQs];
    extern const float highCutEdges[cutQs][3];

    /** First-order responses of the odd cut orders carried by one second-order section:
        per row (w, dPole, pole2, zeroLp1, zeroLp2, zeroHp). */
    inline constexpr int firstOrderRows = 98;
    inline constexpr std::array<double, firstOrderRows> firstOrderGrid = detail::makeFirstOrderGrid();
    extern const double firstOrderCutTable[firstOrderRows][6];

    // ---- Flat tilt upper section
    inline constexpr int tiltRates = 10, tiltAmounts = 27;
    inline constexpr std::array<float, tiltRates> tiltRateGrid {
        22050, 32000, 44100, 48000, 64000, 88200, 96000, 128000, 176400, 192000 };
    inline constexpr std::array<float, tiltAmounts> tiltAmountGrid {
        0.25f, 0.5f, 1, 1.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13.5f, 15, 16.5f, 18, 19.5f, 21, 22.5f, 24,
        25.5f, 27, 28.5f, 30 };
    /** (b1, b2, a1, a2) of the section that stands in for the shelves above the fourth. */
    extern const float flatTiltSections[tiltRates][tiltAmounts][4];
}
