/*
 * Holds two tables with one row per strip card, and derives the module catalogue and the starting
 * order of the cards from them. The facts table is constant and checked at compile time; the
 * control table is built by the constructor, since it holds addresses of that object's own
 * controls. buildCatalogue joins the two by id, copying each layout and filling in the phase
 * switch, while defaultOrder reads the facts alone. Position and id must stay equal in both
 * tables, because rows are picked by index and not searched for: a new card needs a row in each,
 * at the same place.
 */
#include "editor/modules/ModuleCardControls.h"

#include "processor/ModulationSources.h"

#include <iterator>

namespace
{
    /** One row per card, in ModuleId order. */
    constexpr StripCardFacts facts[] = {
        { ModuleId::dynamics, "DYNAMICS", 170, true, false, false, "", 2, {}, nullptr, false },
        { ModuleId::sideChain, "SIDE CHAIN", 180, true, false, false, "", 4, {}, nullptr, false },
        { ModuleId::phase, "PHASE", 170, true, true, false, "", -1, { "phase_inv", "ph_mode" }, nullptr, true },
        { ModuleId::band, "BAND", 150, false, true, false, "", -1, {}, nullptr, false },
        { ModuleId::output, "OUTPUT", 150, false, true, false, "", -1, {}, nullptr, false },
        { ModuleId::processing, "PROCESSING", 230, false, true, false, "", -1, {}, nullptr, false },
        { ModuleId::automation, "AUTOMATION", 250, true, true, true, "", -1, {}, "lfo", false },
        { ModuleId::harmonics,
          "HARMONICS",
          170,
          true,
          true,
          false,
          "Lights up the fundamentals and harmonics on the analyzer. Press one and pull down to cut exactly that harmonic.",
          -1,
          { "harm_on" },
          nullptr,
          false },
        { ModuleId::resonance, "RESONANCE CONTROL", 290, true, true, false, "", -1, { "res_on" }, nullptr, false },
        { ModuleId::unmask, "UNMASK", 290, true, true, false, "", -1, { "mask_on" }, nullptr, false },
        { ModuleId::tonalTransient,
          "TONAL  /  TRANSIENT",
          530,
          true,
          true,
          false,
          "",
          -1,
          { "tt_on", "tt_solo_t", "tt_solo_n" },
          nullptr,
          false },
        { ModuleId::envelope, "ENVELOPE FOLLOWER", 250, true, false, false, "", 0, {}, nullptr, false },
        { ModuleId::target, "TARGET", 170, true, false, false, "", 1, {}, nullptr, false },
        { ModuleId::saturation, "SATURATION", 210, true, true, false, "", -1, {}, "sat_on", false },
        { ModuleId::widener, "STEREO WIDENER", 600, true, true, false, "", -1, { "wd_on" }, nullptr, false },
        { ModuleId::spectral, "SPECTRAL", 150, true, false, false, "", 3, {}, nullptr, false },
    };

    // The array takes its size from the rows written above, so a forgotten or doubled row changes
    // std::size and stops the build here. This settles only the count; two rows that changed
    // places would still pass, which is why the order has a check of its own below.
    static_assert (std::size (facts) == stripCardCount, "every strip card needs its facts row");

    // Compares each row's id with its index while compiling. Together with the count check it
    // proves that facts[id] is the row of that card, which stripCardFacts relies on when it
    // indexes directly.
    constexpr bool factsInIdOrder() noexcept
    {
        // The ids have to run from 0 without a gap for this to hold: DYNAMICS is row 0, AUTOMATION
        // row 6 and SPECTRAL row 15. With rows 0 and 1 exchanged, the loop would already stop at i
        // = 0, because it would find the id of SIDE CHAIN there.
        for (int i = 0; i < stripCardCount; ++i)
            if (facts[i].id != i)
                return false;
        return true;
    }
    // Inserting a value in the middle of ModuleId moves all later ids up by one, so the new facts
    // row has to go to the same spot; appended at the end instead, it would make this line fail to
    // compile.
    static_assert (factsInIdOrder(), "the facts rows go in ModuleId order");

    /** The rows as given; it takes exactly one per card. */
    template<size_t N>
    std::vector<StripCardRow> everyCard (StripCardRow (&&rows)[N])
    {
        // N is deduced from the number of rows in the braced list at the call, so a missing card
        // is a compile error and not a short vector that rows[id] would later read past. The ids
        // inside the rows are not looked at here; buildRows checks them once the vector exists.
        static_assert (N == (size_t) stripCardCount, "every strip card needs its row of controls");
        // The array is a temporary of the calling expression and lives until that expression ends,
        // so its rows can be moved from. Each row owns lists, and the move iterators hand those
        // over. Passing the braces straight to a vector constructor would go through
        // std::initializer_list, whose elements are const and can only be copied.
        return { std::make_move_iterator (std::begin (rows)), std::make_move_iterator (std::end (rows)) };
    }
}

// Looks a card's row up by position, without a search. The reference points into a constant table
// with static lifetime, so callers may keep it. It needs no ModuleCardControls object, which lets
// defaultOrder use it as well as buildCatalogue. Placed automation copies have ids outside the
// strip range and no row here, so callers must sort those out first.
const StripCardFacts& stripCardFacts (int id) noexcept
{
    // Stops a debug build on an id that is no strip card. A release build goes on to the clamp
    // below without notice.
    jassert (id >= 0 && id < stripCardCount);
    // The clamp keeps the index inside the array, but the result then describes another card: -1
    // gives row 0, DYNAMICS, and 20 gives row 15, SPECTRAL. A caller can't tell this from a proper
    // answer, so the function is no test for whether an id exists.
    return facts[juce::jlimit (0, stripCardCount - 1, id)];
}

// The rows are built while this object is still being constructed. Members are initialised in the
// order of their declaration, so buildRows must do no more than take addresses of the controls;
// calling into one from there could reach a control that has not been constructed yet. The
// addresses also tie the rows to this one object: rows copied into another ModuleCardControls
// would still point at the controls of the first, and they must not be used after it is gone.
ModuleCardControls::ModuleCardControls()
    : rows (buildRows())
{
}

// Writes out the control table, card by card. A control may be listed without a place in the
// layout: lfoRate and lfoSyncLength have none, while lfoRateHolder has, and the same goes for the
// widener's SHIFT, TIGHT, DELAY, SIZE and Warm beside its two holders. PHASE has a null component
// in both lists, because its switch is not a member here; code that walks the controls must expect
// that null. PROCESSING has no controls at all, just one automation lane. The source column says
// whose parameter an id means: "freq" appears under S::band for BAND and under S::target for
// TARGET.
std::vector<StripCardRow> ModuleCardControls::buildRows()
{
    using K = ModuleControlKind;
    using S = ModuleControlSource;
    // Goes in the first of the two flags before the help text. It marks settings that run to both
    // sides of a middle, such as gains, pan, rotation, and the widener's delay, where plus delays
    // the right side and minus the left. One-sided settings such as attack times pass false.
    constexpr bool B = true;   // bipolar
    // Goes in the second flag. Both flags are plain bools, so exchanging them compiles without a
    // warning and changes two properties of the control at once. Displays, holders and labels pass
    // false here, and so does every control of the TONAL / TRANSIENT and STEREO WIDENER cards.
    constexpr bool F = true;   // flat and buffered
    // A reference to this very object and no copy, so the addresses taken through it are those of
    // the real members. Through a local copy they would dangle as soon as the function returned.
    auto& c = *this;

    // A layout entry is component, x, y, width, height. Lines are 18 high and 22 apart, so they
    // start at 26, 48, 70, 92 and 114; two halves of a 230 wide line are (230 - 4) / 2 = 113 wide,
    // at x 10 and 127. A lane names either a knob or, after a null knob, a global parameter ID. A
    // range bar is one control for two settings, so its lanes use IDs, "res_lo" and "res_hi", and
    // both of its link targets point at the same bar. Not each lane has a link target: ENVELOPE
    // FOLLOWER, BAND and OUTPUT have lanes only.
    auto all = everyCard ({
        { ModuleId::dynamics,
          // where the controls sit
          { { &c.dynamicSwitch, 10, 26, 73, 18 },
            { &c.autoThresholdSwitch, 87, 26, 73, 18 },
            { &c.dynRange, 10, 48, 150, 18 },
            { &c.dynThreshold, 10, 70, 150, 18 },
            { &c.dynAttack, 10, 92, 150, 18 },
            { &c.dynRelease, 10, 114, 150, 18 } },
          // the controls
          {
              { &c.dynRange, K::field, "RANGE", S::band, "dyn_range", nullptr, B, F,
                "How far the gain may move (negative = cut when loud, positive = boost when loud)" },
              { &c.dynThreshold, K::field, "THR", S::band, "dyn_thr", nullptr, false, F, "Level where the gain starts to move" },
              { &c.dynAttack, K::field, "ATK", S::band, "dyn_att", nullptr, false, F, "Attack time" },
              { &c.dynRelease, K::field, "REL", S::band, "dyn_rel", nullptr, false, F, "Release time" },
              { &c.dynamicSwitch, K::toggle, "Dynamic", S::band, "dyn", nullptr, false, F,
                "Dynamic EQ: the band's gain follows the level in its frequency region" },
              { &c.autoThresholdSwitch, K::toggle, "Auto THR", S::band, "dyn_auto", nullptr, false, F,
                "Auto threshold: the threshold follows the band's own level by itself (THR is not used)" },
          },
          // automation lanes, link targets
          { { "Range", &c.dynRange },
            { "Threshold", &c.dynThreshold },
            { "Attack", &c.dynAttack },
            { "Release", &c.dynRelease } },
          { { modtarget::dynRange, &c.dynRange },
            { modtarget::dynThreshold, &c.dynThreshold },
            { modtarget::dynAttack, &c.dynAttack },
            { modtarget::dynRelease, &c.dynRelease } } },
        { ModuleId::sideChain,
          // where the controls sit
          { { &c.sideChainSource, 10, 26, 160, 18 },
            { &c.sideChainFilter, 10, 48, 160, 18 },
            { &c.sideChainLow, 10, 70, 78, 18 },
            { &c.sideChainHigh, 92, 70, 78, 18 },
            { &c.sideChainView, 10, 92, 160, 40 } },
          // the controls
          {
              { &c.sideChainLow, K::field, "LO", S::band, "sc_lo", nullptr, false, F,
                "Custom range: the lowest frequency the band listens to" },
              { &c.sideChainHigh, K::field, "HI", S::band, "sc_hi", nullptr, false, F,
                "Custom range: the highest frequency the band listens to" },
              { &c.sideChainSource, K::segSwitch, "", S::band, "sc_ext", nullptr, false, F,
                "What the band listens to (for DYNAMICS and SPECTRAL): THIS TRACK (normal), or SIDE CHAIN - another track routed "
                "into TAVI's side chain input in your DAW, so this band reacts to that track (e.g. dip the bass when the kick "
                "hits)" },
              { &c.sideChainFilter, K::segSwitch, "", S::band, "sc_free", nullptr, false, F,
                "Which frequencies DYNAMICS listens to: AROUND BAND (its own range), or CUSTOM - set the range with LO and HI "
                "(Spectral's parts always listen to their own part)" },
              { &c.sideChainView, K::display, "", S::none, "", nullptr, false, false,
                "Live: the range the band listens to (shaded) and how far it is turning down or up right now - one bar for the "
                "whole band, or one per part while Spectral is on" },
          },
          // automation lanes, link targets
          { { "Side chain low", &c.sideChainLow }, { "Side chain high", &c.sideChainHigh } },
          { { modtarget::sideChainLow, &c.sideChainLow }, { modtarget::sideChainHigh, &c.sideChainHigh } } },
        { ModuleId::phase,
          // where the controls sit
          { { nullptr, 10, 26, 150, 18 } },
          // the controls
          {
              { nullptr, K::toggle, "Phase shift", S::none, "", nullptr, false, F,
                "Show the phase shift of every band and of the whole EQ (follows Zero latency / Natural / Linear phase)" },
          },
          // automation lanes, link targets
          {},
          {} },
        { ModuleId::band,
          // where the controls sit
          { { &c.bandFreq, 10, 26, 130, 18 }, { &c.bandGain, 10, 48, 130, 18 }, { &c.bandQ, 10, 70, 130, 18 } },
          // the controls
          {
              { &c.bandFreq, K::field, "FREQ", S::band, "freq", nullptr, false, F, "Frequency of the selected band" },
              { &c.bandGain, K::field, "GAIN", S::band, "gain", nullptr, B, F, "Gain of the selected band" },
              { &c.bandQ, K::field, "Q", S::band, "q", nullptr, false, F, "Q (width / resonance) of the selected band" },
          },
          // automation lanes, link targets
          { { "Frequency", &c.bandFreq }, { "Gain", &c.bandGain }, { "Q", &c.bandQ } },
          {} },
        { ModuleId::output,
          // where the controls sit
          { { &c.outGain, 10, 26, 130, 18 }, { &c.autoGainSwitch, 10, 48, 130, 18 }, { &c.bypassSwitch, 10, 70, 130, 18 } },
          // the controls
          {
              { &c.outGain, K::field, "OUT", S::global, "out_gain", nullptr, B, F, "Output gain" },
              { &c.autoGainSwitch, K::toggle, "Auto gain", S::global, "auto_gain", nullptr, false, F,
                "Auto gain: keeps the loudness constant as the curve changes" },
              { &c.bypassSwitch, K::toggle, "Bypass", S::global, "bypass", nullptr, false, F, "Bypass the whole EQ" },
          },
          // automation lanes, link targets
          { { "Output", &c.outGain } },
          {} },
        { ModuleId::processing,
          // where the controls sit
          {},
          // the controls
          {},
          // automation lanes, link targets
          { { "Bypass", nullptr, "bypass" } },
          {} },
        { ModuleId::automation,
          // where the controls sit
          { { &c.automationSwitch, 10, 26, 113, 18 },
            { &c.syncSwitch, 127, 26, 113, 18 },
            { &c.lfoTarget, 10, 48, 113, 18 },
            { &c.lfoShape, 127, 48, 113, 18 },
            { &c.lfoRateHolder, 10, 70, 113, 18 },
            { &c.lfoDepth, 127, 70, 113, 18 },
            { &c.lfoPreview, 10, 92, 230, 40 } },
          // the controls
          {
              { &c.automationSwitch, K::toggle, "Automation", S::band, "lfo", nullptr, false, F,
                "Automation: the selected band moves by itself in a repeating pattern (an LFO)" },
              { &c.syncSwitch, K::toggle, "Sync", S::band, "lfo_sync", nullptr, false, F,
                "Sync: the movement follows the song tempo (note lengths) instead of a speed in Hz" },
              { &c.lfoTarget, K::combo, "", S::band, "lfo_target", nullptr, false, F, "What the automation moves" },
              { &c.lfoShape, K::combo, "", S::band, "lfo_shape", nullptr, false, F, "Shape of the movement" },
              { &c.lfoSyncLength, K::combo, "", S::band, "lfo_div", nullptr, false, F,
                "Length of one cycle (follows the song tempo)" },
              { &c.lfoRate, K::field, "RATE", S::band, "lfo_rate", nullptr, false, F,
                "Speed of the movement (cycles per second)" },
              { &c.lfoDepth, K::field, "DEPTH", S::band, "lfo_depth", nullptr, false, F,
                "How far the band moves (100 % = +-2 octaves of frequency / Q, +-12 dB of gain)" },
              { &c.lfoRateHolder, K::holder, "", S::none, "", nullptr, false, false, "" },
              { &c.lfoPreview, K::display, "", S::none, "", nullptr, false, false, "" },
          },
          // automation lanes, link targets
          { { "Rate", &c.lfoRate }, { "Depth", &c.lfoDepth } },
          { { modtarget::lfoRate, &c.lfoRate }, { modtarget::lfoDepth, &c.lfoDepth } } },
        { ModuleId::harmonics,
          // where the controls sit
          { { &c.harmonicsSwitch, 10, 26, 150, 18 } },
          // the controls
          {
              { &c.harmonicsSwitch, K::toggle, "Harmonics", S::global, "harm_on", nullptr, false, F,
                "Harmonic detection: marks the fundamentals and harmonics in the incoming audio - click one to put a band on "
                "it" },
          },
          // automation lanes, link targets
          {},
          {} },
        { ModuleId::resonance,
          // where the controls sit
          { { &c.resonanceSwitch, 10, 26, 133, 18 },
            { &c.resonanceAuto, 147, 26, 133, 18 },
            { &c.resonanceAmount, 10, 48, 270, 18 },
            { &c.resonanceAttack, 10, 70, 133, 18 },
            { &c.resonanceRelease, 147, 70, 133, 18 },
            { &c.resonanceRange, 10, 92, 270, 18 },
            { &c.resonanceMode, 10, 114, 160, 18 },
            { &c.resonanceLabel, 174, 114, 106, 18 } },
          // the controls
          {
              { &c.resonanceSwitch, K::toggle, "Resonance", S::global, "res_on", nullptr, false, F,
                "Resonance control: finds harsh, ringing and whistling frequencies in this track and turns them down by itself - "
                "only the narrow peaks, only while they stick out" },
              { &c.resonanceAmount, K::field, "AMOUNT", S::global, "res_amount", nullptr, false, F,
                "How strongly harsh resonances are turned down: more = it reacts to smaller peaks and cuts deeper" },
              { &c.resonanceAuto, K::toggle, "Auto", S::global, "res_auto", nullptr, false, F,
                "Auto: the suppression times itself - it catches a resonance as it rings up and lets go smoothly. Turn it off to "
                "set the attack and release yourself" },
              { &c.resonanceAttack, K::field, "ATK", S::global, "res_att", nullptr, false, F,
                "Attack: how fast a resonance is turned down once it sticks out (Auto off)" },
              { &c.resonanceRelease, K::field, "REL", S::global, "res_rel", nullptr, false, F,
                "Release: how fast it comes back once it no longer sticks out (Auto off)" },
              { &c.resonanceMode, K::segChoice, "", S::global, "res_mode", nullptr, false, F,
                "STEREO: one cut for both channels. MID / SIDE: the middle and the sides are treated separately. L / R: the left "
                "and right channels are treated separately" },
              { &c.resonanceRange, K::rangeBar, "", S::global, "res_lo", nullptr, false, F,
                "Range: only the frequencies between the two handles are treated - drag them like a low cut and a high cut "
                "(double-click a handle to reset it)" },
              { &c.resonanceLabel, K::label, "", S::none, "", nullptr, false, false, "" },
          },
          // automation lanes, link targets
          { { "Amount", &c.resonanceAmount },
            { "Attack", &c.resonanceAttack },
            { "Release", &c.resonanceRelease },
            { "Low", nullptr, "res_lo" },
            { "High", nullptr, "res_hi" },
            { "On", nullptr, "res_on" } },
          { { modtarget::resonanceAmount, &c.resonanceAmount },
            { modtarget::resonanceAttack, &c.resonanceAttack },
            { modtarget::resonanceRelease, &c.resonanceRelease },
            { modtarget::resonanceLow, &c.resonanceRange },
            { modtarget::resonanceHigh, &c.resonanceRange } } },
        { ModuleId::unmask,
          // where the controls sit
          { { &c.unmaskSwitch, 10, 26, 133, 18 },
            { &c.unmaskAuto, 147, 26, 133, 18 },
            { &c.unmaskAmount, 10, 48, 270, 18 },
            { &c.unmaskAttack, 10, 70, 133, 18 },
            { &c.unmaskRelease, 147, 70, 133, 18 },
            { &c.unmaskRange, 10, 92, 270, 18 },
            { &c.unmaskMode, 10, 114, 160, 18 },
            { &c.unmaskLabel, 174, 114, 106, 18 } },
          // the controls
          {
              { &c.unmaskSwitch, K::toggle, "Unmask", S::global, "mask_on", nullptr, false, F,
                "Unmask: this track makes room for the track in the side chain input - it is cut only where, and only while, it "
                "hides that track" },
              { &c.unmaskAmount, K::field, "AMOUNT", S::global, "mask_amount", nullptr, false, F,
                "How strongly this track makes room (deeper cut, and a bigger lead for the side chain track)" },
              { &c.unmaskAuto, K::toggle, "Auto", S::global, "mask_auto", nullptr, false, F,
                "Auto: the unmasking times itself - it ducks fast and lets go smoothly, slower in the bass so low notes are "
                "never wobbled. Turn it off to set the attack and release yourself" },
              { &c.unmaskAttack, K::field, "ATK", S::global, "mask_att", nullptr, false, F,
                "Attack: how fast this track steps aside when the side chain track needs room (Auto off)" },
              { &c.unmaskRelease, K::field, "REL", S::global, "mask_rel", nullptr, false, F,
                "Release: how fast this track comes back once the room is no longer needed (Auto off)" },
              { &c.unmaskMode, K::segChoice, "", S::global, "mask_mode", nullptr, false, F,
                "STEREO: one cut for both channels. MID / SIDE: the middle and the sides are unmasked separately (e.g. make room "
                "for a centred vocal only in the middle). L / R: the left and right channels are unmasked separately" },
              { &c.unmaskRange, K::rangeBar, "", S::global, "mask_lo", nullptr, false, F,
                "Range: this track only makes room between the two handles - drag them like a low cut and a high cut "
                "(double-click a handle to reset it)" },
              { &c.unmaskLabel, K::label, "", S::none, "", nullptr, false, false, "" },
          },
          // automation lanes, link targets
          { { "Amount", &c.unmaskAmount },
            { "Attack", &c.unmaskAttack },
            { "Release", &c.unmaskRelease },
            { "Low", nullptr, "mask_lo" },
            { "High", nullptr, "mask_hi" },
            { "On", nullptr, "mask_on" } },
          { { modtarget::unmaskAmount, &c.unmaskAmount },
            { modtarget::unmaskAttack, &c.unmaskAttack },
            { modtarget::unmaskRelease, &c.unmaskRelease },
            { modtarget::unmaskLow, &c.unmaskRange },
            { modtarget::unmaskHigh, &c.unmaskRange } } },
        { ModuleId::tonalTransient,
          // where the controls sit
          { { &c.splitSwitch, 10, 26, 200, 18 },
            { &c.separation, 10, 48, 200, 18 },
            { &c.decay, 10, 70, 200, 18 },
            { &c.splitLabel, 10, 92, 200, 18 },
            { &c.soloTransient, 222, 26, 147, 18 },
            { &c.soloTonal, 373, 26, 147, 18 },
            { &c.transientOut, 222, 48, 147, 18 },
            { &c.tonalOut, 373, 48, 147, 18 },
            { &c.splitListen, 222, 70, 298, 18 },
            { &c.transientLevel, 222, 92, 147, 18 },
            { &c.tonalLevel, 373, 92, 147, 18 } },
          // the controls
          {
              { &c.splitSwitch, K::toggle, "Split", S::global, "tt_on", nullptr, false, false,
                "Split: the sound is split into its TRANSIENT part (attacks, hits, clicks) and its TONAL part (notes, sustained "
                "sound). Each band can then treat them differently (right: the selected band). Adds 21 ms of latency." },
              { &c.separation, K::field, "SEPARATION", S::global, "tt_sep", nullptr, false, false,
                "How clearly something must be a hit to count as transient: higher = only sharp hits (steady noise goes to the "
                "tonal part)" },
              { &c.decay, K::field, "DECAY", S::global, "tt_decay", nullptr, false, false,
                "How long a hit stays in the transient part: longer = more of each hit's body is transient" },
              { &c.transientOut, K::field, "TRANS OUT", S::global, "tt_out_t", nullptr, B, false,
                "Level of the whole transient part" },
              { &c.tonalOut, K::field, "TONAL OUT", S::global, "tt_out_n", nullptr, B, false, "Level of the whole tonal part" },
              { &c.transientLevel, K::field, "TRANS", S::band, "tt_t", nullptr, B, false,
                "The selected band's extra gain on the transient part only (on top of the band's own gain)" },
              { &c.tonalLevel, K::field, "TONAL", S::band, "tt_n", nullptr, B, false,
                "The selected band's extra gain on the tonal part only (on top of the band's own gain)" },
              { &c.soloTransient, K::toggle, "SOLO TRANS", S::global, "tt_solo_t", nullptr, false, false,
                "Listen to the transient part only" },
              { &c.soloTonal, K::toggle, "SOLO TONAL", S::global, "tt_solo_n", nullptr, false, false,
                "Listen to the tonal part only" },
              { &c.splitListen, K::segChoice, "", S::band, "tt_mode", nullptr, false, false,
                "What the selected band works on: ALL (both parts), TRANSIENT only, or TONAL only" },
              { &c.splitLabel, K::label, "", S::none, "", nullptr, false, false, "" },
          },
          // automation lanes, link targets
          { { "Separation", &c.separation },
            { "Decay", &c.decay },
            { "Transient out", &c.transientOut },
            { "Tonal out", &c.tonalOut },
            { "Band transient", &c.transientLevel },
            { "Band tonal", &c.tonalLevel } },
          { { modtarget::splitSeparation, &c.separation },
            { modtarget::splitDecay, &c.decay },
            { modtarget::transientOut, &c.transientOut },
            { modtarget::tonalOut, &c.tonalOut } } },
        { ModuleId::envelope,
          // where the controls sit
          { { &c.envelopeRange, 10, 26, 230, 18 },
            { &c.envelopeAttack, 10, 48, 113, 18 },
            { &c.envelopeRelease, 127, 48, 113, 18 },
            { &c.envelopeSensitivity, 10, 70, 230, 18 },
            { &c.envelopeMeter, 10, 92, 230, 18 } },
          // the controls
          {
              { &c.envelopeRange, K::rangeBar, "", S::global, "env_lo", nullptr, false, F,
                "Range: the follower listens only between the two handles - e.g. just the low end, to follow the kick "
                "(double-click a handle to reset it)" },
              { &c.envelopeAttack, K::field, "ATK", S::global, "env_att", nullptr, false, F,
                "How fast the output rises when the sound gets louder" },
              { &c.envelopeRelease, K::field, "REL", S::global, "env_rel", nullptr, false, F,
                "How fast the output falls back when the sound gets quieter" },
              { &c.envelopeSensitivity, K::field, "SENSITIVITY", S::global, "env_sens", nullptr, false, F,
                "How loud the sound must be to reach the top: higher = quieter sounds already push the output up (0 % = full "
                "level, 100 % = 36 dB below)" },
              { &c.envelopeMeter, K::display, "", S::none, "", nullptr, false, false,
                "Live: what the follower puts out right now (0..100 %) and the level it hears. Draw a cable from the jack on the "
                "right end of the header to any knob - e.g. to TARGET's GAIN: the louder the kick, the deeper the cut" },
          },
          // automation lanes, link targets
          { { "Low", nullptr, "env_lo" },
            { "High", nullptr, "env_hi" },
            { "Attack", &c.envelopeAttack },
            { "Release", &c.envelopeRelease },
            { "Sensitivity", &c.envelopeSensitivity } },
          {} },
        { ModuleId::target,
          // where the controls sit
          { { &c.targetBand, 10, 26, 150, 18 },
            { &c.targetFreq, 10, 48, 150, 18 },
            { &c.targetGain, 10, 70, 150, 18 },
            { &c.targetQ, 10, 92, 150, 18 } },
          // the controls
          {
              { &c.targetBand, K::combo, "", S::none, "tgt_band", nullptr, false, F,
                "The band this module's FREQ / GAIN / Q belong to (cables into them move that band)" },
              { &c.targetFreq, K::field, "FREQ", S::target, "freq", nullptr, false, F,
                "The target band's frequency (a cable into this jack moves it)" },
              { &c.targetGain, K::field, "GAIN", S::target, "gain", nullptr, B, F,
                "The target band's gain (a cable into this jack moves it)" },
              { &c.targetQ, K::field, "Q", S::target, "q", nullptr, false, F,
                "The target band's Q (a cable into this jack moves it)" },
          },
          // automation lanes, link targets
          { { "Frequency", &c.targetFreq }, { "Gain", &c.targetGain }, { "Q", &c.targetQ } },
          { { modtarget::targetFreq, &c.targetFreq },
            { modtarget::targetGain, &c.targetGain },
            { modtarget::targetQ, &c.targetQ } } },
        { ModuleId::saturation,
          // where the controls sit
          { { &c.saturationSwitch, 10, 26, 93, 18 },
            { &c.saturationModel, 107, 26, 93, 18 },
            { &c.saturationDrive, 10, 48, 190, 18 },
            { &c.saturationMix, 10, 70, 190, 18 },
            { &c.saturationOutput, 10, 92, 190, 18 } },
          // the controls
          {
              { &c.saturationSwitch, K::toggle, "Saturation", S::band, "sat_on", nullptr, false, F,
                "Saturation: the selected band's frequency range is saturated (the rest of the sound is left alone)" },
              { &c.saturationModel, K::combo, "", S::band, "sat_model", nullptr, false, F,
                "The saturation model: transformers HYGGE I, PURPLE, DARK IRON, HOT IRON; tubes HYGGE II, BOUTIQUE, VINTAGE; the "
                "diode GE32; PURE 2ND / PURE 3RD (clean 2nd / 3rd harmonics)" },
              { &c.saturationDrive, K::field, "DRIVE", S::band, "sat_drive", nullptr, B, F,
                "How hard the band is driven into the model (-40 .. +40 dB; the level is compensated)" },
              { &c.saturationMix, K::field, "MIX", S::band, "sat_mix", nullptr, false, F, "Dry / saturated blend of the band" },
              { &c.saturationOutput, K::field, "OUTPUT", S::band, "sat_out", nullptr, B, F, "Level of the saturated band" },
          },
          // automation lanes, link targets
          { { "Drive", &c.saturationDrive }, { "Mix", &c.saturationMix }, { "Output", &c.saturationOutput } },
          { { modtarget::saturationDrive, &c.saturationDrive },
            { modtarget::saturationMix, &c.saturationMix },
            { modtarget::saturationOutput, &c.saturationOutput } } },
        { ModuleId::widener,
          // where the controls sit
          { { &c.widenerSwitch, 10, 26, 88, 18 },
            { &c.widenerMode, 102, 26, 88, 18 },
            { &c.widenerWidth, 10, 48, 180, 18 },
            { &c.widenerRotate, 10, 70, 180, 18 },
            { &c.widenerPan, 10, 92, 180, 18 },
            { &c.widenerLevel, 10, 114, 180, 18 },
            { &c.widenerFx, 196, 26, 113, 18 },
            { &c.widenerFxType, 313, 26, 113, 18 },
            { &c.widenerHolderA, 196, 48, 230, 18 },
            { &c.widenerHolderB, 196, 70, 230, 18 },
            { &c.widenerMix, 196, 92, 230, 18 },
            { &c.widenerBass, 196, 114, 74, 18 },
            { &c.widenerBassFreq, 274, 114, 74, 18 },
            { &c.widenerBassGain, 352, 114, 74, 18 },
            { &c.widenerScope, 432, 26, 158, 106 } },
          // the controls
          {
              { &c.widenerSwitch, K::toggle, "Widener", S::global, "wd_on", nullptr, false, false,
                "Stereo widener: widens or narrows the whole sound - after the EQ" },
              { &c.widenerMode, K::combo, "", S::global, "wd_mode", nullptr, false, false,
                "GLOBAL: the widener works on the whole sound. BANDS: every EQ band has a widener of its own - WIDTH, ROTATE, "
                "PAN, LEVEL and FX, only on that band's frequency range. Select a band to set its own (BASS is for GLOBAL "
                "only)" },
              { &c.widenerWidth, K::field, "WIDTH", S::widener, "wd_width", "width", false, false,
                "Width: 0 % mono, 100 % as it is, 200 % the sides three times louder, 300 % the sides only" },
              { &c.widenerRotate, K::field, "ROTATE", S::widener, "wd_rot", "wrot", B, false,
                "Rotation: turns the middle of the stereo picture to the left or right" },
              { &c.widenerPan, K::field, "PAN", S::widener, "wd_pan", "wpan", B, false,
                "Pan: moves the whole picture to the left or right (constant power)" },
              { &c.widenerLevel, K::field, "LEVEL", S::widener, "wd_level", "wlevel", B, false, "Output level of the widener" },
              { &c.widenerMix, K::field, "MIX", S::widener, "wd_mix", "wmix", false, false,
                "FX mix: how much of the effect replaces the plain signal" },
              { &c.widenerShift, K::field, "SHIFT", S::widener, "wd_shift", "wshift", false, false,
                "Shift amount in cents: the left side down, the right side up" },
              { &c.widenerTight, K::field, "TIGHT", S::widener, "wd_tight", "wtight", false, false,
                "Tightness: how often the shifter re-catches the signal (ms) - shorter is tighter, longer is smoother" },
              { &c.widenerDelay, K::field, "DELAY", S::widener, "wd_delay", "wdelay", B, false,
                "Delay in ms: + delays the right side, - delays the left side (it glides to a new setting)" },
              { &c.widenerSize, K::field, "SIZE", S::widener, "wd_size", "wsize", false, false,
                "Expander size: the spacing of its echoes (10 .. 100)" },
              { &c.widenerFx, K::toggle, "FX", S::widener, "wd_fx", "wfx", false, false,
                "FX: an extra widening effect before the width - SHIFT (pitch detune), DELAY (Haas) or EXPANDER (spread "
                "echoes)" },
              { &c.widenerWarm, K::toggle, "Warm", S::widener, "wd_warm", "wwarm", false, false,
                "Warm: the expander's echoes are softened (a 6.5 kHz low pass) - off: brighter" },
              { &c.widenerFxType, K::combo, "", S::widener, "wd_fxtype", "wfxtype", false, false,
                "SHIFT: the left side is tuned down and the right side up by a few cents. DELAY: one side comes a little later "
                "(Haas). EXPANDER: short spread echoes, opposite on the two sides" },
              { &c.widenerBass, K::toggle, "Bass", S::global, "wd_bass", nullptr, false, false,
                "Bass bypass: the lows below FREQ skip the widener untouched (kept as they are, mixed back with GAIN)" },
              { &c.widenerBassFreq, K::field, "FREQ", S::global, "wd_bassf", nullptr, false, false,
                "Bass bypass frequency: below it the sound skips the widener" },
              { &c.widenerBassGain, K::field, "GAIN", S::global, "wd_bassg", nullptr, B, false,
                "Bass bypass gain: the level of the lows that skipped the widener" },
              { &c.widenerHolderA, K::holder, "", S::none, "", nullptr, false, false, "" },
              { &c.widenerHolderB, K::holder, "", S::none, "", nullptr, false, false, "" },
              { &c.widenerScope, K::display, "", S::none, "", nullptr, false, false,
                "What leaves the widener: straight up = mono, a wider fan = wider, flat along the line = out of phase; the "
                "number is the stereo correlation (+1 mono, 0 unrelated, -1 out of phase)" },
          },
          // automation lanes, link targets
          { { "Width", &c.widenerWidth },
            { "Rotate", &c.widenerRotate },
            { "Pan", &c.widenerPan },
            { "Level", &c.widenerLevel },
            { "FX mix", &c.widenerMix },
            { "Shift", &c.widenerShift },
            { "Tight", &c.widenerTight },
            { "Delay", &c.widenerDelay },
            { "Size", &c.widenerSize },
            { "Bass freq", &c.widenerBassFreq },
            { "Bass gain", &c.widenerBassGain } },
          { { modtarget::widenerWidth, &c.widenerWidth },
            { modtarget::widenerRotate, &c.widenerRotate },
            { modtarget::widenerPan, &c.widenerPan },
            { modtarget::widenerLevel, &c.widenerLevel },
            { modtarget::widenerMix, &c.widenerMix } } },
        { ModuleId::spectral,
          // where the controls sit
          { { &c.spectralSwitch, 10, 26, 130, 18 },
            { &c.spectralAmount, 10, 48, 130, 18 },
            { &c.spectralSensitivity, 10, 70, 130, 18 },
            { &c.spectralSpeed, 10, 92, 130, 18 },
            { &c.spectralDetail, 10, 114, 130, 18 } },
          // the controls
          {
              { &c.spectralAmount, K::field, "AMOUNT", S::band, "spec_amt", nullptr, false, F,
                "How far a part that gets too loud is turned down" },
              { &c.spectralSensitivity, K::field, "SENSITIVITY", S::band, "spec_sens", nullptr, false, F,
                "How easily a part is turned down: low = only parts that stick far out of the band, high = almost any part that "
                "gets loud. It follows the band's own level, so it works the same on loud and quiet tracks" },
              { &c.spectralSpeed, K::field, "SPEED", S::band, "spec_speed", nullptr, false, F,
                "How fast the parts react and recover: low = slow and smooth, high = fast (catches short peaks)" },
              { &c.spectralDetail, K::field, "DETAIL", S::band, "spec_den", nullptr, false, F,
                "How many parts the band is split into (2 to 8): more parts = more precise, fewer = broader and smoother" },
              { &c.spectralSwitch, K::toggle, "Spectral", S::band, "spec", nullptr, false, F,
                "Spectral: the band is split into small parts that each react on their own - only the parts that get too loud "
                "are turned down. Works on its own, without DYNAMICS; SIDE CHAIN picks what it listens to" },
          },
          // automation lanes, link targets
          { { "Amount", &c.spectralAmount },
            { "Sensitivity", &c.spectralSensitivity },
            { "Speed", &c.spectralSpeed },
            { "Detail", &c.spectralDetail } },
          { { modtarget::spectralAmount, &c.spectralAmount },
            { modtarget::spectralSensitivity, &c.spectralSensitivity },
            { modtarget::spectralSpeed, &c.spectralSpeed },
            { modtarget::spectralDetail, &c.spectralDetail } } },
    });
    // The order of these rows can't be checked while compiling, since they hold addresses that
    // exist only at run time, so a debug build checks it here each time the table is built; in a
    // release build the loop has no effect. A row in the wrong place would not crash: with the
    // first two exchanged, the lanes popup of DYNAMICS would list "Side chain low" and "Side chain
    // high", because moduleAutomationTargets picks the row by id.
    for (int i = 0; i < (int) all.size(); ++i)
        jassert (all[(size_t) i].id == i);
    // From here on the position in the vector stands for the id. Sorting, filtering or adding to
    // rows later would break moduleAutomationTargets, which uses the id as index after checking it
    // against stripCardCount and not against the size of this vector.
    return all;
}

// Builds one ModuleSpec per card, taking texts, width and flags from the facts and the control
// places from the rows. phaseShift is the PHASE card's switch, which belongs to the caller; the
// specs keep its address, so it has to outlive them, just as this object has to outlive the specs
// that point at its controls. The rows themselves are left unchanged, so another call with a
// different component gives a catalogue of its own.
std::vector<ModuleSpec> ModuleCardControls::buildCatalogue (juce::Component& phaseShift)
{
    std::vector<ModuleSpec> catalogue;
    // Walking the rows in order puts the spec of card id at index id, the same numbering as in
    // both tables. Cards that are not offered get a spec too; skipping them would move all later
    // cards down, so that index 3 would no longer be BAND.
    for (const auto& row : rows)
    {
        // The facts are fetched by the row's own id and not by a counter, so title and controls
        // belong to the same card even if a row stood in the wrong place.
        const auto& card = stripCardFacts (row.id);
        // A new spec for each card, so no control places or flags carry over from the card before.
        ModuleSpec spec;
        spec.title = card.title;
        // The width comes from the facts and the places from the rows, and nothing compares the
        // two, so they have to be changed together. In each card with controls the rightmost one
        // ends 10 before the edge: AUTOMATION has 10 + 230 + 10 = 250, TONAL / TRANSIENT 222 + 298
        // + 10 = 530 and STEREO WIDENER 432 + 158 + 10 = 600. Widening a control means raising the
        // card's width by the same amount.
        spec.width = card.width;
        spec.offered = card.offered;
        spec.removable = card.removable;
        // Set for AUTOMATION alone, the card that can also exist as placed copies with bands of
        // their own.
        spec.repeatable = card.repeatable;
        spec.description = card.description;
        // Copies the list of places and not the controls, which stay the single members of this
        // object. The copy matters for the next step, which writes into it: the row is const here
        // and keeps its null entry. For PROCESSING the list is empty and the loop below does
        // nothing.
        spec.controls = row.layout;
        // A null component stands for the phase switch, and the layout of PHASE has the one such
        // entry: a 150 by 18 field at 10, 26. The test looks at the pointer and not at the card,
        // so a null added to another row would be taken for the phase switch as well. The same
        // component would then have two places, although a JUCE component can have only one parent
        // at a time.
        for (auto& placed : spec.controls)
            if (placed.component == nullptr)
                placed.component = &phaseShift;
        // Moves the finished spec with its list of places into the catalogue. The emptied spec
        // must not be read after this line; it goes out of scope here anyway.
        catalogue.push_back (std::move (spec));
    }
    // Holds stripCardCount specs in id order, provided rows is as buildRows left it. A caller that
    // adds further specs should put them behind these, or the indices of the strip cards change.
    return catalogue;
}

// Returns the ids of the cards that have a starting place, sorted by that place; cards with -1 are
// left out. It reads the constant facts and nothing else, so the result is the same on every call.
// With the rows above it gives ENVELOPE FOLLOWER, TARGET, DYNAMICS, SPECTRAL, SIDE CHAIN, which is
// 11, 12, 0, 15, 1. To change the order, edit the places in the facts table and leave the rows
// where they are, since their position is the id.
std::vector<int> ModuleCardControls::defaultOrder()
{
    std::vector<int> order;
    // Each pass collects the cards of one place, and the count has no upper limit of its own. It
    // still ends: the table is finite, so some place has no card, and the return at the bottom is
    // the way out. With places 0 to 4 in use there are six passes, the last of which finds
    // nothing. Because counting starts at 0, a place of -1 is never matched.
    for (int place = 0;; ++place)
    {
        // The size before the pass is the only record of whether this place had a card. It must be
        // taken anew for each place; taken once before the outer loop it would stay 0, and after
        // the first card was found the loop would never end.
        const auto before = order.size();
        // The whole table is searched for each place, because facts are sorted by id and not by
        // place: place 0 is found at id 11 and place 4 at id 1. The search doesn't stop at the
        // first hit, so two cards with the same place are both taken, the lower id first.
        for (int id = 0; id < stripCardCount; ++id)
            if (stripCardFacts (id).defaultPlace == place)
                order.push_back (id);
        // Nothing was added, so this place is free and the list is taken as complete. The places
        // in the facts must therefore run from 0 without a gap. If SPECTRAL lost its place 3, the
        // search would end there and SIDE CHAIN at place 4 would be missing too, until it was
        // moved up to 3. If no card had place 0, the result would be empty.
        if (order.size() == before)
            return order;
    }
}
