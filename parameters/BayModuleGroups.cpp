/*
 * Creates the host parameters of all bays from the rows of the kind tables, and hands out the
 * matching suffix lists by group. The layout is built in two passes with different nesting: the
 * first group runs bay by bay, the later groups kind by kind across the bays. Both the second pass
 * and the suffix lists walk the same kind array, read rows in host order and skip shared rows, so
 * a list names its group's parameters in the order they were created. The suffix lists are built
 * once, on first request, and stay in place for the rest of the process. Any change to a kind's
 * position, to the row order or to the loop nesting moves parameters in the host's order.
 */
#include "parameters/BayModuleGroups.h"
#include "parameters/ParameterLayout.h"
#include "parameters/ValueTexts.h"

#include "dsp/rack/BayParamTable.h"

#include <array>
#include <vector>

namespace
{
    using baytable::Control;
    using baytable::Mapping;
    using baytable::Row;
    using baytable::Text;

    // Bays are counted from 0 in ids and loops, and from 1 in the names the host shows.
    constexpr int bayCount = 8;

    /** The kinds whose groups the layout creates after the first group, one group per
        BayModuleGroup, in creation order. The DS-1 stands before the TE-2 and the RM-1. */
    constexpr ModuleKind listedGroupKinds[] {
        // The position in this list is also the BayModuleGroup number, since the suffix lists are
        // looked up by that index. Insert or swap nothing here without the same change in the
        // enum.
        ModuleKind::rms160Compressor, ModuleKind::opto2a, ModuleKind::fet76, ModuleKind::tube1b,
        ModuleKind::dualComp, ModuleKind::stardrift, ModuleKind::vodidu, ModuleKind::fc670, ModuleKind::xc8,
        ModuleKind::sk1, ModuleKind::nv73, ModuleKind::mq4, ModuleKind::fr4, ModuleKind::mg4, ModuleKind::vs212,
        ModuleKind::gb4k, ModuleKind::tl17, ModuleKind::tp610, ModuleKind::cs4k, ModuleKind::sx1, ModuleKind::dl88,
        ModuleKind::hx69, ModuleKind::ax102, ModuleKind::ox15, ModuleKind::cl13, ModuleKind::pq1a, ModuleKind::tb252,
        ModuleKind::ar4, ModuleKind::mm1, ModuleKind::ds1, ModuleKind::te2, ModuleKind::rm1, ModuleKind::cx3,
        ModuleKind::px5, ModuleKind::bt2, ModuleKind::hg2, ModuleKind::cm5511
    };
    // Taken from the array itself, so the check below notices when an entry is added or removed.
    constexpr int listedGroupCount = (int) (sizeof (listedGroupKinds) / sizeof (listedGroupKinds[0]));

    /** The listed groups, then the group of every kind after the CM-5511 in kind order: a
        kind added later has its parameters created after all others, so that every
        existing parameter keeps its place in the host's order. */
    constexpr auto groupKinds = []
    {
        // Sized by the number of groups and filled at compile time. Writing past its end would
        // stop the build, as a constant expression may not do that.
        std::array<ModuleKind, bayModuleGroupCount> kinds {};
        int n = 0;
        for (const auto kind : listedGroupKinds)
            kinds[(size_t) n++] = kind;
        // Starts right after the CM-5511, the last listed kind, and runs to the end of the kind
        // numbering, so a new kind at the end joins without an edit here.
        for (int kind = ModuleKind::cm5511 + 1; kind < moduleKindCount; ++kind)
            kinds[(size_t) n++] = (ModuleKind) kind;
        return kinds;
    }();
    // If the total were too small, the array's last entries would keep their zero value and stand
    // for the wrong kind. For example, with 37 listed kinds and 2 kinds after the CM-5511 the
    // group count has to be 39. Only the counts are compared, not which kinds are listed.
    static_assert (listedGroupCount + (moduleKindCount - 1 - ModuleKind::cm5511) == bayModuleGroupCount,
                   "every kind from the RMS 160 on has one group");

    /** The first group holds these kinds' rows, all of one bay before the next bay. */
    constexpr ModuleKind firstGroupKinds[] {
        // These kinds are absent from listedGroupKinds; their parameters come from
        // addBayFirstGroup. Their order here is the creation order within each bay.
        ModuleKind::empty, ModuleKind::compressor, ModuleKind::saturation, ModuleKind::multiband
    };

    // Translates the table's text code into the function that formats a value for the host. The
    // switch has no default, so a compiler can warn when a new code lacks a case.
    layout::ValueToText textFor (Text text)
    {
        switch (text)
        {
            case Text::none:             return {};
            case Text::signedDb:         return signedDbText;
            case Text::signedDbZeroPlus: return signedDbZeroPlusText;
            case Text::signedDbAbove005: return signedDbAbove005Text;
            case Text::signedDbAbove05:  return signedDbAbove05Text;
            case Text::db:               return dbText;
            case Text::db2:              return db2Text;
            case Text::percent:          return percentText;
            case Text::signedPercent:    return signedPercentText;
            case Text::knobPercent:      return knobPercentText;
            case Text::ratio:            return ratioText;
            case Text::ratioInf:         return ratioInfText;
            case Text::ratioKnob:        return ratioKnobText;
            case Text::ms:               return msText;
            case Text::ms1:              return ms1Text;
            case Text::freqKhzAuto:      return freqKhzAutoText;
            case Text::freqKhz1:         return freqKhz1Text;
            case Text::number0:          return numberText0;
            case Text::number1:          return numberText1;
            case Text::number2:          return numberText2;
            case Text::integer:          return intText;
            case Text::tenths:           return tenthsText;
            case Text::tenths2:          return tenths2Text;
            case Text::square:           return squareText;
            case Text::knobCentre:       return knobCentreText;
            case Text::hzOrOff:          return hzOrOffText;
            case Text::offOrAtLeastOne:  return offOrAtLeastOneText;
            case Text::offTenths:        return offTenthsText;
            case Text::offTenthsLower:   return offTenthsLowerText;
            case Text::offQuarter:       return offQuarterText;
            case Text::faderDb:          return faderDbText;
            case Text::knobDb24:         return knobDb24Text;
            case Text::knobDb40:         return knobDb40Text;
            case Text::knobDbSplit:      return knobDbSplitText;
            case Text::tThr:             return tThrText;
            case Text::tGain:            return tGainText;
            case Text::dIn:              return dInText;
            case Text::dOut:             return dOutText;
            case Text::vScFreq:          return vScFreqText;
            case Text::kScFreq:          return kScFreqText;
            case Text::bScFreq:          return bScFreqText;
            // These entries call a factory that returns a formatter bound to one band, where most
            // others name a plain function.
            case Text::nv73HfGain:       return aBandGainText ("hfg");
            case Text::nv73MfGain:       return aBandGainText ("mfg");
            case Text::nv73LfGain:       return aBandGainText ("lfg");
            case Text::nv73Level:        return nv73LevelText;
            case Text::qBandGain:        return qBandGainText;
            case Text::qAir:             return qAirText;
            // The argument is the band's index from the lowest frequency up, 0 to 3.
            case Text::fr4Band40:        return rBandGainText (0);
            case Text::fr4Band150:       return rBandGainText (1);
            case Text::fr4Band1k8:       return rBandGainText (2);
            case Text::fr4Band16k:       return rBandGainText (3);
            case Text::rOut:             return rOutText;
            case Text::pMic:             return pMicText;
            case Text::pLine:            return pLineText;
            case Text::zLa:              return zLaText;
            case Text::zOut:             return zOutText;
            // One factory serves all the table-driven knobs; each call passes its own table and
            // the unit to append, which is empty for brightness and noisiness.
            case Text::sx1Level:         return tableTaperText (sx1LevelTable, 1, " dB");
            case Text::sx1Window:        return tableTaperText (sx1WindowTable, 1, " ms");
            case Text::sx1Crossfade:     return tableTaperText (sx1CrossfadeTable, 1, " ms");
            case Text::sx1Bright:        return tableTaperText (sx1BrightTable, 1, "");
            case Text::sx1Loud:          return tableTaperText (sx1LoudTable, 1, " dB");
            case Text::sx1Noise:         return tableTaperText (sx1NoiseTable, 1, "");
            case Text::sx1SMax:          return tableTaperText (sx1SMaxTable, 1, " dB");
            case Text::sx1SMin:          return tableTaperText (sx1SMinTable, 1, " dB");
            case Text::hMid:             return hMidText;
            case Text::hx69Level:        return hx69LevelText;
            case Text::lRec:             return lRecText;
            case Text::lRepro:           return lReproText;
            case Text::teLowTable:       return teLowTableText;
            case Text::teHighTable:      return teHighTableText;
            case Text::te2PeOutput:      return teCentredDbText (te2PeOutputTaper);
            case Text::te2MeOutput:      return teCentredDbText (te2MeOutputTaper);
            case Text::rmOut:            return rmOutText;
            case Text::cxAmount:         return cxAmountText;
        }
        // Reached only by a value outside the enumerators above, and gives the same empty
        // formatter as none.
        return {};
    }

    // Chooses how the host's slider travel maps onto the row's values.
    juce::NormalisableRange<float> rangeOf (const Row& row)
    {
        switch (row.mapping)
        {
            case Mapping::centred:     return layout::centredRange (row.min, row.max, row.step, row.centre);
            case Mapping::logarithmic: return layout::logRange (row.min, row.max, row.step);
            // The row's min, max and step are not read for a knob, so changing them in the table
            // has no effect on its range.
            case Mapping::knob:        return layout::knobRange();
            // Leaves the switch for the return below, which also serves as the fallback for an
            // unknown mapping.
            case Mapping::linear:      break;
        }
        return layout::linearRange (row.min, row.max, row.step);
    }

    // The order of the texts defines the stored value: the host keeps an index into this list.
    juce::StringArray choicesOf (const Row& row)
    {
        juce::StringArray texts;
        // The bay's kind selector takes its entries from the kind numbering instead of the row, so
        // choice index and kind number are the same and a new kind appears by itself.
        if (row.control == Control::moduleKind)
        {
            for (int kind = 0; kind < moduleKindCount; ++kind)
                texts.add (moduleKindChoiceText (kind));
            return texts;
        }
        for (int i = 0; i < row.choiceCount; ++i)
        {
            const auto c = baytable::choiceText (row, i);
            // The length is passed along so that reading stops at the end of this choice and does
            // not depend on a terminator there.
            texts.add (juce::String (c.text, (size_t) c.length));
        }
        return texts;
    }

    /** Creates one bay's parameter of one row. */
    void addRow (layout::ParamList& list, int bay, const juce::String& namePrefix, const Row& row)
    {
        // The id comes from the bay number and the suffix alone, so renaming a row changes what
        // the host displays but not the parameter's identity.
        const auto id = bayParamId (bay, row.suffix);
        const auto name = namePrefix + row.name;
        // The table marks the exception, while the layout functions expect the positive sense.
        const bool automatable = (row.flags & baytable::notAutomatable) == 0;

        switch (row.control)
        {
            case Control::number:
                // The braces follow the member order of FloatOptions; the middle member is left at
                // its default.
                layout::addFloat (list, id, name, rangeOf (row), row.defaultValue,
                                  layout::FloatOptions { textFor (row.text), {}, automatable });
                break;
            case Control::toggle:
                // The row stores its default as a float; above one half means on.
                layout::addBool (list, id, name, row.defaultValue > 0.5f, automatable);
                break;
            // Both kinds of list parameter are created alike and differ only in the texts
            // choicesOf returns. The default is an index into those texts.
            case Control::choice:
            case Control::moduleKind:
                layout::addChoice (list, id, name, choicesOf (row), (int) row.defaultValue, automatable);
                break;
            case Control::integer:
                // The casts cut off fractions, so an integer row has to carry whole numbers in its
                // limits and default.
                layout::addInt (list, id, name, (int) row.min, (int) row.max, (int) row.defaultValue, automatable);
                break;
        }
    }

    /** One bay's rows of one kind, in the layout's creation order. */
    void addKindRows (layout::ParamList& list, int bay, ModuleKind kind)
    {
        const auto& table = baytable::kindTable (kind);
        const juce::String word (table.moduleWord);
        // Bay 0 with the word "ABC" gives "Instance 1 ABC "; an empty word gives "Instance 1 ".
        // The space is added together with the word so that names never hold a double one.
        const auto prefix = "Instance " + juce::String (bay + 1) + " " + (word.isEmpty() ? juce::String() : word + " ");

        for (int r = 0; r < table.count; ++r)
        {
            // The loop counter is a position in host order, and hostRow finds the row for it.
            // Reading the table's rows directly could change the creation order.
            const auto& row = baytable::hostRow (table, r);
            // Rows marked as shared create nothing here. GroupSuffixes applies the same test, and
            // the two must stay alike or a list would name parameters its group did not create.
            if ((row.flags & baytable::sharedParameter) == 0)
                addRow (list, bay, prefix, row);
        }
    }

    /** Every group's suffixes in creation order, each list ending in a null pointer. */
    struct GroupSuffixes
    {
        // One list for each group, in the order of groupKinds. The strings belong to the tables;
        // only the pointers are stored.
        std::array<std::vector<const char*>, bayModuleGroupCount> lists;

        GroupSuffixes()
        {
            for (int g = 0; g < bayModuleGroupCount; ++g)
            {
                const auto& table = baytable::kindTable (groupKinds[(size_t) g]);
                for (int r = 0; r < table.count; ++r)
                {
                    const auto& row = baytable::hostRow (table, r);
                    if ((row.flags & baytable::sharedParameter) == 0)
                        lists[(size_t) g].push_back (row.suffix);
                }
                // The closing null lets callers walk the bare pointer without a length. It is
                // added even when a group has no rows of its own, so the list is never empty and
                // data() points at a readable entry.
                lists[(size_t) g].push_back (nullptr);
            }
        }
    };

    const GroupSuffixes& groupSuffixes()
    {
        // Built on the first call, which allocates; the language guarantees a single construction
        // even if threads arrive together. Nothing changes the lists afterwards, so pointers into
        // them remain valid until the process ends.
        static const GroupSuffixes suffixes;
        return suffixes;
    }
}

// The bay loop is outside: bay 0 gets the rows of all four kinds before bay 1 gets any. Swapping
// the loops would reorder the host's parameters.
void addBayFirstGroup (layout::ParamList& list)
{
    for (int bay = 0; bay < bayCount; ++bay)
        for (const auto kind : firstGroupKinds)
            addKindRows (list, bay, kind);
}

// The nesting is the reverse of the first group: one kind is created for all eight bays before the
// next kind begins. A kind appended to the end therefore leaves the earlier parameters where they
// were.
void addBayModuleGroups (layout::ParamList& list)
{
    for (const auto kind : groupKinds)
        for (int bay = 0; bay < bayCount; ++bay)
            addKindRows (list, bay, kind);
}

// Returns a null-terminated list that the caller must not free.
const char* const* getStaticParamSuffixes (BayModuleGroup group) noexcept
{
    const auto index = (int) group;
    // A number outside the groups yields a null pointer, which callers have to test before walking
    // the list.
    if (index < 0 || index >= bayModuleGroupCount)
        return nullptr;
    return groupSuffixes().lists[(size_t) index].data();
}

// Counts up to the closing null, which is not included: a list of three suffixes and the null
// gives 3. An invalid group gives 0.
int staticParamSuffixCount (BayModuleGroup group) noexcept
{
    int count = 0;
    if (const auto* suffixes = getStaticParamSuffixes (group))
        while (suffixes[count] != nullptr)
            ++count;
    return count;
}

// The list of one fixed group, with the same closing null and lifetime as the others.
const char* const* tb252SuffixTable() noexcept
{
    return getStaticParamSuffixes (BayModuleGroup::tb252);
}
