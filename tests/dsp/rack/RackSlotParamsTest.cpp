#include "dsp/rack/BayParamTable.h"
#include "dsp/rack/RackSlotParams.h"
#include "parameters/LayoutHost.h"
#include "parameters/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
    using K = ModuleKind;

    /** One bay's parameter values, starting at the layout's defaults, that the fill reads
        exactly as it reads the processor's cached values. */
    struct FakeBay
    {
        std::array<std::atomic<float>, bayParamSuffixCount> storage;
        BayParamValues view;

        FakeBay()
        {
            auto& host = layoutTest::LayoutHost::forEdition (1);
            for (int i = 0; i < bayParamSuffixCount; ++i)
            {
                auto* p = host.byId (bayParamId (0, bayParamSuffixes[i]));
                storage[(size_t) i].store (p != nullptr ? layoutTest::plainDefault (*p) : 0.0f);
                view.values[(size_t) i] = p != nullptr ? &storage[(size_t) i] : nullptr;
            }
        }

        void set (const char* suffix, float v)
        {
            const int i = bayParamSuffixIndex (suffix);
            ASSERT_GE (i, 0) << suffix;
            storage[(size_t) i].store (v);
        }

        void remove (const char* suffix) { view.values[(size_t) bayParamSuffixIndex (suffix)] = nullptr; }

        RackSlotParams fill (int kind, bool rackZero = false) const
        {
            RackSlotParams p;
            fillSlotParams (p, kind, view, rackZero);
            return p;
        }
    };

    /** A field of the block as a number, read through the place a row names. */
    double fieldAt (const RackSlotParams& p, baytable::Place at)
    {
        const auto* bytes = reinterpret_cast<const unsigned char*> (&p) + at.offset;
        switch (at.type)
        {
            case baytable::Field::f32:     { float f; std::memcpy (&f, bytes, sizeof f); return f; }
            case baytable::Field::i32:     { int i; std::memcpy (&i, bytes, sizeof i); return i; }
            case baytable::Field::boolean: { bool b; std::memcpy (&b, bytes, sizeof b); return b ? 1.0 : 0.0; }
            case baytable::Field::none:    break;
        }
        return 0.0;
    }

    bool landsInBlock (const baytable::Row& row) { return row.lands.convert != baytable::Convert::none; }
    bool landsInCommonBlock (const baytable::Row& row) { return row.lands.at.offset < offsetof (RackSlotParams, rms160); }

    /** The kinds that run through the slot dispatch and so read the block. */
    std::vector<int> dispatchedKinds()
    {
        std::vector<int> kinds;
        for (int kind = 0; kind < moduleKindCount; ++kind)
            if (isDispatchedKind (kind))
                kinds.push_back (kind);
        return kinds;
    }

    /** A plain value for the row's parameter that its conversion reads differently from
        the default: the next choice, the other switch position, the far end of a range. */
    float awayFromDefault (const baytable::Row& row)
    {
        using baytable::Control;
        switch (row.control)
        {
            case Control::choice:
            case Control::moduleKind: return (float) (((int) row.defaultValue + 1) % row.choiceCount);
            case Control::toggle:     return 1.0f - row.defaultValue;
            case Control::integer:    return row.defaultValue < row.max ? row.defaultValue + 1.0f : row.defaultValue - 1.0f;
            case Control::number:     return row.defaultValue != row.max ? row.max : row.min;
        }
        return row.defaultValue;
    }

    /** The bytes a row may write: its field, and for a CX-3 mode the mute and diff flags
        of the same part. */
    std::vector<std::size_t> bytesOf (const baytable::Row& row)
    {
        const auto size = row.lands.at.type == baytable::Field::boolean ? sizeof (bool) : sizeof (float);
        std::vector<std::size_t> bytes;
        for (std::size_t b = 0; b < size; ++b)
            bytes.push_back (row.lands.at.offset + b);
        if (row.lands.convert == baytable::Convert::cx3Mode)
        {
            bytes.push_back (row.lands.at.offset + offsetof (Cx3Params, mute) - offsetof (Cx3Params, solo));
            bytes.push_back (row.lands.at.offset + offsetof (Cx3Params, diff) - offsetof (Cx3Params, solo));
        }
        return bytes;
    }

    std::string describe (int kind, const baytable::Row& row)
    {
        return std::string (moduleKindChoiceText (kind)) + " " + row.suffix;
    }

    using Field = std::function<double (const RackSlotParams&)>;
#define FIELD(member) Field ([] (const RackSlotParams& p) { return (double) p.member; })

    /** A conversion seen through one parameter that uses it. */
    struct ConversionCase
    {
        int kind;
        const char* suffix;
        float value;
        Field field;
        double expect;
        const char* name;
    };
#define CASE(kind, suffix, value, member, expect) ConversionCase { kind, suffix, value, FIELD (member), expect, #member }

    // The remaps, scalings and clamps, each at its edges.
    const ConversionCase conversionCases[] {
        CASE (K::compressor, "c_mix", 30.0f, mix, 0.3),
        CASE (K::dualComp, "d_width", 150.0f, dualComp.d_width, 1.5),
        CASE (K::dualComp, "d_link", 0.5f, dualComp.d_link, 0.0),
        CASE (K::dualComp, "d_link", 0.51f, dualComp.d_link, 1.0),
        CASE (K::opto2a, "o_model", 4.9f, opto2a.o_model, 4.0),
        // The RMS 160 writes its threshold and gain into the compressor block.
        CASE (K::rms160Compressor, "r_thr", -40.0f, threshold, -40.0),
        CASE (K::rms160Compressor, "r_gain", 6.0f, makeup, 6.0),
        CASE (K::rms160Compressor, "r_comp", 0.5f, rms160.compAmount, 0.74948),
        CASE (K::rms160Compressor, "r_comp", 1.7f, rms160.compAmount, 1.0),
        CASE (K::rms160Compressor, "r_comp", -0.2f, rms160.compAmount, 0.00007),
        // The FR-4 reads the RMS 160 group's mix.
        CASE (K::fr4, "r_mix", 30.0f, mix, 0.3),
        CASE (K::fet76, "f_head", 6.0f, fet76.f_head, 28.0),
        CASE (K::fet76, "f_head", 0.0f, fet76.f_head, 4.0),
        CASE (K::tl17, "u_head", 5.0f, tl17.u_head, 24.0),
        // The NV-73's mic gain "Off" moves from the end of the list to index 7.
        CASE (K::nv73, "a_mic", 6.0f, nv73.a_mic, 6.0),
        CASE (K::nv73, "a_mic", 7.0f, nv73.a_mic, 8.0),
        CASE (K::nv73, "a_mic", 12.0f, nv73.a_mic, 13.0),
        CASE (K::nv73, "a_mic", 13.0f, nv73.a_mic, 7.0),
        CASE (K::nv73, "a_mic", 40.0f, nv73.a_mic, 7.0),
        CASE (K::nv73, "a_mic", -3.0f, nv73.a_mic, 0.0),
        CASE (K::tp610, "z_input", 9.0f, tp610.z_input, 2.0),
        CASE (K::tp610, "z_lof", 0.0f, tp610.z_lof, 0.0),
        CASE (K::tp610, "z_lof", 1.0f, tp610.z_lof, 2.0),
        CASE (K::tp610, "z_lof", 2.0f, tp610.z_lof, 1.0),
        CASE (K::tp610, "z_hif", 1.0f, tp610.z_hif, 2.0),
        CASE (K::tp610, "z_hif", 2.0f, tp610.z_hif, 1.0),
        CASE (K::tp610, "z_gainb", 4.0f, tp610.gainStep, 2.0),   // channel A reads its own switch
        CASE (K::tp610, "z_lb", 0.2f, tp610.trim, 0.3806),       // channel A reads its own level (on the knob grid)
        CASE (K::dl88, "y_ir", 12.0f, dl88.y_ir, 12.0),
        CASE (K::dl88, "y_ir", 12.5f, dl88.y_ir, 12.0),
        CASE (K::dl88, "y_ir", 13.5f, dl88.y_ir, 14.0),
        CASE (K::dl88, "y_ir", 13.6f, dl88.y_ir, 14.0),
        CASE (K::hx69, "h_input", 5.0f, hx69.h_input, 1.0),
        CASE (K::hx69, "h_gain", 8.0f, hx69.h_gain, 5.0),
        CASE (K::hx69, "h_midf", 9.0f, hx69.h_midf, 7.0),
        // The MM-1 takes its parallel mix as the plain percentage and runs fully wet.
        CASE (K::mm1, "mm_mix", 40.0f, mm1.mm_mix, 40.0),
        CASE (K::mm1, "mm_mix", 40.0f, mix, 1.0),
        CASE (K::mm1, "mm_style", 6.0f, mm1.mm_style, 4.0),
        CASE (K::mm1, "mm_lift", 60.0f, mm1.mm_lift, 0.6),
        CASE (K::cx3, "cx_ambm", 1.0f, cx3.solo[0], 1.0),
        CASE (K::cx3, "cx_ambm", 1.0f, cx3.mute[0], 0.0),
        CASE (K::cx3, "cx_voicem", 2.0f, cx3.mute[1], 1.0),
        CASE (K::cx3, "cx_voicem", 2.0f, cx3.solo[1], 0.0),
        CASE (K::cx3, "cx_revm", 3.0f, cx3.diff[2], 1.0),
        CASE (K::cx3, "cx_revm", 7.0f, cx3.diff[2], 1.0),
        CASE (K::cx3, "cx_revm", 0.0f, cx3.diff[2], 0.0),
        CASE (K::hg2, "hg_satf", 3.0f, hg2.hg_satf, 2.0),
        CASE (K::hg2, "hg_cal", 5.0f, hg2.hg_cal, 2.0),
        CASE (K::cm5511, "cm_thr", 15.0f, cm5511.cm_thr, 11.0),
        CASE (K::cm5511, "cm_out", 30.0f, cm5511.cm_out, 23.0),
        CASE (K::cm5511, "cm_head", 8.0f, cm5511.cm_head, 6.0),
        CASE (K::cm5511, "cm_fold", 19.9f, cm5511.cm_fold, 0.0),
        CASE (K::cm5511, "cm_fold", 20.0f, cm5511.cm_fold, 20.0),
        CASE (K::cm5511, "cm_fold", 120.0f, cm5511.cm_fold, 120.0),
    };
}

TEST (RackSlotParams, ConversionsAtTheirEdges)
{
    for (const auto& c : conversionCases)
    {
        FakeBay bay;
        bay.set (c.suffix, c.value);
        EXPECT_NEAR (c.field (bay.fill (c.kind)), c.expect, 2e-5)
            << moduleKindChoiceText (c.kind) << " " << c.suffix << "=" << c.value << " -> " << c.name;
    }
}

// Every parameter a kind reads reaches the block, and only its own field: a row with the
// wrong place writes another field (or none), which this finds.
TEST (RackSlotParams, EveryParameterReachesItsOwnFieldAndNoOther)
{
    int checked = 0;
    for (const int kind : dispatchedKinds())
    {
        // The Compressor's rows are read for every dispatched kind; look at them once.
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
        {
            const auto& row = table.rows[r];
            if (! landsInBlock (row))
                continue;
            SCOPED_TRACE (describe (kind, row));

            FakeBay bay;
            if (row.lands.gate == baytable::Gate::tp610ChannelB)
                bay.set ("z_model", 1.0f);
            const auto before = bay.fill (kind);
            const auto* rowOfParameter = &row;
            if ((row.flags & baytable::sharedParameter) != 0)
                rowOfParameter = nullptr;   // the creating row gives the range
            for (int k = 0; k < moduleKindCount && rowOfParameter == nullptr; ++k)
                for (int s = 0; s < baytable::kindTable (k).count; ++s)
                    if (std::string (baytable::kindTable (k).rows[s].suffix) == row.suffix
                        && (baytable::kindTable (k).rows[s].flags & baytable::sharedParameter) == 0)
                        rowOfParameter = &baytable::kindTable (k).rows[s];
            ASSERT_NE (rowOfParameter, nullptr);

            bay.set (row.suffix, awayFromDefault (*rowOfParameter));
            const auto after = bay.fill (kind);

            auto allowed = bytesOf (row);
            // The TP-610's channel switch also picks which gain and level the gated rows read.
            if (row.lands.at.offset == offsetof (RackSlotParams, tp610.z_model))
                for (int s = 0; s < table.count; ++s)
                    if (table.rows[s].lands.gate != baytable::Gate::always)
                        for (auto i : bytesOf (table.rows[s]))
                            allowed.push_back (i);
            const auto* a = reinterpret_cast<const unsigned char*> (&before);
            const auto* b = reinterpret_cast<const unsigned char*> (&after);
            int changedInField = 0;
            for (std::size_t i = 0; i < sizeof (RackSlotParams); ++i)
            {
                const bool mine = std::find (allowed.begin(), allowed.end(), i) != allowed.end();
                if (a[i] != b[i])
                {
                    EXPECT_TRUE (mine) << "byte " << i << " changed outside the row's field";
                    changedInField += mine ? 1 : 0;
                }
            }
            EXPECT_GT (changedInField, 0) << "the parameter does not reach the block";
            ++checked;
        }
    }
    // Every bay parameter but "type", "on" and the Saturation's and Multiband's, plus the
    // FR-4's shared mix.
    EXPECT_EQ (checked, bayParamSuffixCount - 2 - 6 - 48 + 1);
}

// The block a bay reads with its parameters at their layout defaults is the default
// block, so a curve drawn from the defaults is the one a fresh module plays.
TEST (RackSlotParams, LayoutDefaultsGiveTheDefaultBlock)
{
    const FakeBay bay;
    RackSlotParams defaults;
    defaultSlotParams (defaults);
    for (const int kind : dispatchedKinds())
    {
        const auto filled = bay.fill (kind);
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
        {
            const auto& row = table.rows[r];
            // A kind's own threshold, gain or mix in the common block is its own value.
            if (! landsInBlock (row) || (landsInCommonBlock (row) && kind != K::compressor))
                continue;
            // Knob positions are held on the parameters' 0.0001 grid.
            EXPECT_NEAR (fieldAt (filled, row.lands.at), fieldAt (defaults, row.lands.at), 5e-5) << describe (kind, row);
        }
    }
}

TEST (RackSlotParams, DefaultConstructedBlocksHoldTheDefaults)
{
    RackSlotParams d;
    d.threshold = 3.0f;
    d.nv73.a_mic = 9;
    defaultSlotParams (d);
    const RackSlotParams constructed;

    for (int kind = 0; kind < moduleKindCount; ++kind)
    {
        const auto& table = baytable::kindTable (kind);
        for (int r = 0; r < table.count; ++r)
            if (landsInBlock (table.rows[r]))
                EXPECT_EQ (fieldAt (constructed, table.rows[r].lands.at), fieldAt (d, table.rows[r].lands.at))
                    << describe (kind, table.rows[r]);
    }

    const Sx1Params sx1;
    EXPECT_EQ (sx1.w_window, d.sx1.w_window);
    EXPECT_EQ (sx1.w_smax, d.sx1.w_smax);
    const Px5Bank bank;
    EXPECT_EQ (bank.hfq, d.px5.side.hfq);
    EXPECT_EQ (bank.hff, d.px5.mid.hff);
    EXPECT_FLOAT_EQ (d.dl88.y_dirtlv, 0.2f);
    EXPECT_FLOAT_EQ (d.rms160.compAmount, 0.74948f);
}

TEST (RackSlotParams, DefaultBlockIsTheVcaCompressor)
{
    RackSlotParams p;
    p.threshold = 3.0f;
    p.engineType = EngineType (9);
    p.zeroLatency = true;
    defaultSlotParams (p);
    EXPECT_EQ (p.engineType, 0);
    EXPECT_FALSE (p.zeroLatency);
    EXPECT_FLOAT_EQ (p.threshold, -18.0f);
    EXPECT_FLOAT_EQ (p.ratio, 4.0f);
    EXPECT_FLOAT_EQ (p.attack, 10.0f);
    EXPECT_FLOAT_EQ (p.release, 150.0f);
    EXPECT_FLOAT_EQ (p.knee, 6.0f);
    EXPECT_FLOAT_EQ (p.makeup, 0.0f);
    EXPECT_FLOAT_EQ (p.mix, 1.0f);
}

TEST (RackSlotParams, PerKindDefaultsMatchTheFullDefaults)
{
    RackSlotParams d;
    defaultSlotParams (d);
    Nv73Params nv; nv.a_mic = 9; defaultNv73Params (nv);
    EXPECT_EQ (nv.a_mic, d.nv73.a_mic);
    EXPECT_FLOAT_EQ (nv.a_level, d.nv73.a_level);
    Px5Bank bank; bank.hfq = 0.1f; defaultPx5Params (bank);
    EXPECT_FLOAT_EQ (bank.hfq, d.px5.side.hfq);
    EXPECT_EQ (bank.hff, d.px5.mid.hff);
    Cm5511Params cm; cm.cm_out = 0; defaultCm5511Params (cm);
    EXPECT_EQ (cm.cm_out, d.cm5511.cm_out);
    Ax102Params ax; ax.l_xtalk = false; defaultAx102Params (ax);
    EXPECT_EQ (ax.l_xtalk, d.ax102.l_xtalk);
}

TEST (RackSlotParams, CommonBlockEngineAndZeroDelay)
{
    FakeBay bay;
    bay.set ("c_mix", 50.0f);
    bay.set ("c_thr", -30.0f);

    for (const int kind : dispatchedKinds())
    {
        const auto p = bay.fill (kind, kind % 2 == 0);
        EXPECT_EQ (p.engineType, moduleKindToDspType (kind)) << kind;
        EXPECT_EQ (p.zeroLatency, kind % 2 == 0) << kind;
        if (kind != K::rms160Compressor)
            EXPECT_FLOAT_EQ (p.threshold, -30.0f) << kind;   // every dispatched kind receives the c_ block

        // The common mix: "c_mix" for the plain compressors, 1 for the kinds without a
        // common mix, the kind's own mix (at its default of 100 %) for the rest.
        const bool plain = kind == K::compressor || (kind >= K::fetCompressor && kind <= K::variMuCompressor);
        EXPECT_FLOAT_EQ (p.mix, plain ? 0.5f : 1.0f) << kind;
    }
}

TEST (RackSlotParams, KindsWithoutCommonMixIgnoreEveryMixParameter)
{
    FakeBay bay;
    bay.set ("c_mix", 20.0f);
    bay.set ("x_cmix", 20.0f);
    bay.set ("mm_mix", 20.0f);
    for (int kind : { K::xc8, K::sk1, K::sx1, K::mm1 })
        EXPECT_FLOAT_EQ (bay.fill (kind).mix, 1.0f) << kind;
}

TEST (RackSlotParams, TpChannelBReadsItsOwnGainAndLevel)
{
    FakeBay bay;
    bay.set ("z_model", 1.0f);
    bay.set ("z_gaina", 0.0f);
    bay.set ("z_gainb", 4.0f);
    bay.set ("z_la", 0.9f);
    bay.set ("z_lb", 0.2f);
    const auto p = bay.fill (K::tp610);
    EXPECT_TRUE (p.tp610.z_model);
    EXPECT_EQ (p.tp610.gainStep, 4);
    EXPECT_FLOAT_EQ (p.tp610.trim, 0.2f);
}

TEST (RackSlotParams, MissingParametersKeepTheirDefaults)
{
    FakeBay bay;
    bay.set ("o_pr", 80.0f);
    bay.remove ("o_pr");
    bay.set ("o_mix", 10.0f);
    bay.remove ("o_mix");
    bay.set ("c_mix", 40.0f);
    const auto p = bay.fill (K::opto2a);
    EXPECT_FLOAT_EQ (p.opto2a.o_pr, 25.0f);
    // Without its own mix the kind keeps what the common block gave it.
    EXPECT_FLOAT_EQ (p.mix, 0.4f);

    // The SX-1 group counts as absent without its range switch, whatever else is set.
    FakeBay sx;
    sx.set ("w_lvln", 0.1f);
    sx.set ("w_srange", 1.0f);
    sx.remove ("w_srange");
    const auto q = sx.fill (K::sx1);
    EXPECT_FLOAT_EQ (q.sx1.w_lvln, 0.7f);
    EXPECT_FALSE (q.sx1.w_srange);
    Sx1Params snapshot;
    EXPECT_FLOAT_EQ (readSx1Params (sx.view, snapshot).w_lvln, 0.7f);

    FakeBay sx2;
    sx2.set ("w_lvln", 0.1f);
    EXPECT_FLOAT_EQ (readSx1Params (sx2.view, snapshot).w_lvln, 0.1f);

    // A bay with no parameters at all reads the default block.
    BayParamValues none;
    RackSlotParams r;
    fillSlotParams (r, K::fet76, none, false);
    EXPECT_EQ (r.fet76.f_model, 1);
    EXPECT_FLOAT_EQ (r.mix, 1.0f);
}

TEST (RackSlotParams, NonFiniteChoicesStayInRange)
{
    FakeBay bay;
    bay.set ("hg_cal", std::numeric_limits<float>::quiet_NaN());
    bay.set ("hg_satf", std::numeric_limits<float>::infinity());
    const auto p = bay.fill (K::hg2);
    EXPECT_EQ (p.hg2.hg_cal, 0);
    EXPECT_EQ (p.hg2.hg_satf, 2);
}
