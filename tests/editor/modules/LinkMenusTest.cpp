// The overlay's right-click menus: what the cable menu and a jack's link list offer, what
// their results do to the processor's links, and that late or dismissed results do nothing.

#include "LinkRig.h"

#include <gtest/gtest.h>

using namespace editortest;
using links::Link;

namespace
{
    const std::vector<int> manyCards { 0, 13, 8, 9, 11, 12, 15, 1, 14 };

    // Returns the first entry whose text matches exactly, or null when there is none, which is why
    // the tests assert on the result before using it. The pointer refers into the vector passed
    // in, so it is valid only as long as that vector lives.
    const MenuEntry* findSub (const std::vector<MenuEntry>& menu, const char* name)
    {
        for (const auto& e : menu)
            if (e.text == name)
                return &e;
        return nullptr;
    }

    // Takes the rows of one level only and does not descend into a submenu. Greyed rows are
    // included, because only separators and headers are filtered out.
    std::vector<int> ids (const std::vector<MenuEntry>& menu)
    {
        std::vector<int> v;
        for (const auto& e : menu)
            if (! e.separator && ! e.header)
                v.push_back (e.id);
        return v;
    }

    bool contains (const std::vector<int>& v, int x) { return std::find (v.begin(), v.end(), x) != v.end(); }
}

TEST (LinkCableMenu, NamesTheCableAndTicksItsPreset)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    // With band 4 selected, joining input jack 28 to partner 0 gives DYNAMICS of band 4 into
    // SATURATION DRIVE of band 4.
    rig.layer.connect (false, 28, 0, 0.5f);   // from the link list's road: amount 0.5

    const auto menu = entries (rig.layer.buildCableMenu (rig.list()[0]));
    // An assertion that stops the test, because the checks below index rows up to 9.
    ASSERT_GE (menu.size(), 10u);
    EXPECT_TRUE (menu[0].header);
    EXPECT_EQ (menu[0].text, juce::String ("DYNAMICS  >  SATURATION DRIVE   +50 %"));
    const char* presets[] { "Amount +100 %", "Amount +50 %", "Amount +25 %", "Amount -25 %", "Amount -50 %", "Amount -100 %" };
    // Row 0 is the header, so preset i sits at row i + 1 and carries id 10 + i. The ids run from
    // 10 for +100 % to 15 for -100 %.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (menu[(size_t) i + 1].text, juce::String (presets[i]));
        EXPECT_EQ (menu[(size_t) i + 1].id, 10 + i);
        EXPECT_TRUE (menu[(size_t) i + 1].enabled);
    }
    EXPECT_TRUE (menu[7].separator);
    EXPECT_EQ (menu[8].text, juce::String ("Invert"));
    EXPECT_EQ (menu[8].id, 2);
    EXPECT_EQ (menu[9].text, juce::String ("Remove link"));
    EXPECT_EQ (menu[9].id, 3);

    // A tickedId of -1 means no row is ticked. 0.496 lies 0.004 from +50 % and still ticks id 11,
    // while 0.49 lies 0.01 away and ticks nothing, so a match allows for a small difference but
    // not for a whole percent.
    struct Tick { float amount; int tickedId; };
    for (const auto& t : { Tick { 0.5f, 11 }, Tick { 0.496f, 11 }, Tick { 0.49f, -1 }, Tick { -1.0f, 15 } })
    {
        // This link is never added to the rig. The stored one stays at 0.5, so a tick on another
        // row, or none, shows that the menu follows the link it is given.
        Link l (0, 4, 28, 4, t.amount);
        int ticked = -1, count = 0;
        for (const auto& e : entries (rig.layer.buildCableMenu (l)))
            if (e.ticked)
            {
                ticked = e.id;
                ++count;
            }
        EXPECT_EQ (ticked, t.tickedId) << t.amount;
        EXPECT_LE (count, 1) << t.amount;
    }
}

TEST (LinkCableMenu, PresetsInvertAndRemoveActOnTheLink)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.25f }));
    // Results act on a copy of the link, as they would if it were taken when the menu opened. The
    // copy keeps 0.25 throughout, while the stored amount changes beneath it.
    const Link copied = rig.list()[0];

    rig.layer.onCableMenuResult (copied, 2);
    EXPECT_FLOAT_EQ (rig.list()[0].amt, -0.25f);
    rig.layer.onCableMenuResult (copied, 2);   // the copy still says +25 %: inverting it again gives -25 %
    EXPECT_FLOAT_EQ (rig.list()[0].amt, -0.25f);

    // Id 13 is the -25 % preset, which the link already has, so choosing it leaves the amount as
    // it was.
    rig.layer.onCableMenuResult (copied, 13);
    EXPECT_FLOAT_EQ (rig.list()[0].amt, -0.25f);
    rig.layer.onCableMenuResult (copied, 10);
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 1.0f);

    // The stored link is found by its ends, not its amount. Id 12 first sets it to +25 %, then
    // inverting a copy that says 0 writes 0. Negating the stored amount would have given -25 %
    // instead.
    Link zero (0, 4, 28, 4, 0.0f);
    rig.layer.onCableMenuResult (zero, 12);
    rig.layer.onCableMenuResult ({ 0, 4, 28, 4, 0.0f }, 2);
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 0.0f);   // 0 inverted stays 0

    rig.layer.onCableMenuResult (copied, 3);
    EXPECT_TRUE (rig.list().empty());
    rig.layer.onCableMenuResult (copied, 3);     // gone already: nothing
    EXPECT_TRUE (rig.list().empty());
}

TEST (LinkCableMenu, ARightClickOnABadgeOpensItAndItsResultArrivesLater)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 0, 4, 28, 4, 0.5f }));
    Click right;
    right.modifiers = juce::ModifierKeys::rightButtonModifier;
    rig.layer.mouseDown (mouseEvent (rig.layer, rig.badge(), right));
    ASSERT_TRUE ((bool) rig.lastMenuResult);
    // A right press on the badge opens the menu without also starting an amount adjustment.
    EXPECT_FALSE (rig.layer.adjusting);
    EXPECT_EQ (entries (rig.lastMenu)[0].text, juce::String ("DYNAMICS  >  SATURATION DRIVE   +50 %"));

    rig.lastMenuResult (15);
    EXPECT_FLOAT_EQ (rig.list()[0].amt, -1.0f);
}

TEST (LinkList, HeadersAndPartnersOfAnOutputAndAnInputJack)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);

    // The flag picks the side: true with a source kind for an output jack, false with a target
    // kind for an input jack. Ids in the submenus are offset to match, 100 + target kind under
    // "Link to" and 200 + source kind under "Link from".
    const auto out = entries (rig.layer.buildLinkList (rig.layer.collectLinkList (true, 0)));
    EXPECT_TRUE (out[0].header);
    EXPECT_EQ (out[0].text, juce::String ("DYNAMICS OUTPUT"));
    const auto* to = findSub (out, "Link to");
    ASSERT_NE (to, nullptr);
    EXPECT_TRUE (to->enabled);
    const auto targets = ids (to->sub);
    EXPECT_TRUE (contains (targets, 100 + 28));
    EXPECT_FALSE (contains (targets, 100 + 27));   // LINK DRIVE
    EXPECT_FALSE (contains (targets, 100 + 11));   // PHASE INVERT
    EXPECT_FALSE (contains (targets, 100 + 0));    // its own band's DYNAMICS RANGE: a loop
    for (const auto& e : to->sub)
    {
        EXPECT_TRUE (e.enabled);
        EXPECT_FALSE (e.ticked);
    }

    const auto in = entries (rig.layer.buildLinkList (rig.layer.collectLinkList (false, 28)));
    EXPECT_EQ (in[0].text, juce::String ("SATURATION DRIVE"));
    const auto* from = findSub (in, "Link from");
    ASSERT_NE (from, nullptr);
    const auto sources = ids (from->sub);
    EXPECT_FALSE (contains (sources, 200 + 9));    // LINK
    EXPECT_FALSE (contains (sources, 200 + 10));   // SATURATION into its own band: a loop
    EXPECT_TRUE (contains (sources, 200 + 0));

    // A partner whose card is not on the strip says that choosing it adds the card.
    for (const auto& e : from->sub)
    {
        // Subtracting 200 turns the row's id back into its source kind, from which the card
        // follows.
        const bool placed = rig.strip.containsModule (links::linkSourceModule (e.id - 200));
        EXPECT_EQ (e.text.endsWith ("   (adds the module)"), ! placed) << e.text;
    }
    // PHASE has no card in manyCards, so the loop above has met at least one partner that is not
    // placed.
    ASSERT_TRUE (findSub (from->sub, "PHASE   (adds the module)") != nullptr);
}

TEST (LinkList, WithoutABandNoBandBoundPartnerOrLinkIsListed)
{
    LinkRig rig (manyCards);
    rig.selectBand (4);
    ASSERT_TRUE (rig.add ({ 2, -1, 28, 4, 0.5f }));   // RESONANCE into a band's drive
    ASSERT_TRUE (rig.add ({ 2, -1, 33, -1, 0.5f }));  // RESONANCE into WIDENER PAN
    rig.selectBand (-1);

    const auto data = rig.layer.collectLinkList (true, 2);
    // The link into band 4's drive still exists but is hidden while no band is selected, so the
    // one listed is the second that was added.
    ASSERT_EQ (data.existing.size(), 1u);
    EXPECT_EQ (data.existing[0].in, 33);

    const auto menu = entries (rig.layer.buildLinkList (data));
    const auto* to = findSub (menu, "Link to");
    ASSERT_NE (to, nullptr);
    for (int id : ids (to->sub))
        EXPECT_FALSE (links::isPerBandModTarget (id - 100)) << id;
    EXPECT_EQ (menu.back().text, juce::String ("Remove link to WIDENER PAN"));
    // Removal ids are 1000 plus the index in data.existing, not in the processor's list. WIDENER
    // PAN is second in that list but first here, hence 1000.
    EXPECT_EQ (menu.back().id, 1000);
}

TEST (LinkList, AGreyedLinkToStillListsTheLinksToRemove)
{
    LinkRig rig (manyCards);
    // Every global knob RESONANCE can move, linked: with no band, nothing is left to offer.
    std::vector<int> linked;
    // Kinds that the rules refuse are left out of linked. At most 24 target kinds are global, so
    // the limit of 32 links is not what stops an add here.
    for (int t = 0; t < links::numTargetKinds; ++t)
        if (! links::isPerBandModTarget (t) && rig.add ({ 2, -1, t, -1, 0.5f }))
            linked.push_back (t);
    ASSERT_GT (linked.size(), 10u);

    const auto data = rig.layer.collectLinkList (true, 2);
    const auto menu = entries (rig.layer.buildLinkList (data));
    const auto* to = findSub (menu, "Link to");
    ASSERT_NE (to, nullptr);
    EXPECT_FALSE (to->enabled);
    EXPECT_TRUE (ids (to->sub).empty());
    ASSERT_EQ (data.existing.size(), linked.size());
    int removals = 0;
    for (const auto& e : menu)
        removals += e.text.startsWith ("Remove link to ") ? 1 : 0;
    EXPECT_EQ (removals, (int) linked.size());

    // Removing by index acts on the copy taken at opening, whatever changed since.
    const auto third = data.existing[2];
    rig.layer.onLinkListResult (data, 1000 + 2);
    for (const auto& l : rig.list())
        EXPECT_FALSE (links::isSameLink (l, third));
    EXPECT_EQ (rig.list().size(), linked.size() - 1);
    // data.existing still has its original length although one link is gone, so its last valid id
    // is 1000 + linked.size() - 1 and this one lies just past it.
    rig.layer.onLinkListResult (data, 1000 + (int) linked.size());   // past the copy: nothing
    EXPECT_EQ (rig.list().size(), linked.size() - 1);
}

TEST (LinkList, ChoosingAPartnerWhoseCardIsMissingAddsTheCardThenLinks)
{
    LinkRig rig ({ 0, 11, 12, 15, 1 });   // no SATURATION card
    rig.selectBand (4);
    const auto data = rig.layer.collectLinkList (true, 0);
    const auto* to = findSub (entries (rig.layer.buildLinkList (data)), "Link to");
    ASSERT_NE (to, nullptr);
    ASSERT_NE (findSub (to->sub, "SATURATION DRIVE   (adds the module)"), nullptr);

    rig.layer.onLinkListResult (data, 100 + 28);
    EXPECT_TRUE (rig.strip.containsModule (13));
    ASSERT_EQ (rig.list().size(), 1u);
    // The amount of 0 here does not matter, since isSameLink compares the ends only. The next line
    // checks the amount a new link starts with.
    EXPECT_TRUE (links::isSameLink (rig.list()[0], { 0, 4, 28, 4, 0 }));
    EXPECT_FLOAT_EQ (rig.list()[0].amt, 0.5f);

    // Without the service the link is still made.
    rig.layer.addModule = nullptr;
    // The list is collected again, so the choice starts from the state after the first link.
    // Target kind 7 is linked, but module 9 stays off the strip because nothing can add it.
    rig.layer.onLinkListResult (rig.layer.collectLinkList (true, 0), 100 + 7);
    EXPECT_EQ (rig.list().size(), 2u);
    EXPECT_FALSE (rig.strip.containsModule (9));
}

TEST (LinkList, AtThirtyTwoLinksAChoiceAddsTheCardAndSaysThereIsNoRoom)
{
    LinkRig rig ({ 0, 11, 12, 15, 1 });
    // Sources use bands 0 to 31 and targets bands 50 to 81, so no link loops or repeats another,
    // and all 32 are accepted.
    for (int b = 0; b < 32; ++b)
        ASSERT_TRUE (rig.add ({ 0, b, 36, b + 50, 0.1f }));
    rig.selectBand (4);

    const auto data = rig.layer.collectLinkList (true, 0);   // DYNAMICS to SATURATION DRIVE, no card yet
    rig.layer.onLinkListResult (data, 100 + 28);
    // The card is added before the link is tried, so it stays on the strip even though the link is
    // then refused.
    EXPECT_EQ (rig.modulesAdded, 1);
    EXPECT_TRUE (rig.strip.containsModule (13));
    EXPECT_EQ (rig.layer.message, juce::String ("No room for more links."));
    EXPECT_EQ (rig.list().size(), 32u);
}

TEST (LinkList, DismissedAndOrphanedResultsAreInert)
{
    // Held by pointer so that the rig, and the overlay with it, can be destroyed partway through
    // the test.
    auto rig = std::make_unique<LinkRig> (manyCards);
    rig->selectBand (4);
    ASSERT_TRUE (rig->add ({ 0, 4, 28, 4, 0.5f }));
    const auto before = rig->list();

    Click right;
    right.modifiers = juce::ModifierKeys::rightButtonModifier;
    rig->layer.mouseDown (mouseEvent (rig->layer, rig->in (28), right));
    ASSERT_TRUE ((bool) rig->lastMenuResult);
    EXPECT_EQ (entries (rig->lastMenu)[0].text, juce::String ("SATURATION DRIVE"));
    rig->lastMenuResult (0);   // dismissed
    EXPECT_EQ (rig->list().size(), before.size());

    // Both callbacks are made while the overlay exists and called again after it is gone. Result 0
    // is what a JUCE popup menu gives when it is dismissed.
    auto cableResult = LinkLayer::cableMenuCallback (&rig->layer, before[0]);
    auto listResult = LinkLayer::linkListCallback (&rig->layer, rig->layer.collectLinkList (false, 28));
    cableResult (0);
    listResult (0);
    EXPECT_EQ (rig->list().size(), 1u);

    // The overlay goes before the user chooses: the choices do nothing.
    std::unique_ptr<TAVIAudioProcessor> keep = std::move (rig->processor);
    rig.reset();
    cableResult (3);
    listResult (1000);
    EXPECT_EQ (keep->linkSet.copyLinkList().size(), 1u);
}
