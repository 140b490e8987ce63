#include "processor/StateChunk.h"

#include "parameters/ParameterLayout.h"
#include "platform/StrictText.h"
#include "presets/CustomFilterStore.h"
#include "processor/AppearanceSettings.h"
#include "processor/ModAutoLane.h"
#include "processor/ParameterTreeLock.h"
#include "processor/StateAdoption.h"
#include "processor/StateChunkText.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

//==============================================================================
namespace statechunk
{
    namespace
    {
        const juce::Identifier paramType { "PARAM" };
        const juce::Identifier valueKey { "value" };
    }

    void writeChunk (const juce::XmlElement& xml, juce::MemoryBlock& dest)
    {
        // The same bytes as JUCE's copyXmlToBinary, so that any JUCE host reader can load
        // them: magic, length placeholder, the single-line text, a zero byte.
        dest.reset();
        {
            juce::MemoryOutputStream out (dest, false);
            out.writeInt ((int) magic);
            out.writeInt (0);
            xml.writeTo (out, juce::XmlElement::TextFormat().singleLine());
            out.writeByte (0);
        }

        const auto length = (std::uint32_t) (dest.getSize() - 9);
        auto* bytes = static_cast<std::uint8_t*> (dest.getData());
        bytes[4] = (std::uint8_t) (length & 0xff);
        bytes[5] = (std::uint8_t) ((length >> 8) & 0xff);
        bytes[6] = (std::uint8_t) ((length >> 16) & 0xff);
        bytes[7] = (std::uint8_t) ((length >> 24) & 0xff);
    }

    std::string_view checkedText (const void* data, int sizeInBytes) noexcept
    {
        if (data == nullptr || sizeInBytes <= 8)
            return {};

        const auto* bytes = static_cast<const std::uint8_t*> (data);
        const auto readLE = [bytes] (int at)
        {
            return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8)
                 | ((std::uint32_t) bytes[at + 2] << 16) | ((std::uint32_t) bytes[at + 3] << 24);
        };

        if (readLE (0) != magic)
            return {};

        const auto length = (std::int32_t) readLE (4);
        if (length <= 0)
            return {};

        const auto* text = reinterpret_cast<const char*> (bytes + 8);
        const auto textBytes = statetext::usableXmlLength (text, (size_t) juce::jmin (sizeInBytes - 8, (int) length));

        // Checked before any parser sees it: on some damaged text JUCE's never returns.
        if (textBytes == 0 || ! statetext::isSafeXmlText (text, textBytes, maxXmlDepth))
            return {};

        return { text, textBytes };
    }

    std::unique_ptr<juce::XmlElement> readChunk (const void* data, int sizeInBytes)
    {
        const auto text = checkedText (data, sizeInBytes);
        if (text.empty())
            return {};
        return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
    }

    juce::ValueTree readChunkTree (const void* data, int sizeInBytes)
    {
        const auto text = checkedText (data, sizeInBytes);
        if (text.empty())
            return {};

        SavedText saved;
        if (saved.read (text.data(), text.size()))
            return saved.takeTree();

        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }

    void readModAutoBands (const juce::String& text, std::array<std::atomic<int>, 48>& bands) noexcept
    {
        for (auto& b : bands)
            b.store (-1);

        juce::StringArray entries;
        entries.addTokens (text, ";", {});

        for (const auto& entry : entries)
        {
            const int colon = entry.indexOfChar (':');
            if (colon < 0)
                continue;

            int id = 0, band = 0;
            if (! statetext::parseInt (entry.substring (0, colon), id)
                 || ! statetext::parseInt (entry.substring (colon + 1), band))
                continue;

            if ((unsigned) id < 48u && (unsigned) band < 100u)
                bands[(size_t) id].store (band);
        }
    }

    namespace
    {
        int renumbered (int id) noexcept { return id > 14 ? id + 1 : id; }
    }

    juce::String renumberModuleIdEntries (const juce::String& text)
    {
        juce::StringArray entries;
        entries.addTokens (text, ";", {});

        for (auto& entry : entries)
        {
            const int colon = entry.indexOfChar (':');
            int id = 0;

            // Entries that do not start with a plain id are left as they are; the readers
            // skip them anyway.
            if (colon < 0 || ! statetext::parseInt (entry.substring (0, colon), id))
                continue;

            entry = juce::String (renumbered (id)) + entry.substring (colon);
        }

        return entries.joinIntoString (";");
    }

    juce::String renumberLayoutInstances (const juce::String& text)
    {
        const bool hasBar = text.containsChar ('|');
        const auto leftText = hasBar ? text.upToFirstOccurrenceOf ("|", false, false) : text;
        const auto rightText = hasBar ? text.fromFirstOccurrenceOf ("|", false, false) : juce::String();

        auto parseList = [] (const juce::String& part)
        {
            juce::StringArray items;
            items.addTokens (part, ",", {});

            juce::StringArray result;
            for (const auto& item : items)
            {
                int id = 0;
                if (item.trim().isNotEmpty() && statetext::parseInt (item, id))
                    result.add (juce::String (renumbered (id)));
            }
            return result;
        };

        auto left = parseList (leftText);
        auto right = parseList (rightText);

        if (! left.contains ("15"))
        {
            const int one = left.indexOf ("1");
            left.insert (one >= 0 ? one : left.size(), "15");
        }
        right.removeString ("15");

        auto result = left.joinIntoString (",");
        if (hasBar)
            result << "|" << right.joinIntoString (",");
        return result;
    }

    void renumberOldModuleIds (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
    {
        for (const char* key : { "modAuto", "modAutoBands" })
            if (state.hasProperty (key))
                state.setProperty (key, renumberModuleIdEntries (state.getProperty (key).toString()), nullptr);

        const auto layout = state.getProperty ("advLayoutInst").toString();
        if (layout.isNotEmpty())
            state.setProperty ("advLayoutInst", renumberLayoutInstances (layout), nullptr);

        // The band SPECTRAL module took over settings that old states kept on the band's
        // dynamics: its amount from the dynamic range, its speed from the release time.
        auto plainValue = [&parameters] (const juce::String& id, float fallback)
        {
            if (auto* v = parameters.getRawParameterValue (id))
                return v->load();
            return fallback;
        };

        auto setPlain = [&parameters] (const juce::String& id, float plain)
        {
            if (auto* p = parameters.getParameter (id))
                p->setValueNotifyingHost (p->convertTo0to1 (p->getNormalisableRange().snapToLegalValue (plain)));
        };

        for (int band = 0; band < 100; ++band)
        {
            if (plainValue (bandParamId (band, "spec"), 0.0f) < 0.5f)
                continue;

            const float range = std::abs (plainValue (bandParamId (band, "dyn_range"), 0.0f));
            if (range >= 0.5f)
                setPlain (bandParamId (band, "spec_amt"), juce::jmin (range, 24.0f));

            const double release = juce::jlimit (30.0, 800.0, (double) plainValue (bandParamId (band, "dyn_rel"), 800.0f));
            setPlain (bandParamId (band, "spec_speed"), (float) (100.0 * std::log (release / 800.0) / std::log (0.0375)));
        }
    }

    bool isBandParameterId (const juce::String& id) noexcept
    {
        return id.length() > 2 && id[0] == 'b' && juce::CharacterFunctions::isDigit (id[1]) && id.containsChar ('_');
    }

    void applyStandaloneResets (juce::ValueTree& state, juce::AudioProcessor& processor)
    {
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                if (isBandParameterId (ranged->getParameterID()))
                    ranged->setValueNotifyingHost (ranged->getDefaultValue());

        state.setProperty ("phaseView", false, nullptr);
        state.removeProperty ("preset", nullptr);

        // Every such child goes, not just the first, so that no stray second one can
        // bring links or drawn filters back when they are rebuilt from the tree.
        for (const char* childType : { "LINKS", "CUSTOMF" })
            for (auto child = state.getChildWithName (childType); child.isValid(); child = state.getChildWithName (childType))
                state.removeChild (child, nullptr);

        state.removeProperty ("advLayoutInst", nullptr);
        state.removeProperty ("advInstBands", nullptr);
    }
}

//==============================================================================
void TAVIAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateChunkLock);
    // The tree is read live: the tree state's timer must not write it meanwhile.
    const juce::ScopedLock treeLock (parameterTreeLock (parameters));

    // Between changes the host gets the very bytes it got last time.
    if (! stateChanged.exchange (false) && ! cachedStateChunk.isEmpty())
    {
        destData = cachedStateChunk;
        return;
    }

    if (stateTables == nullptr)
        stateTables = std::make_unique<statechunk::StateTables> (parameters);

    // Written from the live tree, each parameter's value as a flush would leave it: the
    // same bytes as a flushed copy, without flushing or copying a whole song.
    if (! statechunk::writeLiveChunk (parameters.state, *stateTables, destData))
    {
        stateWatch.serialisingThread.store (juce::Thread::getCurrentThreadId());
        const auto copy = parameters.copyState();
        stateWatch.serialisingThread.store (nullptr);

        if (! copy.isValid())
        {
            stateChanged.store (true);
            return;
        }
        statechunk::writeTreeChunk (copy, destData, &stateTables->numbers);
    }
    cachedStateChunk = destData;
}

void TAVIAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Everything that can refuse the chunk runs before anything is touched.
    const auto text = statechunk::checkedText (data, sizeInBytes);
    if (text.empty())
        return;

    if (stateTables == nullptr)
        stateTables = std::make_unique<statechunk::StateTables> (parameters);

    statechunk::SavedText saved;
    juce::ValueTree newState;
    if (saved.read (text.data(), text.size()))
    {
        if (! saved.root().hasType (parameters.state.getType()))
            return;
    }
    else
    {
        const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
        if (xml == nullptr || ! xml->hasTagName (parameters.state.getType().toString()))
            return;
        newState = juce::ValueTree::fromXml (*xml);
        if (! newState.isValid())
            return;
    }

    // The whole take-over of the tree, and everything that reads it or builds from it,
    // under the tree's own lock: the tree state's timer copies parameter values into the
    // same tree on the message thread, and this processor's timer services the bays and
    // phase engines the load sets up. Without it the two threads change the tree and call
    // its listeners at once, which leaves the listener lists pointing into freed memory.
    const juce::ScopedLock treeLock (parameterTreeLock (parameters));
    {
        // A song in the saved form whose parameters match the current tree's is taken
        // over in place, at the cost of what it changes; anything else replaces the tree.
        ScopedStateAdoption adopting (treeAdoptingState);
        std::vector<statechunk::StoredValue> storedValues;
        if (! newState.isValid() && statechunk::adoptInPlace (parameters, saved, stateTables->index, storedValues))
        {
            stateChanged.store (true);   // as the replacement's redirect would say
        }
        else
        {
            if (! newState.isValid())
                newState = saved.takeTree();
            storedValues = statechunk::adoptableValues (newState, stateTables->index);
            parameters.replaceState (newState);
        }
        statechunk::settleExactPlainValues (storedValues);
    }
    auto& state = parameters.state;

    int version = 1;
    if (! statetext::readInt (state, "modIdsV", version))
        version = 1;
    if (version < 2)
        statechunk::renumberOldModuleIds (state, parameters);
    state.setProperty ("modIdsV", 2, nullptr);

    // Parsed aside, so that the audio thread's lock is held for a copy, not a parse.
    {
        auto lanes = std::make_unique<ModAutoLaneSet>();
        for (auto& lane : *lanes)
            lane.clear();
        parseModAuto (state.getProperty ("modAuto").toString(), *lanes);

        modautolock::ScopedLock lock (modAutoLock);
        modAutoLanes = *lanes;
    }

    statechunk::readModAutoBands (state.getProperty ("modAutoBands").toString(), modAutoBands);

    std::uint32_t colour = 0;
    specColA.store (statetext::readArgb (state, "specColA", colour) ? colour : 0xffeeeeeeu);
    specColB.store (statetext::readArgb (state, "specColB", colour) ? colour : 0xffb4b4bcu);

    loadAppearance (*this);

    // A song comes back with its output level and phase mode as saved, like every other
    // parameter; only the standalone program's own resets apply on top, and not to a
    // file the user chose to load.
    if (wrapperType == wrapperType_Standalone && ! loadingUserStateFile.load())
        statechunk::applyStandaloneResets (state, *this);

    linkSet.loadLinksFromState();
    customFilters.loadFromState (parameters.state);

    // What the timer hands over for the song (the bays' engines and their service work,
    // the bands' lines and states, the tape responses' start), done here rather than at the
    // next tick while the host plays on; a bay the audio thread is inside of waits for the
    // tick. The phase-mode kernels and the reported latency stay the tick's.
    handOverChangedSettings (*this, SettingsChange::songLoaded);

    // An open editor sees that a song came in and takes its strip order from it.
    stateLoads.fetch_add (1);
}
