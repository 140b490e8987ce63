/*
 * Checks the user presets on disk: how a name becomes a file, the exact document text, and saving,
 * listing, applying and deleting. The file tests work in a temporary app-data folder. Saved data
 * goes out through writePresetFile and comes back through listPresetFiles, while writeRaw puts
 * down hand-made files to test the reading rules. A listed entry remembers the file it came from,
 * and deleting goes by that file and not by the name.
 */
#include "presets/PresetFiles.h"
#include "processor/PresetApply.h"

#include "GestureRecorder.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include "processor/PresetRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    struct PresetFiles : presettest::PresetRig
    {
        // Bypasses writePresetFile, so a test can place text that a save would not produce. The
        // ASSERT leaves only this helper, not the calling test.
        void writeRaw (const juce::String& fileName, const juce::String& text)
        {
            presetFolder().createDirectory();
            ASSERT_TRUE (presetFolder().getChildFile (fileName).replaceWithText (text));
        }
    };

    // The match is exact, case included. The pointer goes into the list passed in and is dead once
    // that list is assigned again.
    const PresetEntry* named (const std::vector<PresetEntry>& list, const juce::String& name)
    {
        for (const auto& e : list)
            if (e.name == name)
                return &e;
        return nullptr;
    }
}

//==============================================================================
TEST (PresetNames, FileNamesAreTrimmedLegalisedAndCut)
{
    TempAppData appData;
    EXPECT_EQ (presetFolder(), appData.folder.getChildFile ("Presets"));

    struct Case { const char* name; juce::String file; };
    // Characters not allowed in file names are removed, not replaced, so a:b/c?d becomes abcd.
    // Different names can therefore lead to the same file name, which saving has to sort out.
    const Case cases[] = {
        { "  a:b/c?d  ", "abcd.tavipreset" },
        { "Warm \"Mix\" #2", "Warm Mix 2.tavipreset" },
        { "Warm", "Warm.tavipreset" },
        { "warm", "warm.tavipreset" },   // file names keep their case
    };
    for (const auto& c : cases)
        EXPECT_EQ (presetFileFor (c.name), presetFolder().getChildFile (c.file)) << c.name;

    const auto longName = juce::String::repeatedString ("x", 70);
    EXPECT_EQ (presetFileFor (longName).getFileName(), juce::String::repeatedString ("x", 60) + ".tavipreset");
}

TEST (PresetNames, BandIndexFromParamId)
{
    struct Case { const char* id; int band; };
    // The result is the number minus 1. It is not held to the 100 bands, so b150 gives 149, but
    // the number has to fit an int. A small b, a number from 1 up and an underscore are required,
    // though nothing has to follow the underscore.
    const Case cases[] = {
        { "b1_freq", 0 }, { "b100_used", 99 }, { "b150_gain", 149 }, { "b7_", 6 }, { "b0_freq", -1 }, { "bx_freq", -1 },
        { "b_freq", -1 }, { "b12", -1 }, { "freq", -1 }, { "", -1 }, { "B1_freq", -1 }, { "b99999999999_x", -1 },
        { "b2147483648_x", -1 }, { "b2147483647_x", 2147483646 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bandIndexFromParamId (c.id), c.band) << c.id;
}

TEST (PresetDocument, RootVersionNameThenValuesInByteOrderWithEightDecimals)
{
    // Sorted by bytes, b10_freq comes before b1_freq, because the character 0 is lower than the
    // underscore. b2_cdef_n shows that a value above 1 is written as it is.
    const PresetValues values { { "b1_used", 1.0f }, { "b10_freq", 0.5f }, { "b1_freq", 0.25f }, { "b2_cdef_n", 3.0f } };
    const auto text = presetDocumentText ("My Preset", values);

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1);
    EXPECT_TRUE (text.contains ("<TAVIPreset version=\"1\" name=\"My Preset\">\r\n")) << text;
    EXPECT_TRUE (text.contains ("\r\n  <P id=\"b10_freq\" v=\"0.50000000\"/>\r\n  <P id=\"b1_freq\" v=\"0.25000000\"/>\r\n"
                                "  <P id=\"b1_used\" v=\"1.00000000\"/>\r\n  <P id=\"b2_cdef_n\" v=\"3.00000000\"/>\r\n"))
        << text;

    // What is written to a file is exactly this text.
    TempAppData appData;
    const auto file = writePresetFile ("My Preset", values);
    ASSERT_EQ (file, presetFolder().getChildFile ("My Preset.tavipreset"));
    EXPECT_EQ (file.loadFileAsString(), text);
}

//==============================================================================
TEST_F (PresetFiles, SaveListApplyRoundTripsTheBands)
{
    setPlain (0, "used", 1.0f);
    setPlain (0, "freq", 250.0f);
    setPlain (0, "gain", -3.5f);
    setPlain (0, "type", 7.0f);
    setPlain (9, "used", 1.0f);
    setPlain (9, "q", 4.0f);
    setPlain (9, "lfo_div", 6.0f);
    const auto values = writePresetBands (tree());
    ASSERT_TRUE (writePresetFile ("Round trip", values).existsAsFile());

    const auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].name, "Round trip");
    EXPECT_FALSE (list[0].factory);
    EXPECT_TRUE (list[0].category.isEmpty());
    ASSERT_EQ (list[0].values.size(), values.size());
    for (const auto& [key, value] : values)
        EXPECT_NEAR (list[0].values.at (key), value, 1e-8) << key;

    auto otherOwner = std::make_unique<TAVIAudioProcessor>();   // far too large for the stack
    auto& other = *otherOwner;
    applyPresetValues (other.parameters, list[0]);
    // Runs over all parameters, not just the saved ones, so it also shows that what the file left
    // out was at its default.
    for (auto* any : processor->getParameters())
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (any);
        auto* q = other.parameters.getParameter (p->getParameterID());
        ASSERT_NE (q, nullptr);
        EXPECT_FLOAT_EQ (q->convertFrom0to1 (q->getValue()), p->convertFrom0to1 (p->getValue())) << p->getParameterID();
    }
}

TEST_F (PresetFiles, ReadingFollowsTheKeyAndValueRules)
{
    // A name of spaces falls back to the file's name. Keys without a valid band number and a P
    // without v are dropped. 1e300 is finite as a double but too large for a float, so it is
    // dropped like nan and inf.
    writeRaw ("Spaces.tavipreset",
              "<TAVIPreset version=\"1\" name=\"  \">"
              "<P id=\"b0_freq\" v=\"0.5\"/><P id=\"bx_freq\" v=\"0.5\"/><P id=\"freq\" v=\"0.5\"/><P id=\"b2_gain\"/>"
              "<P id=\"b150_gain\" v=\"0.75\"/><P id=\"b1_gain\" v=\"1.5\"/><P id=\"b1_q\" v=\"-2\"/>"
              "<P id=\"b1_cdef_n\" v=\"3\"/><P id=\"b1_freq\" v=\"0.1\"/><P id=\"b1_freq\" v=\"0.2\"/>"
              "<P id=\"b1_lfo\" v=\"nan\"/><P id=\"b1_type\" v=\"0.3\"/><P id=\"b1_type\" v=\"inf\"/>"
              "<P id=\"b1_cdef_np\" v=\"1e999\"/><P id=\"b1_cdef_nb\" v=\"1e300\"/><p id=\"b4_used\" v=\"1\"/>"
              "</TAVIPreset>");
    // Extension and root tag are matched without regard to case. The next two files are passed
    // over, one for its root tag and one for its extension.
    writeRaw ("Named.TAVIPRESET", "<tavipreset name=\" Upper \"/>");
    writeRaw ("Other.tavipreset", "<SOMETHING name=\"Other\"/>");
    writeRaw ("Plain.txt", "<TAVIPreset name=\"Text\"/>");

    const auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 2u);
    ASSERT_NE (named (list, "Upper"), nullptr);
    const auto* e = named (list, "Spaces");
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->file, presetFolder().getChildFile ("Spaces.tavipreset"));

    // Parameter values are held to 0 to 1, so 1.5 becomes 1 and -2 becomes 0, but b1_cdef_n keeps
    // its 3. The last duplicate wins, so b1_freq is 0.2, and b1_type is missing because its last
    // value, inf, cancels the valid 0.3 before it.
    const PresetValues expected { { "b150_gain", 0.75f }, { "b1_gain", 1.0f }, { "b1_q", 0.0f }, { "b1_cdef_n", 3.0f },
                                  { "b1_freq", 0.2f }, { "b4_used", 1.0f } };
    EXPECT_EQ (e->values, expected);

    // Band 150 is carried but names no parameter: applying it touches nothing else.
    PresetEntry only150;
    only150.values = { { "b150_gain", 0.75f } };
    GestureRecorder recorder (*processor);
    applyPresetValues (tree(), only150);
    EXPECT_TRUE (recorder.events.empty());
}

//==============================================================================
//==============================================================================
TEST_F (PresetFiles, SavesNeverLandOnAnotherPresetsFileAndDeletesTakeTheirOwn)
{
    const PresetValues one { { "b1_used", 1.0f } }, two { { "b2_used", 1.0f } };

    ASSERT_EQ (writePresetFile ("a/b", one), presetFolder().getChildFile ("ab.tavipreset"));
    // The preset a/b already holds ab.tavipreset, so ab moves on to a numbered file and finds it
    // again on the next save.
    ASSERT_EQ (writePresetFile ("ab", two), presetFolder().getChildFile ("ab (2).tavipreset"));
    ASSERT_EQ (writePresetFile ("ab", one), presetFolder().getChildFile ("ab (2).tavipreset"));   // its own file again
    ASSERT_EQ (writePresetFile ("Warm", one), presetFolder().getChildFile ("Warm.tavipreset"));
    ASSERT_EQ (writePresetFile ("warm", two), presetFolder().getChildFile ("warm.tavipreset"));

    auto list = listPresetFiles();
    ASSERT_EQ (list.size(), 4u);
    ASSERT_NE (named (list, "a/b"), nullptr);
    EXPECT_EQ (named (list, "a/b")->values, one);
    EXPECT_EQ (named (list, "ab")->values, one);
    EXPECT_EQ (named (list, "Warm")->values, one);
    EXPECT_EQ (named (list, "warm")->values, two);

    // Overwriting the entry read from "ab.tavipreset" writes that file, whatever the name.
    EXPECT_EQ (writePresetFile ("a/b", two, named (list, "a/b")->file), presetFolder().getChildFile ("ab.tavipreset"));
    // A replacing file outside the folder is not honoured.
    const auto outside = appData.folder.getChildFile ("elsewhere.tavipreset");
    EXPECT_NE (writePresetFile ("x", one, outside), outside);
    EXPECT_FALSE (outside.exists());

    // Deletes "ab (2).tavipreset", where the entry was read from; going by the name would have hit
    // the file of a/b.
    EXPECT_TRUE (deletePresetFile (*named (list, "ab")));
    EXPECT_TRUE (presetFolder().getChildFile ("ab.tavipreset").existsAsFile());
    list = listPresetFiles();
    EXPECT_EQ (named (list, "ab"), nullptr);
    EXPECT_EQ (named (list, "a/b")->values, two);

    // A copy that still points to a real file in the folder, so only the factory flag can be the
    // reason for refusing.
    PresetEntry factory = *named (list, "Warm");
    factory.factory = true;
    EXPECT_FALSE (deletePresetFile (factory));
    PresetEntry stray;
    stray.file = outside;
    outside.replaceWithText ("keep");
    EXPECT_FALSE (deletePresetFile (stray));
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (PresetFiles, AFolderThatCannotBeMadeFailsTheSaveAndListsNothing)
{
    const auto blocker = appData.folder.getChildFile ("a file");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    // The app-data folder is now a plain file, so no Presets folder can be made inside it. A
    // failed save is reported as an empty File, and listing gives an empty list.
    ScopedAppDataFolderOverride blocked { blocker };
    EXPECT_TRUE (writePresetFile ("x", { { "b1_used", 1.0f } }).getFullPathName().isEmpty());
    EXPECT_TRUE (listPresetFiles().empty());
}
