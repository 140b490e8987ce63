/*
 * Checks the rules for links between modules: which ones are accepted, how they are stored and how
 * they come back from a saved song. An accepted link is held in three forms that must agree, the
 * ordered list, the slots of atomic keys that the audio side decodes, and the LINKS child of the
 * state tree. Most tests change the list through the model and then compare it with the decoded
 * slots or the tree. Others write bad keys or saved text directly, to show that decoding and
 * loading apply the same rules themselves. One test decodes on a second thread while the list is
 * being edited.
 */
#include "editor/modules/LinkModel.h"

#include <gtest/gtest.h>

#include <thread>

using links::Link;

namespace
{
    // Source kinds: 0 DYNAMICS (band), 2 RESONANCE, 4 SIDE CHAIN (band), 5 PHASE, 6 HARMONICS.
    // Target kinds: 0 DYNAMICS RANGE (band), 5 AUTOMATION DEPTH (band), 6 RESONANCE AMOUNT,
    // 24 TARGET FREQ, 28 SATURATION DRIVE (band).
    struct Model : ::testing::Test
    {
        // The order of these three matters: set is built from state and model from set, and
        // members are initialised in the order they are declared.
        juce::ValueTree state { "STATE" };
        links::LinkSet set { state };
        links::LinkModel model { set };

        // Despite its name, validateLink also stores the link when it passes, so a true result
        // means the list has grown.
        bool add (Link l, juce::String* message = nullptr) { return model.validateLink (l, message); }

        // Decodes the slots afresh, then copies only the first count entries, since the rest of
        // the fixed array holds no current links.
        std::vector<Link> decoded()
        {
            set.decodeLinkSlots();
            return { set.audioLinks.links.begin(), set.audioLinks.links.begin() + set.audioLinks.count };
        }
    };

    // Order matters, and amounts must be exactly equal. They are compared separately because
    // isSameLink looks at the ends alone.
    bool sameList (const std::vector<Link>& a, const std::vector<Link>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (! links::isSameLink (a[i], b[i]) || a[i].amt != b[i].amt)
                return false;
        return true;
    }
}

// The links in before must all be acceptable, as they are added first. Then link must be refused
// with exactly this message.
struct RefusalCase
{
    const char* name;
    std::vector<Link> before;
    Link link;
    const char* message;
};

class LinkRefusal : public Model, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P (LinkRefusal, RefusesWithItsMessageAndLeavesTheListAlone)
{
    for (const auto& l : GetParam().before)
        ASSERT_TRUE (add (l));

    // A copy taken before the attempt, so that a refused link that still altered the list would
    // show up.
    const auto listBefore = model.getLinkList();
    juce::String message;
    EXPECT_FALSE (add (GetParam().link, &message));
    EXPECT_EQ (message, juce::String (GetParam().message));
    EXPECT_TRUE (sameList (model.getLinkList(), listBefore));
    EXPECT_FALSE (add (GetParam().link, nullptr));      // no message wanted: still refused
}

static std::vector<Link> thirtyTwoLinks()
{
    std::vector<Link> v;
    // Source bands 0 to 31 and target bands 50 to 81 never meet, so the list fills up without a
    // loop or a duplicate.
    for (int b = 0; b < 32; ++b)
        v.push_back (Link (0, b, 28, b + 50, 0.1f));   // dynamics of band b to drive of band b + 50
    return v;
}

constexpr const char* cannotTake = "That knob cannot take this signal.";

// Each case breaks one rule, except DuplicateWhenFull, which breaks two and so fixes their order:
// a repeated link is reported as already linked even when there is no room. In LoopThroughGlobal,
// DYNAMICS of band 3 moves RESONANCE AMOUNT, so letting RESONANCE move the range of band 3 would
// close the circle. Full uses source band 40, which the 32 links do not, so only the lack of room
// can refuse it.
INSTANTIATE_TEST_SUITE_P (Rules, LinkRefusal, ::testing::Values (
    RefusalCase { "BandSourceWithoutBand",   {}, Link (0, -1, 28, 3, 0.5f),  cannotTake },
    RefusalCase { "GlobalSourceWithBand",    {}, Link (2, 5, 28, 3, 0.5f),   cannotTake },
    RefusalCase { "BandTargetWithoutBand",   {}, Link (0, 1, 28, -1, 0.5f),  cannotTake },
    RefusalCase { "GlobalTargetWithBand",    {}, Link (0, 1, 6, 0, 0.5f),    cannotTake },
    RefusalCase { "SourceKindNegative",      {}, Link (-1, -1, 6, -1, 0.5f), cannotTake },
    RefusalCase { "SourceKind13",            {}, Link (13, -1, 6, -1, 0.5f), cannotTake },
    RefusalCase { "TargetKind39",            {}, Link (2, -1, 39, -1, 0.5f), cannotTake },
    RefusalCase { "BandAbove99",             {}, Link (0, 100, 6, -1, 0.5f), cannotTake },
    RefusalCase { "Duplicate",   { Link (0, 3, 28, 4, 0.2f) }, Link (0, 3, 28, 4, -0.9f), "These two are already linked." },
    RefusalCase { "SelfOnSameBand",          {}, Link (0, 3, 0, 3, 0.5f),    "That would loop back on itself." },
    RefusalCase { "LoopThroughGlobal", { Link (0, 3, 6, -1, 0.5f) }, Link (2, -1, 0, 3, 0.5f), "That would loop back on itself." },
    RefusalCase { "Full",          thirtyTwoLinks(), Link (0, 40, 28, 41, 0.5f), "No room for more links." },
    RefusalCase { "DuplicateWhenFull", thirtyTwoLinks(), Link (0, 5, 28, 55, 0.5f), "These two are already linked." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (Model, AcceptedLinksClampTheirAmountAndKeepTheirBands)
{
    Link big (0, 40, 28, 71, 3.0f), small (0, 3, 0, 4, -7.0f);
    EXPECT_TRUE (add (big));
    EXPECT_TRUE (add (small));
    EXPECT_TRUE (add (Link (2, -1, 0, 4, 0.5f)));   // same global module again, other band: no loop

    ASSERT_EQ (model.getLinkList().size(), 3u);
    EXPECT_EQ (model.getLinkList()[0].sb, 40);
    EXPECT_EQ (model.getLinkList()[0].db, 71);
    EXPECT_FLOAT_EQ (model.getLinkList()[0].amt, 1.0f);
    EXPECT_FLOAT_EQ (model.getLinkList()[1].amt, -1.0f);
    // The slots must carry the clamped amounts, 1 and -1, and not the 3 and -7 that were passed
    // in.
    EXPECT_TRUE (sameList (decoded(), model.getLinkList()));
}

TEST_F (Model, EverySlotKeyDecodesToItsOwnLink)
{
    int checked = 0;
    for (int out = 0; out < links::numSourceKinds; ++out)
        for (int in = 0; in < links::numTargetKinds; ++in)
            for (int sb = -1; sb < links::numBands; ++sb)
                for (int db = -1; db < links::numBands; ++db)
                {
                    const Link l (out, sb, in, db, 0.0f);
                    if (! links::linkFitsKinds (l))
                        continue;

                    Link back;
                    ASSERT_TRUE (links::decodeSlotKey (links::encodeSlotKey (l), back));
                    ASSERT_TRUE (links::isSameLink (back, l)) << out << " " << sb << " " << in << " " << db;
                    ++checked;
                }
    // Of 13 source kinds, 5 are bound to a band, giving 5 * 100 + 8 = 508 sources. Of 39 target
    // kinds, 15 are per band, giving 15 * 100 + 24 = 1524 targets. The product also proves that
    // the loops did not skip valid pairs.
    EXPECT_EQ (checked, 508 * 1524);
}

TEST_F (Model, InvalidSlotsAreSkipped)
{
    ASSERT_TRUE (add (Link (0, 1, 28, 2, 0.25f)));

    // These keys are stored straight into the slots, past the model's checks, so the decoder alone
    // has to reject them. Bit 31 marks a slot as used, the source kind sits in the lowest four
    // bits, the target kind starts at bit 4 and the source band at bit 10.
    set.linkSlots[5].key.store (0x80000000u | 15u);                    // source kind 15
    set.linkSlots[6].key.store (0x80000000u | (45u << 4));             // target kind 45
    set.linkSlots[7].key.store (0x80000000u | (110u << 10));           // source band 110
    set.linkSlots[8].key.store (0x80000000u | 2u | (5u << 10));        // global source with a band
    set.linkSlots[9].key.store (0x7fffffffu);                          // bit 31 clear: empty

    const auto d = decoded();
    ASSERT_EQ (d.size(), 1u);
    EXPECT_TRUE (links::isSameLink (d[0], model.getLinkList()[0]));
    EXPECT_FLOAT_EQ (d[0].amt, 0.25f);
}

TEST_F (Model, RemovingKeepsOrderAndEmptiesTheSlotsLeftBehind)
{
    for (int b = 0; b < 5; ++b)
        ASSERT_TRUE (add (Link (0, b, 28, b + 10, 0.1f * (float) b)));

    model.removeLink (Link (0, 1, 28, 11, 0.9f));    // the amount does not matter
    ASSERT_EQ (model.getLinkList().size(), 4u);
    // The links after the removed one move up, so index 1 now holds source band 2. The fifth slot
    // must then be cleared, or the decoder would find the last link twice.
    EXPECT_EQ (model.getLinkList()[1].sb, 2);
    EXPECT_EQ (set.linkSlots[4].key.load(), 0u);
    EXPECT_TRUE (sameList (decoded(), model.getLinkList()));

    model.removeLinksIf ([] (const Link& l) { return l.sb >= 3; });
    // Source bands 0, 2, 3 and 4 were left, and the condition removes 3 and 4.
    EXPECT_EQ (model.getLinkList().size(), 2u);

    model.removeLinksIf ([] (const Link&) { return true; });
    for (const auto& slot : set.linkSlots)
        EXPECT_EQ (slot.key.load(), 0u);
    EXPECT_TRUE (decoded().empty());
}

TEST_F (Model, SetLinkAmountClampsAndRepublishes)
{
    ASSERT_TRUE (add (Link (0, 1, 28, 2, 0.25f)));
    // The link is looked up by its ends, so the 0 in the first argument is ignored. The new amount
    // of 5 is clamped to 1 and must reach the list, the slots and the tree alike.
    model.setLinkAmount (Link (0, 1, 28, 2, 0.0f), 5.0f);
    EXPECT_FLOAT_EQ (model.getLinkList()[0].amt, 1.0f);
    EXPECT_FLOAT_EQ (decoded()[0].amt, 1.0f);
    EXPECT_DOUBLE_EQ ((double) state.getChildWithName ("LINKS").getChild (0)["amt"], 1.0);

    // Source band 9 has no link, so the call neither changes the existing one nor adds another.
    model.setLinkAmount (Link (0, 9, 28, 2, 0.0f), -1.0f);   // no such link
    EXPECT_FLOAT_EQ (model.getLinkList()[0].amt, 1.0f);
}

TEST_F (Model, FlagsFollowTheList)
{
    ASSERT_TRUE (add (Link (1, 7, 28, 8, 0.5f)));     // AUTOMATION of band 7
    ASSERT_TRUE (add (Link (4, 9, 5, 11, 0.5f)));     // SIDE CHAIN of band 9 to AUTOMATION DEPTH of band 11
    ASSERT_TRUE (add (Link (5, -1, 24, -1, 0.5f)));   // PHASE to TARGET FREQ
    ASSERT_TRUE (add (Link (6, -1, 6, -1, 0.5f)));    // HARMONICS

    // Flags for band-bound kinds are kept per band. Source flags go by the source band, 7 and 9,
    // while the depth flag goes by the target band, 11.
    EXPECT_TRUE (set.lfoLinkSource[7].load());
    EXPECT_TRUE (set.sideChainLinkSource[9].load());
    EXPECT_TRUE (set.lfoDepthLinkTarget[11].load());
    // Band 9 is the source of a SIDE CHAIN link, which must not raise the flag that belongs to
    // AUTOMATION.
    EXPECT_FALSE (set.lfoLinkSource[9].load());
    EXPECT_TRUE (set.phaseLinkSource.load());
    EXPECT_TRUE (set.harmonicsLinkSource.load());
    EXPECT_TRUE (set.targetKnobLinked.load());

    // Flags must also fall again once no link needs them, not just rise when one is added.
    model.removeLinksIf ([] (const Link&) { return true; });
    EXPECT_FALSE (set.lfoLinkSource[7].load());
    EXPECT_FALSE (set.lfoDepthLinkTarget[11].load());
    EXPECT_FALSE (set.phaseLinkSource.load());
    EXPECT_FALSE (set.targetKnobLinked.load());
}

TEST_F (Model, LinksTreeHoldsTheListInOrder)
{
    ASSERT_TRUE (add (Link (0, 40, 28, 71, 0.5f)));
    ASSERT_TRUE (add (Link (2, -1, 0, 4, -0.25f)));

    const auto linksTree = state.getChildWithName ("LINKS");
    ASSERT_EQ (linksTree.getNumChildren(), 2);
    const auto first = linksTree.getChild (0);
    EXPECT_EQ (first.getType().toString(), juce::String ("LINK"));
    EXPECT_EQ ((int) first["out"], 0);
    EXPECT_EQ ((int) first["sb"], 40);
    EXPECT_EQ ((int) first["in"], 28);
    EXPECT_EQ ((int) first["db"], 71);
    EXPECT_EQ ((int) linksTree.getChild (1)["sb"], -1);
    EXPECT_DOUBLE_EQ ((double) linksTree.getChild (1)["amt"], -0.25);

    // Pins the saved form itself, including the names and order of the attributes, since songs are
    // read back from this text.
    const auto xml = state.createXml()->toString();
    EXPECT_TRUE (xml.contains ("<LINK out=\"0\" sb=\"40\" in=\"28\" db=\"71\" amt=\"0.5\"/>")) << xml;
}

TEST_F (Model, LoadingValidatesEveryEntryAndNormalisesTheTree)
{
    // As a saved song holds it: every value is text.
    auto xml = juce::parseXML (
        "<STATE><LINKS>"
        "<LINK out=\"0\" sb=\"3\" in=\"28\" db=\"4\"/>"                      // no amount: 0.5
        "<LINK sb=\"3\" in=\"28\" db=\"5\" amt=\"0.1\"/>"                    // no source kind: dropped
        "<LINK out=\"0\" sb=\"3\" in=\"28\" db=\"4\" amt=\"0.9\"/>"          // duplicate: dropped
        "<LINK out=\"0\" sb=\"6\" in=\"28\" db=\"7\" amt=\"3.0\"/>"          // clamped to 1
        "<LINK out=\"0\" sb=\"8\" in=\"28\" db=\"9\" amt=\"-7\"/>"           // clamped to -1
        "<LINK out=\"0\" sb=\"8\" in=\"0\" db=\"8\" amt=\"0.2\"/>"           // loop: dropped
        "<LINK out=\"0\" sb=\"10\" in=\"28\" db=\"11\" amt=\"nan\"/>"        // not a number: dropped
        "<LINK out=\"0\" sb=\"12\" in=\"28\" db=\"13\" amt=\"inf\"/>"        // not finite: dropped
        "<LINK out=\"abc\" sb=\"14\" in=\"28\" db=\"15\" amt=\"0.3\"/>"      // not an integer: dropped
        "<LINK out=\"0\" sb=\"16\" in=\"28\" db=\"99999999999\" amt=\"0.3\"/>" // out of int range: dropped
        "<OTHER out=\"2\" sb=\"-1\" in=\"0\" db=\"20\" amt=\"0.4\"/>"        // any child type counts
        "</LINKS></STATE>");
    ASSERT_NE (xml, nullptr);

    juce::ValueTree loaded = juce::ValueTree::fromXml (*xml);
    // A second set on its own tree, apart from the fixture's. ValueTree is a shared handle, so
    // what loading rewrites is visible through loaded.
    links::LinkSet fromSong (loaded);
    fromSong.loadLinksFromState();

    // Survivors keep their order in the file. Of the two entries with the same ends the first
    // wins, which is why the amount is 0.5 and not 0.9.
    const std::vector<Link> expected { Link (0, 3, 28, 4, 0.5f), Link (0, 6, 28, 7, 1.0f),
                                       Link (0, 8, 28, 9, -1.0f), Link (2, -1, 0, 20, 0.4f) };
    EXPECT_TRUE (sameList (fromSong.getLinkList(), expected));

    const auto tree = loaded.getChildWithName ("LINKS");
    // Loading writes the accepted list back: dropped entries are gone from the tree, the OTHER
    // child has become a LINK, and the 3.0 now reads 1.
    ASSERT_EQ (tree.getNumChildren(), 4);
    for (const auto& child : tree)
        EXPECT_EQ (child.getType().toString(), juce::String ("LINK"));
    EXPECT_DOUBLE_EQ ((double) tree.getChild (1)["amt"], 1.0);
}

TEST_F (Model, LoadingWithoutLinksEmptiesTheList)
{
    ASSERT_TRUE (add (Link (0, 1, 28, 2, 0.25f)));
    state.removeChild (state.getChildWithName ("LINKS"), nullptr);
    // A missing LINKS child means an empty list, not an unchanged one. The slots must be emptied
    // too, or the previous song's link would go on being decoded.
    set.loadLinksFromState();
    EXPECT_TRUE (model.getLinkList().empty());
    EXPECT_TRUE (decoded().empty());
}

TEST_F (Model, LoadingKeepsAtMost32)
{
    juce::ValueTree linksTree ("LINKS");
    // Forty entries that are each valid alone, with target bands running down from 99 to 60 so
    // that none repeats. The first 32 are kept, so the last one has source band 31.
    for (int b = 0; b < 40; ++b)
    {
        juce::ValueTree l ("LINK");
        l.setProperty ("out", 0, nullptr);
        l.setProperty ("sb", b, nullptr);
        l.setProperty ("in", 28, nullptr);
        l.setProperty ("db", 99 - b, nullptr);
        linksTree.appendChild (l, nullptr);
    }
    state.appendChild (linksTree, nullptr);
    set.loadLinksFromState();
    EXPECT_EQ (model.getLinkList().size(), 32u);
    EXPECT_EQ (model.getLinkList().back().sb, 31);
}

TEST_F (Model, ADecoderRacingCommitsOnlyEverSeesValidLinks)
{
    std::atomic<bool> stop { false };
    std::atomic<int> bad { 0 };

    // The thread decodes into its own DecodedLinks, so the slots are the only link data it shares
    // with the edits below. It counts bad links in an atomic, which the test checks after the
    // join.
    std::thread audio ([&] {
        links::DecodedLinks d;
        while (! stop.load())
        {
            links::decodeLinkSlots (set.linkSlots, d);
            for (int i = 0; i < d.count; ++i)
                if (! links::linkFitsKinds (d.links[(size_t) i]) || std::abs (d.links[(size_t) i].amt) > 1.0f)
                    ++bad;
        }
    });

    // The fixed seed repeats the same edits on every run, though how the two threads interleave
    // still varies.
    juce::Random rng (3);
    for (int round = 0; round < 300; ++round)
    {
        model.removeLinksIf ([&rng] (const Link&) { return rng.nextBool(); });
        // Results are ignored on purpose, as a random link may be refused as a duplicate or for
        // lack of room. Amounts run from -1 up to just below 1.
        for (int k = 0; k < 6; ++k)
            add (Link (0, rng.nextInt (100), 28, rng.nextInt (100), rng.nextFloat() * 2.0f - 1.0f));
    }

    // Must come before the join, which would otherwise wait for a loop that never ends.
    stop.store (true);
    audio.join();
    EXPECT_EQ (bad.load(), 0);
}

TEST (LinkVocabulary, TablesAnswerAsTheKindsSay)
{
    EXPECT_STREQ (links::linkSourceName (0), "DYNAMICS");
    EXPECT_STREQ (links::linkSourceName (12), "SPECTRAL");
    EXPECT_STREQ (links::linkTargetName (38), "SPECTRAL SPEED");
    EXPECT_STREQ (links::modTargetParamId (0), "dyn_range");
    // Kind 24, TARGET FREQ, is a valid target without a parameter id, while 39 is past the last
    // kind. Both give an empty string, so an empty id does not by itself mean an invalid kind.
    EXPECT_STREQ (links::modTargetParamId (24), "");
    EXPECT_STREQ (links::modTargetParamId (39), "");
    EXPECT_EQ (links::linkSourceModule (9), links::noModule);
    EXPECT_EQ (links::linkTargetModule (27), links::noModule);

    std::vector<int> perBand;
    for (int k = 0; k < links::numTargetKinds; ++k)
        if (links::isPerBandModTarget (k))
            perBand.push_back (k);
    // These 15 target kinds and the 5 source kinds below need a band, and the others must have
    // none. Changing either set also changes the number of valid pairs counted in
    // EverySlotKeyDecodesToItsOwnLink.
    EXPECT_EQ (perBand, (std::vector<int> { 0, 1, 2, 3, 4, 5, 8, 9, 10, 28, 29, 30, 36, 37, 38 }));

    std::vector<int> bandBound;
    for (int k = 0; k < links::numSourceKinds; ++k)
        if (links::isBandBoundSource (k))
            bandBound.push_back (k);
    EXPECT_EQ (bandBound, (std::vector<int> { 0, 1, 4, 10, 12 }));

    // A default link is not yet acceptable: kind 0 needs a band on both ends, and both are -1. Its
    // amount of 0.5 is also what a saved link without an amount receives.
    const Link fresh;
    EXPECT_EQ (fresh.out, 0);
    EXPECT_EQ (fresh.sb, -1);
    EXPECT_EQ (fresh.in, 0);
    EXPECT_EQ (fresh.db, -1);
    EXPECT_FLOAT_EQ (fresh.amt, 0.5f);
}
