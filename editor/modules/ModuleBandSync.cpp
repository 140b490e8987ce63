/*
 * Stores the bands found this frame into the shared modAutoBands slots, then turns all slots into
 * one text and puts it in the state tree when it differs from the last one written.
 */
#include "editor/modules/ModuleBandSync.h"

#include "editor/modules/AutomationCopies.h"
#include "editor/modules/DevicePanel.h"
#include "processor/EditorServices.h"

void ModuleBandSync::sync (const EditorServices& p, const DevicePanel& strip, int selectedBand, const AutomationCopies* copies)
{
    const bool anyCopies = copies != nullptr && ! copies->all().empty();
    for (int i = 0; i < numModAutoLanes; ++i)
    {
        int a = -1;
        if (i == ModuleId::automation)
        {
            if (! strip.containsModule (ModuleId::automation))
                continue;
            a = selectedBand;
        }
        else
        {
            if (! anyCopies)
                continue;
            for (const auto& c : copies->all())
                if (c->moduleId == i && strip.containsModule (i))
                    a = c->band;
        }
        // A value of -1 means no band was found, and the slot then keeps what it had.
        if (a >= 0 && a < 100)
            p.modAutoBands[(size_t) i].store (a);
    }

    // Read back from the slots, so bands kept from earlier frames count too: bands 0 and 3 in
    // slots 2 and 6 give "2:0;6:3".
    juce::StringArray entries;
    for (int j = 0; j < numModAutoLanes; ++j)
    {
        const int band = p.modAutoBands[(size_t) j].load();
        if (band >= 0)
            entries.add (juce::String (j) + ":" + juce::String (band));
    }
    const auto text = entries.joinIntoString (";");
    if (text != lastText)
    {
        lastText = text;
        p.parameters.state.setProperty ("modAutoBands", text, nullptr);
    }
}
