/*
 * Unpacks a stored song, loads it into a processor and requires the next save to give back the
 * same bytes, also when the song's LINKS child is removed or emptied. Altered songs go through XML
 * and statechunk::writeChunk, so those comparisons also need that writer to match the processor's
 * own save. The remaining tests start from a fresh processor or add a link, then load the saved
 * chunk into a second processor.
 */
#include "processor/StateChunk.h"
#include "editor/modules/LinkModel.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/StateChunkIo.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

// Songs that hosts already keep must come back as the very bytes they were saved as: a
// host that compares chunks would otherwise mark a song changed the moment it is opened.
namespace
{
    // A song saved by an earlier build (see fixtures/README.md), kept gzip-compressed.
    juce::MemoryBlock savedSongChunk()
    {
        const auto file = juce::File (TAVI_TEST_FIXTURES).getChildFile ("song_state.chunk.gz");
        juce::MemoryBlock packed;
        // An unreadable file gives an empty block, which the size checks in the tests turn into a
        // failure before the load.
        if (! file.loadFileAsData (packed))
            return {};

        juce::MemoryInputStream source (packed, false);
        // The false leaves ownership of source with this function; source is declared first and so
        // outlives the stream that reads from it.
        juce::GZIPDecompressorInputStream unpacked (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
        juce::MemoryBlock chunk;
        unpacked.readIntoMemoryBlock (chunk);
        return chunk;
    }

    juce::MemoryBlock withTreeChanged (const juce::MemoryBlock& chunk, const std::function<void (juce::XmlElement&)>& change)
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
        if (xml == nullptr)
            return {};
        change (*xml);
        juce::MemoryBlock block;
        statechunk::writeChunk (*xml, block);
        return block;
    }

    void dropLinks (juce::XmlElement& xml)    { xml.deleteAllChildElementsWithTagName ("LINKS"); }
    void emptyLinks (juce::XmlElement& xml)
    {
        // Unlike dropLinks this keeps the element itself, and a song without one stays as it is.
        if (auto* links = xml.getChildByName ("LINKS"))
            links->deleteAllChildElements();
    }
}

class SavedSong : public ::testing::Test
{
protected:
    // Declared before p, so it is set up before the processor is built and torn down after it is
    // gone.
    TempAppData appData;
    std::unique_ptr<TAVIAudioProcessor> p = std::make_unique<TAVIAudioProcessor>();
};

TEST_F (SavedSong, LoadsAndSavesAgainByteForByte)
{
    const auto chunk = savedSongChunk();
    ASSERT_GT (chunk.getSize(), 1000u);

    load (*p, chunk);

    // What the song holds arrived where the audio path and the editor read it.
    EXPECT_EQ (p->parameters.getRawParameterValue ("b1_gain")->load(), 3.5f);
    EXPECT_EQ ((int) p->parameters.state["rackBays"], 2);
    EXPECT_EQ (p->parameters.getRawParameterValue ("ins1_type")->load(), 1.0f);
    // Stops the test here on a wrong count, as the next line indexes the second link.
    ASSERT_EQ (p->linkSet.getLinkList().size(), 2u);
    EXPECT_EQ (p->linkSet.getLinkList()[1].in, 31);
    EXPECT_EQ (p->customFilters.getName (3), juce::String ("Air lift"));
    EXPECT_EQ (p->customFilters.read (3).layerCount, 2);
    EXPECT_TRUE (p->modAutoLanes[3].enabled);

    EXPECT_EQ (save (*p), chunk);
}

namespace
{
    struct LinksChildCase
    {
        const char* name;
        void (*change) (juce::XmlElement&);
        bool childAfterwards;
    };

    // GoogleTest finds this by its name and prints the case name instead of the raw bytes of the
    // struct.
    void PrintTo (const LinksChildCase& c, std::ostream* os) { *os << c.name; }
}

class SavedSongLinks : public SavedSong, public ::testing::WithParamInterface<LinksChildCase> {};

TEST_P (SavedSongLinks, ComeBackAsTheyWereStored)
{
    const auto chunk = withTreeChanged (savedSongChunk(), GetParam().change);
    ASSERT_GT (chunk.getSize(), 1000u);

    load (*p, chunk);
    EXPECT_TRUE (p->linkSet.getLinkList().empty());
    // Both songs hold no links, but the tree must still tell a missing child from an empty one, or
    // the save below would differ.
    EXPECT_EQ (p->parameters.state.getChildWithName ("LINKS").isValid(), GetParam().childAfterwards);
    EXPECT_EQ (save (*p), chunk);
}

INSTANTIATE_TEST_SUITE_P (Chunks, SavedSongLinks, ::testing::Values (
    LinksChildCase { "WithoutLinksChild", dropLinks, false },
    LinksChildCase { "WithEmptyLinksChild", emptyLinks, true }),
    [] (const auto& c) { return std::string (c.param.name); });

TEST_F (SavedSong, FreshProcessorSavesTheSameChunkAfterALoad)
{
    const auto first = save (*p);
    ASSERT_EQ (withTreeChanged (first, dropLinks), first);   // no links yet, no child

    TempAppData otherFolder;
    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, first);
    EXPECT_EQ (save (*q), first);
}

TEST_F (SavedSong, ALinkAddedAfterLoadingASongWithoutLinksIsSaved)
{
    load (*p, withTreeChanged (savedSongChunk(), dropLinks));

    links::Link link (1, 4, 0, 2, 0.4f);
    // Validating also puts the link into p's linkSet, which is why the save that follows contains
    // it.
    ASSERT_TRUE (links::LinkModel (p->linkSet).validateLink (link, nullptr));
    const auto withLink = save (*p);

    TempAppData otherFolder;
    auto q = std::make_unique<TAVIAudioProcessor>();
    load (*q, withLink);
    ASSERT_EQ (q->linkSet.getLinkList().size(), 1u);
    EXPECT_TRUE (links::isSameLink (q->linkSet.getLinkList()[0], link));
}
