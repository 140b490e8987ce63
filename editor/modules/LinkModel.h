#pragma once

#include "processor/LinkSlots.h"

#include <functional>

#include "processor/EditorServices.h"

namespace links
{
    /** The editing model of the processor's links: the rules a new link must pass, with
        the reason shown when it does not, and the changes the cable overlay and its
        menus make. Message thread; every change is committed (published to the audio
        thread and written to the "LINKS" child) at once. */
    class LinkModel
    {
    public:
        explicit LinkModel (LinkSet& processorLinks);

        /** Adds the link when allowed (amount clamped in place) and returns true;
            otherwise returns false and writes the reason into message when given. */
        bool validateLink (Link& link, juce::String* message);

        void setLinkAmount (const Link& link, float amount);
        void removeLink (const Link& link);
        void removeLinksIf (const std::function<bool (const Link&)>& predicate);

        /** Publishes the list to the slots and flags and rewrites the "LINKS" child. */
        void commitLinks() { set.commitLinks(); }

        const std::vector<Link>& getLinkList() const noexcept { return set.getLinkList(); }

    private:
        LinkSet& set;
    };

    /** Where the knob of a target kind stands with its modulation applied, in the
        knob's own units: the knob's value snapped to its legal values, moved by the
        link sum the audio thread last published, held inside the range. A negative
        band means the global knob; the TARGET knobs act on the band "tgt_band" names.
        0 when no such knob exists. */
    float modulatedKnobValue (const EditorServices&, int band, int kind);
}
