/*
 * Drives the appearance settings through a real file: each test writes it with the save functions
 * or as raw text and bytes, then reads it back with loadAppearance, getUiSize and isGuideSeen. The
 * fixtures hold a TempAppData, so the file sits in that object's folder. Look supplies the two
 * colours and the tree that loadAppearance fills; tests seed it first where they must tell a kept
 * value from an overwritten one.
 */
#include "processor/AppearanceSettings.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

namespace
{
    // Starts with the colours that the tests expect to find again when the file gives no usable
    // ones.
    struct Look
    {
        std::atomic<std::uint32_t> colA { 0xffeeeeee }, colB { 0xffb4b4bc };
        juce::ValueTree state { "STATE" };
    };

    // An ASSERT that fails here leaves only this helper, so the calling test still runs on.
    void writeFile (const juce::String& text)
    {
        const auto file = appearanceSettingsFile();
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // The values go in unescaped, so callers pass ready VALUE elements.
    juce::String propertiesXml (const juce::String& values)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>" + values + "</PROPERTIES>\n";
    }
}

class AppearanceSettings : public ::testing::Test
{
protected:
    // Built anew for each test before its body runs, so no settings carry over from one test to
    // the next.
    TempAppData appData;
};

TEST_F (AppearanceSettings, FileLivesInTheOverriddenFolder)
{
    EXPECT_EQ (appearanceSettingsFile(), appData.folder.getChildFile ("appearance.settings"));
}

TEST_F (AppearanceSettings, WithoutAFileEverythingReadsItsDefault)
{
    Look look;
    loadAppearance (look.colA, look.colB, look.state);

    EXPECT_EQ (getUiSize(), 1);
    EXPECT_FALSE (isGuideSeen());
    EXPECT_EQ (look.colA.load(), 0xffeeeeeeu);
    EXPECT_EQ (look.state.getNumProperties(), 0);
    // Reading alone must not create the file.
    EXPECT_FALSE (appearanceSettingsFile().exists());
}

TEST_F (AppearanceSettings, UiSizeIsClampedBothWaysAndKeepsOtherKeys)
{
    juce::ValueTree state ("STATE");
    saveAppearance (0x11223344u, 0x55667788u, state);

    setUiSize (-1);
    EXPECT_EQ (getUiSize(), 0);

    // This bypasses setUiSize, so it shows that reading clamps too: a stored 7 comes back as 2. It
    // also replaces the whole file, including the colours saved above.
    writeFile (propertiesXml ("<VALUE name=\"uiSize\" val=\"7\"/><VALUE name=\"specColA\" val=\"5\"/>"));
    EXPECT_EQ (getUiSize(), 2);

    setUiSize (1);
    Look look;
    loadAppearance (look.colA, look.colB, look.state);
    EXPECT_EQ (getUiSize(), 1);
    EXPECT_EQ (look.colA.load(), 5u);   // the colour key written before is still there
}

TEST_F (AppearanceSettings, GuideSeenIsRemembered)
{
    setGuideSeen();
    EXPECT_TRUE (isGuideSeen());
}

TEST_F (AppearanceSettings, SavedLookComesBackIntoColoursAndTree)
{
    juce::ValueTree saved ("STATE");
    saved.setProperty ("bgPath", "/pictures/wall.png", nullptr);
    saved.setProperty ("bgVideo", true, nullptr);
    saved.setProperty ("bgOpacity", 0.25, nullptr);
    saved.setProperty ("advLayout2", "0,1,2|3", nullptr);
    saveAppearance (0xff102030u, 0x80405060u, saved);

    Look look;
    loadAppearance (look.colA, look.colB, look.state);

    EXPECT_EQ (look.colA.load(), 0xff102030u);
    EXPECT_EQ (look.colB.load(), 0x80405060u);
    // 0xff102030 is beyond the range of int, so both sides are compared as the same negative
    // number, -15720400.
    EXPECT_EQ ((int) look.state["specColA"], (int) 0xff102030u);
    EXPECT_EQ (look.state["bgPath"].toString(), juce::String ("/pictures/wall.png"));
    EXPECT_TRUE ((bool) look.state["bgVideo"]);
    EXPECT_DOUBLE_EQ ((double) look.state["bgOpacity"], 0.25);
    EXPECT_EQ (look.state["advLayout2"].toString(), juce::String ("0,1,2|3"));
}

TEST_F (AppearanceSettings, EmptyLayoutKeepsTheTreeButEmptyPathClearsIt)
{
    saveAppearance (0xffeeeeeeu, 0xffb4b4bcu, juce::ValueTree ("STATE"));   // bgPath and advLayout2 empty

    Look look;
    // Without these old values a cleared property and one that was never touched would both read
    // as empty.
    look.state.setProperty ("bgPath", "/old.png", nullptr);
    look.state.setProperty ("advLayout2", "5,6|7", nullptr);
    loadAppearance (look.colA, look.colB, look.state);

    EXPECT_EQ (look.state["bgPath"].toString(), juce::String());
    EXPECT_EQ (look.state["advLayout2"].toString(), juce::String ("5,6|7"));
}

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct BadFileCase
{
    const char* name;
    juce::String content;
};

class AppearanceBadFile : public ::testing::TestWithParam<BadFileCase>
{
protected:
    TempAppData appData;
};

TEST_P (AppearanceBadFile, ReadsDefaultsAndIsReplacedOnTheNextWrite)
{
    writeFile (GetParam().content);

    Look look;
    // 0.6 is neither end of the opacity range, so finding it again shows that the load left the
    // property alone.
    look.state.setProperty ("bgOpacity", 0.6, nullptr);
    loadAppearance (look.colA, look.colB, look.state);

    EXPECT_EQ (look.colA.load(), 0xffeeeeeeu);
    EXPECT_EQ (look.colB.load(), 0xffb4b4bcu);
    EXPECT_DOUBLE_EQ ((double) look.state["bgOpacity"], 0.6);
    EXPECT_FALSE (look.state.hasProperty ("specColA"));
    EXPECT_EQ (getUiSize(), 1);
    EXPECT_FALSE (isGuideSeen());

    // The bad content must not block the write: reading 2 instead of the default 1 proves that a
    // good file took its place.
    setUiSize (2);
    EXPECT_EQ (getUiSize(), 2);
}

// The tags are never closed, and a parser that recurses for each element would go 100000 calls
// deep.
static juce::String deepNesting()
{
    return "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000);
}

// NonNumbers is well-formed XML, so here the values themselves are refused: "12abc" does not pass
// as 12.
INSTANTIATE_TEST_SUITE_P (Content, AppearanceBadFile, ::testing::Values (
    BadFileCase { "Garbage", "this is not a settings file" },
    BadFileCase { "BinaryMagic", juce::String ("PROP") + juce::String::repeatedString ("\x7f", 64) },
    BadFileCase { "TruncatedXml", "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"uiSize\" val=" },
    BadFileCase { "DeepNesting", deepNesting() },
    BadFileCase { "NonNumbers", propertiesXml ("<VALUE name=\"specColA\" val=\"nan\"/><VALUE name=\"specColB\" val=\"12abc\"/>"
                                                "<VALUE name=\"bgOpacity\" val=\"inf\"/><VALUE name=\"uiSize\" val=\"nan\"/>") }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (AppearanceSettings, OutOfRangeOpacityIsHeldToItsRange)
{
    // A finite number outside the range is clamped, 7.5 to 1.0, whereas the "inf" of the
    // NonNumbers case is ignored.
    writeFile (propertiesXml ("<VALUE name=\"bgOpacity\" val=\"7.5\"/>"));
    Look look;
    loadAppearance (look.colA, look.colB, look.state);
    EXPECT_DOUBLE_EQ ((double) look.state["bgOpacity"], 1.0);
}

TEST_F (AppearanceSettings, AFolderInPlaceOfTheFileCountsAsMissing)
{
    ASSERT_TRUE (appearanceSettingsFile().createDirectory());
    Look look;
    loadAppearance (look.colA, look.colB, look.state);
    EXPECT_EQ (getUiSize(), 1);
    setUiSize (0);                       // cannot be written; nothing breaks
    // Still the default 1, not the 0 just set: a value that could not be written is not remembered
    // elsewhere.
    EXPECT_EQ (getUiSize(), 1);
}

// Bytes that are not UTF-8 inside a value, on which JUCE's parser never returned: the
// file reads as missing and the next write replaces it with a good one.
TEST_F (AppearanceSettings, StrayBytesInAValueMakeTheFileCountAsMissing)
{
    // 0xa3 and 0xa6 are UTF-8 continuation bytes with no lead byte before them. They are written
    // as raw data so that no string conversion can alter them.
    const std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>"
                              "<VALUE name=\"uiSize\" val=\"2\"/><VALUE name=\"specColA\" val=\"x>\xa3\xa6y\"/></PROPERTIES>\n";
    const auto file = appearanceSettingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    // The uiSize of 2 is itself well formed, yet one bad value elsewhere discards the whole file.
    EXPECT_EQ (getUiSize(), 1);
    Look look;
    loadAppearance (look.colA, look.colB, look.state);
    EXPECT_EQ (look.colA.load(), 0xffeeeeeeu);

    setUiSize (0);
    EXPECT_EQ (getUiSize(), 0);
}

