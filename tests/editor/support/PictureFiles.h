#pragma once

// Background files the editor tests make for themselves in a temporary folder: pictures
// written with JUCE's PNG writer, files that only look like pictures, and video clips
// encoded with FFmpeg's libraries (tests/platform/TestClips.h).

#include "tests/platform/TempFolder.h"
#include "tests/platform/TestClips.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace editortest
{
    struct MediaFolder
    {
        juce::File folder = testfolders::makeTempFolder ("tavi-test-media");
        MediaFolder() { EXPECT_TRUE (folder.isDirectory()); }
        ~MediaFolder() { folder.deleteRecursively(); }

        juce::File picture (const juce::String& fileName, const juce::Image& image) const
        {
            auto f = folder.getChildFile (fileName);
            f.deleteFile();
            juce::FileOutputStream out (f);
            juce::PNGImageFormat png;
            EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out)) << fileName;
            return f;
        }
        juce::File solidPicture (const juce::String& fileName, int w, int h, juce::Colour c) const
        {
            juce::Image image (juce::Image::RGB, w, h, false);
            image.clear (image.getBounds(), c);
            return picture (fileName, image);
        }
        juce::File bytes (const juce::String& fileName, const void* data, size_t size) const
        {
            auto f = folder.getChildFile (fileName);
            f.replaceWithData (data, size);
            return f;
        }
        juce::File clip (const juce::String& fileName, const testclips::ClipSpec& spec = {}) const
        {
            auto f = folder.getChildFile (fileName);
            EXPECT_TRUE (testclips::encode (f, spec)) << fileName;
            return f;
        }
    };

    /** A PNG signature and header chunk that state a size, and nothing after them. */
    inline juce::MemoryBlock pngHeaderClaiming (int width, int height)
    {
        const std::uint8_t head[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                      (std::uint8_t) (width >> 24), (std::uint8_t) (width >> 16), (std::uint8_t) (width >> 8), (std::uint8_t) width,
                                      (std::uint8_t) (height >> 24), (std::uint8_t) (height >> 16), (std::uint8_t) (height >> 8), (std::uint8_t) height,
                                      8, 6, 0, 0, 0, 0, 0, 0, 0 };
        return juce::MemoryBlock (head, sizeof (head));
    }
}
