#pragma once

// A processor whose bays the faceplate tests fill by hand, the bay meters written as the
// audio thread would, and the helpers to find a faceplate's controls and read its pixels.

#include "editor/rack/RackModule.h"
#include "editor/support/EditorHarness.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <memory>

namespace racktest
{
    struct Rig
    {
        Rig() : processor (std::make_unique<TAVIAudioProcessor>()) {}

        juce::RangedAudioParameter& param (int bay, const char* suffix)
        {
            auto* p = processor->parameters.getParameter (bayParamId (bay, suffix));
            EXPECT_NE (p, nullptr) << suffix;
            return *p;
        }

        /** Sets a bay parameter's plain value as a host would. */
        void set (int bay, const char* suffix, float plain)
        {
            auto& p = param (bay, suffix);
            p.setValueNotifyingHost (p.convertTo0to1 (plain));
        }

        RackSlotState& slot (int bay) { return processor->rack.rackSlots[(size_t) bay]; }

        std::unique_ptr<RackModule> faceplate (int kind, int bay = 0, bool preview = false)
        {
            return std::make_unique<RackModule> (*processor, bay, kind, false, preview);
        }

        std::unique_ptr<TAVIAudioProcessor> processor;
    };

    /** Frames of a fixed length. */
    inline void ticks (RackModule& m, int n, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < n; ++i)
            m.frameTick (dt);
    }

    inline const FaceplateKnob* entryFor (RackModule& m, const juce::RangedAudioParameter& p)
    {
        for (auto& e : m.knobEntries)
            if (e.knob->parameter == &p)
                return &e;
        return nullptr;
    }

    /** The faceplate painted whole at scale 1, as the screen shows it. */
    inline juce::Image paintWhole (RackModule& m) { return m.renderSnapshot (1.0f); }

    inline bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < a.getHeight(); ++y)
            if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), (size_t) (a.getWidth() * da.pixelStride)) != 0)
                return false;
        return true;
    }

    /** Counts the glyphs drawn through it. */
    struct GlyphCounter : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            ++glyphs;
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
        }
        int glyphs = 0;
    };

    /** Glyphs that a paint of the faceplate clipped to an area draws. */
    inline int glyphsDrawnIn (RackModule& m, juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::ARGB, m.getWidth(), m.getHeight(), true);
        GlyphCounter counter (image);
        juce::Graphics g (counter);
        g.reduceClipRegion (area);
        m.paint (g);
        return counter.glyphs;
    }
}
