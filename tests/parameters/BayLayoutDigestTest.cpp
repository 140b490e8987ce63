// A regression fixture for the bay parameters as the host sees them. For every module
// kind, one digest over its parameters in host order: host position, ID, name, type,
// range, default, choices and the texts at eleven positions. A change to any of them
// shows as the kind whose digest moved.
//
// The expected digests live in BayLayoutDigests.inc. After a deliberate change to the
// bay layout, run this test with TAVI_PRINT_BAY_LAYOUT_DIGESTS=1 and paste what it
// prints into that file.

#include "dsp/rack/BayParamTable.h"
#include "parameters/LayoutHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
    struct KindDigest
    {
        int kind;
        std::uint64_t digest;
    };

    const KindDigest expectedDigests[] {
#include "BayLayoutDigests.inc"
    };

    struct Fnv1a
    {
        std::uint64_t value = 14695981039346656037ull;

        void add (const std::string& text)
        {
            for (unsigned char c : text)
            {
                value ^= c;
                value *= 1099511628211ull;
            }
            value ^= 0xffu;   // ends each item, so "ab" + "c" differs from "a" + "bc"
            value *= 1099511628211ull;
        }
    };

    std::string hex (float v)
    {
        char buffer[64];
        std::snprintf (buffer, sizeof buffer, "%a", (double) v);
        return buffer;
    }

    std::string describe (int hostPosition, juce::RangedAudioParameter& p)
    {
        std::string d = std::to_string (hostPosition) + "|" + p.getParameterID().toStdString() + "|"
                      + p.getName (200).toStdString() + "|";
        if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&p))
        {
            d += "choice";
            for (const auto& s : c->choices)
                d += "[" + s.toStdString() + "]";
        }
        else if (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr)
            d += "bool";
        else if (dynamic_cast<juce::AudioParameterInt*> (&p) != nullptr)
            d += "int";
        else
            d += "float";

        const auto& r = p.getNormalisableRange();
        d += "|" + hex (r.start) + " " + hex (r.end) + " " + hex (r.interval) + " " + hex (r.skew)
           + (r.symmetricSkew ? " sym" : "") + "|" + hex (p.getDefaultValue()) + "|" + std::to_string (p.getNumSteps())
           + (p.isAutomatable() ? "|auto" : "|fixed");
        for (float v : { 0.0f, 0.013f, 0.1f, 0.25f, 0.3333f, 0.5f, 0.618f, 0.77f, 0.9f, 0.999f, 1.0f })
            d += "|" + p.getText (v, 100).toStdString() + "=" + hex (p.convertFrom0to1 (v));
        return d;
    }

    /** The kind whose rows create each suffix. */
    std::map<std::string, int> kindOfSuffix()
    {
        std::map<std::string, int> kinds;
        for (int kind = 0; kind < moduleKindCount; ++kind)
        {
            const auto& table = baytable::kindTable (kind);
            for (int r = 0; r < table.count; ++r)
                if ((table.rows[r].flags & baytable::sharedParameter) == 0)
                    kinds[table.rows[r].suffix] = kind;
        }
        return kinds;
    }
}

TEST (BayLayoutDigest, EveryKindsParametersAsTheHostSeesThem)
{
    const auto& host = layoutTest::LayoutHost::forEdition (1);
    const auto kinds = kindOfSuffix();

    std::map<int, Fnv1a> digests;
    int first = -1;
    for (int i = 0; i < host.count(); ++i)
    {
        auto* p = host.at (i);
        const auto id = p->getParameterID();
        if (! id.startsWith ("ins"))
            continue;
        if (first < 0)
            first = i;
        const auto suffix = id.fromFirstOccurrenceOf ("_", false, false).toStdString();
        const auto kind = kinds.find (suffix);
        ASSERT_NE (kind, kinds.end()) << id;
        digests[kind->second].add (describe (i - first, *p));
    }

    if (std::getenv ("TAVI_PRINT_BAY_LAYOUT_DIGESTS") != nullptr)
        for (const auto& [kind, d] : digests)
            std::printf ("        { %d, 0x%016llxull },   // %s\n", kind, (unsigned long long) d.value,
                         moduleKindChoiceText (kind));

    ASSERT_EQ (digests.size(), sizeof (expectedDigests) / sizeof (expectedDigests[0]));
    for (const auto& e : expectedDigests)
        EXPECT_EQ (digests[e.kind].value, e.digest) << "the bay parameters of " << moduleKindChoiceText (e.kind) << " changed";
}
