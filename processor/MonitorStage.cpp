/*
 * Refreshes the phase source and publishes it, then crossfades the listen modes into the two
 * channels in place. The Left/Right pair runs first, so Mid/Side works on its result.
 */
#include "processor/ChunkRoad.h"

// After the rack: the post-rack analysis and the published sources, and listen
// monitoring (Left, Right, Mid or Side on both outputs).

void ChunkRoad::postRackAnalysis() noexcept
{
    p.analysis.writePostRack (view());
    auto& phase = globalSource (modsource::phase);
    phase = p.modulation.correlation.process (ch[0], ch[1], numCh, n, fs,
                                              p.linkSet.phaseLinkSource.load (std::memory_order_relaxed), phase);
    p.modulation.matrix.publish();
}

void ChunkRoad::listenMonitoring() noexcept
{
    if (numCh < 2)
        return;

    auto& l = road.listenLeftRamp;
    auto& r = road.listenRightRamp;
    // The loop is skipped only when both ramps rest at zero; one still falling keeps it running
    // until its fade is finished.
    if (l.isSmoothing() || r.isSmoothing() || l.getTargetValue() > 0.0f || r.getTargetValue() > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float lv = l.getNextValue(), rv = r.getNextValue();
            const float left = ch[0][i], right = ch[1][i];
            // With lv 0 and rv 1 both outputs carry right; with both at 1 the factors are zero and
            // stereo passes unchanged.
            ch[0][i] = left + (1.0f - lv) * rv * (right - left);
            ch[1][i] = right + (1.0f - rv) * lv * (left - right);
        }
    }

    auto& a = road.listenMidRamp;
    auto& s = road.listenSideRamp;
    if (a.isSmoothing() || s.isSmoothing() || a.getTargetValue() > 0.0f || s.getTargetValue() > 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            const float av = a.getNextValue(), sv = s.getNextValue();
            const float left = ch[0][i], right = ch[1][i];
            const float mid = (left + right) * 0.5f, side = (left - right) * 0.5f;
            // With av 0 and sv 1 the outputs become side and -side.
            ch[0][i] = left + (1.0f - sv) * av * (mid - left) + (1.0f - av) * sv * (side - left);
            ch[1][i] = right + (1.0f - sv) * av * (mid - right) + (1.0f - av) * sv * (-side - right);
        }
    }
}
