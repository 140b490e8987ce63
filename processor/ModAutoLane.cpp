/*
 * Keeps, for each module id, the spans of song position where that module is off, and turns them
 * into on/off flags at one position. Edits and parsed text both go through setRange, so either way
 * the list ends up sorted and merged. evaluateModAutoLanes tries the lock once and leaves the old
 * flags on failure, while writeModAutoToState waits for it. formatModAuto and parseModAuto take no
 * lock themselves, so a caller working on shared lanes must hold it.
 */
#include "processor/ModAutoLane.h"

#include "platform/StrictText.h"
#include "processor/TAVIAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace
{
    constexpr double touchGap = 1e-9;
}

void ModAutoLane::clear() noexcept
{
    enabled = false;
    count = 0;
    ranges.fill ({});
}

void ModAutoLane::setRange (double a, double b, bool add) noexcept
{
    // A non-finite end (from a damaged song, say) would poison the sorted list.
    if (! std::isfinite (a) || ! std::isfinite (b))
        return;

    if (a > b)
        std::swap (a, b);

    // Only the start is clipped: -2..3 becomes 0..3, while -3..-1 gets a negative length and is
    // dropped by the next test.
    const double s = std::max (a, 0.0);
    if (b - s < touchGap)
        return;

    // Every existing range splits into at most two pieces, plus the new one.
    std::array<ModAutoRange, 2 * maxRanges + 1> pieces;
    int numPieces = 0;

    for (int i = 0; i < juce::jlimit (0, maxRanges, (int) count); ++i)
    {
        const auto r = ranges[(size_t) i];
        // The span is cut out even when adding, which leaves disjoint pieces to sort. With 4..8
        // stored and 5..6 given, the pieces are 4..5 and 6..8; adding puts 5..6 back and the merge
        // below restores 4..8.
        if (s < r.end && b > r.start)
        {
            if (s > r.start) pieces[(size_t) numPieces++] = { r.start, s };
            if (b < r.end)   pieces[(size_t) numPieces++] = { b, r.end };
        }
        else
        {
            pieces[(size_t) numPieces++] = r;
        }
    }

    if (add)
        pieces[(size_t) numPieces++] = { s, b };

    std::sort (pieces.begin(), pieces.begin() + numPieces,
               [] (const ModAutoRange& x, const ModAutoRange& y) { return x.start < y.start; });

    // Merging works in place: merged never passes i, and r is a copy, so no unread piece is
    // overwritten.
    int merged = 0;
    for (int i = 0; i < numPieces; ++i)
    {
        const auto r = pieces[(size_t) i];
        if (merged > 0 && r.start <= pieces[(size_t) merged - 1].end + touchGap)
            pieces[(size_t) merged - 1].end = std::max (pieces[(size_t) merged - 1].end, r.end);
        else
            pieces[(size_t) merged++] = r;
    }

    // The pieces are sorted, so the latest ones are lost when there are too many. Cutting a hole
    // into one of 96 ranges can cause this too.
    count = std::min (merged, maxRanges);
    for (int i = 0; i < maxRanges; ++i)
        ranges[(size_t) i] = i < count ? pieces[(size_t) i] : ModAutoRange {};
}

bool ModAutoLane::isOffAt (double position) const noexcept
{
    if (! enabled)
        return false;

    // With a range 4..8, position 4 is off and 8 is on again. A NaN position fails both
    // comparisons and counts as on.
    for (int i = 0; i < juce::jlimit (0, maxRanges, (int) count); ++i)
        if (ranges[(size_t) i].start <= position && position < ranges[(size_t) i].end)
            return true;

    return false;
}

//==============================================================================
juce::String formatModAuto (const ModAutoLaneSet& lanes)
{
    juce::StringArray entries;

    for (int id = 0; id < numModAutoLanes; ++id)
    {
        const auto& lane = lanes[(size_t) id];
        const int n = juce::jlimit (0, ModAutoLane::maxRanges, (int) lane.count);
        // A disabled lane that has ranges is still written, for example "3:0:4.0000-8.0000", so
        // switching it off does not lose them.
        if (! lane.enabled && n == 0)
            continue;

        juce::StringArray items;
        for (int i = 0; i < n; ++i)
            items.add (juce::String (lane.ranges[(size_t) i].start, 4) + "-" + juce::String (lane.ranges[(size_t) i].end, 4));

        entries.add (juce::String (id) + ":" + (lane.enabled ? "1" : "0") + ":" + items.joinIntoString (","));
    }

    return entries.joinIntoString (";");
}

void parseModAuto (const juce::String& text, ModAutoLaneSet& lanes)
{
    juce::StringArray entries;
    entries.addTokens (text, ";", {});

    for (const auto& entry : entries)
    {
        juce::StringArray fields;
        fields.addTokens (entry, ":", {});
        if (fields.size() < 2)
            continue;

        // A damaged id must not land on lane 0, so only plain integers count.
        int id = 0;
        // The unsigned cast turns a negative id into a huge one, so one comparison refuses both
        // ends.
        if (! statetext::parseInt (fields[0], id) || (unsigned) id >= (unsigned) numModAutoLanes)
            continue;

        auto& lane = lanes[(size_t) id];
        // Set before the ranges are looked at, so "3:1" enables lane 3 without adding any. If an
        // id appears twice, the last flag wins and the ranges merge.
        lane.enabled = fields[1].getIntValue() != 0;

        if (fields.size() < 3)
            continue;

        juce::StringArray items;
        items.addTokens (fields[2], ",", {});

        for (const auto& item : items)
        {
            // The search starts at index 1 so that a leading minus stays with the number:
            // "-1.0000-2.0000" splits at index 7.
            const int dash = item.indexOfChar (1, '-');
            if (dash <= 0)
                continue;

            double start = 0.0, end = 0.0;
            if (! statetext::parseFiniteDouble (item.substring (0, dash), start)
                 || ! statetext::parseFiniteDouble (item.substring (dash + 1), end))
                continue;

            lane.setRange (start, end, true);
        }
    }
}

//==============================================================================
void modautolock::enter (std::atomic<int>& lock) noexcept
{
    for (int i = 20; --i >= 0;)
        if (tryEnter (lock))
            return;

    while (! tryEnter (lock))
        std::this_thread::yield();
}

bool evaluateModAutoLanes (std::atomic<int>& lock, const ModAutoLaneSet& lanes,
                           const std::array<std::atomic<int>, numModAutoLanes>& moduleBands,
                           double position,
                           std::array<std::uint8_t, numModAutoLanes>& moduleActive,
                           std::array<std::uint8_t, 100>& bandModActive,
                           std::atomic<std::uint64_t>& activeMask) noexcept
{
    // Past this point there must be no return before exit, or the lock stays held and enter spins
    // forever.
    if (! modautolock::tryEnter (lock))
        return false;

    std::uint64_t mask = 0;
    for (int id = 0; id < numModAutoLanes; ++id)
    {
        const bool off = lanes[(size_t) id].isOffAt (position);
        moduleActive[(size_t) id] = off ? 0 : 1;
        // A set bit means the module is on. The shift needs 64 bits because ids go up to 47.
        if (! off)
            mask |= std::uint64_t (1) << id;
    }

    // Bands start as on and are only ever switched off below, so one off module is enough to clear
    // its band, whatever others on that band say.
    bandModActive.fill (1);
    for (int id = 0; id < numModAutoLanes; ++id)
    {
        if (moduleActive[(size_t) id] != 0)
            continue;

        const int band = moduleBands[(size_t) id].load (std::memory_order_relaxed);
        if ((unsigned) band < 100u)
            bandModActive[(size_t) band] = 0;
    }

    activeMask.store (mask);
    modautolock::exit (lock);
    return true;
}

//==============================================================================
void evaluateModAutoLanes (TAVIAudioProcessor& p, double position) noexcept
{
    evaluateModAutoLanes (p.modAutoLock, p.modAutoLanes, p.modAutoBands, position,
                          p.moduleActive, p.bandModActive, p.modActiveMask);
}

void writeModAutoToState (const EditorServices& p)
{
    juce::String text;
    {
        // The lock covers only the formatting. setProperty calls listeners directly, and one that
        // took this non-recursive lock would hang if it were still held.
        modautolock::ScopedLock lock (p.modAutoLock);
        text = formatModAuto (p.modAutoLanes);
    }

    p.parameters.state.setProperty ("modAuto", text, nullptr);
}
