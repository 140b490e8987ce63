#include "editor/eq_display/EqDisplay.h"

#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/PhaseRotator.h"
#include "dsp/eq/RealFft.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterStore.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr const char* bandSuffixes[8] = { "freq", "gain", "q", "type", "on", "used", "slope", "bview" };
    constexpr const char* advSuffixes[15] = { "adv", "adv_slope", "adv_width", "adv_qup", "adv_qdown", "adv_space",
                                              "adv_rep", "adv_fb", "adv_mix", "adv_drive", "adv_dtype", "adv_sym",
                                              "adv_out", "adv_mode", "adv_thick" };
    const float ln2500 = std::log (2500.0f);

    int roundToView (float v) noexcept { return (int) std::lround (v); }
}

juce::uint32 bandShade (int band) noexcept
{
    static constexpr float levels[6] = { 1.0f, 0.52f, 0.8f, 0.36f, 0.92f, 0.64f };
    const auto v = (juce::uint32) std::lround (255.0f * levels[std::max (band, 0) % 6]);
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

juce::uint32 bandShadeDim (int band) noexcept
{
    static constexpr float levels[6] = { 1.0f, 0.52f, 0.8f, 0.36f, 0.92f, 0.64f };
    const auto v = (juce::uint32) std::lround (255.0f * std::max (0.35f, levels[std::max (band, 0) % 6]));
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

// --- Construction -----------------------------------------------------------------------

EqDisplay::EqDisplay (TAVIAudioProcessor& p) : processor (p)
{
    createdAt = juce::Time::getMillisecondCounterHiRes() / 1000.0;
    readoutFont = makeUiFont (9.5f, 0.2f, true).withHeight (11.0f);

    setOpaque (true);
    setWantsKeyboardFocus (true);
    powerScratch.assign ((size_t) maxHalf, 0.0);
    configureAnalyzer (sampleRate());

    valueEntry.setMultiLine (false);
    valueEntry.setJustification (juce::Justification::centred);
    valueEntry.setFont (juce::Font (12.0f));
    valueEntry.setIndents (4, 0);
    valueEntry.setBorder (juce::BorderSize<int> (1));
    valueEntry.setInputRestrictions (12, "0123456789.,+-khzdbqKHZDBQ ");
    valueEntry.onReturnKey = [this] { commitValueEntry (true); };
    valueEntry.onFocusLost = [this] { commitValueEntry (true); };
    valueEntry.onEscapeKey = [this] { commitValueEntry (false); };
    addChildComponent (valueEntry);

    auto& tree = processor.parameters;
    auto raw = [&tree] (const juce::String& id) { return tree.getRawParameterValue (id); };
    for (int b = 0; b < numBands; ++b)
        for (int i = 0; i < 8; ++i)
            bandParams[(size_t) b][(size_t) i] = raw (bandParamId (b, bandSuffixes[i]));
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        dynParams[i] = raw (bandParamId (b, "dyn"));
        specParams[i] = raw (bandParamId (b, "spec"));
        lfoParams[i] = raw (bandParamId (b, "lfo"));
        dynRangeParams[i] = raw (bandParamId (b, "dyn_range"));
        placeParams[i] = raw (bandParamId (b, "place"));
        soloParams[i] = raw (bandParamId (b, "solo"));
        for (int k = 0; k < 15; ++k)
            advParams[i][(size_t) k] = raw (bandParamId (b, advSuffixes[k]));
        custParams[i] = raw (bandParamId (b, "cust"));
        ttModeParams[i] = raw (bandParamId (b, "tt_mode"));
        ttTParams[i] = raw (bandParamId (b, "tt_t"));
        ttNParams[i] = raw (bandParamId (b, "tt_n"));
        sdepthParams[i] = raw (bandParamId (b, "sdepth"));
    }
    ttOnParam = raw ("tt_on");
    laneOffParams = { raw ("lr_left_off"), raw ("lr_right_off"), raw ("ms_mid_off"), raw ("ms_side_off") };
    phaseModeParam = raw ("phase_mode");
    phaseInvParam = raw ("phase_inv");
    phModeParam = raw ("ph_mode");
    harmOnParam = raw ("harm_on");
    resOnValue = raw ("res_on");
    maskOnValue = raw ("mask_on");
    maskAmountParam = raw ("mask_amount");
    bypassParam = raw ("bypass");
    for (int b = 0; b < numBands; ++b)
    {
        const auto i = (size_t) b;
        bphaseParams[i] = raw (bandParamId (b, "bphase"));
        protParams[i] = raw (bandParamId (b, "prot"));
        pinvParams[i] = raw (bandParamId (b, "pinv"));
        phaseModes[i] = phaseModesPrevious[i] = lastPhaseMode[i] = previousPhaseMode[i] = effectivePhaseMode (b);
        phaseModeBlend[i] = 1.0f;
    }

    for (int b = 0; b < numBands; ++b)
    {
        initialiseNode (b);
        usedLastFrame[(size_t) b] = bandUsed (b);
        lastPlace[(size_t) b] = placeParams[(size_t) b] != nullptr ? (int) readRaw (placeParams[(size_t) b]) : 2;
    }

    clearAnalyserRows();
    bandStateHashSeen = bandStateHash();
}

EqDisplay::~EqDisplay() = default;

void EqDisplay::initialiseNode (int b) noexcept
{
    const auto i = (size_t) b;
    nodeFrequency[i] = bandValue (b, "freq");
    nodeQ[i] = bandValue (b, "q");
    nodeGain[i] = bandGainTarget (b);
    nodeSteepness[i] = (float) slopePositionOf (bandValue (b, "slope"));
    nodeRadius[i] = b == selectedBand ? 7.0f : 5.5f;
    nodeHighlight[i] = b == selectedBand ? 1.0f : 0.0f;
    nodeAppear[i] = 1.0f;
    nodeScale[i] = 1.0f;
}

int EqDisplay::effectivePhaseMode (int b) const noexcept
{
    const float bp = readRaw (bphaseParams[(size_t) b]);
    if (bp > 0.0f)
        return std::min ((int) bp - 1, 2);
    if (phaseModeParam == nullptr)
        return 0;
    return std::clamp ((int) readRaw (phaseModeParam), 0, 2);
}

float EqDisplay::bandGainTarget (int b) const noexcept
{
    return shapeHasGain (effectiveBandType (b)) ? bandValue (b, "gain") : 0.0f;
}

// --- Settings ---------------------------------------------------------------------------

void EqDisplay::setView (int view)
{
    const bool was3D = view3D;
    view3D = view == 3;
    laneMode = view == 3 ? 0 : std::clamp (view, 0, 2);
    if (view3D && ! was3D)
        setCameraPreset (0);
    if (! view3D)
    {
        view3DFlat = true;
        cameraEaseA = cameraEaseB = 0.0f;
    }
    if (view != 2)
    {
        processor.listenLeft.store (false);
        processor.listenRight.store (false);
    }
    if (view != 1)
    {
        processor.listenMid.store (false);
        processor.listenSide.store (false);
    }

    if (selectedBand >= 0 && ! bandUsed (selectedBand))
    {
        selectedBand = -1;
        if (onBandSelected)
            onBandSelected (-1);
    }
    for (int b = 0; b < numBands; ++b)
        if (! bandUsed (b))
            picked[(size_t) b] = false;
    dragBand = hoverBand = -1;
    needsRepaint = layersDirty = true;
}

void EqDisplay::setShowReadouts (bool on)
{
    readoutsOn = on;
    needsRepaint = true;
    if (! on)
        hoverValueKind = valueDragKind = -1;
}

void EqDisplay::setShowPhase (bool on)
{
    phaseView = on;
    needsRepaint = true;
}

void EqDisplay::setAnalyzerOn (bool on)
{
    analyzerOn = on;
    processor.analysis.analyserOn.store (on);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerPre (bool pre)
{
    analyzerPre = pre;
    processor.analysis.analyserPre.store (pre);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerSpeed (int speed)
{
    analyzerSpeed = std::clamp (speed, 0, 3);
    configureAnalyzer (sampleRate());
}

void EqDisplay::setAnalyzerSmoothing (int mode)
{
    analyzerSmoothing = std::clamp (mode, 0, 2);
    needsRepaint = true;
}

void EqDisplay::resized()
{
    needsRepaint = layersDirty = true;
    backgroundMedia.targetWidth.exchange (std::max (0, std::min (getWidth(), 3840)));
}

// --- Queries ----------------------------------------------------------------------------

bool EqDisplay::isSideView() const noexcept
{
    return is3DActive() && std::abs (cameraYaw) > 1.0f && cameraPitch <= 1.0f;
}

double EqDisplay::sampleRate() const noexcept
{
    return processor.sampleRate > 0.0 ? processor.sampleRate : 44100.0;
}

juce::uint32 EqDisplay::analyzerColour() const noexcept
{
    return processor.specColA.load();
}

juce::uint32 EqDisplay::analyzerColourDim() const noexcept
{
    const auto c = analyzerColour();
    auto dim = [c] (int shift) { return (juce::uint32) ((double) ((c >> shift) & 0xffu) * 0.7407407) << shift; };
    return (c & 0xff000000u) | dim (16) | dim (8) | dim (0);
}

float EqDisplay::focusGlow() const noexcept
{
    const float s = selectedBandActivity * focusFade;
    return s * s * (3.0f - 2.0f * s);
}

juce::Image EqDisplay::createLayerImage (juce::Image::PixelFormat format, int width, int height, bool clear) const
{
    width = width < 2 ? 1 : width;
    height = height < 2 ? 1 : height;
    if (useNativeImages)
        return juce::Image (format, width, height, clear, juce::NativeImageType());
    return juce::Image (format, width, height, clear, juce::SoftwareImageType());
}

// --- Band parameters --------------------------------------------------------------------

float EqDisplay::bandValue (int band, const char* name) const noexcept
{
    if (band < 0 || band >= numBands)
        return 0.0f;
    const auto& p = bandParams[(size_t) band];
    switch (name[0])
    {
        case 'f': return readRaw (p[0]);
        case 'g': return readRaw (p[1]);
        case 'q': return readRaw (p[2]);
        case 't': return readRaw (p[3]);
        case 'o': return readRaw (p[4]);
        case 's': return readRaw (p[6]);
        default: break;
    }
    // A band belongs to the view it was created in; everywhere else it reads as unused.
    if (p[7] != nullptr && roundToView (readRaw (p[7])) != currentView())
        return 0.0f;
    return readRaw (p[5]);
}

juce::RangedAudioParameter* EqDisplay::findBandParameter (int band, const juce::String& suffix) const
{
    return processor.parameters.getParameter (bandParamId (band, suffix));
}

void EqDisplay::setBandParameter (int band, const juce::String& suffix, float value)
{
    if (auto* param = findBandParameter (band, suffix))
    {
        const auto& range = param->getNormalisableRange();
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

int EqDisplay::effectiveBandType (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return 0;
    const auto i = (size_t) band;
    if (readRaw (custParams[i]) > 0.5f)
        return 160;
    const int m = (int) readRaw (advParams[i][0]);
    if (m > 0)
        return m < 36 ? 100 + m : 135;
    return (int) bandValue (band, "type");
}

bool EqDisplay::shapeHasGain (int code) noexcept
{
    if (code < 100)
        return ! (code == 3 || code == 4 || code == 5 || code == 6 || code == 9);
    const int model = code == 160 ? 60 : code - 100;
    return (creativeModelControls (model) & CreativeControl::gain) != 0;
}

bool EqDisplay::bandShowsDynamics (int band) const noexcept
{
    const auto i = (size_t) band;
    return (readRaw (dynParams[i]) > 0.5f || readRaw (specParams[i]) > 0.5f) && bandHasGain (band);
}

CreativeFilterSpec EqDisplay::makeCreativeFilterSpec (int band) const noexcept
{
    CreativeFilterSpec spec {};
    if (band < 0 || band >= numBands)
        return spec;
    const auto& a = advParams[(size_t) band];
    const bool custom = readRaw (custParams[(size_t) band]) > 0.5f;
    spec.model = custom ? 60 : std::clamp ((int) readRaw (a[0]), 0, 35);
    auto d = [&] (int k, double fallback) { return a[(size_t) k] != nullptr ? (double) readRaw (a[(size_t) k]) : fallback; };
    auto n = [&] (int k, int fallback) { return a[(size_t) k] != nullptr ? (int) readRaw (a[(size_t) k]) : fallback; };
    spec.slope = d (1, spec.slope);
    spec.width = d (2, spec.width);
    spec.qUp = d (3, spec.qUp);
    spec.qDown = d (4, spec.qDown);
    spec.space = d (5, spec.space);
    spec.repeats = n (6, spec.repeats);
    spec.feedback = d (7, spec.feedback);
    spec.mix = d (8, spec.mix);
    spec.drive = d (9, spec.drive);
    spec.driveType = n (10, spec.driveType);
    spec.symmetry = d (11, spec.symmetry);
    spec.output = d (12, spec.output);
    spec.mode = n (13, spec.mode);
    spec.thickness = d (14, spec.thickness);
    if (custom)
        spec.customFilter = processor.customFilters.read (band);
    return spec;
}

double EqDisplay::bandRotation (int band) const noexcept
{
    if (phModeParam == nullptr || readRaw (phModeParam) < 0.5f || band < 0 || band >= numBands
        || protParams[(size_t) band] == nullptr)
        return 0.0;
    return wrapPhaseDegrees (readRaw (protParams[(size_t) band]), readRaw (pinvParams[(size_t) band]) > 0.5f);
}

float EqDisplay::modulatedFrequency (int band) const noexcept
{
    const auto i = (size_t) band;
    if (modFreqOctaves[i] == 0.0f)
        return nodeFrequency[i];
    return juce::jlimit (10.0f, 30000.0f, nodeFrequency[i] * std::exp2 (modFreqOctaves[i]));
}

float EqDisplay::modulatedQ (int band) const noexcept
{
    const auto i = (size_t) band;
    if (modQOctaves[i] == 0.0f)
        return nodeQ[i];
    return juce::jlimit (0.025f, 40.0f, nodeQ[i] * std::exp2 (modQOctaves[i]));
}

std::int32_t EqDisplay::bandStateHash() const noexcept
{
    std::uint32_t h = readRaw (bypassParam) > 0.5f ? 1u : 0u;
    for (int b = 0; b < numBands; ++b)
    {
        const auto code = (std::uint32_t) effectiveBandType (b);
        const std::uint32_t on = bandValue (b, "on") > 0.5f ? 1u : 0u;
        const std::uint32_t used = bandUsed (b) ? 1u : 0u;
        if (! view3D)
            h = h * 29791u + code * 961u + on * 31u + used;
        else
        {
            const float depth = juce::jlimit (0.0f, 1.0f, readRaw (sdepthParams[(size_t) b]) * 0.01f);
            h = h * 923521u + code * 29791u + on * 961u + used * 31u + (std::uint32_t) std::lround (depth * 1000.0f);
        }
    }
    return (std::int32_t) h;
}

// --- Geometry ---------------------------------------------------------------------------

float EqDisplay::frequencyToX (float hz) const noexcept
{
    return 10.0f + std::log (hz / 10.0f) / ln2500 * (float) (getWidth() - 124);
}

float EqDisplay::xToFrequency (float x) const noexcept
{
    const float span = (float) (getWidth() - 124);
    const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - 10.0f) / span) : 0.0f;
    // The ends are exact: 10 Hz at the left edge, 25 kHz at and beyond the right one.
    if (t <= 0.0f) return 10.0f;
    if (t >= 1.0f) return 25000.0f;
    return 10.0f * std::pow (2500.0f, t);
}

float EqDisplay::bandX (int band) const noexcept
{
    return juce::jlimit (10.0f, (float) std::max (getWidth() - 114, 10), frequencyToX (nodeFrequency[(size_t) band]));
}

EqDisplay::LaneSpan EqDisplay::laneBounds (int lane) const noexcept
{
    const float h = (float) getHeight();
    if (! hasTwoLanes() || lane < 0)
        return { 10.0f, h - 22.0f };
    const float mid = (h - 32.0f) / 2.0f + 10.0f;
    return lane == 0 ? LaneSpan { 10.0f, mid - 5.0f } : LaneSpan { mid + 5.0f, h - 22.0f };
}

float EqDisplay::gainToY (float gain, int lane) const noexcept
{
    const auto span = laneBounds (lane);
    const float t = span.top + 14.0f, b = span.bottom, r = dbRange;
    return t + (1.0f - (gain + r) / (2.0f * r)) * (b - t);
}

float EqDisplay::yToGain (float y, int lane) const noexcept
{
    const auto span = laneBounds (lane);
    const float t = span.top + 14.0f, b = span.bottom, r = dbRange;
    return juce::jlimit (-25.0f, 25.0f, (1.0f - (y - t) / (b - t)) * 2.0f * r - r);
}

int EqDisplay::laneAtY (float y) const noexcept
{
    float middle;
    if (hasTwoLanes())
        middle = (laneBounds (0).bottom + laneBounds (1).top) * 0.5f;
    else
        middle = (10.0f + (float) getHeight() - 22.0f) * 0.5f;
    return y >= middle ? 1 : 0;
}

int EqDisplay::laneOfBand (int band) const noexcept
{
    if (! (laneMode == 1 || laneMode == 2) || band < 0 || band >= numBands || placeParams[(size_t) band] == nullptr)
        return -1;
    const int p = (int) readRaw (placeParams[(size_t) band]);
    if (laneMode == 2)
        return p == 0 ? 0 : (p == 1 ? 1 : -1);
    return p == 3 ? 0 : (p == 4 ? 1 : -1);
}

bool EqDisplay::laneIsOff (int lane) const noexcept
{
    if (lane < 0 || lane > 1 || ! hasTwoLanes())
        return false;
    const int index = (laneMode == 2 ? 0 : 2) + lane;
    return readRaw (laneOffParams[(size_t) index]) > 0.5f;
}

bool EqDisplay::bandLaneIsOff (int band) const noexcept
{
    if (band < 0 || band >= numBands || placeParams[(size_t) band] == nullptr)
        return false;
    const int p = (int) readRaw (placeParams[(size_t) band]);
    const int index = p == 0 ? 0 : p == 1 ? 1 : p == 3 ? 2 : p == 4 ? 3 : -1;
    return index >= 0 && readRaw (laneOffParams[(size_t) index]) > 0.5f;
}

float EqDisplay::nodeY (int band) const noexcept
{
    return gainToY (juce::jlimit (-dbRange, dbRange, nodeGain[(size_t) band]), laneOfBand (band));
}

juce::Point<float> EqDisplay::nodePosition (int band) const noexcept
{
    return { bandX (band), nodeY (band) };
}

juce::Point<float> EqDisplay::nodeAnchor (int band) const noexcept
{
    return { frequencyToX (nodeFrequency[(size_t) band]), nodeY (band) };
}

// --- Band operations --------------------------------------------------------------------

int EqDisplay::countPickedBands() const noexcept
{
    int n = 0;
    for (int b = 0; b < numBands; ++b)
        if (picked[(size_t) b] && bandUsed (b))
            ++n;
    return n;
}

void EqDisplay::deleteBand (int band)
{
    if (band < 0 || band >= numBands || ! bandUsed (band))
        return;

    auto write = [this, band] (const char* suffix, float normalised)
    {
        if (auto* param = findBandParameter (band, suffix))
        {
            param->beginChangeGesture();
            param->setValueNotifyingHost (normalised);
            param->endChangeGesture();
        }
    };
    write ("used", 0.0f);
    for (auto* suffix : { "solo", "dyn", "lfo" })
        if (auto* param = findBandParameter (band, suffix); param != nullptr && param->getValue() > 0.5f)
            write (suffix, 0.0f);
    for (auto* suffix : { "adv", "sdepth" })
        if (auto* param = findBandParameter (band, suffix); param != nullptr && param->getValue() > 0.000001f)
            write (suffix, 0.0f);

    if (dragBand == band) dragBand = -1;
    if (selectedBand == band) selectedBand = -1;
    picked[(size_t) band] = false;
    if (deletePrompt.band == band) deletePrompt.dismissed = true;
    hoverBand = -1;
    addHintRamp = addHintVisibility = 0.0f;
    addHintHold = 0.3f;
    needsRepaint = true;
}

void EqDisplay::deletePickedBands()
{
    for (int b = 0; b < numBands; ++b)
        if (picked[(size_t) b])
            deleteBand (b);
    picked.fill (false);
    boxActive = false;
    needsRepaint = true;
}

void EqDisplay::deleteSelectedOrPicked()
{
    if (selectedBand >= 0 && picked[(size_t) selectedBand] && countPickedBands() > 1)
        deletePickedBands();
    else
        deleteBand (selectedBand);
}

void EqDisplay::pickAllUsed()
{
    for (int b = 0; b < numBands; ++b)
        picked[(size_t) b] = bandUsed (b);
    if (selectedBand >= 0 && ! picked[(size_t) selectedBand])
        selectedBand = -1;
    needsRepaint = true;
}

void EqDisplay::selectNextUsedBand (int step)
{
    for (int i = 1; i <= numBands; ++i)
    {
        const int b = ((selectedBand + step * i) % numBands + numBands) % numBands;
        if (bandUsed (b))
        {
            selectedBand = b;
            if (onBandSelected)
                onBandSelected (b);
            needsRepaint = true;
            return;
        }
    }
}

void EqDisplay::updateBoxPick()
{
    const float x = std::min (boxStart.x, boxEnd.x), y = std::min (boxStart.y, boxEnd.y);
    const float w = std::abs (boxEnd.x - boxStart.x), h = std::abs (boxEnd.y - boxStart.y);
    for (int b = 0; b < numBands; ++b)
    {
        bool inside = false;
        if (bandUsed (b))
        {
            bool inLanes = true;
            if (hasTwoLanes())
            {
                const int p = placeParams[(size_t) b] != nullptr ? (int) readRaw (placeParams[(size_t) b]) : 2;
                inLanes = laneMode == 2 ? (p == 0 || p == 1) : (p == 3 || p == 4);
            }
            const float nx = bandX (b), ny = nodeY (b);
            inside = inLanes && nx >= x && nx < x + w && ny >= y && ny < y + h;
        }
        picked[(size_t) b] = pickedAtBoxStart[(size_t) b] || inside;
    }
}

int EqDisplay::buildBandReadout (int band, juce::Rectangle<float>& panel, std::array<ReadoutCell, 4>& lines) const
{
    const int code = effectiveBandType (band);
    int n = 0;
    lines[(size_t) n++] = { 0, 0, 0, 20, formatFrequency (bandValue (band, "freq")), 0 };
    if (shapeHasGain (code))
    {
        const float g = bandValue (band, "gain");
        lines[(size_t) n++] = { 0, 0, 0, 20, (g >= 0.0f ? "+" : "") + juce::String (g, 2) + " dB", 1 };
    }
    if (code == 3 || code == 4)
    {
        static const char* const texts[18] = { "3 dB/oct", "6 dB/oct", "9 dB/oct", "12 dB/oct", "15 dB/oct",
                                               "18 dB/oct", "21 dB/oct", "24 dB/oct", "27 dB/oct", "30 dB/oct",
                                               "36 dB/oct", "42 dB/oct", "48 dB/oct", "60 dB/oct", "72 dB/oct",
                                               "84 dB/oct", "96 dB/oct", "Brickwall" };
        lines[(size_t) n++] = { 0, 0, 0, 20, texts[slopePositionOf (bandValue (band, "slope"))], 3 };
    }
    const bool hasQ = code >= 100 ? (creativeModelControls (code == 160 ? 60 : code - 100) & CreativeControl::q) != 0
                                  : code != 8;
    if (hasQ)
        lines[(size_t) n++] = { 0, 0, 0, 20, "Q " + juce::String (bandValue (band, "q"), 3), 2 };

    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        lines[(size_t) i].width = (float) (int) std::ceil (readoutFont.getStringWidthFloat (lines[(size_t) i].text));
        total += lines[(size_t) i].width;
    }
    const float width = 16.0f + 14.0f * (float) (n - 1) + total;
    const auto node = nodePosition (band);
    const float x = juce::jlimit (10.0f, std::max ((float) getWidth() - 114.0f - width, 10.0f), node.x - width / 2.0f);
    const float y = node.y + readoutOffset;
    panel = { x, y, width, 20.0f };
    float lineX = x + 8.0f;
    for (int i = 0; i < n; ++i)
    {
        lines[(size_t) i].x = lineX;
        lines[(size_t) i].y = y;
        lineX += lines[(size_t) i].width + 14.0f;
    }
    return n;
}

void EqDisplay::setCameraPreset (int preset)
{
    cameraPreset = std::clamp (preset, 0, 4);
    needsRepaint = true;
}
