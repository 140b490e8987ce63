// The display's model: the parameter pointers resolved once, the band readings and shape
// rules, the view and the plot geometry, the nodes' starting point and the readout
// card's cells.

#include "editor/eq_display/DisplayModel.h"

#include "dsp/eq/BandTypes.h"
#include "dsp/eq/CreativeModels.h"
#include "dsp/eq/PhaseRotator.h"
#include "editor/eq_display/BandCurves.h"
#include "editor/eq_display/PlotArea.h"
#include "editor/eq_display/SceneCamera.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/UiFont.h"
#include "parameters/ParameterLayout.h"
#include "presets/CustomFilterStore.h"
#include "processor/EditorServices.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The order is the slot number that frequency(), gain(), q(), usedValue() and the other
    // readers index bandParams with, so inserting or swapping a name shifts what they return
    // without a compile error.
    constexpr const char* bandSuffixes[8] = { "freq", "gain", "q", "type", "on", "used", "slope", "bview" };
    // Slot 0 selects the model in effectiveBandType; slots 1 to 14 are read by number in
    // makeCreativeFilterSpec, so both places have to change together with this order.
    constexpr const char* advSuffixes[15] = { "adv", "adv_slope", "adv_width", "adv_qup", "adv_qdown", "adv_space",
                                              "adv_rep", "adv_fb", "adv_mix", "adv_drive", "adv_dtype", "adv_sym",
                                              "adv_out", "adv_mode", "adv_thick" };
    // Natural log of 25000 / 10, the ratio between the two ends of the frequency axis.
    const float ln2500 = std::log (2500.0f);

    int roundToView (float v) noexcept { return (int) std::lround (v); }

    /** The creative model a creative shape code stands for (the drawn filter's own). */
    int creativeModelOf (int code) noexcept
    {
        // Creative shape codes are the model number plus creativeBase, so subtracting gives the
        // model back; the custom filter has a code of its own and is mapped by hand.
        return code == BandShape::customFilter ? CreativeModel::custom : code - BandShape::creativeBase;
    }
}

juce::uint32 bandShade (int band) noexcept
{
    static constexpr float levels[6] = { 1.0f, 0.52f, 0.8f, 0.36f, 0.92f, 0.64f };
    // The max turns a negative band such as -1 (nothing selected) into band 0 instead of a
    // negative index. Band 7 takes level 1: 255 * 0.52 rounds to 133, giving 0xff858585.
    const auto v = (juce::uint32) std::lround (255.0f * levels[std::max (band, 0) % 6]);
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

juce::uint32 bandShadeDim (int band) noexcept
{
    // Repeats the table in bandShade, so a changed level has to be changed in both for the two
    // greys to stay related.
    static constexpr float levels[6] = { 1.0f, 0.52f, 0.8f, 0.36f, 0.92f, 0.64f };
    const auto v = (juce::uint32) std::lround (255.0f * std::max (0.35f, levels[std::max (band, 0) % 6]));
    return 0xff000000u | (v << 16) | (v << 8) | v;
}

// --- Construction -----------------------------------------------------------------------

DisplayModel::DisplayModel (const EditorServices& p)
    : processor (p)
{
    readoutFont = makeUiFont (9.5f, 0.2f, true).withHeight (11.0f);

    auto& tree = processor.parameters;
    // getRawParameterValue looks an id up by string and returns null for an unknown one. Doing it
    // once here leaves the later reads with an atomic load, and readRaw turns a null pointer into
    // its fallback.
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
        satOnParams[i] = raw (bandParamId (b, "sat_on"));
        satDriveParams[i] = raw (bandParamId (b, "sat_drive"));
    }
    ttOnParam = raw ("tt_on");
    // The order left, right, mid, side is relied on by laneIsOff and bandLaneIsOff, which compute
    // an index into it.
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
    }

    // Has to follow the lookups above, because initialiseNode and isUsed read through those
    // pointers and would see zeros before them. The view is still the default stereo one here, so
    // bands created in another view are recorded as unused.
    for (int b = 0; b < numBands; ++b)
    {
        initialiseNode (b);
        usedLastFrame[(size_t) b] = isUsed (b);
    }
}

void DisplayModel::initialiseNode (int b) noexcept
{
    const auto i = (size_t) b;
    nodeFrequency[i] = frequency (b);
    nodeQ[i] = q (b);
    // Takes the target rather than the raw gain, so a shape without gain starts on the 0 dB line
    // whatever its gain parameter holds.
    nodeGain[i] = bandGainTarget (b);
    // Holds the position in the list of slopes, not the dB per octave value.
    nodeSteepness[i] = (float) slopePositionOf (slope (b));
    nodeRadius[i] = b == selectedBand ? 7.0f : 5.5f;
    nodeHighlight[i] = b == selectedBand ? 1.0f : 0.0f;
    nodeAppear[i] = 1.0f;
    nodeScale[i] = 1.0f;
}

// --- View -------------------------------------------------------------------------------

double DisplayModel::sampleRate() const noexcept
{
    // Falls back to 44100 while the processor has no positive rate, so the Nyquist frequency the
    // painter derives from this is not zero.
    return processor.sampleRate > 0.0 ? processor.sampleRate : 44100.0;
}

juce::uint32 DisplayModel::analyzerColour() const noexcept
{
    return processor.specColA.load();
}

juce::uint32 DisplayModel::analyzerColourDim() const noexcept
{
    const auto c = analyzerColour();
    // Scales one colour channel and cuts off the fraction, so 200 becomes 148; the alpha byte is
    // carried over unchanged in the return line.
    auto dim = [c] (int shift) { return (juce::uint32) ((double) ((c >> shift) & 0xffu) * 0.7407407) << shift; };
    return (c & 0xff000000u) | dim (16) | dim (8) | dim (0);
}

int DisplayModel::countPickedBands() const noexcept
{
    int n = 0;
    // A pick can belong to a band of another view; isUsed leaves it out of the count while its
    // flag stays set.
    for (int b = 0; b < numBands; ++b)
        if (picked[(size_t) b] && isUsed (b))
            ++n;
    return n;
}

// --- Band parameters --------------------------------------------------------------------

float DisplayModel::usedValue (int band) const noexcept
{
    // Callers may pass -1 for no selection; such a band reads as unused.
    if (band < 0 || band >= numBands)
        return 0.0f;
    // Slot 7 is the view the band was created in, and without that parameter the band counts in
    // whichever view is shown. A band made in mid/side (1) reads 0 while the 3D view (3) is on,
    // yet isSlotFree still sees its slot as taken because it reads slot 5 directly.
    const auto& p = bandParams[(size_t) band];
    // A band belongs to the view it was created in; everywhere else it reads as unused.
    if (p[7] != nullptr && roundToView (readRaw (p[7])) != currentView())
        return 0.0f;
    return readRaw (p[5]);
}

float DisplayModel::bandValue (int band, const char* name) const noexcept
{
    // Just the first letter is compared, so a name outside the documented set can land on the
    // wrong value: "sdepth" would return the slope.
    switch (name[0])
    {
        case 'f': return frequency (band);
        case 'g': return gain (band);
        case 'q': return q (band);
        case 't': return typeValue (band);
        case 'o': return onValue (band);
        case 's': return slope (band);
        default:  return usedValue (band);
    }
}

juce::RangedAudioParameter* DisplayModel::findBandParameter (int band, const juce::String& suffix) const
{
    // Looks the parameter up by id on each call, as edits need the parameter object and not its
    // raw value; the result is null when there is no such parameter.
    return processor.parameters.getParameter (bandParamId (band, suffix));
}

void DisplayModel::setBandParameter (int band, const juce::String& suffix, float value)
{
    if (auto* param = findBandParameter (band, suffix))
    {
        const auto& range = param->getNormalisableRange();
        // Snapping works in plain units, so it comes before the conversion to the 0..1 value that
        // setValueNotifyingHost expects.
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
    }
}

// This and the one-line readers below index their arrays directly, without the range check bandRaw
// makes, so the caller must pass 0 to numBands - 1 and rule out a selectedBand of -1 first. A
// missing parameter reads as 0, which is off for a switch.
bool DisplayModel::dynamicsOn (int band) const noexcept { return readRaw (dynParams[(size_t) band]) > 0.5f; }
bool DisplayModel::spectralOn (int band) const noexcept { return readRaw (specParams[(size_t) band]) > 0.5f; }
bool DisplayModel::lfoOn (int band) const noexcept { return readRaw (lfoParams[(size_t) band]) > 0.5f; }
bool DisplayModel::soloOn (int band) const noexcept { return readRaw (soloParams[(size_t) band]) > 0.5f; }
float DisplayModel::dynamicRange (int band) const noexcept { return readRaw (dynRangeParams[(size_t) band]); }

int DisplayModel::place (int band) const noexcept
{
    const auto p = placeParams[(size_t) band];
    // Tests the pointer itself instead of using readRaw's fallback of 0, so a missing parameter
    // means stereo whatever number that choice has.
    return p != nullptr ? (int) readRaw (p) : BandPlace::stereo;
}

int DisplayModel::bandPhase (int band) const noexcept { return (int) readRaw (bphaseParams[(size_t) band]); }
float DisplayModel::depthValue (int band) const noexcept { return readRaw (sdepthParams[(size_t) band]); }

float DisplayModel::depth01 (int band) const noexcept
{
    // Turns the 0..100 parameter into a fraction, 37.5 into 0.375, and the clamp holds stray
    // values inside 0..1.
    return juce::jlimit (0.0f, 1.0f, readRaw (sdepthParams[(size_t) band]) * 0.01f);
}

bool DisplayModel::saturationOn (int band) const noexcept { return readRaw (satOnParams[(size_t) band]) > 0.5f; }
float DisplayModel::saturationDrive (int band) const noexcept { return readRaw (satDriveParams[(size_t) band]); }
bool DisplayModel::splitOn() const noexcept { return readRaw (ttOnParam) > 0.5f; }
int DisplayModel::splitMode (int band) const noexcept { return (int) std::lround (readRaw (ttModeParams[(size_t) band])); }
float DisplayModel::splitTransient (int band) const noexcept { return readRaw (ttTParams[(size_t) band]); }
float DisplayModel::splitTonal (int band) const noexcept { return readRaw (ttNParams[(size_t) band]); }
bool DisplayModel::bypassed() const noexcept { return readRaw (bypassParam) > 0.5f; }
bool DisplayModel::phaseInverted() const noexcept { return readRaw (phaseInvParam) > 0.5f; }
bool DisplayModel::harmonicsOn() const noexcept { return readRaw (harmOnParam) > 0.5f; }
bool DisplayModel::resonanceOn() const noexcept { return readRaw (resOnValue) > 0.5f; }
bool DisplayModel::maskOn() const noexcept { return maskOnValue != nullptr && readRaw (maskOnValue) > 0.5f; }

// --- Shape ------------------------------------------------------------------------------

int DisplayModel::effectiveBandType (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return 0;
    const auto i = (size_t) band;
    // Three parameters decide the shape together, with slot 0 of advParams being "adv". The
    // drawing, the gain and Q rules and the state hash all take the shape from here, so they agree
    // on it.
    return bandShapeCode (readRaw (custParams[i]), readRaw (advParams[i][0]), typeValue (band));
}

bool DisplayModel::shapeHasGain (int code) noexcept
{
    return ! bandTypeIgnoresGain (code);
}

bool DisplayModel::shapeHasQ (int code) noexcept
{
    // Creative models differ in the controls they offer, so the answer comes from the model's
    // control bits; the plain shapes below creativeBase need just the one exception.
    if (code >= BandShape::creativeBase)
        return (creativeModelControls (creativeModelOf (code)) & CreativeControl::q) != 0;
    return code != BandShape::flatTilt;
}

bool DisplayModel::bandShowsDynamics (int band) const noexcept
{
    // A band whose shape ignores gain shows no dynamics even with one of the switches on.
    return (dynamicsOn (band) || spectralOn (band)) && bandHasGain (band);
}

float DisplayModel::bandGainTarget (int b) const noexcept
{
    return shapeHasGain (effectiveBandType (b)) ? gain (b) : 0.0f;
}

CreativeFilterSpec DisplayModel::makeCreativeFilterSpec (int band) const noexcept
{
    // Starts from the struct's own defaults, and a band out of range gets exactly those.
    CreativeFilterSpec spec {};
    if (band < 0 || band >= numBands)
        return spec;
    const auto& a = advParams[(size_t) band];
    const bool custom = readRaw (custParams[(size_t) band]) > 0.5f;
    // The custom switch wins over the chosen model. Otherwise the choice is clamped so that a
    // stray value still names an existing model.
    spec.model = custom ? CreativeModel::custom : std::clamp ((int) readRaw (a[0]), 0, lastCreativeModel);
    // Passing the field's current value as the fallback means a missing parameter leaves the
    // default in place rather than writing 0. The second lambda does the same for whole-number
    // choices.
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
    // The stored filter is fetched for custom bands alone; for the others the field keeps its
    // default.
    if (custom)
        spec.customFilter = processor.customFilters.read (band);
    return spec;
}

double DisplayModel::bandRotation (int band) const noexcept
{
    // The band range is tested before protParams is indexed, so the order of these conditions
    // matters. Rotation is zero unless the global switch is on and the band has a rotation
    // parameter.
    if (phModeParam == nullptr || readRaw (phModeParam) < 0.5f || band < 0 || band >= numBands
        || protParams[(size_t) band] == nullptr)
        return 0.0;
    // A missing "pinv" parameter reads as 0 and so counts as not inverted.
    return wrapPhaseDegrees (readRaw (protParams[(size_t) band]), readRaw (pinvParams[(size_t) band]) > 0.5f);
}

int DisplayModel::effectivePhaseMode (int b) const noexcept
{
    // The band's choice has one extra entry in front, 0 for global, so its own modes sit one
    // higher: 1 gives mode 0 and 3 gives mode 2. A missing parameter also reads 0 and follows the
    // global mode.
    const float bp = readRaw (bphaseParams[(size_t) b]);
    if (bp > 0.0f)
        return std::min ((int) bp - 1, 2);
    if (phaseModeParam == nullptr)
        return 0;
    return std::clamp ((int) readRaw (phaseModeParam), 0, 2);
}

float DisplayModel::modulatedFrequency (int band) const noexcept
{
    const auto i = (size_t) band;
    // With no modulation the node's value is returned untouched, without the limits below.
    // Otherwise the offset is in octaves: 1000 Hz at +0.5 becomes about 1414 Hz. The upper limit
    // lies beyond the plot's 25 kHz end.
    if (modFreqOctaves[i] == 0.0f)
        return nodeFrequency[i];
    return juce::jlimit (10.0f, 30000.0f, nodeFrequency[i] * std::exp2 (modFreqOctaves[i]));
}

float DisplayModel::modulatedQ (int band) const noexcept
{
    const auto i = (size_t) band;
    // Works like modulatedFrequency: the offset is a power of two, so a Q of 1 at +1 becomes 2,
    // and a zero offset skips the limits.
    if (modQOctaves[i] == 0.0f)
        return nodeQ[i];
    return juce::jlimit (0.025f, 40.0f, nodeQ[i] * std::exp2 (modQOctaves[i]));
}

std::int32_t DisplayModel::bandStateHash() const noexcept
{
    // Unsigned arithmetic is deliberate here in effect: the value overflows over 100 bands, which
    // wraps for unsigned types but would be undefined for signed ones.
    std::uint32_t h = bypassed() ? 1u : 0u;
    for (int b = 0; b < numBands; ++b)
    {
        const auto code = (std::uint32_t) effectiveBandType (b);
        const std::uint32_t on = isOn (b) ? 1u : 0u;
        const std::uint32_t used = isUsed (b) ? 1u : 0u;
        // The multipliers are powers of 31 (961, 29791, 923521), which is the usual times-31 hash
        // unrolled for one band. From 0, a used and switched-on band with code 2 gives 2 * 961 +
        // 31 + 1 = 1954. Depth joins in the 3D view alone, in steps of a thousandth. Frequency,
        // gain and Q are not part of the hash, so a change in them does not show here.
        if (! view3D)
            h = h * 29791u + code * 961u + on * 31u + used;
        else
            h = h * 923521u + code * 29791u + on * 961u + used * 31u + (std::uint32_t) std::lround (depth01 (b) * 1000.0f);
    }
    return (std::int32_t) h;
}

// --- Geometry ---------------------------------------------------------------------------

float DisplayModel::frequencyToX (float hz) const noexcept
{
    // Logarithmic axis: 10 Hz falls on the left edge and 500 Hz in the middle, as 50 is the square
    // root of 2500. The frequency must be above zero; values outside 10 Hz to 25 kHz land outside
    // the plot.
    return PlotArea::leftEdge + std::log (hz / 10.0f) / ln2500 * (float) PlotArea::width (getWidth());
}

float DisplayModel::xToFrequency (float x) const noexcept
{
    const float span = (float) PlotArea::width (getWidth());
    // Before the display has a usable width the span is not positive, and the division is skipped
    // in favour of the left end.
    const float t = span > 0.0f ? juce::jlimit (0.0f, 1.0f, (x - PlotArea::leftEdge) / span) : 0.0f;
    // The ends are exact: 10 Hz at the left edge, 25 kHz at and beyond the right one.
    if (t <= 0.0f) return 10.0f;
    if (t >= 1.0f) return 25000.0f;
    // Inverse of frequencyToX: t = 0.5 gives 10 * 50 = 500 Hz.
    return 10.0f * std::pow (2500.0f, t);
}

float DisplayModel::bandX (int band) const noexcept
{
    // jlimit needs its limits in order, so the max keeps the right one from falling left of the
    // plot when the display is very narrow.
    return juce::jlimit (PlotArea::leftEdge, (float) std::max (PlotArea::right (getWidth()), PlotArea::left),
                         frequencyToX (nodeFrequency[(size_t) band]));
}

DisplayModel::LaneSpan DisplayModel::laneBounds (int lane) const noexcept
{
    const float h = (float) getHeight();
    // Lane -1 stands for a band without a lane of its own, which uses the full plot height, as
    // everything does in a view with one lane.
    if (! hasTwoLanes() || lane < 0)
        return { PlotArea::topEdge, PlotArea::bottom (h) };
    const float mid = PlotArea::height (h) / 2.0f + PlotArea::topEdge;
    // Leaves a 10 pixel gap between the lanes: with the middle at 200 the upper one ends at 195
    // and the lower one starts at 205.
    return lane == 0 ? LaneSpan { PlotArea::topEdge, mid - 5.0f } : LaneSpan { mid + 5.0f, PlotArea::bottom (h) };
}

float DisplayModel::gainToY (float gainDb, int lane) const noexcept
{
    const auto span = laneBounds (lane);
    // The top 14 pixels of a lane are headroom, so +dbRange sits 14 below its top and -dbRange on
    // its bottom. For a lane from 0 to 414 and a range of 25, 0 dB is at 214 and +12.5 dB at 114.
    // The gain is not clamped here.
    const float t = span.top + 14.0f, b = span.bottom, r = dbRange;
    return t + (1.0f - (gainDb + r) / (2.0f * r)) * (b - t);
}

float DisplayModel::yToGain (float y, int lane) const noexcept
{
    const auto span = laneBounds (lane);
    const float t = span.top + 14.0f, b = span.bottom, r = dbRange;
    // Inverse of gainToY, so the 14 pixel headroom and the lane must match it. The limit is a
    // fixed 25 dB, not dbRange, so a y beyond the lane can give a gain outside the visible range.
    return juce::jlimit (-25.0f, 25.0f, (1.0f - (y - t) / (b - t)) * 2.0f * r - r);
}

int DisplayModel::laneAtY (float y) const noexcept
{
    float middle;
    // With two lanes the border is the centre of the gap between them. The result is 0 or 1 even
    // when there is a single lane, unlike laneOfBand, which returns -1 then.
    if (hasTwoLanes())
        middle = (laneBounds (0).bottom + laneBounds (1).top) * 0.5f;
    else
        middle = (PlotArea::topEdge + PlotArea::bottom ((float) getHeight())) * 0.5f;
    return y >= middle ? 1 : 0;
}

int DisplayModel::laneOfBand (int band) const noexcept
{
    if (! hasTwoLanes() || band < 0 || band >= numBands)
        return -1;
    const int p = place (band);
    // A place belonging to the other pair gets no lane: a mid band in the left/right view returns
    // -1 and is drawn over the full height.
    if (laneMode == DisplayView::leftRight)
        return p == BandPlace::left ? 0 : (p == BandPlace::right ? 1 : -1);
    return p == BandPlace::mid ? 0 : (p == BandPlace::side ? 1 : -1);
}

bool DisplayModel::laneIsOff (int lane) const noexcept
{
    if (lane < 0 || lane > 1 || ! hasTwoLanes())
        return false;
    // Maps the lane onto laneOffParams: the left/right pair starts at 0 and the mid/side pair at
    // 2, so the side lane is 2 + 1 = 3.
    const int index = (laneMode == DisplayView::leftRight ? 0 : 2) + lane;
    return readRaw (laneOffParams[(size_t) index]) > 0.5f;
}

bool DisplayModel::bandLaneIsOff (int band) const noexcept
{
    if (band < 0 || band >= numBands)
        return false;
    // The lane switches in their order: left, right, mid, side.
    const int p = place (band);
    // Goes by the band's place and not by the lanes on show, so it also answers in the stereo
    // view. A place without a switch gives -1 and is never off.
    const int index = p == BandPlace::left ? 0 : p == BandPlace::right ? 1 : p == BandPlace::mid ? 2 : p == BandPlace::side ? 3 : -1;
    return index >= 0 && readRaw (laneOffParams[(size_t) index]) > 0.5f;
}

float DisplayModel::nodeY (int band) const noexcept
{
    // A gain beyond the visible range keeps its node on the edge: 18 dB at a range of 12 is drawn
    // at the +12 line.
    return gainToY (juce::jlimit (-dbRange, dbRange, nodeGain[(size_t) band]), laneOfBand (band));
}

juce::Point<float> DisplayModel::nodePosition (int band) const noexcept
{
    // While the 3D camera is parked flat, is3DActive is false and the node stays at its 2D place
    // even though the 3D view is selected.
    if (projection != nullptr && is3DActive())
        return projection->nodeAnchor3D (band);
    return { bandX (band), nodeY (band) };
}

juce::Point<float> DisplayModel::nodeAnchor (int band) const noexcept
{
    if (projection != nullptr && is3DActive())
        return projection->nodeAnchor3D (band);
    return { frequencyToX (nodeFrequency[(size_t) band]), nodeY (band) };
}

// --- Readout card -----------------------------------------------------------------------

int DisplayModel::buildBandReadout (int band, juce::Rectangle<float>& panel, std::array<ReadoutCell, 4>& lines) const
{
    // Works in two passes: the cells get their text first, then widths and positions, since the
    // card's width depends on all the texts. At most four cells are added, which is exactly what
    // the array holds.
    const int code = effectiveBandType (band);
    int n = 0;
    lines[(size_t) n++] = { 0, 0, 0, 20, formatFrequency (frequency (band)), ReadoutKind::frequency };
    if (shapeHasGain (code))
    {
        const float g = gain (band);
        // The plus is added by hand because the number's own text carries a sign for negatives
        // alone: 3 becomes "+3.00 dB".
        lines[(size_t) n++] = { 0, 0, 0, 20, (g >= 0.0f ? "+" : "") + juce::String (g, 2) + " dB", ReadoutKind::gain };
    }
    if (isCutBandType (code))
    {
        // Indexed by slopePositionOf, so the texts must keep the order of its positions and cover
        // each one it can return.
        static const char* const texts[18] = { "3 dB/oct", "6 dB/oct", "9 dB/oct", "12 dB/oct", "15 dB/oct",
                                               "18 dB/oct", "21 dB/oct", "24 dB/oct", "27 dB/oct", "30 dB/oct",
                                               "36 dB/oct", "42 dB/oct", "48 dB/oct", "60 dB/oct", "72 dB/oct",
                                               "84 dB/oct", "96 dB/oct", "Brickwall" };
        lines[(size_t) n++] = { 0, 0, 0, 20, texts[slopePositionOf (slope (band))], ReadoutKind::slope };
    }
    if (shapeHasQ (code))
        lines[(size_t) n++] = { 0, 0, 0, 20, "Q " + juce::String (q (band), 3), ReadoutKind::q };

    float total = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        // Rounds up to whole pixels so that a cell is not narrower than its text.
        lines[(size_t) i].width = (float) (int) std::ceil (readoutFont.getStringWidthFloat (lines[(size_t) i].text));
        total += lines[(size_t) i].width;
    }
    // Eight pixels of padding on each side and 14 between cells: widths 50, 60 and 40 give 16 + 28
    // + 150 = 194.
    const float panelWidth = 16.0f + 14.0f * (float) (n - 1) + total;
    const auto node = nodePosition (band);
    // Centres the card on the node but keeps it inside the plot; when the card is wider than the
    // plot, the inner max makes the left edge win and keeps the limits in order.
    const float x
        = juce::jlimit (PlotArea::leftEdge, std::max (PlotArea::right ((float) getWidth()) - panelWidth, PlotArea::leftEdge),
                        node.x - panelWidth / 2.0f);
    const float y = node.y + readoutOffset;
    panel = { x, y, panelWidth, 20.0f };
    // Uses the same 8 and 14 as the width above. In that example the cells start at 8, 72 and 146,
    // and the last ends 8 pixels before the card does.
    float lineX = x + 8.0f;
    for (int i = 0; i < n; ++i)
    {
        lines[(size_t) i].x = lineX;
        lines[(size_t) i].y = y;
        lineX += lines[(size_t) i].width + 14.0f;
    }
    // The caller should read this many cells and no more; the rest of the array is left as it was
    // passed in.
    return n;
}
