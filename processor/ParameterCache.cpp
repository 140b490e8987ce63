/*
 * Looks the cached pointers up by ID once and builds the watch that counts changes per band. One
 * pass over the tree fills the widener, the bands, the spectral, envelope and bay groups, the
 * modulation targets and the globals; later reads go straight through the stored pointers. Band
 * lookups also record which parameter index belongs to which band, and the watch is registered
 * with the processor only after that table is finished. From then on a change of a recorded
 * parameter raises its band's counter.
 */
#include "processor/ParameterCache.h"

#include "parameters/ParameterLayout.h"
#include "processor/LinkSlots.h"

// The position is the index into Band::creative, and the linear-phase test reads slot 0, the "adv"
// entry, as the model choice, so the order must hold. The length must stay equal to that array's
// 15, since fill takes its loop bound from creative and indexes this table with it.
const char* const creativeParamSuffixes[15] {
    "adv", "adv_slope", "adv_width", "adv_qup", "adv_qdown", "adv_space", "adv_rep", "adv_fb",
    "adv_mix", "adv_drive", "adv_dtype", "adv_sym", "adv_out", "adv_mode", "adv_thick"
};

namespace
{
    struct ParamSlotBinding
    {
        ParameterCache::Value* slot;
        const char* id;
    };

    // Takes the slot by reference and keeps its address, so a list entry writes straight into the
    // cache.
    ParamSlotBinding bindParamSlot (ParameterCache::Value& slot, const char* id) { return { &slot, id }; }
}

ParameterCache::ParameterCache() = default;
// The watch unregisters itself from the processor when it is destroyed here, so the processor's
// listener list must still exist at that point.
ParameterCache::~ParameterCache() = default;

void ParameterCache::fill (juce::AudioProcessorValueTreeState& tree, const std::function<void()>& beforeGlobals)
{
    static_assert (numBands <= 127, "a band index fits the watch's table");
    // A second call would replace the watch, and the old one's destructor takes it off the
    // processor's listener list.
    changeWatch = std::make_unique<ChangeWatch> (*this, tree.processor);
    // One entry per parameter the processor has now, so the parameters must be added before this
    // runs; a later index falls outside the table and is ignored by the watch.
    changeWatch->bandOfIndex.assign ((size_t) tree.processor.getParameters().size(), -1);
    auto value = [&tree] (const juce::String& id) { return tree.getRawParameterValue (id); };
    // Besides returning the raw value, a lookup notes the parameter's band: if band 3's freq has
    // index 57, entry 57 becomes 3 and a change of it raises bandChanges[3]. A band parameter that
    // is never fetched through here is not counted.
    auto band = [this, &tree] (int b, const char* suffix)
    {
        const auto id = bandParamId (b, suffix);
        if (auto* param = tree.getParameter (id))
        {
            const int index = param->getParameterIndex();
            // A parameter that belongs to no processor reports index -1, which the test drops. The
            // narrowing is lossless, because band indices stop at 99 and std::int8_t reaches 127.
            if (index >= 0 && index < (int) changeWatch->bandOfIndex.size())
                changeWatch->bandOfIndex[(size_t) index] = (std::int8_t) b;
        }
        return tree.getRawParameterValue (id);
    };

    // 1-2: the global widener through its binding list, then the two mode switches.
    auto& w = widener;
    const ParamSlotBinding widenerBindings[] {
        bindParamSlot (w.on, "wd_on"), bindParamSlot (w.width, "wd_width"), bindParamSlot (w.fx, "wd_fx"),
        bindParamSlot (w.fxType, "wd_fxtype"), bindParamSlot (w.mix, "wd_mix"), bindParamSlot (w.shift, "wd_shift"),
        bindParamSlot (w.tight, "wd_tight"), bindParamSlot (w.delay, "wd_delay"), bindParamSlot (w.size, "wd_size"),
        bindParamSlot (w.warm, "wd_warm"), bindParamSlot (w.rotation, "wd_rot"), bindParamSlot (w.pan, "wd_pan"),
        bindParamSlot (w.bass, "wd_bass"), bindParamSlot (w.bassFreq, "wd_bassf"), bindParamSlot (w.bassGain, "wd_bassg"),
        bindParamSlot (w.level, "wd_level")
    };
    for (const auto& binding : widenerBindings)
        *binding.slot = value (binding.id);
    w.mode = value ("wd_mode");
    phaseModuleMode = value ("ph_mode");

    // 3-5: band phase rotation, width and depth, the per-band widener.
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        p.rotation = band (b, "prot");   p.invert = band (b, "pinv");
    }
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        p.width = band (b, "width");     p.depth = band (b, "sdepth");
    }
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        p.wRot = band (b, "wrot");       p.wPan = band (b, "wpan");       p.wLevel = band (b, "wlevel");
        p.wFx = band (b, "wfx");         p.wFxType = band (b, "wfxtype"); p.wMix = band (b, "wmix");
        p.wShift = band (b, "wshift");   p.wTight = band (b, "wtight");   p.wDelay = band (b, "wdelay");
        p.wSize = band (b, "wsize");     p.wWarm = band (b, "wwarm");
    }

    // 6: the band stage.
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        p.freq = band (b, "freq");         p.gain = band (b, "gain");           p.q = band (b, "q");
        p.type = band (b, "type");         p.slope = band (b, "slope");         p.place = band (b, "place");
        p.on = band (b, "on");             p.used = band (b, "used");           p.dyn = band (b, "dyn");
        p.dynRange = band (b, "dyn_range"); p.dynThr = band (b, "dyn_thr");     p.dynAtt = band (b, "dyn_att");
        p.dynRel = band (b, "dyn_rel");    p.dynAuto = band (b, "dyn_auto");    p.scExt = band (b, "sc_ext");
        p.scFree = band (b, "sc_free");    p.scLo = band (b, "sc_lo");          p.scHi = band (b, "sc_hi");
        p.solo = band (b, "solo");         p.spec = band (b, "spec");           p.specDen = band (b, "spec_den");
        p.specAmt = band (b, "spec_amt");  p.specSens = band (b, "spec_sens");  p.specSpeed = band (b, "spec_speed");
        p.specTilt = band (b, "spec_tilt"); p.lfo = band (b, "lfo");            p.lfoTarget = band (b, "lfo_target");
        p.lfoShape = band (b, "lfo_shape"); p.lfoSync = band (b, "lfo_sync");   p.lfoDiv = band (b, "lfo_div");
        p.lfoRate = band (b, "lfo_rate");  p.lfoDepth = band (b, "lfo_depth");  p.phaseMode = band (b, "bphase");
        for (size_t i = 0; i < p.creative.size(); ++i)
            p.creative[i] = band (b, creativeParamSuffixes[i]);
        p.custom = band (b, "cust");
    }

    // 7: output and input gain.
    outGain = value ("out_gain");
    inGain = value ("in_gain");

    // 8: unmask, resonance control, harmonics and the tonal/transient split.
    auto& s = spectral;
    s.maskOn = value ("mask_on");     s.maskAmount = value ("mask_amount"); s.maskAuto = value ("mask_auto");
    s.maskAtt = value ("mask_att");   s.maskRel = value ("mask_rel");       s.maskMode = value ("mask_mode");
    s.resOn = value ("res_on");       s.resAmount = value ("res_amount");   s.resAuto = value ("res_auto");
    s.resAtt = value ("res_att");     s.resRel = value ("res_rel");         s.resMode = value ("res_mode");
    s.resLo = value ("res_lo");       s.maskLo = value ("mask_lo");         s.maskHi = value ("mask_hi");
    s.resHi = value ("res_hi");       s.harmonicsOn = value ("harm_on");    s.ttOn = value ("tt_on");
    s.ttSep = value ("tt_sep");       s.ttDecay = value ("tt_decay");       s.ttOutT = value ("tt_out_t");
    s.ttOutN = value ("tt_out_n");    s.ttSoloT = value ("tt_solo_t");      s.ttSoloN = value ("tt_solo_n");

    // 9: split routing and band saturation.
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        p.ttMode = band (b, "tt_mode");     p.satOn = band (b, "sat_on");       p.satModel = band (b, "sat_model");
        p.satDrive = band (b, "sat_drive"); p.satMix = band (b, "sat_mix");     p.satOut = band (b, "sat_out");
        p.ttT = band (b, "tt_t");           p.ttN = band (b, "tt_n");
    }

    // 10: the knobs that modulation links move, per band for the per-band targets.
    for (int target = 0; target < numModTargets; ++target)
    {
        // Skipped targets keep their null pointers, and modTargetParam then returns null for them.
        if (links::isUnusedModTarget (target))
            continue;
        const juce::String suffix (links::modTargetParamId (target));
        if (suffix.isEmpty())
            continue;
        // A target fills one of the two tables. modTargetParam tries the band row first, so a
        // global target is found for any band through the fallback, while a per-band target asked
        // for with band -1 gives null.
        if (links::isPerBandModTarget (target))
            for (int b = 0; b < numBands; ++b)
                bandModTargets[(size_t) b][(size_t) target] = tree.getParameter (bandParamId (b, suffix));
        else
            globalModTargets[(size_t) target] = tree.getParameter (suffix);
    }

    // 11: the link envelope source and the target band.
    auto& e = envelope;
    e.lo = value ("env_lo");   e.hi = value ("env_hi");     e.attack = value ("env_att");
    e.release = value ("env_rel"); e.sensitivity = value ("env_sens");
    e.targetBand = value ("tgt_band"); e.macro = value ("link_macro");

    // 12: the bays' selector and IN switch; the module groups are bound by the rack stage.
    for (int bay = 0; bay < numBays; ++bay)
    {
        bays[(size_t) bay].type = value (bayParamId (bay, "type"));
        bays[(size_t) bay].on = value (bayParamId (bay, "on"));
    }

    // 13: the band parameters the band stage reads in normalised form.
    for (int b = 0; b < numBands; ++b)
    {
        auto& p = bands[(size_t) b];
        // Direct lookups suffice here, as the band stage above already entered these three
        // parameters in the watch's table.
        p.freqParam = tree.getParameter (bandParamId (b, "freq"));
        p.gainParam = tree.getParameter (bandParamId (b, "gain"));
        p.qParam = tree.getParameter (bandParamId (b, "q"));
    }

    // Calling an empty std::function would throw, and the default argument is one.
    if (beforeGlobals)
        beforeGlobals();

    // 14: the processBlock globals.
    auto& g = globals;
    g.bypass = value ("bypass");        g.autoGain = value ("auto_gain");
    g.midOff = value ("ms_mid_off");    g.sideOff = value ("ms_side_off");
    g.leftOff = value ("lr_left_off");  g.rightOff = value ("lr_right_off");
    g.phaseMode = value ("phase_mode"); g.linearResolution = value ("lin_res");
    g.rackZero = value ("rack_zero");   g.phaseInvert = value ("phase_inv");

    // The band changes are counted from here on, with the band of every index known.
    tree.processor.addListener (changeWatch.get());
}
