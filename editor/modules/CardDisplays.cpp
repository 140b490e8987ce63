/*
 * Paints a band's side-chain range, the output's stereo picture, an envelope level and an LFO
 * cycle, and works out the numbers behind each picture. The two band views keep no copy of the
 * settings: they read them by parameter suffix through one guarded lookup, and take live gains and
 * phases from the processor's analysis data. The stereo scope is driven by its own timer and moves
 * its smoothing on while it paints. The envelope meter is pushed: its caller hands in levels with
 * a time, and the painting shows what that call stored. The LFO view can be asked first whether
 * its picture would differ, which spares a repaint.
 */
#include "editor/modules/CardDisplays.h"

#include "dsp/eq/BandTypes.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "processor/EditorServices.h"
#include "processor/ModulationServices.h"

#include <cmath>

namespace
{
    const juce::Colour dimText (0xff8d8d8du), brightText (0xffeeeeeeu);

    // The half-pixel inset puts the centre of a 1 px outline in the middle of the edge pixels, so
    // it stays sharp: a component 100 wide gives a frame from 0.5 to 99.5. A component of no size
    // gives an empty frame rather than a negative one.
    juce::Rectangle<float> frameOf (const juce::Component& c)
    {
        return { 0.5f, 0.5f, (float) juce::jmax (c.getWidth() - 1, 0), (float) juce::jmax (c.getHeight() - 1, 0) };
    }

    void drawFrame (juce::Graphics& g, const juce::Component& c, float fill, float outline)
    {
        const auto r = frameOf (c);
        g.setColour (juce::Colours::white.withAlpha (fill));
        g.fillRoundedRectangle (r, 6.0f);
        g.setColour (juce::Colours::white.withAlpha (outline));
        g.drawRoundedRectangle (r, 6.0f, 1.0f);
    }

    // Null processor, band out of range and unknown parameter all read as 0, which callers testing
    // a switch against 0.5 take as off.
    float bandValue (const EditorServices* p, int band, const char* suffix)
    {
        // The unsigned cast turns a negative band into a huge number, so one comparison rejects
        // both -1 and 100.
        if (p == nullptr || (unsigned) band >= 100u)
            return 0.0f;
        if (auto* v = p->parameters.getRawParameterValue (bandParamId (band, suffix)))
            return v->load();
        return 0.0f;
    }

    void text (juce::Graphics& g, const juce::Component& c, const juce::String& s, juce::Rectangle<float> area,
               juce::Justification j, const juce::Font& f, juce::Colour colour)
    {
        drawGlowText (g, c, s, area, j, f, colour, c.isEnabled(), 0.7f, 1);
    }
}

// --- Side-chain view ---------------------------------------------------------------------

float SideChainView::value (const char* suffix) const { return bandValue (processor, band, suffix); }

// The hook, when set, overrides the band's type parameter, so the message and the range both
// follow the shape it reports.
int SideChainView::shapeCode() const
{
    return shapeHook ? shapeHook (band) : (int) value ("type");
}

// The first test that matches wins, and later ones lean on the earlier: the dynamics checks mean
// something only for a band in use whose shape has a gain. An empty message means the range can be
// drawn. Paint compares the title with "NOTHING ROUTED" by its text, so a change of that wording
// must be made in both places.
SideChainView::Message SideChainView::message() const
{
    if (processor == nullptr || (unsigned) band >= 100u)
        return {};
    if (value ("used") < 0.5f)
        return { "NO BAND SELECTED", "click a band on the curve" };
    if (bandTypeIgnoresGain (shapeCode()))
        return { "NO DYNAMICS HERE", "use a bell or a shelf" };
    if (value ("dyn") < 0.5f && value ("spec") < 0.5f)
        return { "NOTHING IS LISTENING", "turn on Dynamic or Spectral" };
    if (value ("sc_ext") > 0.5f && ! processor->analysis.sideChainPresent.load())
        return { "NOTHING ROUTED", "route a track to the side chain" };
    return {};
}

// Builds the result in three steps: the band's own range from its shape, the range listened to,
// then a view that holds both. Frequencies are in Hz, and all widening is done by ratio because
// the view is logarithmic.
SideChainView::Ranges SideChainView::ranges() const
{
    const int shape = shapeCode();
    // The floor on q keeps the division in the bandwidth formula finite when the parameter reads
    // 0.
    const float f = value ("freq"), q = juce::jmax (value ("q"), 0.025f);
    float lo, hi;
    if (shape == BandShape::lowShelf)
    {
        // A low shelf reaches three octaves down and a little past its corner: 100 Hz gives 12.5
        // to 120 Hz. The high shelf below mirrors this.
        lo = f * 0.125f;
        hi = f * 1.2f;
    }
    else if (shape == BandShape::highShelf)
    {
        lo = f / 1.2f;
        hi = f * 8.0f;
    }
    else if (shape == BandShape::tiltShelf || shape == BandShape::flatTilt)
    {
        lo = 20.0f;
        hi = 20000.0f;
    }
    else
    {
        // The bandwidth is in octaves, held to 0.3..8, and laid half on each side of the
        // frequency. With q = 1 it is 2 * 0.658 / 0.693 = 1.9 octaves, so 1000 Hz gives about 518
        // to 1932 Hz.
        const float bw = juce::jlimit (0.3f, 8.0f, 2.0f * std::asinh (1.0f / (std::sqrt (2.0f) * q)) / std::log (2.0f));
        lo = f * std::exp2 (-bw / 2.0f);
        hi = f * std::exp2 (bw / 2.0f);
    }
    lo = juce::jmax (lo, 10.0f);
    // Keeps hi above lo even when the frequency reads 0 (10 and 10.5 Hz then), since paint takes
    // the logarithm of their ratio and divides by the width it gets.
    hi = juce::jmax (lo * 1.05f, hi);

    const bool free = value ("sc_free") > 0.5f, specOn = value ("spec") > 0.5f, dynOn = value ("dyn") > 0.5f;
    float rlo = lo, rhi = hi;
    // The custom range is left out when the spectral part runs alone; the listening range is then
    // the band's own. Ends set the wrong way round are swapped, so listenLo never exceeds
    // listenHi.
    if (free && ! (specOn && ! dynOn))
    {
        rlo = value ("sc_lo");
        rhi = value ("sc_hi");
        if (rlo > rhi)
            std::swap (rlo, rhi);
    }

    // The view leaves a factor of 1.5 beyond the wider of the two ranges on each side, within
    // 20..20000 Hz.
    float vhi = juce::jmin (juce::jmax (rhi, hi) * 1.5f, 20000.0f);
    float vlo = juce::jmax (juce::jmin (rlo, lo) / 1.5f, 20.0f);
    // A narrow view is widened to 8:1, three octaves, around its geometric middle. A range of 900
    // to 1100 Hz first gives 600 to 1650; the middle is 995, so the view becomes about 352 to 2814
    // Hz.
    if (vhi / vlo < 8.0f)
    {
        const float m = std::sqrt (vlo * vhi), s = 2.0f * std::sqrt (2.0f);
        vlo = m / s;
        vhi = m * s;
        // An end pushed past the limit is brought back by scaling both ends alike, which keeps the
        // 8:1 ratio: 10 to 80 Hz becomes 20 to 160 Hz.
        if (vlo < 20.0f)
        {
            vhi *= 20.0f / vlo;
            vlo = 20.0f;
        }
        if (vhi > 20000.0f)
        {
            vlo *= 20000.0f / vhi;
            vhi = 20000.0f;
        }
    }

    int parts = 0;
    if (specOn)
    {
        // The spectral switch can read as on only when the lookup accepted both processor and
        // band, so the band is a valid index here.
        const int published = processor != nullptr ? processor->analysis.bands[(size_t) band].specCount.load() : 0;
        // Until a count is published, it is estimated from the density: 50 gives 3 + 2 = 5 parts,
        // and the result stays within 2..8.
        parts = published > 0 ? published : juce::jlimit (2, 8, juce::roundToInt (value ("spec_den") / 100.0f * 6.0f) + 2);
    }
    return { lo, hi, rlo, rhi, vlo, vhi, parts };
}

void SideChainView::paint (juce::Graphics& g)
{
    drawFrame (g, *this, 11.0f / 255.0f, 31.0f / 255.0f);
    if (processor == nullptr || (unsigned) band >= 100u)
        return;

    const float W = frameOf (*this).getWidth(), H = frameOf (*this).getHeight();
    const float pw = juce::jmax (W - 12.0f, 0.0f), ph = juce::jmax (H - 6.0f, 0.0f);
    const auto white = juce::Colours::white;
    const auto msg = message();
    const auto drawMessage = [&] (const Message& m) {
        text (g, *this, m.title, { 6.5f, 3.5f, pw, juce::jmax (ph - ph / 2.0f, 0.0f) }, juce::Justification::centredBottom,
              makeUiFont (8.0f, 0.12f, true), brightText.withAlpha (0.85f));
        text (g, *this, m.hint, { 6.5f, 3.5f + ph / 2.0f + 1.0f, pw, juce::jmax (ph / 2.0f - 1.0f, 0.0f) }, juce::Justification::centredTop,
              makeUiFont (7.5f, 0.05f, false), dimText);
    };
    // Every message but this one replaces the picture. With nothing routed the range is still
    // drawn, and the message is laid over it at the end.
    if (msg.title.isNotEmpty() && msg.title != "NOTHING ROUTED")
    {
        drawMessage (msg);
        return;
    }

    const auto r = ranges();
    const float barArea = juce::jmax (ph - 11.0f, 0.0f);
    const float span = std::log (r.viewHi / r.viewLo);
    // Maps Hz to a pixel on a logarithmic axis and pins what lies outside the view to its edges.
    // The divisor is above zero because ranges() leaves the view at least 8:1 wide.
    const auto x = [&] (float hz) { return 6.5f + pw * juce::jlimit (0.0f, 1.0f, std::log (juce::jmax (hz, 1.0f) / r.viewLo) / span); };

    // Grid lines within 8 % of either end are skipped, so none crowds the frame.
    for (float grid : { 30.0f, 100.0f, 300.0f, 1000.0f, 3000.0f, 10000.0f })
        if (r.viewLo * 1.08f < grid && grid < r.viewHi / 1.08f)
        {
            const bool major = grid == 100.0f || grid == 1000.0f || grid == 10000.0f;
            g.setColour (white.withAlpha (major ? 0.07f : 0.04f));
            g.fillRect (juce::Rectangle<float> (x (grid) - 0.5f, 3.5f, 1.0f, barArea));
        }

    // A listening range narrower than a pixel still gets one pixel of width, so its two edge lines
    // have somewhere to go.
    const float a = x (r.listenLo), b = juce::jmax (x (r.listenHi), a + 1.0f);
    g.setColour (white.withAlpha (19.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (a, 3.5f, b - a, barArea));
    g.setColour (white.withAlpha (76.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (a, 3.5f, 1.0f, barArea));
    g.fillRect (juce::Rectangle<float> (b - 1.0f, 3.5f, 1.0f, barArea));

    const float y0 = (float) juce::roundToInt (barArea / 2.0f + 3.5f);
    g.setColour (white.withAlpha (41.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (6.5f, y0 - 0.5f, pw, 1.0f));
    const float half = barArea / 2.0f - 2.0f;

    const bool specOn = value ("spec") > 0.5f, dynOn = value ("dyn") > 0.5f;
    // A full-height bar stands for the most the enabled parts are set to move the band. An amount
    // of 4 dB with a range of -12 dB gives 16, so a gain of -8 dB fills half the lower side. The 6
    // dB floor avoids a division by zero and keeps tiny settings from looking large.
    const float scaleDb = juce::jmax ((specOn ? value ("spec_amt") : 0.0f) + (dynOn ? std::abs (value ("dyn_range")) : 0.0f), 6.0f);
    const auto& shown = processor->analysis.bands[(size_t) band];
    const float dynGain = dynOn ? shown.dynGainDb.load() : 0.0f;

    // Draws one part: a faint full-height track, then a bar from the zero line, upwards for a
    // boost and downwards for a cut. Tracks under 1.5 px are widened about their middle, and bars
    // under half a pixel are left out.
    const auto column = [&] (float left, float right, float gainDb) {
        if (right - left < 1.5f)
        {
            const float mid = (left + right) / 2.0f;
            left = mid - 0.75f;
            right = mid + 0.75f;
        }
        g.setColour (white.withAlpha (11.0f / 255.0f));
        g.fillRoundedRectangle (left, 4.5f, right - left, barArea - 2.0f, 1.5f);
        const float bar = juce::jlimit (-half, half, gainDb / scaleDb * half);
        if (std::abs (bar) >= 0.5f)
        {
            g.setColour (white.withAlpha (217.0f / 255.0f));
            g.fillRoundedRectangle (left, juce::jmin (y0 - bar, y0), right - left, std::abs (bar), 1.5f);
        }
    };

    float readout = dynGain;
    if (specOn)
    {
        const int n = r.parts;
        // This is a second load after the one in ranges(), and the count may have changed in
        // between, so each part checks for itself whether it has published values.
        const int published = shown.specCount.load();
        // The width of one part in octaves: 500 to 2000 Hz in four parts gives 0.5 each.
        const float o = std::log2 (r.hi / r.lo) / (float) n;
        readout = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const bool has = i < published && i < BandDisplayValues::maxSpecParts;
            // A part without a published frequency stands at the middle of its equal share of the
            // range and shows the dynamic gain alone.
            const float t = has ? shown.specFreq[(size_t) i].load() : r.lo * std::exp2 (((float) i + 0.5f) * o);
            const float gain = (has ? shown.specGain[(size_t) i].load() : 0.0f) + dynGain;
            column (x (t * std::exp2 (-o / 2.0f)) + 1.0f, x (t * std::exp2 (o / 2.0f)) - 1.0f, gain);
            // The readout keeps the part that moves furthest in either direction, with its sign; a
            // sum or mean could hide a boost beside a cut.
            if (std::abs (gain) > std::abs (readout))
                readout = gain;
        }
    }
    else
    {
        column (x (r.lo) + 1.0f, x (r.hi) - 1.0f, dynGain);
    }

    g.setColour (white.withAlpha (89.0f / 255.0f));
    g.fillRect (juce::Rectangle<float> (x (value ("freq")) - 0.5f, 3.5f, 1.0f, 3.0f));

    // Only the "NOTHING ROUTED" message gets this far. The dark sheet dims the finished picture,
    // and the bottom row of text is skipped.
    if (msg.title.isNotEmpty())
    {
        g.setColour (juce::Colour (0xd1101010u));
        g.fillRoundedRectangle (4.5f, 1.5f, juce::jmax (pw + 4.0f, 0.0f), juce::jmax (ph + 4.0f, 0.0f), 4.0f);
        drawMessage (msg);
        return;
    }

    const juce::Rectangle<float> row (6.5f, ph - 6.5f, pw, 10.0f);
    const juce::String left = specOn ? juce::String (r.parts) + " PARTS" : (value ("sc_free") > 0.5f ? "CUSTOM RANGE" : "WHOLE BAND");
    text (g, *this, left, row, juce::Justification::centredLeft, makeUiFont (7.0f, 0.2f, true), dimText);
    // The plus sign starts where one decimal rounds up to 0.1, so a tiny gain reads "0.0 dB"
    // without a sign.
    const juce::String right = (readout > 0.05f ? "+" : "") + juce::String (readout, 1) + " dB";
    text (g, *this, right, row, juce::Justification::centredRight, makeUiFont (8.0f, 0.02f, true),
          brightText.withAlpha (std::abs (readout) >= 0.05f ? 0.95f : 0.5f));
}

// --- Stereo scope ------------------------------------------------------------------------

void WideScope::followShowing()
{
    const bool showing = isShowing();
    // The hold is taken only while the scope shows and is given a null pointer otherwise; the
    // timer starts and stops with it.
    scopeReading.hold (showing && processor != nullptr ? &processor->widthScopeReaders : nullptr);
    if (showing)
        startTimer (33);
    else
        stopTimer();
}

void WideScope::timerCallback()
{
    // The processor may be given after the scope first showed.
    scopeReading.hold (processor != nullptr ? &processor->widthScopeReaders : nullptr);
    repaint();
}

// Copies the newest 1024 left/right pairs, oldest first, out of a ring of 2048 pairs. Half the
// ring lies between the oldest pair read and the write position, which gives the writer room to go
// on during the copy. Without a processor the result is silence.
void WideScope::readHistory (std::array<float, 2048>& out) const
{
    if (processor == nullptr)
    {
        out.fill (0.0f);
        return;
    }
    // The position is loaded with acquire before any sample, so samples stored ahead of a matching
    // release are visible to the relaxed loads below.
    const std::uint32_t end = processor->widthScopeWritePos.load (std::memory_order_acquire);
    const auto& ring = processor->widthScopeRing;
    for (int j = 0; j < 1024; ++j)
    {
        // Unsigned wrap-around and the mask handle positions near zero: end = 100 and j = 0 give
        // -924, which masks to pair 1124.
        const int pair = (int) ((end - 1024u + (std::uint32_t) j) & 2047u);
        out[(size_t) (2 * j)] = ring[(size_t) (2 * pair)].load (std::memory_order_relaxed);
        out[(size_t) (2 * j + 1)] = ring[(size_t) (2 * pair + 1)].load (std::memory_order_relaxed);
    }
}

// Each call moves zoom and correlation one step, so their speed depends on how often it is called;
// an extra paint advances them too.
void WideScope::analyse (const std::array<float, 2048>& f)
{
    float peak = 1.0e-6f;
    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (int j = 0; j < 1024; ++j)
    {
        const float l = f[(size_t) (2 * j)], r = f[(size_t) (2 * j + 1)];
        peak = juce::jmax (peak, std::abs (l), std::abs (r));
        ll += (double) l * l;
        rr += (double) r * r;
        lr += (double) l * r;
    }
    const float target = 1.0f / juce::jmax (peak, 0.02f);
    // The zoom drops quickly for louder sound and grows slowly for quieter. A peak of 0.5 asks for
    // 2, so a zoom of 10 goes to 6 in one step. The peak floor of 0.02 limits the zoom to 50.
    zoom += (target - zoom) * (zoom > target ? 0.5f : 0.08f);
    silent = ll + rr < 1.0e-9;
    // In silence the last correlation is kept. The tiny added term covers one dead channel, where
    // the product of energies is 0 and the result is then 0 instead of NaN.
    if (! silent)
        correlation += ((float) (lr / std::sqrt (ll * rr + 1.0e-30)) - correlation) * 0.25f;
}

void WideScope::paint (juce::Graphics& g)
{
    drawFrame (g, *this, 0.045f, 0.12f);
    const auto white = juce::Colours::white;
    const float W = frameOf (*this).getWidth(), H = frameOf (*this).getHeight();
    const float gw = juce::jmax (W - 16.0f, 0.0f), gh = juce::jmax (H - 10.0f, 0.0f);
    const float cx = gw / 2.0f + 8.5f, by = juce::jmax (gh - 13.0f, 0.0f) * 0.78f + 5.5f;
    const float r = juce::jmin (by - 5.5f, gw / 2.0f) - 2.0f;
    // The arc's radius times the sine of 45 degrees: the offset where the left and right diagonals
    // meet the arc.
    const float d = r * 0.70710677f;

    g.setColour (white.withAlpha (0.07f));
    juce::Path arc;
    arc.addCentredArc (cx, by, r, r, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
    g.strokePath (arc, juce::PathStrokeType (1.0f));
    g.drawLine (cx - r, by, cx + r, by, 1.0f);
    g.setColour (white.withAlpha (0.05f));
    g.drawLine (cx, by, cx - d, by - d, 1.0f);
    g.drawLine (cx, by, cx + d, by - d, 1.0f);
    g.drawLine (cx, by, cx, by - r, 1.0f);
    const auto labelFont = makeUiFont (6.5f, 0.2f, true);
    text (g, *this, "L", { cx - d - 12.0f, by - d - 10.0f, 10.0f, 9.0f }, juce::Justification::centred, labelFont, dimText.withAlpha (0.8f));
    text (g, *this, "R", { cx + d + 2.0f, by - d - 10.0f, 10.0f, 9.0f }, juce::Justification::centred, labelFont, dimText.withAlpha (0.8f));

    readHistory (frames);
    analyse (frames);

    if (! silent)
    {
        juce::Graphics::ScopedSaveState keep (g);
        const auto inner = frameOf (*this).reduced (1.5f);
        juce::Path clip;
        clip.addRoundedRectangle (inner, juce::jmin (inner.getWidth() / 2.0f, inner.getHeight() / 2.0f, 6.0f));
        // Points can pass the arc: at full zoomed level a left-only sample lies 0.92 r out, but
        // one equal in both channels lies 1.3 r up. The clip keeps those inside the rounded frame.
        g.reduceClipRegion (clip);
        const float k = 0.70710677f * r * 0.92f;
        const juce::Colour accent (0xff6fb7ffu);
        for (int j = 0; j < 1024; j += 2)
        {
            float L = zoom * frames[(size_t) (2 * j)], R = zoom * frames[(size_t) (2 * j + 1)];
            // A sample and its negative lie on the same line through the centre, so the lower half
            // is folded into the upper.
            if (L + R < 0.0f)
            {
                L = -L;
                R = -R;
            }
            const float px = cx + (R - L) * k, py = by - (R + L) * k;
            // Frames run from oldest to newest, so the brightness rises with age running out, from
            // 0.1 to about 0.55. Every second frame is drawn, and one in four of those takes the
            // accent colour.
            const float alpha = 0.1f + 0.45f * (float) j / 1024.0f;
            g.setColour ((j % 8 == 0 ? accent : white).withAlpha (alpha));
            g.fillRect (px, py, 1.5f, 1.5f);
        }
    }

    const float C = gh + 5.5f - 9.0f, E = C + 3.0f, Lm = gw * 0.55f, Hc = Lm / 2.0f + 8.5f;
    g.setColour (white.withAlpha (15.0f / 255.0f));
    g.fillRoundedRectangle (8.5f, E, Lm, 3.0f, 1.5f);
    g.setColour (white.withAlpha (46.0f / 255.0f));
    g.fillRect (Hc - 0.5f, E - 1.0f, 1.0f, 5.0f);
    const float c = juce::jlimit (-1.0f, 1.0f, correlation);
    // The bar grows from the middle mark: with Lm = 80, a correlation of -0.5 reaches 20 px to the
    // left.
    const float end = Hc + c * Lm / 2.0f;
    g.setColour ((c < 0.0f ? juce::Colour (0xffff8a7au) : white).withAlpha (silent ? 0.25f : 0.8f));
    g.fillRect (juce::Rectangle<float> (juce::jmin (Hc, end), E, std::abs (end - Hc), 3.0f));
    text (g, *this, (correlation >= 0.0f ? "+" : "") + juce::String (c, 2), { gw * 0.58f + 8.5f, C, juce::jmax (gw * 0.42f, 0.0f), 9.0f },
          juce::Justification::centredRight, makeUiFont (7.5f, 0.12f, true), dimText);
}

// --- Envelope meter ----------------------------------------------------------------------

juce::String EnvMeter::readoutText (float pct, float db)
{
    return juce::String (juce::roundToInt (pct)) + " %   " + (db > -99.0f ? juce::String (juce::roundToInt (db)) + " dB" : juce::String ("-inf dB"));
}

void EnvMeter::setLevel (float newLevel, float db, double nowMs)
{
    // The first call counts as 100 ms. Later gaps are held to 0..100 ms, so a clock stepping back
    // changes nothing and a long pause is no more than one large step.
    const double dt = lastUpdateMs < 0.0 ? 100.0 : juce::jlimit (0.0, 100.0, nowMs - lastUpdateMs);
    lastUpdateMs = nowMs;
    const auto follow = [dt] (float& shown, float target, double tc) {
        // Covers the same share of the distance for the same time at any frame rate: 60 ms with a
        // time constant of 60 goes 63 % of the way.
        shown += (float) (1.0 - std::exp (-dt / tc)) * (target - shown);
    };
    // A non-finite input is replaced before smoothing; once inside the smoothed value a NaN would
    // stay there.
    const float target = juce::jlimit (0.0f, 1.0f, std::isfinite (newLevel) ? newLevel : 0.0f);
    follow (level, target, target > level ? 60.0 : 90.0);
    const float newDb = std::isfinite (db) ? juce::jmax (db, -100.0f) : -100.0f;
    if (levelDb < -99.0f && newDb > -99.0f)
        levelDb = newDb;
    else
        follow (levelDb, newDb, 250.0);
    // The percentage follows the already smoothed bar, not the input, so it trails the bar.
    follow (percent, level * 100.0f, 250.0);

    const auto text = readoutText (percent, levelDb);
    const float bar = (float) getWidth() * level;
    // The comparison is with the bar as last repainted, not with the last call, so many small
    // steps add up until they reach a quarter pixel.
    if (std::abs (bar - lastBarWidth) > 0.25f || text != readout)
    {
        lastBarWidth = bar;
        readout = text;
        repaint();
    }
}

void EnvMeter::paint (juce::Graphics& g)
{
    const auto pill = frameOf (*this);
    const float r = pill.getHeight() / 2.0f;
    const auto white = juce::Colours::white;
    g.setColour (white.withAlpha (11.0f / 255.0f));
    g.fillRoundedRectangle (pill, r);
    {
        juce::Graphics::ScopedSaveState keep (g);
        juce::Path clip;
        clip.addRoundedRectangle (pill, r);
        g.reduceClipRegion (clip);
        const float P = pill.getWidth() * juce::jlimit (0.0f, 1.0f, level) + 0.5f;
        // At level 0 the bar's end is at 0.5, the gradient's start; the 0.6 floor keeps its two
        // points apart.
        g.setGradientFill (juce::ColourGradient (white.withAlpha (0.05f), 0.5f, 0.0f, white.withAlpha (0.2f), juce::jmax (P, 0.6f), 0.0f, false));
        g.fillRect (juce::Rectangle<float> (0.5f, 0.5f, P - 0.5f, pill.getHeight()));
        if (level > 0.004f)
        {
            g.setColour (white.withAlpha (0.75f));
            g.fillRect (juce::Rectangle<float> (P - 1.0f, 0.5f, 1.5f, pill.getHeight()));
        }
    }
    g.setColour (white.withAlpha (0.1f));
    g.drawRoundedRectangle (pill, r, 1.0f);
    const float inner = juce::jmax (pill.getWidth() - r - 2.0f, 0.0f);
    text (g, *this, "OUT", { r + 2.5f, 0.5f, inner, pill.getHeight() }, juce::Justification::centredLeft, makeUiFont (7.5f, 0.2f, true), dimText);
    text (g, *this, readout, { 0.5f, 0.5f, inner, pill.getHeight() }, juce::Justification::centredRight, makeUiFont (9.0f, 0.02f, false), brightText);
}

// --- LFO preview -------------------------------------------------------------------------

float LfoPreview::value (const char* suffix) const { return bandValue (processor, band, suffix); }

bool LfoPreview::active() const { return value ("lfo") > 0.5f && value ("used") > 0.5f; }

float LfoPreview::shapeValue (int shape, float x)
{
    // The random shape is drawn as eight fixed steps, so its picture stays still: x = 0.5 picks
    // index 4, the value 0.1. The clamp covers x = 1.
    if (shape == LfoShape::random)
    {
        static constexpr float steps[8] = { 0.6f, -0.3f, 0.9f, -0.8f, 0.1f, 0.7f, -0.5f, -0.1f };
        return steps[juce::jlimit (0, 7, (int) (x * 8.0f))];
    }
    return lfoShapeValue (shape, x);
}

float LfoPreview::amplitude() const
{
    const float h = (float) juce::jmax (getHeight() - 1, 0);
    // A depth under 4 % is drawn as 4 %, so the shape stays visible. A component 61 px high has 24
    // px to use: depth 50 gives 12, depth 0 gives 0.96.
    return juce::jmax (h - 12.0f, 0.0f) / 2.0f * juce::jmax (juce::jlimit (0.0f, 100.0f, value ("lfo_depth")) / 100.0f, 0.04f);
}

// Asking uses up the answer: the look is stored, so a second call with nothing moved returns
// false. Phase and value enter only while the LFO is active, so a stopped one calls for no
// repaints on their account. Slot 1 tells no band (-1), off (0) and on (1) apart, and the first
// call returns true whatever the look.
bool LfoPreview::lookMoved()
{
    std::array<float, 8> look {};
    look[0] = (float) band;
    if (processor != nullptr && (unsigned) band < 100u)
    {
        const bool on = active();
        look[1] = on ? 1.0f : 0.0f;
        look[2] = value ("lfo_shape");
        look[3] = value ("lfo_target");
        look[4] = value ("lfo_depth");
        look[5] = (float) getHeight();
        if (on)
        {
            const auto& shown = processor->analysis.bands[(size_t) band];
            look[6] = shown.lfoPhase.load();
            look[7] = shown.lfoValue.load();
        }
    }
    else
        look[1] = -1.0f;
    const bool moved = ! lookNoted || look != drawnLook;
    drawnLook = look;
    lookNoted = true;
    return moved;
}

juce::String LfoPreview::readout() const
{
    if (! active())
        return "off";
    const float depth = juce::jlimit (0.0f, 100.0f, value ("lfo_depth")) / 100.0f;
    // Target 1 reads in dB, up to 12; targets 0 and 2 both read in octaves, up to 2. A depth of 50
    // gives 6.0 dB or 1.00 oct.
    const int target = juce::jlimit (0, 2, (int) value ("lfo_target"));
    return target == 1 ? juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (12.0f * depth, 1) + " dB"
                       : juce::String (juce::CharPointer_UTF8 ("\xc2\xb1")) + juce::String (2.0f * depth, 2) + " oct";
}

void LfoPreview::paint (juce::Graphics& g)
{
    drawFrame (g, *this, 11.0f / 255.0f, 31.0f / 255.0f);
    if (processor == nullptr || (unsigned) band >= 100u)
        return;

    const bool on = active();
    const int shape = juce::jlimit (0, 5, (int) value ("lfo_shape"));
    const int target = juce::jlimit (0, 2, (int) value ("lfo_target"));
    const float W = frameOf (*this).getWidth(), H = frameOf (*this).getHeight();
    const float D = juce::jmax (juce::jmax (W - 16.0f, 0.0f) - 62.0f, 0.0f);
    const float B = juce::jmax (H - 12.0f, 0.0f) / 2.0f + 6.5f;
    const float A = amplitude();
    const auto white = juce::Colours::white;

    if (D > 0.0f)
    {
        g.setColour (white.withAlpha (26.0f / 255.0f));
        g.fillRect (juce::Rectangle<float> (8.5f, (float) juce::roundToInt (B), D, 1.0f));
    }
    // About one segment per pixel of width, and at least two, which also keeps the division by n
    // valid when there is no room for the curve.
    const int n = D < 3.0f ? 2 : (int) D;
    juce::Path curve;
    for (int i = 0; i <= n; ++i)
    {
        const float t = (float) i / (float) n;
        // The last point stops just short of phase 1, so it belongs to the end of this cycle
        // rather than the start of the next.
        const juce::Point<float> pt (8.5f + D * t, B - A * shapeValue (shape, juce::jmin (t, 0.9999f)));
        if (i == 0)
            curve.startNewSubPath (pt);
        else
            curve.lineTo (pt);
    }
    g.setColour (white.withAlpha (on ? 0.75f : 0.3f));
    g.strokePath (curve, juce::PathStrokeType (1.3f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    if (on)
    {
        const auto& shown = processor->analysis.bands[(size_t) band];
        // The dot takes its height from the published value, not from the drawn curve, but shares
        // the curve's scale and depth.
        const float px = 8.5f + D * shown.lfoPhase.load(), py = B - A * shown.lfoValue.load();
        g.setColour (white.withAlpha (64.0f / 255.0f));
        g.fillEllipse (px - 6.0f, py - 6.0f, 12.0f, 12.0f);
        g.setColour (white);
        g.fillEllipse (px - 3.0f, py - 3.0f, 6.0f, 6.0f);
    }

    const float x = W + 0.5f - 62.0f;
    static const char* names[] = { "FREQ", "GAIN", "Q" };
    text (g, *this, names[target], { x, 5.5f, 56.0f, 12.0f }, juce::Justification::centredRight, makeUiFont (8.5f, 0.2f, true),
          dimText.withAlpha (on ? 1.0f : 0.6f));
    text (g, *this, readout(), { x, 18.5f, 56.0f, 16.0f }, juce::Justification::centredRight, juce::Font (11.0f),
          brightText.withAlpha (on ? 0.95f : 0.45f));
}
