#include "editor/modules/LinkModel.h"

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
        commitLinks();
        return true;
    }

    void LinkModel::setLinkAmount (const Link& link, float amount)
    {
        for (auto& existing : set.linkList)
        {
            if (isSameLink (existing, link))
            {
                existing.amt = std::isfinite (amount) ? juce::jlimit (-1.0f, 1.0f, amount) : existing.amt;
                commitLinks();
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
        if (! predicate)
            return;

        const auto before = set.linkList.size();
        set.linkList.erase (std::remove_if (set.linkList.begin(), set.linkList.end(), predicate), set.linkList.end());

        if (set.linkList.size() != before)
            commitLinks();
    }
}
