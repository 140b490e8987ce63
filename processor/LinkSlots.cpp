/*
 * Turns the saved list of modulation links into checked entries and publishes them to the audio
 * thread through atomic slots. Two constant tables decide which band fields a link may carry and
 * which module each end touches. Loading validates the saved children, refuses duplicates and
 * loops, swaps the new list in and commits it; a commit writes the slots, then the flags, then the
 * state tree. The audio side decodes the slots into its own fixed array without touching the list
 * or its lock, so the packed key is the contract between both sides.
 */
#include "processor/LinkSlots.h"

#include "processor/ModuleSwitches.h"

#include "platform/StrictText.h"

#include <algorithm>
#include <cmath>

namespace links
{
    namespace
    {
        struct SourceKind
        {
            const char* name;
            bool bandBound;
            int module;
            const char* meaning;
        };

        // A row's position is the kind's number, which songs store as `out` and slot keys carry in
        // four bits. Reordering would change what saved links mean and break the numbers written
        // out in commitLocked(); the key has room for numbers 0 to 15.
        constexpr SourceKind sourceKinds[numSourceKinds] {
            { "DYNAMICS", true, ModuleId::dynamics, "how hard the band's dynamics work" },
            { "AUTOMATION", true, ModuleId::automation, "the LFO's wave" },
            { "RESONANCE", false, ModuleId::resonance, "how deep it is cutting" },
            { "UNMASK", false, ModuleId::unmask, "how deep it is cutting" },
            { "SIDE CHAIN", true, ModuleId::sideChain, "how loud the band's region is" },
            { "PHASE", false, ModuleId::phase, "the stereo correlation of the output (-1..+1)" },
            { "HARMONICS", false, ModuleId::harmonics, "how tonal the input is (noise 0, pure tones 1)" },
            { "TONAL / TRANSIENT", false, ModuleId::tonalTransient, "how much of the sound is transient right now (0..1)" },
            { "ENVELOPE", false, ModuleId::envelope, "how loud the input (or its LO..HI range) is right now (0..1)" },
            { "LINK", false, noModule, "its MACRO knob, moved by whatever drives it (0..1)" },
            { "SATURATION", true, ModuleId::saturation, "how much the band's saturation is adding right now (0..1)" },
            { "STEREO WIDENER", false, ModuleId::widener, "how wide the output is right now (0 mono .. 1 all side)" },
            { "SPECTRAL", true, ModuleId::spectral, "how deep its deepest part is cutting right now (AMOUNT = 1)" },
        };

        struct TargetKind
        {
            const char* name;
            const char* suffix;
            bool perBand;
            int module;
        };

        // Numbered by position like the sources, with six key bits, so 0 to 63 fit. Rows 24 to 26
        // have no parameter suffix, and isTargetBandModTarget() names them by number, so the two
        // must move together.
        constexpr TargetKind targetKinds[numTargetKinds] {
            { "DYNAMICS RANGE", "dyn_range", true, ModuleId::dynamics },
            { "DYNAMICS THR", "dyn_thr", true, ModuleId::dynamics },
            { "DYNAMICS ATK", "dyn_att", true, ModuleId::dynamics },
            { "DYNAMICS REL", "dyn_rel", true, ModuleId::dynamics },
            { "AUTOMATION RATE", "lfo_rate", true, ModuleId::automation },
            { "AUTOMATION DEPTH", "lfo_depth", true, ModuleId::automation },
            { "RESONANCE AMOUNT", "res_amount", false, ModuleId::resonance },
            { "UNMASK AMOUNT", "mask_amount", false, ModuleId::unmask },
            { "SIDE CHAIN LO", "sc_lo", true, ModuleId::sideChain },
            { "SIDE CHAIN HI", "sc_hi", true, ModuleId::sideChain },
            { "SPECTRAL DETAIL", "spec_den", true, ModuleId::spectral },
            { "PHASE INVERT", "phase_inv", false, ModuleId::phase },
            { "RESONANCE ATK", "res_att", false, ModuleId::resonance },
            { "RESONANCE REL", "res_rel", false, ModuleId::resonance },
            { "RESONANCE LOW", "res_lo", false, ModuleId::resonance },
            { "RESONANCE HIGH", "res_hi", false, ModuleId::resonance },
            { "UNMASK ATK", "mask_att", false, ModuleId::unmask },
            { "UNMASK REL", "mask_rel", false, ModuleId::unmask },
            { "UNMASK LOW", "mask_lo", false, ModuleId::unmask },
            { "UNMASK HIGH", "mask_hi", false, ModuleId::unmask },
            { "SPLIT SEPARATION", "tt_sep", false, ModuleId::tonalTransient },
            { "SPLIT DECAY", "tt_decay", false, ModuleId::tonalTransient },
            { "TRANSIENT OUT", "tt_out_t", false, ModuleId::tonalTransient },
            { "TONAL OUT", "tt_out_n", false, ModuleId::tonalTransient },
            { "TARGET FREQ", "", false, ModuleId::target },
            { "TARGET GAIN", "", false, ModuleId::target },
            { "TARGET Q", "", false, ModuleId::target },
            { "LINK DRIVE", "link_macro", false, noModule },
            { "SATURATION DRIVE", "sat_drive", true, ModuleId::saturation },
            { "SATURATION MIX", "sat_mix", true, ModuleId::saturation },
            { "SATURATION OUTPUT", "sat_out", true, ModuleId::saturation },
            { "WIDENER WIDTH", "wd_width", false, ModuleId::widener },
            { "WIDENER ROTATE", "wd_rot", false, ModuleId::widener },
            { "WIDENER PAN", "wd_pan", false, ModuleId::widener },
            { "WIDENER LEVEL", "wd_level", false, ModuleId::widener },
            { "WIDENER MIX", "wd_mix", false, ModuleId::widener },
            { "SPECTRAL AMOUNT", "spec_amt", true, ModuleId::spectral },
            { "SPECTRAL SENSITIVITY", "spec_sens", true, ModuleId::spectral },
            { "SPECTRAL SPEED", "spec_speed", true, ModuleId::spectral },
        };

        // The cast turns a negative number into a huge one, so a single comparison checks both
        // ends: -1 becomes 4294967295 and fails.
        bool validSource (int out) noexcept { return (unsigned) out < (unsigned) numSourceKinds; }
        bool validTarget (int in) noexcept  { return (unsigned) in < (unsigned) numTargetKinds; }

        // Slot key layout below bit 31: out in bits 0..3, in in bits 4..9, sb in bits
        // 10..16 and db in bits 17..23; a band field of 127 stands for -1.
        constexpr std::uint32_t presentBit = 0x80000000u;
        constexpr std::uint32_t noBandCode = 127;

        // The mask does not check the range: 127 would come back as -1 and 128 as 0, so a band
        // must lie in 0..99 or be negative.
        std::uint32_t bandCode (int band) noexcept { return band < 0 ? noBandCode : (std::uint32_t) band & 0x7fu; }
        int bandFromCode (std::uint32_t code) noexcept { return code == noBandCode ? -1 : (int) code; }

        // A point in the loop search: a module, with a band where the kind is bound to one. The
        // knobs of a module share one point, so DYNAMICS RANGE and DYNAMICS THR on band 3 are the
        // same target here. LINK and LINK DRIVE meet as well, since both carry noModule and band
        // -1, which lets the search follow a chain through the macro.
        struct Node
        {
            int module, band;
            bool operator== (const Node& o) const noexcept { return module == o.module && band == o.band; }
        };

        Node sourceNode (const Link& l) { return { linkSourceModule (l.out), isBandBoundSource (l.out) ? l.sb : -1 }; }
        Node targetNode (const Link& l) { return { linkTargetModule (l.in), isPerBandModTarget (l.in) ? l.db : -1 }; }

        const juce::Identifier linksType { "LINKS" }, linkType { "LINK" };
        const juce::Identifier outKey { "out" }, sbKey { "sb" }, inKey { "in" }, dbKey { "db" }, amtKey { "amt" };
    }

    const char* linkSourceName (int out) noexcept     { return validSource (out) ? sourceKinds[out].name : ""; }
    const char* linkSourceMeaning (int out) noexcept  { return validSource (out) ? sourceKinds[out].meaning : ""; }
    bool isBandBoundSource (int out) noexcept         { return validSource (out) && sourceKinds[out].bandBound; }
    int linkSourceModule (int out) noexcept           { return validSource (out) ? sourceKinds[out].module : noModule; }

    const char* linkTargetName (int in) noexcept      { return validTarget (in) ? targetKinds[in].name : ""; }
    const char* modTargetParamId (int in) noexcept    { return validTarget (in) ? targetKinds[in].suffix : ""; }
    bool isPerBandModTarget (int in) noexcept         { return validTarget (in) && targetKinds[in].perBand; }
    bool isTargetBandModTarget (int in) noexcept      { return in >= 24 && in <= 26; }
    bool isUnusedModTarget (int in) noexcept          { return isTargetBandModTarget (in); }
    int linkTargetModule (int in) noexcept            { return validTarget (in) ? targetKinds[in].module : noModule; }

    bool linkFitsKinds (const Link& link) noexcept
    {
        if (! validSource (link.out) || ! validTarget (link.in))
            return false;

        // An unbound end must hold exactly -1. isSameLink() compares the band fields, so RESONANCE
        // with band 0 and with -1 would otherwise count as two links.
        const bool sourceOk = isBandBoundSource (link.out) ? (unsigned) link.sb < (unsigned) numBands : link.sb == -1;
        const bool targetOk = isPerBandModTarget (link.in) ? (unsigned) link.db < (unsigned) numBands : link.db == -1;
        return sourceOk && targetOk;
    }

    // Walks the existing links depth first from the new link's target; arriving at its source
    // means a loop. With DYNAMICS band 2 to AUTOMATION DEPTH band 5 as the only link in the list,
    // adding AUTOMATION band 5 to DYNAMICS THR band 2 starts at dynamics 2, reaches automation 5
    // and returns true. With AUTOMATION band 6 as the source, the walk ends without a match and
    // returns false.
    bool linkWouldLoop (const std::vector<Link>& list, const Link& link)
    {
        const Node s = sourceNode (link);
        const Node t = targetNode (link);
        if (t == s)
            return true;

        std::vector<Node> stack { t }, visited;
        while (! stack.empty())
        {
            const Node n = stack.back();
            stack.pop_back();

            if (n == s)
                return true;
            // Links that converge push the same point more than once; skipping it saves work and
            // ends the walk even when the list already contains a loop.
            if (std::find (visited.begin(), visited.end(), n) != visited.end())
                continue;

            visited.push_back (n);
            for (const auto& l : list)
                if (sourceNode (l) == n)
                    stack.push_back (targetNode (l));
        }

        return false;
    }

    std::uint32_t encodeSlotKey (const Link& link) noexcept
    {
        // AUTOMATION band 3 to AUTOMATION DEPTH band 7 is out 1, in 5, sb 3, db 7, which packs to
        // 0x80000000 + 0x1 + 0x50 + 0xC00 + 0xE0000 = 0x800E0C51. The masks cut without checking,
        // so out 16 would read back as 0; the link has to fit its kinds beforehand.
        return presentBit
             | ((std::uint32_t) link.out & 0xfu)
             | (((std::uint32_t) link.in & 0x3fu) << 4)
             | (bandCode (link.sb) << 10)
             | (bandCode (link.db) << 17);
    }

    bool decodeSlotKey (std::uint32_t key, Link& link) noexcept
    {
        if ((key & presentBit) == 0)
            return false;

        Link l;
        l.out = (int) (key & 0xfu);
        l.in = (int) ((key >> 4) & 0x3fu);
        l.sb = bandFromCode ((key >> 10) & 0x7fu);
        l.db = bandFromCode ((key >> 17) & 0x7fu);

        // The fields can hold more than the kinds allow, for example out 13 to 15 or band 100 to
        // 126, so the unpacked link is checked again. Working on a local leaves the caller's link
        // untouched on failure.
        if (! linkFitsKinds (l))
            return false;

        link.out = l.out;
        link.sb = l.sb;
        link.in = l.in;
        link.db = l.db;
        return true;
    }

    int decodeLinkSlots (const LinkSlots& slots, DecodedLinks& out) noexcept
    {
        // Valid links are packed to the front, so a link's place in out need not match its slot.
        // Entries at or beyond count keep older contents and must not be read.
        out.count = 0;

        for (const auto& slot : slots)
        {
            const auto key = slot.key.load();
            Link l;
            if (! decodeSlotKey (key, l))
                continue;

            const float amount = slot.amount.load();
            l.amt = std::isfinite (amount) ? juce::jlimit (-1.0f, 1.0f, amount) : 0.0f;
            out.links[(size_t) out.count++] = l;
        }

        return out.count;
    }

    //==============================================================================
    LinkSet::LinkSet (juce::ValueTree& state)
        : stateTree (state)
    {
    }

    // Builds the new list in a local, taking entries in saved order, so of two duplicates, or of
    // two links that close a loop together, the earlier one stays.
    void LinkSet::loadLinksFromState()
    {
        // The whole load under the lock: the message thread's edits rewrite the same child.
        const std::lock_guard<std::mutex> lock (listLock);
        std::vector<Link> loaded;

        const auto linksTree = stateTree.getChildWithName (linksType);

        for (const auto& child : linksTree)
        {
            // Missing ends read as -1 (which no kind accepts for out and in); an end that
            // is present but not a plain integer, or an amount that is not a finite
            // number, drops the entry instead of being read as 0.
            auto readEnd = [&child] (const juce::Identifier& key, int& value)
            {
                value = -1;
                return ! child.hasProperty (key) || statetext::readInt (child, key, value);
            };

            Link l;
            int out = -1, sb = -1, in = -1, db = -1;
            if (! readEnd (outKey, out) || ! readEnd (sbKey, sb) || ! readEnd (inKey, in) || ! readEnd (dbKey, db))
                continue;

            double amount = 0.5;
            if (child.hasProperty (amtKey) && ! statetext::readFiniteDouble (child, amtKey, amount))
                continue;

            l.out = out;
            l.sb = sb;
            l.in = in;
            l.db = db;
            l.amt = (float) juce::jlimit (-1.0, 1.0, amount);

            // The limit counts accepted links, so broken entries before them use up no place.
            if (! linkFitsKinds (l) || (int) loaded.size() >= maxLinks)
                continue;

            bool duplicate = false;
            for (const auto& existing : loaded)
                duplicate = duplicate || isSameLink (existing, l);

            if (duplicate || linkWouldLoop (loaded, l))
                continue;

            loaded.push_back (l);
        }

        // Calls commitLocked() and not commitLinks(), because listLock is already held and one
        // thread cannot lock a std::mutex twice. The commit also rewrites the child, so dropped
        // entries leave the state.
        linkList.swap (loaded);
        commitLocked();
    }

    std::vector<Link> LinkSet::copyLinkList() const
    {
        const std::lock_guard<std::mutex> lock (listLock);
        return linkList;
    }

    void LinkSet::commitLinks()
    {
        const std::lock_guard<std::mutex> lock (listLock);
        commitLocked();
    }

    void LinkSet::commitLocked()
    {
        for (int i = 0; i < maxLinks; ++i)
        {
            auto& slot = linkSlots[(size_t) i];

            if (i < (int) linkList.size())
            {
                const auto& l = linkList[(size_t) i];
                const auto key = encodeSlotKey (l);

                // A slot about to carry another link is emptied before its amount changes, and a
                // decode that loads the 0 skips it. When the ends are unchanged the key stays, so
                // changing only the amount does not make the link vanish for a block.
                if (slot.key.load() != key)
                    slot.key.exchange (0);

                slot.amount.exchange (l.amt);
                slot.key.exchange (key);
            }
            else
            {
                // Clearing the key is enough, as decoding reads the amount only behind a valid
                // key.
                slot.key.exchange (0);
            }
        }

        for (int b = 0; b < numBands; ++b)
        {
            lfoLinkSource[(size_t) b].store (false);
            sideChainLinkSource[(size_t) b].store (false);
            lfoDepthLinkTarget[(size_t) b].store (false);
        }

        bool phase = false, harmonics = false, targetKnob = false;
        for (const auto& l : linkList)
        {
            // The numbers are table rows: sources 1, 4, 5 and 6 are AUTOMATION, SIDE CHAIN, PHASE
            // and HARMONICS, and target 5 is AUTOMATION DEPTH. The band checks keep a stray -1
            // from indexing outside the arrays.
            if (l.out == 1 && (unsigned) l.sb < (unsigned) numBands) lfoLinkSource[(size_t) l.sb].store (true);
            if (l.out == 4 && (unsigned) l.sb < (unsigned) numBands) sideChainLinkSource[(size_t) l.sb].store (true);
            if (l.in == 5 && (unsigned) l.db < (unsigned) numBands)  lfoDepthLinkTarget[(size_t) l.db].store (true);
            phase = phase || l.out == 5;
            harmonics = harmonics || l.out == 6;
            targetKnob = targetKnob || isTargetBandModTarget (l.in);
        }

        phaseLinkSource.store (phase);
        harmonicsLinkSource.store (harmonics);
        targetKnobLinked.store (targetKnob);

        auto linksTree = stateTree.getChildWithName (linksType);
        if (! linksTree.isValid())
        {
            // A song that never had links keeps no child for them: loading it must not
            // change what it saves as.
            if (linkList.empty())
                return;

            linksTree = juce::ValueTree (linksType);
            stateTree.appendChild (linksTree, nullptr);
        }
        else
        {
            // Runs backwards because removing a child shifts those after it. An existing child
            // stays, emptied, even when the list is now empty.
            for (int i = linksTree.getNumChildren(); --i >= 0;)
                linksTree.removeChild (i, nullptr);
        }

        for (const auto& l : linkList)
        {
            // The null undo manager passed below keeps these writes from becoming undoable steps.
            juce::ValueTree link (linkType);
            link.setProperty (outKey, (int) l.out, nullptr);
            link.setProperty (sbKey, (int) l.sb, nullptr);
            link.setProperty (inKey, (int) l.in, nullptr);
            link.setProperty (dbKey, (int) l.db, nullptr);
            link.setProperty (amtKey, (double) l.amt, nullptr);
            linksTree.appendChild (link, nullptr);
        }
    }
}
