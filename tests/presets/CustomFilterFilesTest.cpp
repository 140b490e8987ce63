/*
 * Saves custom filters through the library's own functions, then checks the result from two sides:
 * the XML text on disk and the entries that listing reads back. Hand-written files cover what
 * saving would not produce, such as an empty name, text that is not XML, or non-finite numbers.
 * The name inside a file decides which filter it is, while the file name is only a legalised form
 * of it, and the tests on collisions rest on that difference. The fixture gives each test its own
 * app data folder, so counts and name lists can be exact.
 */
#include "presets/CustomFilterFiles.h"

#include "processor/TempAppData.h"

#include <gtest/gtest.h>

namespace
{
    // Has something in each part of a definition: a layer, points, bank sections and the follow
    // flag. The numbers have few decimals, so they come back from the text unchanged and can be
    // compared exactly.
    CustomFilterDef drawnFilter()
    {
        CustomFilterDef d;
        d.layerCount = 1;
        d.layers[0] = { 3, -1.5f, 100.0f, 0.0f, 1.0f, 7 };
        d.pointCount = 2;
        d.points[0] = { -1.5f, 3.0f };
        d.points[1] = { 2.25f, -4.5f };
        d.bankCount = 2;
        // Type, position, gain and q, the same order as the colon-separated fields in the file.
        d.bank[0] = { 1, -1.0f, 0.0f, 0.7071f };
        d.bank[1] = { 0, 0.5f, -2.25f, 5.5f };
        d.followBandGain = true;
        return d;
    }

    struct CustomFilterFiles : ::testing::Test
    {
        TempAppData appData;
        // Spells the path out instead of asking the library, so that the first test can check the
        // library's own answer against it.
        juce::File folder() const { return appData.folder.getChildFile ("CustomFilters"); }

        void writeRaw (const juce::String& fileName, const juce::String& text)
        {
            folder().createDirectory();
            ASSERT_TRUE (folder().getChildFile (fileName).replaceWithText (text));
        }

        // Keeps the order of the listing, so joined names also check the sorting.
        juce::StringArray listedNames()
        {
            juce::StringArray names;
            for (const auto& f : listCustomFilterFiles())
                names.add (f.name);
            return names;
        }
    };
}

TEST_F (CustomFilterFiles, FileHoldsTheElementAsRootAttributesWithCrLfLines)
{
    ASSERT_EQ (customFiltersFolder(), folder());
    ASSERT_TRUE (saveCustomFilter ("Air Lift", drawnFilter()));

    const auto file = folder().getChildFile ("Air Lift.tavicf");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    // With the CR LF pairs removed, any LF still there had no CR before it.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends with CR LF";

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "CUSTOM");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i));
    // The order counts as well as the names; l0 is there because the filter has one layer.
    EXPECT_EQ (attributes.joinIntoString (","), "name,n,l0,pts,bank,follow");
    EXPECT_EQ (xml->getStringAttribute ("follow"), "1");
    // x is written with four decimals and y with three.
    EXPECT_EQ (xml->getStringAttribute ("pts"), "-1.5000:3.000 2.2500:-4.500");

    auto noFollow = drawnFilter();
    noFollow.followBandGain = false;
    ASSERT_TRUE (saveCustomFilter ("Plain", noFollow));
    EXPECT_EQ (juce::parseXML (folder().getChildFile ("Plain.tavicf"))->getStringAttribute ("follow"), "0");
}

TEST_F (CustomFilterFiles, SaveThenListRoundTripsEveryFieldButTheLayers)
{
    const auto saved = drawnFilter();
    ASSERT_TRUE (saveCustomFilter ("Air Lift", saved));

    const auto list = listCustomFilterFiles();
    ASSERT_EQ (list.size(), 1u);
    const auto& e = list[0];
    EXPECT_EQ (e.name, "Air Lift");
    EXPECT_FALSE (e.factory);
    // The file does hold the layer as l0; it is the listing that leaves it out.
    EXPECT_EQ (e.definition.layerCount, 0);
    ASSERT_EQ (e.definition.pointCount, saved.pointCount);
    for (int i = 0; i < saved.pointCount; ++i)
    {
        EXPECT_EQ (e.definition.points[(size_t) i].x, saved.points[(size_t) i].x);
        EXPECT_EQ (e.definition.points[(size_t) i].y, saved.points[(size_t) i].y);
    }
    ASSERT_EQ (e.definition.bankCount, saved.bankCount);
    for (int i = 0; i < saved.bankCount; ++i)
    {
        const auto& a = e.definition.bank[(size_t) i];
        const auto& b = saved.bank[(size_t) i];
        EXPECT_EQ (a.type, b.type);
        EXPECT_EQ (a.position, b.position);
        EXPECT_EQ (a.gain, b.gain);
        EXPECT_EQ (a.q, b.q);
    }
    EXPECT_TRUE (e.definition.followBandGain);
}

TEST_F (CustomFilterFiles, ListingSkipsFiltersWithoutPointsAndSortsByNameIgnoringCase)
{
    auto layersOnly = drawnFilter();
    layersOnly.pointCount = 0;
    ASSERT_TRUE (saveCustomFilter ("Layers only", layersOnly));
    // Shows that the file was written with its layer, so its absence from the list below comes
    // from having no points.
    EXPECT_TRUE (juce::parseXML (folder().getChildFile ("Layers only.tavicf"))->hasAttribute ("l0"));

    for (auto* name : { "c", "B", "a" })
        ASSERT_TRUE (saveCustomFilter (name, drawnFilter()));

    // A plain character sort would put B first, since capitals come before small letters.
    EXPECT_EQ (listedNames().joinIntoString (","), "a,B,c");
}

TEST_F (CustomFilterFiles, NamesAreTrimmedAndFileNamesLegalisedWhileTheListingKeepsTheName)
{
    EXPECT_FALSE (saveCustomFilter ("   ", drawnFilter()));
    // A name that is blank after trimming is refused before the folder is even created.
    EXPECT_FALSE (folder().exists());

    ASSERT_TRUE (saveCustomFilter ("  lo:w  ", drawnFilter()));
    // The file name loses the colon, but the name attribute keeps it, and that is what the listing
    // shows.
    EXPECT_TRUE (folder().getChildFile ("low.tavicf").existsAsFile());
    EXPECT_EQ (listedNames().joinIntoString (","), "lo:w");

    // An empty name attribute lists under the file's name.
    writeRaw ("Unnamed One.tavicf", "<CUSTOM name=\"\" n=\"0\" pts=\"0:1\" bank=\"\" follow=\"0\"/>");
    EXPECT_TRUE (listedNames().contains ("Unnamed One"));

    // Files in subfolders are not part of the library.
    folder().getChildFile ("sub").createDirectory();
    // A valid filter with a point, so only its place in a subfolder can keep it out.
    folder().getChildFile ("sub").getChildFile ("deep.tavicf").replaceWithText ("<CUSTOM name=\"deep\" n=\"0\" pts=\"0:1\"/>");
    EXPECT_FALSE (listedNames().contains ("deep"));
}

TEST_F (CustomFilterFiles, SavingAgainReplacesButACollidingOtherFilterKeepsItsFile)
{
    auto first = drawnFilter();
    ASSERT_TRUE (saveCustomFilter ("ab", first));
    // Changes y from 3 to 9, so the listing shows which of the two saves is on disk.
    first.points[0].y = 9.0f;
    ASSERT_TRUE (saveCustomFilter ("ab", first));
    ASSERT_EQ (listCustomFilterFiles().size(), 1u);
    EXPECT_EQ (listCustomFilterFiles()[0].definition.points[0].y, 9.0f);

    // "a:b" legalises to the same file name as "ab"; it goes beside it, not over it.
    ASSERT_TRUE (saveCustomFilter ("a:b", drawnFilter()));
    EXPECT_TRUE (folder().getChildFile ("ab (2).tavicf").existsAsFile());
    EXPECT_EQ (listedNames().joinIntoString (","), "a:b,ab");

    // ... and saving "a:b" again finds its own file.
    ASSERT_TRUE (saveCustomFilter ("a:b", drawnFilter()));
    // The search has to pass ab.tavicf, which holds another name, and stop at "ab (2)"; a third
    // file would mean it missed its own.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFiles), 2);

    // A file that cannot be read is never written over.
    writeRaw ("junk.tavicf", "not xml at all");
    // Saving still succeeds, under the next free name, as nothing in the junk tells which filter
    // it belongs to.
    ASSERT_TRUE (saveCustomFilter ("junk", drawnFilter()));
    EXPECT_EQ (folder().getChildFile ("junk.tavicf").loadFileAsString(), "not xml at all");
    EXPECT_TRUE (folder().getChildFile ("junk (2).tavicf").existsAsFile());
}

TEST_F (CustomFilterFiles, NamesDifferingOnlyInCaseAreTwoFilters)
{
    ASSERT_TRUE (saveCustomFilter ("Warm", drawnFilter()));
    ASSERT_TRUE (saveCustomFilter ("warm", drawnFilter()));
    // Checks names and count, not file names, so it holds whether or not the file system tells
    // Warm.tavicf from warm.tavicf.
    EXPECT_EQ (listCustomFilterFiles().size(), 2u);
    EXPECT_TRUE (listedNames().contains ("Warm") && listedNames().contains ("warm"));
}

TEST_F (CustomFilterFiles, NonFiniteNumbersReadAsTheFieldDefaults)
{
    writeRaw ("odd.tavicf", "<CUSTOM name=\"odd\" n=\"1\" l0=\"4 nan inf 1e999 -inf NaN\""
                            " pts=\"nan:3 1:inf\" bank=\"2:nan:inf:1e999\" follow=\"1\"/>");
    const auto list = listCustomFilterFiles();
    ASSERT_EQ (list.size(), 1u);
    const auto& d = list[0].definition;
    ASSERT_EQ (d.pointCount, 2);
    // Only the bad number is replaced, not the whole point: "nan:3" reads as x 0 with y 3.
    EXPECT_EQ (d.points[0].x, 0.0f);
    EXPECT_EQ (d.points[0].y, 3.0f);
    EXPECT_EQ (d.points[1].x, 1.0f);
    EXPECT_EQ (d.points[1].y, 0.0f);
    ASSERT_EQ (d.bankCount, 1);
    EXPECT_EQ (d.bank[0].type, 2);
    EXPECT_EQ (d.bank[0].position, 0.0f);
    EXPECT_EQ (d.bank[0].gain, 0.0f);
    // The default for q is 1, not 0 as for position and gain.
    EXPECT_EQ (d.bank[0].q, 1.0f);

    // The layers are not part of a listing; the element rule itself gives the defaults.
    auto element = juce::ValueTree::fromXml ("<CUSTOM n=\"1\" l0=\"4 nan inf 1e999 -inf NaN\"/>");
    // Edits the element in place, so it has to run before the element is read. The six fields then
    // give 4, 0, 100, 0, 1 and 3: the shape was a good number and stays, the other five fall back.
    replaceNonFiniteElementFields (element);
    const auto layer = readCustomFilterElement (element).layers[0];
    EXPECT_EQ (layer.shape, 4);
    EXPECT_EQ (layer.position, 0.0f);
    EXPECT_EQ (layer.gainShare, 100.0f);
    EXPECT_EQ (layer.fixedGain, 0.0f);
    EXPECT_EQ (layer.q, 1.0f);
    EXPECT_EQ (layer.slope, 3);
}
