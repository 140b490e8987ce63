// The overlay's two right-click menus: a cable's menu (amount presets, invert, remove) and
// a jack's link list (every partner it can take now, the links that end at it). Both are
// shown asynchronously; their results act on copies taken when the menu opened, and do
// nothing once the overlay is gone or the menu was dismissed.

#include "editor/modules/LinkLayer.h"

#include "editor/modules/DevicePanel.h"
#include "editor/modules/LinkModel.h"
#include "processor/EditorServices.h"

#include <cmath>

void LinkLayer::showCableMenu (const links::Link& link)
{
    auto menu = buildCableMenu (link);
    auto callback = cableMenuCallback (this, link);
    // An installed showMenu takes the menu and its callback in place of the screen popup. Both are
    // moved out, so this branch must return before the code below uses them.
    if (showMenu)
    {
        showMenu (std::move (menu), std::move (callback));
        return;
    }
    // The overlay's look, else its nearest ancestor's, else the default.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition() })
                            .withParentComponent (getTopLevelComponent()),
                        std::move (callback));
}

void LinkLayer::showLinkList (bool isOutput, int kind)
{
    auto data = collectLinkList (isOutput, kind);
    auto menu = buildLinkList (data);
    // The data is moved into the callback, so this has to come after buildLinkList has read it.
    // The callback then holds the very list whose positions the removal items number.
    auto callback = linkListCallback (this, std::move (data));
    if (showMenu)
    {
        showMenu (std::move (menu), std::move (callback));
        return;
    }
    // The overlay's look, else its nearest ancestor's, else the default.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetScreenArea ({ juce::Desktop::getMousePosition(), juce::Desktop::getMousePosition() })
                            .withParentComponent (getTopLevelComponent()),
                        std::move (callback));
}

std::function<void (int)> LinkLayer::cableMenuCallback (juce::Component::SafePointer<LinkLayer> layer, links::Link link)
{
    // The link is captured by value and the overlay through a SafePointer, which turns null when
    // the component is deleted; the popup can outlive both the click and the overlay. Id 0 is what
    // JUCE passes for a menu closed without a choice.
    return [layer, link] (int id) {
        if (id != 0 && layer != nullptr)
            layer->onCableMenuResult (link, id);
    };
}

std::function<void (int)> LinkLayer::linkListCallback (juce::Component::SafePointer<LinkLayer> layer, LinkListData data)
{
    return [layer, data = std::move (data)] (int id) {
        if (id != 0 && layer != nullptr)
            layer->onLinkListResult (data, id);
    };
}

juce::PopupMenu LinkLayer::buildCableMenu (const links::Link& link) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (juce::String (links::linkSourceName (link.out)) + "  >  " + links::linkTargetName (link.in)
                           + "   " + formatLinkAmount (link.amt));
    // Preset i gets id firstAmountItem + i, which onCableMenuResult turns back into the index. The
    // tick allows almost 0.005 either way, so an amount of 0.503 would still tick a preset of 0.5.
    for (int i = 0; i < numAmountPresets; ++i)
        menu.addItem (firstAmountItem + i, "Amount " + formatLinkAmount (linkAmountPresets[i]), true,
                      std::abs (link.amt - linkAmountPresets[i]) < 0.005f);
    menu.addSeparator();
    menu.addItem (invertItem, "Invert");
    menu.addItem (removeLinkItem, "Remove link");
    return menu;
}

void LinkLayer::onCableMenuResult (const links::Link& copied, int id)
{
    // The model looks the link up by isSameLink, so a link removed while the menu was open is
    // simply not found and nothing changes. Invert works from the copied amount: 0.3 at opening
    // becomes -0.3.
    links::LinkModel model (processor.linkSet);
    if (id >= firstAmountItem && id < firstAmountItem + numAmountPresets)
        model.setLinkAmount (copied, linkAmountPresets[id - firstAmountItem]);
    else if (id == invertItem)
        model.setLinkAmount (copied, -copied.amt);
    else if (id == removeLinkItem)
        model.removeLink (copied);
    else
        return;
    repaint();
}

LinkLayer::LinkListData LinkLayer::collectLinkList (bool isOutput, int kind) const
{
    LinkListData data;
    data.isOutput = isOutput;
    data.kind = kind;

    // With no band selected the band counts as -2, which no stored link carries.
    const int selected = band();
    for (const auto& l : links())
    {
        // A band-bound end must sit on the selected band and any other end of this jack carries
        // -1. With band 3 selected, a band-bound output takes links whose sb is 3; of these, a
        // link into a per-band target also needs db 3, while one into a global target passes
        // whatever its db. The input branch mirrors this.
        bool take;
        if (isOutput)
            take = l.out == kind && l.sb == (links::isBandBoundSource (kind) ? selected : -1)
                && (! links::isPerBandModTarget (l.in) || l.db == selected);
        else
            take = l.in == kind && l.db == (links::isPerBandModTarget (kind) ? selected : -1)
                && (! links::isBandBoundSource (l.out) || l.sb == selected);
        if (take)
            data.existing.push_back (l);
    }
    return data;
}

juce::PopupMenu LinkLayer::buildLinkList (const LinkListData& data) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader (data.isOutput ? juce::String (links::linkSourceName (data.kind)) + " OUTPUT"
                                         : juce::String (links::linkTargetName (data.kind)));

    // The result handler tells the three kinds of item apart by id alone, so the id ranges must
    // not overlap. Removal items come last because their number has no fixed bound here.
    static_assert (firstTargetPartnerItem + links::numTargetKinds <= firstSourcePartnerItem
                   && firstSourcePartnerItem + links::numSourceKinds <= firstListedRemovalItem);
    juce::PopupMenu partners;
    const int count = data.isOutput ? links::numTargetKinds : links::numSourceKinds;
    int offered = 0;
    for (int partner = 0; partner < count; ++partner)
    {
        const int module = data.isOutput ? links::linkTargetModule (partner) : links::linkSourceModule (partner);
        if (module == links::noModule || ! canLink (data.isOutput, data.kind, partner))
            continue;

        juce::String text (data.isOutput ? links::linkTargetName (partner) : links::linkSourceName (partner));
        if (! devicePanel.containsModule (module))
            text << "   (adds the module)";
        partners.addItem ((data.isOutput ? firstTargetPartnerItem : firstSourcePartnerItem) + partner, text);
        ++offered;
    }
    menu.addSubMenu (data.isOutput ? "Link to" : "Link from", partners, offered > 0);

    if (! data.existing.empty())
    {
        menu.addSeparator();
        for (size_t j = 0; j < data.existing.size(); ++j)
        {
            const auto& l = data.existing[j];
            menu.addItem (firstListedRemovalItem + (int) j,
                          data.isOutput ? juce::String ("Remove link to ") + links::linkTargetName (l.in)
                                        : juce::String ("Remove link from ") + links::linkSourceName (l.out));
        }
    }
    return menu;
}

void LinkLayer::onLinkListResult (const LinkListData& copied, int id)
{
    // Removal ids are open-ended upwards, so they are split off first and the position is checked
    // against the list's size.
    if (id >= firstListedRemovalItem)
    {
        const auto j = (size_t) (id - firstListedRemovalItem);
        if (j < copied.existing.size())
            links::LinkModel (processor.linkSet).removeLink (copied.existing[j]);
        repaint();
        return;
    }

    const int base = copied.isOutput ? firstTargetPartnerItem : firstSourcePartnerItem;
    const int count = copied.isOutput ? links::numTargetKinds : links::numSourceKinds;
    // An output's partners are targets and an input's are sources, so the base follows the jack's
    // side. Id firstTargetPartnerItem + 5 on an output gives partner 5; an id outside the range is
    // dropped.
    const int partner = id - base;
    if (partner < 0 || partner >= count)
        return;

    const int module = copied.isOutput ? links::linkTargetModule (partner) : links::linkSourceModule (partner);
    // The partner's module is placed before the link is made, so connect runs after it was added
    // to the strip. Without an installed addModule the link is tried all the same, at the starting
    // amount 0.5.
    if (! devicePanel.containsModule (module) && addModule)
        addModule (module);
    connect (copied.isOutput, copied.kind, partner, 0.5f);
}
