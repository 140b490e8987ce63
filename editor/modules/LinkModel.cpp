/*
 * Applies the rules for adding, changing and removing links to the shared LinkSet, and works out
 * where a modulated knob stands. Each edit takes listLock, changes linkList and calls commitLocked
 * before letting the lock go, so no other holder of the lock sees a changed list that is not yet
 * committed. The knob calculation reads the parameters and the published link sums and does not
 * touch the list.
 */
#include "editor/modules/LinkModel.h"

#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/ModulationSources.h"

#include <algorithm>
#include <cmath>

namespace links
{
    LinkModel::LinkModel (LinkSet& processorLinks)
        : set (processorLinks)
    {
    }

    bool LinkModel::validateLink (Link& link, juce::String* message)
    {
        // Held from the first check to the commit: released in between, another edit could add the
        // same link or fill the last place.
        const std::lock_guard<std::mutex> lock (set.listLock);
        auto refuse = [message] (const char* text)
        {
            if (message != nullptr)
                *message = text;
            return false;
        };

        if (! linkFitsKinds (link))
            return refuse ("That knob cannot take this signal.");

        for (const auto& existing : set.linkList)
            if (isSameLink (existing, link))
                return refuse ("These two are already linked.");

        if (linkWouldLoop (set.linkList, link))
            return refuse ("That would loop back on itself.");

        if ((int) set.linkList.size() >= maxLinks)
            return refuse ("No room for more links.");

        // A non-finite amount (never a sane request) becomes no movement at all.
        link.amt = std::isfinite (link.amt) ? juce::jlimit (-1.0f, 1.0f, link.amt) : 0.0f;
        set.linkList.push_back (link);
        set.commitLocked();
        return true;
    }

    void LinkModel::setLinkAmount (const Link& link, float amount)
    {
        const std::lock_guard<std::mutex> lock (set.listLock);
        for (auto& existing : set.linkList)
        {
            if (isSameLink (existing, link))
            {
                existing.amt = std::isfinite (amount) ? juce::jlimit (-1.0f, 1.0f, amount) : existing.amt;
                set.commitLocked();
                return;
            }
        }
    }

    void LinkModel::removeLink (const Link& link)
    {
        removeLinksIf ([&link] (const Link& l) { return isSameLink (l, link); });
    }

    void LinkModel::removeLinksIf (const std::function<bool (const Link&)>& predicate)
    {
        // Calling an empty std::function throws, so an empty predicate removes nothing.
        if (! predicate)
            return;

        const std::lock_guard<std::mutex> lock (set.listLock);
        const auto before = set.linkList.size();
        set.linkList.erase (std::remove_if (set.linkList.begin(), set.linkList.end(), predicate), set.linkList.end());

        if (set.linkList.size() != before)
            set.commitLocked();
    }

    float modulatedKnobValue (const EditorServices& processor, int band, int kind)
    {
        if (kind < 0 || kind >= numTargetKinds)
            return 0.0f;

        const int row = band < 0 ? ModulationMatrix::globalRow : juce::jmin (band, numBands - 1);
        auto& params = processor.parameters;

        juce::String id;
        if (isTargetBandModTarget (kind))
        {
            // The TARGET knobs move the band "tgt_band" names (1..100).
            auto* tgt = dynamic_cast<juce::RangedAudioParameter*> (params.getParameter ("tgt_band"));
            if (tgt == nullptr)
                return 0.0f;
            // tgt_band counts from 1 and the band index from 0, so a value of 5 gives band 4.
            const int b = juce::jlimit (0, numBands - 1, (int) tgt->convertFrom0to1 (tgt->getValue()) - 1);
            static const char* const suffixes[] { "freq", "gain", "q" };
            // Kinds 24, 25 and 26 pick freq, gain and q, so isTargetBandModTarget must accept no
            // kind outside these three.
            id = bandParamId (b, suffixes[kind - 24]);
        }
        else
        {
            const juce::String suffix (modTargetParamId (kind));
            // A per-band target needs a band and a global one must come without; a mismatch gives
            // 0.
            if (suffix.isEmpty() || isPerBandModTarget (kind) != (band >= 0))
                return 0.0f;
            id = band >= 0 ? bandParamId (row, suffix) : suffix;
        }

        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params.getParameter (id));
        if (param == nullptr)
            return 0.0f;

        const auto& range = param->getNormalisableRange();
        const float plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue())));
        const float offset = processor.modulation.matrix.publishedLinkSums[row][kind].load (std::memory_order_relaxed);
        // The sum is added on the knob's 0 to 1 scale, not in its units: a knob at 0.7 with a sum
        // of 0.5 reaches 1.2, is held at 1.0 and reads the top of the range.
        return range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (plain) + offset));
    }
}
