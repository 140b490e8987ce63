#include "editor/rack/RackFaceplateLayouts.h"

#include "dsp/rack/BayParamTable.h"
#include "editor/rack/RackModule.h"

#include <cstring>

namespace
{
    using R = juce::Rectangle<float>;

    bool isOneOf (int kind, std::initializer_list<int> kinds)
    {
        for (int k : kinds)
            if (k == kind) return true;
        return false;
    }

    /** The display areas of the kind; returns the lowest y they reach. */
    float placeDisplays (RackModule& m)
    {
        const float w = (float) m.width();
        const int kind = m.kind;
        float bottom = 48.0f;
        if (isOneOf (kind, { 1, 12, 15 }))
            m.displayBounds = { 12.0f, 64.0f, w - 24.0f, 8.0f }, bottom = 81.0f;
        else if (kind == 3)
            m.displayBounds = { 0.0f, 58.0f, w, 56.0f }, bottom = 130.0f;
        else if (kind == 11)
        {
            // Below the channel captions by more than a repaint's margin.
            m.displayBounds = { 10.0f, 100.0f, 60.0f, 34.0f };
            m.display2Bounds = { 90.0f, 100.0f, 60.0f, 34.0f };
            bottom = 136.0f;
        }
        else if (kind == 7)
        {
            m.displayBounds = { 10.0f, 56.0f, w - 20.0f, 38.0f };
            m.lampBounds = { 10.0f, 106.0f, w - 20.0f, 12.0f };
            bottom = 120.0f;
        }
        else if (isOneOf (kind, { 4, 5, 6, 8, 9, 10, 13, 14, 22, 23, 35, 38, 39, 43 }))
            m.displayBounds = { w * 0.5f - 30.0f, 54.0f, 60.0f, 36.0f }, bottom = 92.0f;
        else if (isOneOf (kind, { 2, 16, 17, 21, 24, 25, 26, 27, 28, 29, 30, 31, 36 }))
            m.displayBounds = { w * 0.5f - 8.0f, 58.0f, 16.0f, 16.0f }, bottom = 78.0f;

        if (isOneOf (kind, { 8, 9, 14, 23, 24, 27 }))
        {
            m.modelBounds = { w * 0.5f - 26.0f, bottom + 6.0f, 52.0f, 12.0f };
            bottom += 20.0f;
        }
        return bottom;
    }

    /** The parameter sets of the passive program equaliser: only the normal set is laid
        out; the set switch moves its knobs between the three. */
    constexpr const char* px5Bases[] { "lff", "hff", "lfb", "lfa", "hfb", "hfq", "hfa", "hfaf", "pad" };

    bool isPx5SetRow (const char* suffix, juce::String& base)
    {
        for (auto* b : px5Bases)
        {
            const juce::String s (suffix);
            if (s == juce::String ("px_") + b) { base = b; return true; }
            if (s == juce::String ("px_m") + b || s == juce::String ("px_s") + b) { base = {}; return true; }
        }
        return false;
    }
}

void generalFaceplateLayout (RackModule& m)
{
    // The knobs' legends stay clear of the display's per-frame repaint, so that the
    // meter's repaints never redraw their texts.
    const float top = placeDisplays (m) + 36.0f;
    const float w = (float) m.width();
    const int columns = m.twoUnit ? 4 : 2;
    const float pitch = w / (float) columns;
    const int kind = m.kind;
    const auto& table = baytable::kindTable (kind >= 4 && kind <= 6 ? 1 : kind);

    // Rows 44 px apart, closer (down to 40) when the kind has more controls; the last
    // row's captions end above the IN row.
    const float lastRow = 226.0f;
    const int wanted = (table.count + columns - 1) / columns;
    const float rowPitch = wanted > 1 ? juce::jlimit (40.0f, 44.0f, (lastRow - top) / (float) (wanted - 1)) : 44.0f;
    const int rows = juce::jmax (1, (int) ((lastRow - top) / rowPitch) + 1);
    // The controls whose scales or parameter sets follow a model switch come first, so
    // that they are on the faceplate whatever else fits.
    std::vector<int> order;
    const auto leads = [] (const char* suffix) {
        for (auto* s : { "f_ratio", "f_model", "u_pos", "u_model", "px_ms" })
            if (std::strcmp (s, suffix) == 0) return true;
        return false;
    };
    for (int i = 0; i < table.count; ++i)
        if (leads (table.rows[i].suffix)) order.push_back (i);
    for (int i = 0; i < table.count; ++i)
        if (! leads (table.rows[i].suffix)) order.push_back (i);

    int cell = 0;
    for (size_t n = 0; n < order.size() && cell < columns * rows; ++n)
    {
        const auto& row = table.rows[order[n]];
        juce::String base;
        const bool setRow = kind == 40 && isPx5SetRow (row.suffix, base);
        if (setRow && base.isEmpty())
            continue;

        const float x = pitch * ((float) (cell % columns) + 0.5f);
        const float y = top + rowPitch * (float) (cell / columns);
        ++cell;
        juce::String caption = juce::String (row.name).toUpperCase();
        if (caption.length() > 12)
            caption = caption.substring (0, 12);

        if (row.control == baytable::Control::toggle)
        {
            const juce::String suffix (row.suffix);
            m.addSwitch ([&m, suffix] { return m.paramValue (suffix) > 0.5f; },
                         [&m, suffix] (bool on) { m.setParamPlain (suffix, on ? 1.0f : 0.0f); },
                         x, y - 4.0f, {}, caption);
            continue;
        }

        std::vector<float> snaps;
        if (row.control == baytable::Control::choice || row.control == baytable::Control::moduleKind)
            for (int c = 0; c < row.choiceCount; ++c)
                snaps.push_back ((float) c);
        auto* knob = m.addKnob (row.suffix, x, y, 24.0f, caption, (cell % 3 == 0) ? 3 : 0, false, snaps);
        if (setRow)
            m.variantKnobs.push_back ({ knob, base, snaps });
    }

    if (kind == 40)
        m.lastModel = 0;   // the knobs start on the normal set; the first frame moves them to the chosen one
    if (kind == 9)
    {
        m.lastModel = (int) m.paramValue ("f_model");
        for (auto& e : m.knobEntries)
            if (e.knob->parameter != nullptr && e.knob->parameter == m.findParam ("f_ratio"))
                e.scaleLabels = juce::StringArray ("", "", "", "", "");
        m.applyFetRatioLabels();
    }
    if (kind == 23)
    {
        m.lastModel = (int) m.paramValue ("u_model");
        m.applyTubeLimiterLabels();
    }
}

FaceplateLayout faceplateLayoutFor (int) noexcept
{
    return generalFaceplateLayout;
}

void RackModule::buildFaceplate()
{
    faceplateLayoutFor (kind) (*this);
}
