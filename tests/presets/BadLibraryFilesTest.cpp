/*
 * Puts one damaged file beside one good file in the library folder, lists the folder, and checks
 * that the good entry survives whatever the other holds. One table drives both the preset and the
 * custom filter test, saying for each library whether the damaged file may still appear. Presets
 * that list are also applied to a processor, where the recorded value events and the stored filter
 * definitions must stay finite and in range. The last test writes raw bytes instead of text,
 * because its damage lies in the encoding.
 */
#include "presets/CustomFilterFiles.h"
#include "presets/PresetFiles.h"
#include "processor/PresetApply.h"

#include "GestureRecorder.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TempAppData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace
{
    // Depth 2 gives <d><d></d></d>: the tags balance, so nothing but the depth is unusual.
    juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<d>", depth) + juce::String::repeatedString ("</d>", depth);
    }

    // The table cuts and edits this text and the next by literal match. If the name or a root tag
    // changes here, a replace finds nothing and its case quietly tests a good file.
    const juce::String goodPreset = "<TAVIPreset version=\"1\" name=\"Good\"><P id=\"b1_used\" v=\"1\"/></TAVIPreset>";
    // One point at x 0 with y 3, because a filter without points would not be listed at all.
    const juce::String goodFilter = "<CUSTOM name=\"Good\" n=\"0\" pts=\"0:3\" bank=\"\" follow=\"0\"/>";

    /** A damaged file of each kind, and whether the listing may still show it (a file that
        parses keeps its usable parts; everything else is skipped). */
    struct BadFile
    {
        // Also the source of the test's name, see the generator at the end of the table's
        // instantiation.
        const char* what;
        // Functions rather than strings, so the 2 MiB and deeply nested texts are built only when
        // their case runs.
        std::function<juce::String()> preset, filter;
        bool presetListed, filterListed;
    };

    // The 40 characters of the truncated preset end inside its first P tag, and the 30 of the
    // filter end at pts= before any value. 1e999 overflows a double, while 1e39 fits a double but
    // not a float. Of the huge indexes, 4294967297 is 2^32 + 1 and would wrap to 1 in 32 bits, and
    // 2147483648 is one more than a signed 32-bit int can hold.
    const BadFile badFiles[] = {
        { "empty", [] { return juce::String(); }, [] { return juce::String(); }, false, false },
        { "truncated", [] { return goodPreset.substring (0, 40); }, [] { return goodFilter.substring (0, 30); }, false, false },
        { "wrong root", [] { return goodPreset.replace ("TAVIPreset", "Preset"); },
          // The library reads the attributes whatever the root is called.
          [] { return goodFilter.replace ("CUSTOM", "OTHER").replace ("Good", "Other root"); }, false, true },
        { "not finite",
          [] { return juce::String ("<TAVIPreset name=\"Bad\"><P id=\"b1_used\" v=\"1\"/><P id=\"b1_gain\" v=\"nan\"/>"
                                    "<P id=\"b1_freq\" v=\"-inf\"/><P id=\"b1_q\" v=\"1e999\"/><P id=\"b1_cdef_n\" v=\"nan\"/>"
                                    "<P id=\"b2_used\" v=\"1\"/><P id=\"b2_cdef_n\" v=\"1\"/><P id=\"b2_cdef_0_4\" v=\"inf\"/>"
                                    "<P id=\"b2_cdef_np\" v=\"2\"/><P id=\"b2_cdef_p0_0\" v=\"nan\"/><P id=\"b2_cdef_p1_1\" v=\"1e39\"/>"
                                    "<P id=\"b2_cdef_nb\" v=\"1\"/><P id=\"b2_cdef_b0_2\" v=\"inf\"/></TAVIPreset>"); },
          [] { return juce::String ("<CUSTOM name=\"Bad\" n=\"1\" l0=\"nan inf 1e999 -inf nan nan\" pts=\"nan:nan 1:inf\""
                                    " bank=\"nan:inf:nan:1e999\" follow=\"nan\"/>"); }, true, true },
        { "huge band indexes",
          [] { return juce::String ("<TAVIPreset name=\"Huge\"><P id=\"b99999999999_used\" v=\"1\"/>"
                                    "<P id=\"b4294967297_gain\" v=\"1\"/><P id=\"b2147483648_freq\" v=\"0\"/></TAVIPreset>"); },
          [] { return juce::String ("<CUSTOM name=\"Huge\" n=\"99999999999\" pts=\"0:1\" bank=\"99999999999:0:0:1\"/>"); }, true, true },
        { "2 MiB of text",
          [] { return goodPreset.replace ("name=\"Good\"", "name=\"" + juce::String::repeatedString ("x", 2 << 20) + "\""); },
          [] { return goodFilter.replace ("name=\"Good\"", "name=\"" + juce::String::repeatedString ("x", 2 << 20) + "\""); },
          false, false },
        { "deep nesting", [] { return "<TAVIPreset name=\"Deep\">" + nested (5000) + "</TAVIPreset>"; },
          [] { return "<CUSTOM name=\"Deep\" pts=\"0:1\">" + nested (5000) + "</CUSTOM>"; }, false, false },
    };

    class BadLibraryFiles : public ::testing::TestWithParam<BadFile>
    {
    protected:
        // gtest builds a new fixture for each case, so this is renewed too; the exact list sizes
        // below rely on no files being left from another case.
        TempAppData appData;

        static void put (const juce::File& folder, const juce::String& name, const juce::String& text)
        {
            // A failed assertion returns from this helper only; the calling test is marked as
            // failed but runs on.
            folder.createDirectory();
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText (text, false, false, nullptr));
        }
    };
}

TEST_P (BadLibraryFiles, PresetIsSkippedOrReadSafelyAndTheRestStillLists)
{
    const auto& bad = GetParam();
    put (presetFolder(), "Good.tavipreset", goodPreset);
    put (presetFolder(), "Bad.tavipreset", bad.preset());

    const auto list = listPresetFiles();
    // Two entries mean the damaged file was kept, one means it was skipped.
    ASSERT_EQ (list.size(), bad.presetListed ? 2u : 1u);

    auto processor = std::make_unique<TAVIAudioProcessor>();
    // Made before any preset is applied, so its events cover those changes, and declared after the
    // processor, so it is destroyed first.
    GestureRecorder recorder (*processor);
    bool sawGood = false;
    for (const auto& entry : list)
    {
        sawGood = sawGood || entry.name == "Good";
        for (const auto& [key, value] : entry.values)
        {
            EXPECT_TRUE (std::isfinite (value)) << key;
            // An index of 2147483648 that wrapped to a negative int would fail here.
            EXPECT_GE (bandIndexFromParamId (key), 0) << key;
        }
        // Both presets go onto the same processor, so the second one lands on the state the first
        // one left.
        applyPresetValues (processor->parameters, entry);
    }
    EXPECT_TRUE (sawGood);

    for (const auto& e : recorder.events)
        if (e.kind == GestureRecorder::Kind::value)
        {
            EXPECT_TRUE (std::isfinite (e.value) && e.value >= 0.0f && e.value <= 1.0f) << e.id << " " << e.value;
        }

    for (int band = 0; band < 100; ++band)
    {
        const auto d = processor->customFilters.read (band);
        // The upper bound alone would let minus infinity through, hence the isfinite.
        for (int i = 0; i < d.layerCount; ++i)
            EXPECT_TRUE (std::isfinite (d.layers[(size_t) i].q) && d.layers[(size_t) i].q <= 10.0f);
        // No isfinite needed: the absolute value of an infinity exceeds the bound, and a
        // comparison with NaN is false.
        for (int i = 0; i < d.pointCount; ++i)
            EXPECT_TRUE (std::abs (d.points[(size_t) i].x) <= 10.0f && std::abs (d.points[(size_t) i].y) <= 30.0f);
        for (int i = 0; i < d.bankCount; ++i)
            EXPECT_TRUE (std::isfinite (d.bank[(size_t) i].gain) && std::isfinite (d.bank[(size_t) i].position));
    }
}

TEST_P (BadLibraryFiles, CustomFilterIsSkippedOrReadSafelyAndTheRestStillLists)
{
    const auto& bad = GetParam();
    put (customFiltersFolder(), "Good.tavicf", goodFilter);
    put (customFiltersFolder(), "Bad.tavicf", bad.filter());

    const auto list = listCustomFilterFiles();
    ASSERT_EQ (list.size(), bad.filterListed ? 2u : 1u);

    bool sawGood = false;
    for (const auto& f : list)
    {
        sawGood = sawGood || f.name == "Good";
        const auto& d = f.definition;
        // Holds even for the cases that claim n="1" or n="99999999999", as a listing carries no
        // layers.
        EXPECT_EQ (d.layerCount, 0);
        EXPECT_TRUE (d.pointCount >= 1 && d.pointCount <= 32);
        for (int i = 0; i < d.pointCount; ++i)
            EXPECT_TRUE (std::abs (d.points[(size_t) i].x) <= 10.0f && std::abs (d.points[(size_t) i].y) <= 30.0f) << f.name;
        EXPECT_LE (d.bankCount, 22);
        for (int i = 0; i < d.bankCount; ++i)
        {
            // The type comes from text as well: 99999999999 in that field must still end up as 0,
            // 1 or 2.
            const auto& s = d.bank[(size_t) i];
            EXPECT_TRUE (s.type >= 0 && s.type <= 2 && std::isfinite (s.gain) && s.q >= 0.1f && s.q <= 40.0f) << f.name;
        }
    }
    EXPECT_TRUE (sawGood);
}

INSTANTIATE_TEST_SUITE_P (Table, BadLibraryFiles, ::testing::ValuesIn (badFiles),
                          [] (const ::testing::TestParamInfo<BadFile>& param)
                          {
                              // gtest allows only letters, digits and underscores in these names,
                              // so "2 MiB of text" becomes "2MiBoftext". Capitals other than M and
                              // B are dropped, and two labels that shrink to the same name would
                              // clash.
                              return juce::String (param.param.what).retainCharacters ("abcdefghijklmnopqrstuvwxyzMiB0123456789")
                                         .toStdString();
                          });

// A file with bytes that are not UTF-8 inside a value (JUCE's parser never returned on
// such text) is left out of the listing like any unreadable file.
TEST (BadLibraryFileBytes, StrayBytesInAValueLeaveTheFileOut)
{
    TempAppData appData;
    auto put = [] (const juce::File& folder, const juce::String& name, const std::string& bytes)
    {
        folder.createDirectory();
        ASSERT_TRUE (folder.getChildFile (name).replaceWithData (bytes.data(), bytes.size()));
    };
    put (presetFolder(), "Good.tavipreset", goodPreset.toStdString());
    // 0xa3 and 0xa6 are UTF-8 continuation bytes with no lead byte before them. The y also ends
    // the second hex escape; a letter from a to f there would be read as part of it.
    put (presetFolder(), "Bad.tavipreset", "<TAVIPreset version=\"1\" name=\"x>\xa3\xa6y\"><P id=\"b1_used\" v=\"1\"/></TAVIPreset>");
    put (customFiltersFolder(), "Good.tavicf", goodFilter.toStdString());
    put (customFiltersFolder(), "Bad.tavicf", "<CUSTOM name=\"x>\xa3\xa6y\" n=\"0\" pts=\"0:3\" bank=\"\" follow=\"0\"/>");

    const auto presets = listPresetFiles();
    // An assertion, not an expectation, because the next line indexes the first entry.
    ASSERT_EQ (presets.size(), 1u);
    EXPECT_EQ (presets[0].name, juce::String ("Good"));
    const auto filters = listCustomFilterFiles();
    ASSERT_EQ (filters.size(), 1u);
    EXPECT_EQ (filters[0].name, juce::String ("Good"));
}
