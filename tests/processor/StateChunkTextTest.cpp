// The save and load paths write and read a song's text themselves and take a loaded
// song over in place. Every song must come out as the very bytes JUCE's own path gives:
// its XmlElement writer for a save, and its parser, ValueTree::fromXml and a replaced
// tree for a load. Each case compares the two paths on the same song.

#include "processor/StateChunkText.h"
#include "parameters/ParameterLayout.h"
#include "processor/StateChunk.h"
#include "processor/StateChunkIo.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** JUCE's own chunk of a tree: createXml, then writeTo on one line. */
    juce::MemoryBlock jucesChunk (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        statechunk::writeChunk (*tree.createXml(), block);
        return block;
    }

    juce::String text (const juce::MemoryBlock& chunk)
    {
        return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    }

    /** Where two chunks part, for a failure message. */
    std::string firstDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
    {
        const auto x = a.toString().toStdString(), y = b.toString().toStdString();
        size_t i = 0;
        while (i < x.size() && i < y.size() && x[i] == y[i])
            ++i;
        const auto from = i > 40 ? i - 40 : 0;
        return "at byte " + std::to_string (i) + ": ..." + x.substr (from, 80) + "\n  vs ..." + y.substr (from, 80);
    }

    /** The same tree as JUCE's indented text, which only JUCE's parser reads. */
    juce::MemoryBlock indentedChunk (const juce::MemoryBlock& chunk)
    {
        const auto xml = juce::parseXML (text (chunk));
        const auto indented = xml->toString().toStdString();
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt ((int) statechunk::magic);
        out.writeInt ((int) indented.size());
        out.write (indented.data(), indented.size());
        out.writeByte (0);
        out.flush();
        return block;
    }

    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** Every parameter at a random legal value, some root properties, links and a drawn filter. */
    void randomSong (TAVIAudioProcessor& p, int seed)
    {
        juce::Random rng (seed);
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (rng.nextInt (3) == 0)
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (rng.nextFloat())));
        auto& s = p.parameters.state;
        s.setProperty ("rackBays", 1 + rng.nextInt (8), nullptr);
        s.setProperty ("bgOpacity", rng.nextDouble(), nullptr);
        s.setProperty ("anaOn", rng.nextBool(), nullptr);
        CustomFilterDef def;
        def.pointCount = 2;
        def.points[0] = { -1.0f, rng.nextFloat() };
        def.points[1] = { 1.5f, -3.0f };
        p.customFilters.store (p.parameters.state, rng.nextInt (100), def, "Drawn " + juce::String (seed));
    }

    /** Text every writer must escape as JUCE does: quotes, markup, new lines, controls,
        characters beyond ASCII. */
    juce::String awkwardText()
    {
        juce::String s ("U:\"<&>' \t\r\n\\ ");
        for (juce::juce_wchar c : { 1, 31, 127, 128, 233, 0x20ac, 0xfffd, 0x1f600, 0x10ffff })
            s += juce::String::charToString (c);
        return s;
    }

    std::vector<float> valuesOf (TAVIAudioProcessor& p)
    {
        std::vector<float> v;
        for (auto* param : p.getParameters())
            v.push_back (param->getValue());
        return v;
    }
}

class StateChunkText : public ::testing::Test
{
protected:
    TempAppData appData;
};

//==============================================================================
TEST_F (StateChunkText, TreesAreWrittenAsJucesWriterWritesThem)
{
    std::vector<std::function<juce::ValueTree()>> trees {
        [] { return std::make_unique<TAVIAudioProcessor>()->parameters.copyState(); },
        [] { auto p = std::make_unique<TAVIAudioProcessor>(); randomSong (*p, 1); return p->parameters.copyState(); },
        [] { auto p = std::make_unique<TAVIAudioProcessor>(); randomSong (*p, 2);
             p->parameters.state.setProperty ("preset", awkwardText(), nullptr);
             return p->parameters.copyState(); },
        [] {
            // Values of every kind a tree can hold, and elements with and without children.
            juce::ValueTree t ("STATE");
            t.setProperty ("int", 42, nullptr).setProperty ("negative", -1118482, nullptr).setProperty ("yes", true, nullptr)
             .setProperty ("huge", 1.0e300, nullptr).setProperty ("tiny", 4.9e-324, nullptr).setProperty ("third", 1.0 / 3.0, nullptr)
             .setProperty ("int64", (juce::int64) 1 << 40, nullptr).setProperty ("empty", juce::String(), nullptr)
             .setProperty ("text", awkwardText(), nullptr);
            juce::ValueTree inner ("INNER");
            inner.setProperty ("x", 0.1f, nullptr);
            inner.appendChild (juce::ValueTree ("LEAF"), nullptr);
            t.appendChild (inner, nullptr);
            t.appendChild (juce::ValueTree ("EMPTY"), nullptr);
            return t;
        }
    };

    statechunk::NumberTexts numbers;
    for (size_t i = 0; i < trees.size(); ++i)
    {
        const auto tree = trees[i]();
        juce::MemoryBlock ours;
        statechunk::writeTreeChunk (tree, ours, &numbers);
        EXPECT_EQ (ours, jucesChunk (tree)) << "tree " << i;
    }
}

TEST_F (StateChunkText, TheLiveTreeIsWrittenAsAFlushedCopy)
{
    // Parameter values the tree has not heard of yet (as after host automation), a tree
    // loaded from text, a parameter whose value lands between two steps, a parameter
    // child without a value: the live write speaks for each as the flush would.
    std::vector<std::function<void (TAVIAudioProcessor&)>> histories {
        [] (TAVIAudioProcessor&) {},
        [] (TAVIAudioProcessor& p) { randomSong (p, 3); },
        [] (TAVIAudioProcessor& p) { randomSong (p, 4); load (p, save (p)); setPlain (p, "b2_gain", -3.7f); },
        [] (TAVIAudioProcessor& p) {
            auto song = std::make_unique<TAVIAudioProcessor>();
            randomSong (*song, 5);
            load (p, save (*song));
            p.parameters.getParameter ("b1_freq")->setValue (0.3f);   // unheard by the tree state
        },
    };

    for (size_t i = 0; i < histories.size(); ++i)
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        histories[i] (*p);
        statechunk::StateTables tables (p->parameters);
        juce::MemoryBlock live;
        ASSERT_TRUE (statechunk::writeLiveChunk (p->parameters.state, tables, live)) << i;
        const auto juces = jucesChunk (p->parameters.copyState());
        EXPECT_EQ (live, juces) << "history " << i << " " << firstDifference (live, juces);
    }
}

TEST_F (StateChunkText, ATreeTheLiveWriteCannotSpeakForIsLeftToTheCopy)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    juce::ValueTree twin ("PARAM");
    twin.setProperty ("id", "b1_gain", nullptr).setProperty ("value", 3.0, nullptr);
    p->parameters.state.appendChild (twin, nullptr);

    statechunk::StateTables tables (p->parameters);
    juce::MemoryBlock untouched;
    EXPECT_FALSE (statechunk::writeLiveChunk (p->parameters.state, tables, untouched));
    EXPECT_EQ (untouched.getSize(), 0u);
    EXPECT_EQ (save (*p), jucesChunk (p->parameters.copyState()));

    // A parameter child without a value: whether a flush gives it one depends on whether
    // its parameter moved, which only the tree state knows.
    auto q = std::make_unique<TAVIAudioProcessor>();
    for (auto child : q->parameters.state)
        if (child.getProperty ("id").toString() == "b4_q")
            child.removeProperty ("value", nullptr);
    statechunk::StateTables qTables (q->parameters);
    EXPECT_FALSE (statechunk::writeLiveChunk (q->parameters.state, qTables, untouched));
    EXPECT_EQ (save (*q), jucesChunk (q->parameters.copyState()));
}

//==============================================================================
TEST_F (StateChunkText, SavedTextReadsAsJucesParserReadsIt)
{
    for (int seed : { 6, 7 })
    {
        auto p = std::make_unique<TAVIAudioProcessor>();
        randomSong (*p, seed);
        p->parameters.state.setProperty ("preset", awkwardText(), nullptr);
        const auto chunk = save (*p);

        statechunk::SavedText saved;
        const auto t = text (chunk).toStdString();
        ASSERT_TRUE (saved.read (t.data(), t.size())) << "the save path's own text is in the saved form";
        const auto ours = saved.takeTree();
        const auto jucesTree = juce::ValueTree::fromXml (*juce::parseXML (text (chunk)));
        EXPECT_EQ (jucesChunk (ours), jucesChunk (jucesTree)) << seed;
        EXPECT_EQ (jucesChunk (statechunk::readChunkTree (chunk.getData(), (int) chunk.getSize())), jucesChunk (jucesTree));
    }

    // Text in any other form goes to JUCE's parser and gives its tree.
    auto p = std::make_unique<TAVIAudioProcessor>();
    const auto indented = indentedChunk (save (*p));
    statechunk::SavedText saved;
    const auto t = text (indented).toStdString();
    EXPECT_FALSE (saved.read (t.data(), t.size()));
    EXPECT_EQ (jucesChunk (statechunk::readChunkTree (indented.getData(), (int) indented.getSize())),
               jucesChunk (juce::ValueTree::fromXml (*juce::parseXML (text (indented)))));
}

//==============================================================================
// A song loaded in place and the same song loaded by replacing the tree (its indented
// text, which only JUCE's parser reads) leave the same parameters and save the same bytes.
struct LoadCase
{
    const char* name;
    std::function<void (TAVIAudioProcessor&)> before;              // the processor's history
    std::function<juce::MemoryBlock (TAVIAudioProcessor&)> chunk;   // what it then loads
};

void PrintTo (const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadInPlace : public ::testing::TestWithParam<LoadCase> {};

TEST_P (LoadInPlace, LeavesWhatAReplacedTreeLeaves)
{
    TempAppData appData;
    const auto& c = GetParam();
    auto inPlace = std::make_unique<TAVIAudioProcessor>();
    auto replaced = std::make_unique<TAVIAudioProcessor>();
    c.before (*inPlace);
    c.before (*replaced);

    const auto chunk = c.chunk (*inPlace);
    load (*inPlace, chunk);
    load (*replaced, indentedChunk (chunk));

    EXPECT_EQ (valuesOf (*inPlace), valuesOf (*replaced));
    const auto& params = inPlace->getParameters();
    for (int i = 0; i < params.size(); ++i)
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (params[i])->getParameterID();
        ASSERT_EQ (inPlace->parameters.getRawParameterValue (id)->load(), replaced->parameters.getRawParameterValue (id)->load()) << id;
    }
    const auto saved = save (*inPlace), savedReplaced = save (*replaced);
    EXPECT_EQ (saved, savedReplaced) << firstDifference (saved, savedReplaced);
    const auto juces = jucesChunk (inPlace->parameters.copyState());
    EXPECT_EQ (saved, juces) << firstDifference (saved, juces);
}

namespace
{
    juce::MemoryBlock songChunk (int seed)
    {
        auto song = std::make_unique<TAVIAudioProcessor>();
        randomSong (*song, seed);
        return save (*song);
    }

    /** A chunk of a song with one of its values replaced by text. */
    juce::MemoryBlock withValue (const juce::MemoryBlock& chunk, const juce::String& id, const juce::String& value)
    {
        auto tree = juce::ValueTree::fromXml (*juce::parseXML (text (chunk)));
        for (auto child : tree)
            if (child.getProperty ("id").toString() == id)
                child.setProperty ("value", value, nullptr);
        juce::MemoryBlock block;
        statechunk::writeTreeChunk (tree, block);
        return block;
    }
}

INSTANTIATE_TEST_SUITE_P (Histories, LoadInPlace, ::testing::Values (
    LoadCase { "SongIntoAFreshProcessor", [] (TAVIAudioProcessor&) {}, [] (TAVIAudioProcessor&) { return songChunk (8); } },
    LoadCase { "DefaultsOverASong", [] (TAVIAudioProcessor& p) { randomSong (p, 9); load (p, save (p)); },
               [] (TAVIAudioProcessor&) { return save (*std::make_unique<TAVIAudioProcessor>()); } },
    LoadCase { "SongOverAnotherSong", [] (TAVIAudioProcessor& p) { load (p, songChunk (10)); },
               [] (TAVIAudioProcessor&) { return songChunk (11); } },
    LoadCase { "ItsOwnSongAfterMovesNotYetFlushed",
               [] (TAVIAudioProcessor& p) {
                   load (p, songChunk (12));
                   // A host moves parameters, one of them past the tree state's listener;
                   // neither has reached the tree yet.
                   p.parameters.getParameter ("b3_gain")->setValue (0.9f);
                   setPlain (p, "b5_freq", 5000.0f); },
               [] (TAVIAudioProcessor&) { return songChunk (12); } },
    LoadCase { "NonFiniteValuesKeepTheCurrentOnes", [] (TAVIAudioProcessor& p) { randomSong (p, 13); },
               [] (TAVIAudioProcessor&) {
                   return withValue (withValue (withValue (songChunk (14), "b1_gain", "nan"), "in_gain", "-inf"), "b2_q", "1e39"); } },
    LoadCase { "ValuesBetweenSteps", [] (TAVIAudioProcessor&) {},
               [] (TAVIAudioProcessor&) { return withValue (withValue (songChunk (15), "b1_gain", "3.55"), "b1_type", "2.5"); } },
    LoadCase { "ValuesWithBlanks", [] (TAVIAudioProcessor&) {},
               [] (TAVIAudioProcessor&) { return withValue (songChunk (16), "b1_gain", " 2.5 "); } },
    LoadCase { "RootPropertiesInAnotherOrder", [] (TAVIAudioProcessor& p) { load (p, songChunk (17)); },
               [] (TAVIAudioProcessor&) {
                   auto tree = juce::ValueTree::fromXml (*juce::parseXML (text (songChunk (18))));
                   juce::ValueTree reordered (tree.getType());
                   for (int i = tree.getNumProperties(); --i >= 0;)
                       reordered.setProperty (tree.getPropertyName (i), tree.getProperty (tree.getPropertyName (i)), nullptr);
                   reordered.setProperty ("extra", "x", nullptr);
                   while (tree.getNumChildren() > 0)
                   {
                       auto child = tree.getChild (0);
                       tree.removeChild (0, nullptr);
                       reordered.appendChild (child, nullptr);
                   }
                   juce::MemoryBlock block;
                   statechunk::writeTreeChunk (reordered, block);
                   return block; } },
    LoadCase { "ParameterChildrenInAnotherOrder", [] (TAVIAudioProcessor&) {},
               [] (TAVIAudioProcessor&) {
                   auto tree = juce::ValueTree::fromXml (*juce::parseXML (text (songChunk (19))));
                   tree.moveChild (0, tree.getNumChildren() - 1, nullptr);
                   juce::MemoryBlock block;
                   statechunk::writeTreeChunk (tree, block);
                   return block; } },
    LoadCase { "ParameterChildrenMissing", [] (TAVIAudioProcessor& p) { randomSong (p, 20); },
               [] (TAVIAudioProcessor&) {
                   auto tree = juce::ValueTree::fromXml (*juce::parseXML (text (songChunk (21))));
                   for (int i = 0; i < 40; ++i)
                       tree.removeChild (3 * i, nullptr);
                   juce::MemoryBlock block;
                   statechunk::writeTreeChunk (tree, block);
                   return block; } }),
    [] (const auto& info) { return std::string (info.param.name); });

// The live save leaves the tree unflushed; the tree state's own flush of those values
// later (its timer, or any copy of the state) is no change of the song, and the next save
// still hands out the cached chunk.
TEST_F (StateChunkText, TheTreeStatesOwnFlushAfterASaveKeepsTheCachedChunk)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    setPlain (*p, "b1_gain", 4.5f);
    const auto first = save (*p);
    EXPECT_FALSE (ProcessorTestHook::stateChanged (*p).load());

    p->parameters.copyState();   // flushes b1_gain into the tree, as the timer would
    EXPECT_FALSE (ProcessorTestHook::stateChanged (*p).load());
    EXPECT_EQ (save (*p), first);

    setPlain (*p, "b1_gain", 5.0f);
    EXPECT_TRUE (ProcessorTestHook::stateChanged (*p).load());
}
