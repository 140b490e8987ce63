/*
 * Checks how a processor writes its state into a host chunk and takes one back: the byte layout,
 * exact round trips, the cached chunk, the renumbering of old songs, the standalone program's
 * resets and the handling of damaged data. Most tests save a processor, edit the chunk as XML or
 * as raw bytes, load it into the same or a new processor and compare the live fields. fillSong
 * provides the full song for the tests that need every part filled. The wrapper type and the
 * appearance file live outside the processors, so they must be set before the processor that
 * should see them is built.
 */
#include "processor/StateChunk.h"
#include "editor/modules/LinkModel.h"
#include "parameters/ParameterLayout.h"
#include "processor/AppearanceSettings.h"
#include "processor/StateChunkIo.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // Gives null when the block does not parse. Callers that use the result unchecked must pass a
    // chunk that was just saved.
    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock chunkOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        statechunk::writeChunk (xml, block);
        return block;
    }

    // Writes the header by hand so that the text need not be well-formed XML, which chunkOf could
    // not express.
    juce::MemoryBlock chunkOfText (const juce::String& text)
    {
        juce::MemoryBlock block;
        // The length field counts UTF-8 bytes, not characters, and leaves out the zero byte
        // written after the text.
        const auto utf8 = text.toStdString();
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) statechunk::magic);
        out.writeInt ((int) utf8.size());
        out.write (utf8.data(), utf8.size());
        out.writeByte (0);
        return block;
    }

    float plain (TAVIAudioProcessor& p, const juce::String& id) { return p.parameters.getRawParameterValue (id)->load(); }

    // Takes the value in the parameter's own units and goes through the host notification, as a
    // control would. The id must exist, since the pointer is used unchecked.
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    bool sameLanes (const ModAutoLaneSet& a, const ModAutoLaneSet& b)
    {
        for (size_t i = 0; i < a.size(); ++i)
        {
            if (a[i].enabled != b[i].enabled || a[i].count != b[i].count)
                return false;
            // Only the first count ranges are compared; what the slots after them hold is not part
            // of the lane's meaning. Start and end must match exactly, without a tolerance.
            for (int r = 0; r < a[i].count; ++r)
                if (a[i].ranges[(size_t) r].start != b[i].ranges[(size_t) r].start
                     || a[i].ranges[(size_t) r].end != b[i].ranges[(size_t) r].end)
                    return false;
        }
        return true;
    }

    // Compares points, bank and layer in their text form, which is what a song stores. Only the
    // first layer is looked at, which is enough for the one-layer filter that fillSong makes.
    bool sameDefBytes (const CustomFilterDef& a, const CustomFilterDef& b)
    {
        return formatPoints (a) == formatPoints (b) && formatBank (a) == formatBank (b)
            && a.layerCount == b.layerCount && a.followBandGain == b.followBandGain
            && formatLayer (a.layers[0]) == formatLayer (b.layers[0]);
    }
}

class StateChunk : public ::testing::Test
{
protected:
    // Declared ahead of p so that it is built first and destroyed last. Further processors in a
    // test run under it too, unless the test opens another TempAppData.
    TempAppData appData;
    std::unique_ptr<TAVIAudioProcessor> p = std::make_unique<TAVIAudioProcessor>();

    // Gives the processor a song with something in every part of its state.
    void fillSong (TAVIAudioProcessor& q)
    {
        // The fixed seed gives the same song on every run, so a failing value can be reproduced.
        juce::Random rng (1234);
        for (auto* param : q.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            if (ranged == nullptr)
                continue;
            // A legal value of the parameter, as a host or control would leave it.
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (rng.nextFloat())));
        }

        auto& s = q.parameters.state;
        s.setProperty ("modAutoBands", "3:12;16:40", nullptr);
        statechunk::readModAutoBands ("3:12;16:40", q.modAutoBands);   // as the module strip keeps both
        // The tree keeps a colour as a signed int: 0xff112233 is stored as -15654349 and has to
        // come back as the same 32 bits. The atomics are set as well, so that the live colours
        // agree with the tree.
        s.setProperty ("specColA", (int) 0xff112233u, nullptr);
        s.setProperty ("specColB", (int) 0x80445566u, nullptr);
        q.specColA.store (0xff112233u);
        ProcessorTestHook::specColB (q).store (0x80445566u);
        s.setProperty ("bgPath", "/pictures/a.png", nullptr);
        s.setProperty ("bgVideo", true, nullptr);
        s.setProperty ("bgOpacity", 0.35, nullptr);
        s.setProperty ("advLayout2", "0,1|2", nullptr);
        s.setProperty ("advLayoutInst", "0,15,1|2", nullptr);
        s.setProperty ("advInstBands", "3,4", nullptr);
        s.setProperty ("phaseView", true, nullptr);
        s.setProperty ("anaOn", false, nullptr);
        s.setProperty ("anaPre", true, nullptr);
        s.setProperty ("anaSpeed2", 2, nullptr);
        s.setProperty ("anaSmooth", 1, nullptr);
        s.setProperty ("readoutOn", false, nullptr);
        s.setProperty ("rackBays", 5, nullptr);
        s.setProperty ("rackAddBay", false, nullptr);
        s.setProperty ("preset", "U:My song", nullptr);

        links::Link a (0, 40, 28, 71, 0.3f), b (2, -1, 0, 4, -0.75f);
        // Validating stores the link in q.linkSet, a before b, and later tests compare the links
        // by index. ASSERT_TRUE can be used here only because fillSong returns void.
        ASSERT_TRUE (links::LinkModel (q.linkSet).validateLink (a, nullptr));
        ASSERT_TRUE (links::LinkModel (q.linkSet).validateLink (b, nullptr));

        CustomFilterDef def;
        // Each count must match the entries filled in below it: one layer, two points and one bank
        // entry.
        def.layerCount = 1;
        def.layers[0] = { 4, -1.25f, 50.0f, -3.5f, 2.0f, 7 };
        def.pointCount = 2;
        def.points[0] = { -1.0f, 2.0f };
        def.points[1] = { 1.5f, -3.0f };
        def.bankCount = 1;
        def.bank[0] = { 1, -1.0f, 3.0f, 0.5f };
        def.followBandGain = true;
        // Slot 7 and the name Bright are what the round trip, standalone and bad chunk tests look
        // for.
        q.customFilters.store (q.parameters.state, 7, def, "Bright");

        {
            // The lock covers only the edits to the lanes; the braces release it before
            // writeModAutoToState is called.
            modautolock::ScopedLock lock (q.modAutoLock);
            q.modAutoLanes[3].enabled = true;
            q.modAutoLanes[3].setRange (4.0, 8.0, true);
            // Lane 16 gets a range but is not enabled here, so a lane's ranges are seen to survive
            // apart from its enabled flag.
            q.modAutoLanes[16].setRange (1.5, 2.25, true);
        }
        // The lanes live outside the tree, so this step puts them there as the modAuto text. It
        // has to come after the edits above.
        writeModAutoToState (q);
    }
};

TEST_F (StateChunk, ChunkHasTheBinaryXmlLayout)
{
    const auto block = save (*p);
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The 9 bytes outside the text are 4 of magic, 4 of length and the closing zero, so a chunk of
    // 500 bytes must state a length of 491.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // Reads from byte 8 up to the first zero, so it depends on the closing byte checked just
    // above.
    const juce::String text (juce::CharPointer_UTF8 (bytes + 8));
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("STATE"));
    // The number 2 marks the current module numbering. A chunk without this attribute is taken for
    // an old one and renumbered on load.
    EXPECT_EQ (xml->getIntAttribute ("modIdsV"), 2);
}

TEST_F (StateChunk, WholeSongRoundTripsExactly)
{
    fillSong (*p);
    const auto first = save (*p);

    TempAppData otherFolder;
    // q is built after the second TempAppData has been opened, so it does not start from the
    // folder p was built under.
    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, first);

    const auto& params = p->getParameters();
    ASSERT_EQ (params.size(), q->getParameters().size());
    for (auto* param : params)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        // Plain values are compared exactly: the text in the chunk must carry enough digits to
        // give back the very same float.
        ASSERT_EQ (plain (*p, id), plain (*q, id)) << id;
    }

    // A loaded property is text from an XML attribute, while fillSong set ints, bools and doubles.
    // Both sides are therefore compared as strings.
    for (const char* key : { "modAuto", "modAutoBands", "specColA", "specColB", "bgPath", "bgVideo", "bgOpacity",
                             "advLayout2", "advLayoutInst", "advInstBands", "phaseView", "anaOn", "anaPre",
                             "anaSpeed2", "anaSmooth", "readoutOn", "rackBays", "rackAddBay", "preset", "modIdsV" })
        EXPECT_EQ (p->parameters.state[key].toString(), q->parameters.state[key].toString()) << key;

    EXPECT_EQ (q->specColA.load(), 0xff112233u);
    EXPECT_EQ (ProcessorTestHook::specColB (*q).load(), 0x80445566u);
    EXPECT_EQ (q->modAutoBands[3].load(), 12);
    EXPECT_EQ (q->modAutoBands[16].load(), 40);
    // The text 3:12;16:40 has no entry for 4, and a module without an entry must read as -1.
    EXPECT_EQ (q->modAutoBands[4].load(), -1);
    EXPECT_TRUE (sameLanes (p->modAutoLanes, q->modAutoLanes));

    ASSERT_EQ (q->linkSet.getLinkList().size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        // The amount is checked separately and exactly, so a link between the right ends with a
        // rounded amount still fails.
        EXPECT_TRUE (links::isSameLink (q->linkSet.getLinkList()[i], p->linkSet.getLinkList()[i]));
        EXPECT_EQ (q->linkSet.getLinkList()[i].amt, p->linkSet.getLinkList()[i].amt);
    }

    EXPECT_TRUE (sameDefBytes (q->customFilters.read (7), p->customFilters.read (7)));
    EXPECT_EQ (q->customFilters.getName (7), juce::String ("Bright"));

    // Saving the loaded copy must give the same bytes, which also catches anything that a load
    // adds, drops or reorders in the tree.
    const auto second = save (*q);
    EXPECT_EQ (first, second);
}

TEST_F (StateChunk, CachedChunkIsReturnedWhileNothingChanged)
{
    setPlain (*p, "b1_gain", 4.0f);
    const auto first = save (*p);

    // A change the watch does not see cannot reach the host while the cache is valid:
    // so the second save is the cached chunk, not a new serialisation.
    p->parameters.state.removeListener (&ProcessorTestHook::stateWatch (*p));
    // The tree now says 6, but with the listener removed nothing marks the cached chunk as stale.
    p->parameters.state.setProperty ("rackBays", 6, nullptr);
    const auto second = save (*p);
    EXPECT_EQ (first, second);

    p->parameters.state.addListener (&ProcessorTestHook::stateWatch (*p));
    // Adding the listener back does not report the missed change; this write does. It must differ
    // from the 6 already there, because a ValueTree sends no callback when a property is set to
    // the value it has.
    p->parameters.state.setProperty ("rackBays", 7, nullptr);
    const auto third = save (*p);
    EXPECT_NE (first, third);
    EXPECT_EQ (xmlOf (third)->getIntAttribute ("rackBays"), 7);

    // Parameter changes have to make the cache stale too, not only changes of tree properties.
    setPlain (*p, "b1_gain", -4.0f);
    const auto fourth = save (*p);
    EXPECT_NE (third, fourth);
    EXPECT_EQ (save (*p), fourth);
}

TEST_F (StateChunk, LoadRestoresOutputGainAndPhaseMode)
{
    setPlain (*p, "out_gain", 6.0f);
    setPlain (*p, "phase_mode", 2.0f);
    setPlain (*p, "b2_freq", 440.0f);
    const auto song = save (*p);

    // A host's song sounds as it was saved, linear phase and output level included.
    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, song);
    EXPECT_FLOAT_EQ (plain (*q, "out_gain"), 6.0f);
    EXPECT_FLOAT_EQ (plain (*q, "phase_mode"), 2.0f);
    // The frequency passes through the 0 to 1 range on its way in, so it is compared with a
    // tolerance of half a hertz.
    EXPECT_NEAR (plain (*q, "b2_freq"), 440.0f, 0.5f);
    EXPECT_EQ (xmlOf (save (*q))->getIntAttribute ("modIdsV"), 2);

    // The standalone program's own resets return the bands to their defaults, but the
    // output level and phase mode come back as saved there too.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    // The wrapper type is taken when the processor is constructed, so it is set just before this
    // line and put back just after. Otherwise later processors would be built as standalone too.
    auto standalone = std::make_unique<TAVIAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    load (*standalone, song);
    EXPECT_FLOAT_EQ (plain (*standalone, "out_gain"), 6.0f);
    EXPECT_FLOAT_EQ (plain (*standalone, "phase_mode"), 2.0f);
    // The default is looked up by a zero-based band index, so b2 is band 1.
    EXPECT_NEAR (plain (*standalone, "b2_freq"), defaultBandFrequency (1), 0.5f);
}

TEST_F (StateChunk, LengthBeyondTheDataStillLoadsWhatIsThere)
{
    setPlain (*p, "b3_gain", 5.0f);
    auto song = save (*p);
    auto* bytes = static_cast<std::uint8_t*> (song.getData());
    // The length field is little-endian, so these bytes say 0x0fffffff, or 268435455. That is
    // positive but far beyond the data, and the text itself is still whole, so the song must load.
    bytes[4] = 0xff; bytes[5] = 0xff; bytes[6] = 0xff; bytes[7] = 0x0f;

    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, song);
    EXPECT_FLOAT_EQ (plain (*q, "b3_gain"), 5.0f);
}

//==============================================================================
TEST_F (StateChunk, OldStatesAreRenumbered)
{
    auto xml = xmlOf (save (*p));
    // Without this mark the freshly saved chunk counts as an old one, which is what starts the
    // renumbering under test.
    xml->removeAttribute ("modIdsV");
    // Ids from 15 upwards move up by one, since 15 now belongs to the spectral module: 15 becomes
    // 16, 20 becomes 21 and 3 stays. The entry that starts with x has no number and must pass
    // through as it is.
    xml->setAttribute ("modAuto", "3:1:0.0000-4.0000;15:1:1.0000-2.0000;20:0:5.0000-6.0000;x:1:0-1");
    xml->setAttribute ("modAutoBands", "15:3;2:7;9");
    xml->setAttribute ("advLayoutInst", "0,1,14,15|16");

    // Band 1 had the spectral module on, band 2 had it off.
    for (auto* param : xml->getChildIterator())
    {
        // Both bands get the same dynamic range, but only band 1 has its spectral switch set, so
        // only band 1 may have its values carried over.
        const auto id = param->getStringAttribute ("id");
        if (id == "b1_spec")      param->setAttribute ("value", 1.0);
        if (id == "b1_dyn_range") param->setAttribute ("value", -10.0);
        if (id == "b1_dyn_rel")   param->setAttribute ("value", 30.0);
        if (id == "b2_dyn_range") param->setAttribute ("value", -10.0);
    }

    load (*p, chunkOf (*xml));
    const auto& s = p->parameters.state;

    EXPECT_EQ ((int) s["modIdsV"], 2);
    EXPECT_EQ (s["modAuto"].toString(), juce::String ("3:1:0.0000-4.0000;16:1:1.0000-2.0000;21:0:5.0000-6.0000;x:1:0-1"));
    EXPECT_EQ (s["modAutoBands"].toString(), juce::String ("16:3;2:7;9"));
    EXPECT_EQ (s["advLayoutInst"].toString(), juce::String ("0,15,1,14,16|17"));

    EXPECT_TRUE (p->modAutoLanes[16].enabled);
    // Lane 15 must end up empty: the old entry is moved to 16, not copied.
    EXPECT_EQ (p->modAutoLanes[15].count, 0);
    EXPECT_EQ (p->modAutoLanes[21].count, 1);
    EXPECT_EQ (p->modAutoBands[16].load(), 3);
    EXPECT_EQ (p->modAutoBands[15].load(), -1);
    EXPECT_EQ (p->modAutoBands[2].load(), 7);

    // The old range of -10 becomes an amount of 10, and the old release of 30 becomes a speed of
    // 100.
    EXPECT_FLOAT_EQ (plain (*p, "b1_spec_amt"), 10.0f);
    EXPECT_FLOAT_EQ (plain (*p, "b1_spec_speed"), 100.0f);
    EXPECT_FLOAT_EQ (plain (*p, "b2_spec_amt"), 6.0f);      // spectral off: untouched
    EXPECT_FLOAT_EQ (plain (*p, "b2_spec_speed"), 50.0f);

    // Loaded again, it is current and is not moved a second time.
    load (*p, save (*p));
    // A second renumbering would have turned 16 into 17 and added another 15.
    EXPECT_EQ (p->parameters.state["advLayoutInst"].toString(), juce::String ("0,15,1,14,16|17"));
    EXPECT_EQ (p->modAutoBands[16].load(), 3);
}

struct LayoutCase { const char* before; const char* after; };
class LayoutRenumbering : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (LayoutRenumbering, MovesIdsAndPlacesSpectral)
{
    // Calls the renumbering on bare text, without a processor, so a failing case points at the
    // text handling alone.
    EXPECT_EQ (statechunk::renumberLayoutInstances (GetParam().before), juce::String (GetParam().after));
}

// Ids from 15 upwards go up by one, then 15 is put into the part before the bar: in front of id 1
// if it is there, otherwise at the end of that part. So 1,14|15 becomes 15,1,14|16, while
// 14,2|3,14 has no 1 and becomes 14,2,15|3,14. Spaces and empty entries are dropped on the way.
INSTANTIATE_TEST_SUITE_P (Texts, LayoutRenumbering, ::testing::Values (
    LayoutCase { "0,1,14,15|16", "0,15,1,14,16|17" },
    LayoutCase { "3,4",          "3,4,15" },
    LayoutCase { "1,14|15",      "15,1,14|16" },
    LayoutCase { " 2 , ,1|",     "2,15,1|" },
    LayoutCase { "14,2|3,14",    "14,2,15|3,14" }));

TEST_F (StateChunk, SpectralSpeedFollowsTheOldRelease)
{
    // A release of 800 gives speed 0 and one of 30 gives 100. The values 5 and 2000 lie outside
    // that span and must stay at the nearer end instead of running past it.
    struct { float release; float speed; } cases[] { { 800.0f, 0.0f }, { 30.0f, 100.0f }, { 5.0f, 100.0f }, { 2000.0f, 0.0f } };
    for (const auto& c : cases)
    {
        // Each pass saves the same processor again, which writes the current mark, so the mark has
        // to be removed every time for the conversion to run.
        auto xml = xmlOf (save (*p));
        xml->removeAttribute ("modIdsV");
        for (auto* param : xml->getChildIterator())
        {
            if (param->getStringAttribute ("id") == "b5_spec")   param->setAttribute ("value", 1.0);
            if (param->getStringAttribute ("id") == "b5_dyn_rel") param->setAttribute ("value", c.release);
        }
        load (*p, chunkOf (*xml));
        EXPECT_NEAR (plain (*p, "b5_spec_speed"), c.speed, 0.05f) << c.release;
    }
}

TEST_F (StateChunk, ModAutoBandsEntriesAreCheckedOneByOne)
{
    auto xml = xmlOf (save (*p));
    // Good and bad entries are mixed on purpose: 47:99 must be read although entries before it are
    // broken, and slot 3 must end at 12 although 3:120 comes first. The 7 without a colon and the
    // 5 with nan leave their slots at -1.
    xml->setAttribute ("modAutoBands", "3:120;-1:5;7;3x:4;5:nan;47:99;3:12");
    load (*p, chunkOf (*xml));
    EXPECT_EQ (p->modAutoBands[3].load(), 12);
    EXPECT_EQ (p->modAutoBands[47].load(), 99);
    EXPECT_EQ (p->modAutoBands[7].load(), -1);
    EXPECT_EQ (p->modAutoBands[5].load(), -1);
}

//==============================================================================
TEST_F (StateChunk, StandaloneLoadStartsFromFreshBands)
{
    fillSong (*p);
    const auto song = save (*p);

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    auto standalone = std::make_unique<TAVIAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    // Makes sure the type really took effect, as the checks below would otherwise be made on a
    // plug-in.
    ASSERT_EQ (standalone->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    load (*standalone, song);
    for (auto* param : standalone->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        // Only band parameters are expected at their defaults; others, such as the output gain,
        // keep the song's values.
        if (statechunk::isBandParameterId (ranged->getParameterID()))
            ASSERT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
    }

    const auto& s = standalone->parameters.state;
    EXPECT_FALSE ((bool) s["phaseView"]);
    for (const char* gone : { "preset", "advLayoutInst", "advInstBands" })
        EXPECT_FALSE (s.hasProperty (gone)) << gone;
    EXPECT_TRUE (standalone->linkSet.getLinkList().empty());
    // The filters exist both as a child of the tree and in the customFilters store. Both must be
    // cleared, or the next save and the live filters would disagree.
    EXPECT_FALSE (s.getChildWithName ("CUSTOMF").isValid());
    EXPECT_EQ (standalone->customFilters.read (7).layerCount, 0);
    EXPECT_EQ (standalone->customFilters.getName (7), juce::String());
    EXPECT_EQ ((int) s["rackBays"], 5);           // the rest of the song stays

    // The plug-in restores the same chunk as saved.
    auto plugin = std::make_unique<TAVIAudioProcessor>();
    // Loading the same chunk as a plug-in shows that the song did hold these parts, so their
    // absence above comes from the standalone reset.
    load (*plugin, song);
    EXPECT_EQ (plugin->linkSet.getLinkList().size(), 2u);
    EXPECT_EQ (plugin->parameters.state["preset"].toString(), juce::String ("U:My song"));
    EXPECT_EQ (plugin->customFilters.getName (7), juce::String ("Bright"));
    EXPECT_TRUE ((bool) plugin->parameters.state["phaseView"]);
}

TEST_F (StateChunk, AppearanceFileWinsOverTheSong)
{
    fillSong (*p);
    const auto song = save (*p);

    juce::ValueTree look ("STATE");
    look.setProperty ("bgPath", "/file/wins.png", nullptr);
    // The file is written before q is built and loaded, and holds colours and a path that differ
    // from those in fillSong, so the checks can tell which source won.
    saveAppearance (0xff000001u, 0xff000002u, look);

    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, song);
    EXPECT_EQ (q->specColA.load(), 0xff000001u);
    EXPECT_EQ (q->parameters.state["bgPath"].toString(), juce::String ("/file/wins.png"));
    EXPECT_EQ (q->parameters.state["advLayout2"].toString(), juce::String ("0,1|2"));   // empty in the file
}

//==============================================================================
namespace
{
    // Builds a chunk whose magic and length need not fit its text. keepBytes cuts the finished
    // block, header included, to that many bytes; a negative value leaves it whole.
    juce::MemoryBlock withHeader (std::uint32_t magic, std::int32_t length, const juce::String& text, int keepBytes = -1)
    {
        juce::MemoryBlock block;
        {
            // The braces matter: the stream's destructor trims the block to the bytes written, so
            // the stream must be gone before setSize cuts the block.
            juce::MemoryOutputStream out (block, false);
            out.writeInt ((int) magic);
            out.writeInt (length);
            out.writeText (text, false, false, nullptr);
            out.writeByte (0);
        }
        if (keepBytes >= 0)
            block.setSize ((size_t) keepBytes);
        return block;
    }
}

// One kind of damage. make receives the chunk just saved from the processor under test and returns
// what the host hands back.
struct BadChunkCase
{
    const char* name;
    bool refused;   // refused whole; otherwise only the damaged fields are skipped
    std::function<juce::MemoryBlock (const juce::MemoryBlock& good)> make;
};

class BadChunk : public StateChunk, public ::testing::WithParamInterface<BadChunkCase> {};

TEST_P (BadChunk, LeavesTheCurrentStateUnchanged)
{
    fillSong (*p);
    const auto before = save (*p);
    // These copies are taken before the load, because the test compares the live lanes, links and
    // filter as well as the saved bytes.
    const auto lanesBefore = p->modAutoLanes;
    const auto linksBefore = p->linkSet.getLinkList();
    const auto filterBefore = p->customFilters.read (7);

    std::vector<float> valuesBefore;
    for (auto* param : p->getParameters())
        valuesBefore.push_back (param->getValue());
    // Atomics cannot be copied as a container, so their values are read out one at a time.
    std::vector<int> bandsBefore;
    for (const auto& b : p->modAutoBands)
        bandsBefore.push_back (b.load());

    // The damaged chunk is made from the processor's own state, so fields that are still readable
    // load the values already there. That is why nothing may change even when the chunk is only
    // partly refused.
    const auto bad = GetParam().make (before);
    p->setStateInformation (bad.getData(), (int) bad.getSize());

    // A chunk that is applied in part may leave its odd text in the tree, so equal bytes are
    // required only for chunks refused whole. The live values below must match in both cases.
    if (GetParam().refused)
        EXPECT_EQ (save (*p), before);

    const auto& params = p->getParameters();
    for (int i = 0; i < params.size(); ++i)
        ASSERT_EQ (params[i]->getValue(), valuesBefore[(size_t) i]) << i;

    EXPECT_TRUE (sameLanes (p->modAutoLanes, lanesBefore));
    ASSERT_EQ (p->linkSet.getLinkList().size(), linksBefore.size());
    for (size_t i = 0; i < linksBefore.size(); ++i)
    {
        EXPECT_TRUE (links::isSameLink (p->linkSet.getLinkList()[i], linksBefore[i]));
        EXPECT_EQ (p->linkSet.getLinkList()[i].amt, linksBefore[i].amt);
    }
    EXPECT_TRUE (sameDefBytes (p->customFilters.read (7), filterBefore));
    EXPECT_EQ (p->customFilters.getName (7), juce::String ("Bright"));
    EXPECT_EQ (p->specColA.load(), 0xff112233u);
    for (size_t i = 0; i < bandsBefore.size(); ++i)
        EXPECT_EQ (p->modAutoBands[i].load(), bandsBefore[i]) << i;
}

// Damages a parsed copy and writes it out again, so header and XML stay valid and only the chosen
// fields are bad. The chunk passed in must parse, as the result is used unchecked.
static juce::MemoryBlock injected (const juce::MemoryBlock& good, const std::function<void (juce::XmlElement&)>& damage)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
    damage (*xml);
    juce::MemoryBlock block;
    statechunk::writeChunk (*xml, block);
    return block;
}

/** The good chunk with raw bytes put at the start of the first parameter's value, as a
    damaged song file holds them. */
static juce::MemoryBlock withBytesInAValue (const juce::MemoryBlock& good, const std::string& bytes)
{
    // Skips the 8 header bytes and leaves out the closing zero, 9 bytes in all, so the text can
    // grow and be framed again with its new length.
    std::string text (static_cast<const char*> (good.getData()) + 8, good.getSize() - 9);
    // The search for the value starts at the first PARAM element, so an attribute of the root
    // cannot be hit. The 7 added below is the length of the searched text, which puts the bytes
    // right after the opening quote.
    const auto at = text.find ("value=\"", text.find ("<PARAM"));
    text.insert (at + 7, bytes);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt ((int) statechunk::magic);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

static juce::String goodText (const juce::MemoryBlock& good)
{
    return juce::String::fromUTF8 (static_cast<const char*> (good.getData()) + 8, (int) good.getSize() - 9);
}

// Cases marked true break the frame or the document as a whole, and the load must leave everything
// alone. Those marked false are readable chunks with a few bad fields, or a good chunk beside a
// bad file.
INSTANTIATE_TEST_SUITE_P (Table, BadChunk, ::testing::Values (
    BadChunkCase { "Empty", true,          [] (const juce::MemoryBlock&) { return juce::MemoryBlock(); } },
    BadChunkCase { "HeaderOnly", true,     [] (const juce::MemoryBlock& g) { return juce::MemoryBlock (g.getData(), 8); } },
    BadChunkCase { "Truncated", true,      [] (const juce::MemoryBlock& g) { return juce::MemoryBlock (g.getData(), g.getSize() / 2); } },
    BadChunkCase { "TruncatedOneByteShort", true, [] (const juce::MemoryBlock& g) { return juce::MemoryBlock (g.getData(), g.getSize() - 12); } },
    BadChunkCase { "OversizedLengthOfCutText", true, [] (const juce::MemoryBlock& g) {
        // The length is the largest a signed 32-bit field can hold, and the block is then cut to a
        // third. Limiting the length to the data present is not enough here, since the XML stops
        // in the middle.
        return withHeader (statechunk::magic, 0x7fffffff, goodText (g), (int) g.getSize() / 3); } },
    BadChunkCase { "ZeroLength", true,     [] (const juce::MemoryBlock& g) { return withHeader (statechunk::magic, 0, goodText (g)); } },
    BadChunkCase { "NegativeLength", true, [] (const juce::MemoryBlock& g) { return withHeader (statechunk::magic, -5, goodText (g)); } },
    BadChunkCase { "WrongMagic", true,     [] (const juce::MemoryBlock& g) { return withHeader (0x21324357, (int) g.getSize() - 9, goodText (g)); } },
    BadChunkCase { "WrongRoot", true,      [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) { x.setTagName ("NOTSTATE"); }); } },
    BadChunkCase { "MalformedXml", true,   [] (const juce::MemoryBlock&) { return chunkOfText ("<STATE modIdsV=\"2\"><PARAM id=\"b1_gain\" value=\"3\"></STATE>"); } },
    BadChunkCase { "NotXmlAtAll", true,    [] (const juce::MemoryBlock&) { return chunkOfText ("\xff\xfe garbage \x01\x02 <<<>>>"); } },
    // Found by fuzzing: JUCE's parser never returned on these bytes inside a value.
    BadChunkCase { "StrayBytesInAValue", true, [] (const juce::MemoryBlock& g) { return withBytesInAValue (g, "\xa3\xa6"); } },
    BadChunkCase { "OverlongQuoteInAValue", true, [] (const juce::MemoryBlock& g) { return withBytesInAValue (g, "\xc0\xa2"); } },
    BadChunkCase { "SurrogateInAValue", true, [] (const juce::MemoryBlock& g) { return withBytesInAValue (g, "\xed\xa0\x80"); } },
    BadChunkCase { "HexReferenceCutShort", true, [] (const juce::MemoryBlock& g) { return withBytesInAValue (g, "&#x\"/>"); } },
    BadChunkCase { "SelfNamingEntity", true, [] (const juce::MemoryBlock&) {
        // The entity contains a reference to itself, so expanding it would never come to an end.
        return chunkOfText ("<!DOCTYPE STATE [<!ENTITY e \"x&e;\">]><STATE modIdsV=\"2\" preset=\"&e;\"/>"); } },
    BadChunkCase { "DeepNesting", true,    [] (const juce::MemoryBlock&) {
        // The tags are balanced, so only the depth of 200000 is wrong. A parser that recurses once
        // per level could run out of stack on it.
        return chunkOfText ("<STATE>" + juce::String::repeatedString ("<a>", 200000)
                            + juce::String::repeatedString ("</a>", 200000) + "</STATE>"); } },
    BadChunkCase { "NanParameterValues", false, [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) {
        for (auto* c : x.getChildIterator())
        {
            // The four texts cover not-a-number, both infinities and 1e999, which is written as an
            // ordinary number but is too large for a double.
            if (c->getStringAttribute ("id") == "b1_gain")  c->setAttribute ("value", "nan");
            if (c->getStringAttribute ("id") == "b2_freq")  c->setAttribute ("value", "inf");
            if (c->getStringAttribute ("id") == "in_gain")  c->setAttribute ("value", "-inf");
            if (c->getStringAttribute ("id") == "b3_q")     c->setAttribute ("value", "1e999");
        } }); } },
    BadChunkCase { "NanInModAuto", false,   [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) {
        // The bad entries are added after the good ones, so the song's own lanes must still be
        // read. Lane 3 is named again with unusable ranges, and that must not wipe or widen the
        // range it has.
        x.setAttribute ("modAuto", x.getStringAttribute ("modAuto") + ";3:1:nan-9.0000,1.0000-inf;x:1:0-9;60:1:0-9"); }); } },
    BadChunkCase { "NanInModAutoBands", false, [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) {
        // Slots 4 and 5 have no entry in the song, so they must stay at -1 and not turn into 0 or
        // some other number.
        x.setAttribute ("modAutoBands", x.getStringAttribute ("modAutoBands") + ";4:nan;5:inf;nan:6"); }); } },
    BadChunkCase { "NanInLinks", false,     [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) {
        // The LINKS child is there because fillSong made two links. The three added ones lack
        // their ends, have an unreadable end or have an infinite amount; all must be dropped so
        // that the count stays at two.
        auto* linksXml = x.getChildByName ("LINKS");
        linksXml->createNewChildElement ("LINK")->setAttribute ("amt", "nan");
        auto* l = linksXml->createNewChildElement ("LINK");
        l->setAttribute ("out", "nan"); l->setAttribute ("sb", 1); l->setAttribute ("in", 28); l->setAttribute ("db", 2);
        auto* m = linksXml->createNewChildElement ("LINK");
        m->setAttribute ("out", 0); m->setAttribute ("sb", 1); m->setAttribute ("in", 28); m->setAttribute ("db", 2);
        m->setAttribute ("amt", "inf"); }); } },
    BadChunkCase { "NanInCustomFilterText", false, [] (const juce::MemoryBlock& g) { return injected (g, [] (juce::XmlElement& x) {
        // CUSTOMF exists because fillSong stored a filter. The added band has no usable slot
        // number, and the filter in slot 7 must come through unharmed.
        auto* band = x.getChildByName ("CUSTOMF")->createNewChildElement ("BAND");
        band->setAttribute ("band", "nan");
        band->setAttribute ("n", 1);
        band->setAttribute ("l0", "nan nan nan nan nan nan"); }); } },
    BadChunkCase { "NanColourInFile", false, [] (const juce::MemoryBlock& g) {
        // A broken appearance file beside the song changes nothing either.
        appearanceSettingsFile().getParentDirectory().createDirectory();
        // The chunk is returned untouched; the damage is in the file, whose unreadable colour must
        // not replace the 0xff112233 of the song.
        appearanceSettingsFile().replaceWithText ("<PROPERTIES><VALUE name=\"specColA\" val=\"nan\"/></PROPERTIES>");
        return g; } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (StateChunk, AColourThatIsNotANumberReadsAsTheDefault)
{
    auto xml = xmlOf (save (*p));
    xml->setAttribute ("specColA", "nan");
    // The digits alone would be 0xffeeeeee, so reading the leading number and ignoring the x would
    // show up as the wrong colour below.
    xml->setAttribute ("specColB", "4293848814x");
    // Starts from a value that is not the default, so the check proves that the load wrote the
    // colour.
    p->specColA.store (1);
    load (*p, chunkOf (*xml));
    EXPECT_EQ (p->specColA.load(), 0xffeeeeeeu);
    EXPECT_EQ (ProcessorTestHook::specColB (*p).load(), 0xffb4b4bcu);
}

TEST_F (StateChunk, NullAndNegativeSizesAreRefused)
{
    const auto before = save (*p);
    // Covers a null pointer with a plausible size, then a good pointer with a negative and a zero
    // size. Each call must return without touching the state.
    p->setStateInformation (nullptr, 100);
    p->setStateInformation (before.getData(), -1);
    p->setStateInformation (before.getData(), 0);
    EXPECT_EQ (save (*p), before);
}

TEST_F (StateChunk, NanInACustomFilterElementNeverReachesTheStore)
{
    auto xml = xmlOf (save (*p));
    auto* customf = xml->createNewChildElement ("CUSTOMF");
    auto* band = customf->createNewChildElement ("BAND");
    band->setAttribute ("band", 9);
    band->setAttribute ("n", 1);
    // The slot number and the count are valid here, so the band is accepted and its broken numbers
    // have to be replaced one by one.
    band->setAttribute ("l0", "nan inf -inf nan nan 3");
    band->setAttribute ("pts", "nan:1 0:inf");
    band->setAttribute ("bank", "0:nan:inf:nan");
    load (*p, chunkOf (*xml));

    const auto def = p->customFilters.read (9);
    ASSERT_EQ (def.layerCount, 1);
    EXPECT_FLOAT_EQ (def.layers[0].position, 0.0f);
    // An unusable q becomes 0.1 and not 0, while the position above falls back to 0.
    EXPECT_FLOAT_EQ (def.layers[0].q, 0.1f);
    // Points and bank entries are kept with finite numbers put in, unlike broken links, which are
    // dropped.
    ASSERT_EQ (def.pointCount, 2);
    ASSERT_EQ (def.bankCount, 1);
    EXPECT_TRUE (std::isfinite (def.bank[0].gain) && std::isfinite (def.bank[0].q) && std::isfinite (def.bank[0].position));
    // In the text nan:1 0:inf the bad numbers are the x of the first point and the y of the
    // second, so those two are checked.
    EXPECT_TRUE (std::isfinite (def.points[0].x) && std::isfinite (def.points[1].y));
}
