/*
 * Checks how the folder for application data is found. A table runs the rule on explicit config
 * and home paths; the other tests ask the process-wide lookup while scoped overrides stand in
 * front of it. Those overrides nest and unwind with their C++ scopes, innermost first.
 */
#include "platform/AppDataFolder.h"

#include <gtest/gtest.h>

struct FolderRuleCase
{
    const char* xdg;
    // Must not be null: the test reads its first character to tell an empty home from a path.
    const char* home;
    const char* expected;
};

class AppDataFolderRule : public ::testing::TestWithParam<FolderRuleCase> {};

TEST_P (AppDataFolderRule, ResolvesTheTaviFolder)
{
    const auto c = GetParam();
    const auto folder = appDataFolderFor (c.xdg, c.home[0] != 0 ? juce::File (c.home) : juce::File());
    EXPECT_EQ (folder.getFullPathName(), juce::String (c.expected));
}

INSTANTIATE_TEST_SUITE_P (Linux, AppDataFolderRule, ::testing::Values (
    FolderRuleCase { "/srv/cfg", "/home/u", "/srv/cfg/TAVI" },
    FolderRuleCase { "",         "/home/u", "/home/u/.config/TAVI" },
    FolderRuleCase { "relative", "/home/u", "/home/u/.config/TAVI" },   // not absolute: ignored
    FolderRuleCase { "",         "",        "" }));                      // no home: nowhere

TEST (AppDataFolder, OverrideWinsAndScopedOverrideRestores)
{
    const auto outer = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavi-outer");
    const auto inner = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tavi-inner");

    ScopedAppDataFolderOverride a (outer);
    EXPECT_EQ (appDataFolder(), outer);
    {
        ScopedAppDataFolderOverride b (inner);
        EXPECT_EQ (appDataFolder(), inner);
    }
    EXPECT_EQ (appDataFolder(), outer);
}

TEST (AppDataFolder, WithoutOverrideTheFolderIsNamedTavi)
{
    ScopedAppDataFolderOverride none { juce::File() };
    const auto folder = appDataFolder();
    // As in the table's last row, there may be no folder to name, so only a non-empty path is
    // checked.
    if (folder.getFullPathName().isNotEmpty())
        EXPECT_EQ (folder.getFileName(), juce::String ("TAVI"));
}
