/*
 * Keeps a few interface settings and the editor's look in one JUCE properties file. Reads go
 * through openForReading, which gives null unless the file passes isUsableFile, and the getters
 * then fall back to defaults. Writes go through writeSettings, which loads the file, lets a lambda
 * set its keys and saves. Loading copies values into the colour atomics and the state tree; saving
 * takes them from there again.
 */
#include "processor/AppearanceSettings.h"

#include "platform/AppDataFolder.h"
#include "platform/StrictText.h"
#include "processor/TAVIAudioProcessor.h"

#include <memory>

namespace
{
    // The file holds a handful of short values; anything far larger, binary or not XML
    // is not ours and is treated as missing (and replaced on the next write).
    constexpr juce::int64 maxFileBytes = 1 << 20;
    constexpr int maxFileNesting = 16;

    bool isUsableFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return false;

        // The size is tested before the load, so a file above 1048576 bytes is never read into
        // memory.
        const auto size = file.getSize();
        if (size <= 0 || size > maxFileBytes)
            return false;

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;

        // A UTF-8 byte order mark and leading whitespace may stand before the first '<'. A file of
        // nothing else leaves i equal to n and is refused.
        const auto* text = static_cast<const char*> (bytes.getData());
        size_t i = 0;
        const size_t n = bytes.getSize();
        if (n >= 3 && (std::uint8_t) text[0] == 0xef && (std::uint8_t) text[1] == 0xbb && (std::uint8_t) text[2] == 0xbf)
            i = 3;
        while (i < n && juce::CharacterFunctions::isWhitespace ((juce::juce_wchar) (std::uint8_t) text[i]))
            ++i;

        // JUCE's properties file reads the file itself, so the file is checked as JUCE reads it.
        return i < n && text[i] == '<'
            && statetext::isSafeXmlFile (text, n, maxFileNesting);
    }

    juce::PropertiesFile::Options fileOptions()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // With a negative delay JUCE starts no save timer, so the six setValue calls of
        // saveAppearance end in one write.
        options.millisecondsBeforeSaving = -1;   // every write saves at once below
        return options;
    }

    std::unique_ptr<juce::PropertiesFile> openForReading()
    {
        const auto file = appearanceSettingsFile();
        if (file.getFullPathName().isEmpty() || ! isUsableFile (file))
            return {};

        return std::make_unique<juce::PropertiesFile> (file, fileOptions());
    }

    template <typename Writer>
    void writeSettings (Writer&& write)
    {
        const auto file = appearanceSettingsFile();
        if (file.getFullPathName().isEmpty())
            return;

        if (! file.getParentDirectory().createDirectory())
            return;

        // An unusable file goes first, because the PropertiesFile constructor below would
        // otherwise load it.
        if (file.existsAsFile() && ! isUsableFile (file))
            file.deleteFile();

        // The constructor loads what the file already holds, so keys the writer does not set
        // survive: setUiSize keeps the stored colours.
        juce::PropertiesFile props (file, fileOptions());
        write (props);
        props.saveIfNeeded();
    }

    bool readColour (const juce::PropertiesFile& props, const char* key, std::uint32_t& colour)
    {
        return props.containsKey (key) && statetext::parseArgb (props.getValue (key), colour);
    }
}

juce::File appearanceSettingsFile()
{
    const auto folder = appDataFolder();
    if (folder.getFullPathName().isEmpty())
        return {};

    return folder.getChildFile ("appearance.settings");
}

void setGuideSeen()
{
    writeSettings ([] (juce::PropertiesFile& props) { props.setValue ("guideSeen", true); });
}

bool isGuideSeen()
{
    if (auto props = openForReading())
        return props->getBoolValue ("guideSeen", false);

    return false;
}

void setUiSize (int index)
{
    writeSettings ([index] (juce::PropertiesFile& props) { props.setValue ("uiSize", juce::jlimit (0, 2, index)); });
}

int getUiSize()
{
    // Text that is no integer gives 1, whatever the parser left in size; an integer out of range
    // is clamped, so 7 gives 2.
    int size = 1;
    if (auto props = openForReading())
        if (! statetext::parseInt (props->getValue ("uiSize", "1"), size))
            size = 1;

    return juce::jlimit (0, 2, size);
}

void loadAppearance (std::atomic<std::uint32_t>& specColA, std::atomic<std::uint32_t>& specColB, juce::ValueTree& state)
{
    auto props = openForReading();
    if (props == nullptr)
        return;

    // Shared by both colours, and used only after readColour succeeds; a missing or malformed
    // colour leaves its atomic and its property as they were.
    std::uint32_t colour = 0;
    if (readColour (*props, "specColA", colour))
    {
        specColA.store (colour);
        state.setProperty ("specColA", (int) colour, nullptr);
    }

    if (readColour (*props, "specColB", colour))
    {
        specColB.store (colour);
        state.setProperty ("specColB", (int) colour, nullptr);
    }

    // The key's presence decides here, so a stored empty path replaces the one in the state.
    if (props->containsKey ("bgPath"))
        state.setProperty ("bgPath", props->getValue ("bgPath"), nullptr);

    if (props->containsKey ("bgVideo"))
        state.setProperty ("bgVideo", props->getBoolValue ("bgVideo"), nullptr);

    // An opacity that is not a finite number is left out rather than handed to the
    // editor's drawing.
    double opacity = 0.0;
    if (props->containsKey ("bgOpacity") && statetext::parseFiniteDouble (props->getValue ("bgOpacity"), opacity))
        state.setProperty ("bgOpacity", juce::jlimit (0.0, 1.0, opacity), nullptr);

    // A missing key and an empty layout look the same here, and both keep the state's own layout.
    const auto layout = props->getValue ("advLayout2");
    if (layout.isNotEmpty())
        state.setProperty ("advLayout2", layout, nullptr);
}

void loadAppearance (TAVIAudioProcessor& processor)
{
    loadAppearance (processor.specColA, processor.specColB, processor.parameters.state);
}

// Writes all six keys even when the state lacks a property, so the fallbacks given here reach the
// file and a later load applies them.
void saveAppearance (std::uint32_t specColA, std::uint32_t specColB, const juce::ValueTree& state)
{
    writeSettings ([&] (juce::PropertiesFile& props)
    {
        // Stored as a signed number: 0xff112233 becomes -15654349.
        props.setValue ("specColA", (int) specColA);
        props.setValue ("specColB", (int) specColB);
        props.setValue ("bgPath", state.getProperty ("bgPath", juce::String()).toString());
        props.setValue ("bgVideo", (bool) state.getProperty ("bgVideo", false));
        double opacity = 0.6;
        if (! statetext::readFiniteDouble (state, "bgOpacity", opacity))
            opacity = 0.6;
        props.setValue ("bgOpacity", juce::jlimit (0.0, 1.0, opacity));
        props.setValue ("advLayout2", state.getProperty ("advLayout2", juce::String()).toString());
    });
}

void saveAppearance (TAVIAudioProcessor& processor)
{
    saveAppearance (processor.specColA.load(), processor.specColB.load(), processor.parameters.state);
}

void setSpecColA (TAVIAudioProcessor& p, std::uint32_t argb)
{
    // Both copies must change together, since saveAppearance takes the colour from the atomic and
    // not from the tree. The file keeps its old colour until then.
    p.specColA.exchange (argb);
    p.parameters.state.setProperty ("specColA", (int) argb, nullptr);
}
