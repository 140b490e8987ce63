// The data parsers on damaged buffers: every truncation of a small valid file and a table
// of broken headers and counts. Each buffer is its own exactly-sized heap block, so an
// address-sanitizer build reports any read past it.

#include "dsp/rack_tone/EmbeddedData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
    using Bytes = std::vector<uint8_t>;

    // Builds test files byte by byte in little-endian order, whatever the host's own order: the
    // low byte goes first, so u32 (2) appends 2, 0, 0, 0. Each call returns the writer itself, so
    // a chain of calls reads like the file layout.
    struct W
    {
        Bytes b;
        W& u32 (uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back ((uint8_t) (v >> (8 * i))); return *this; }
        W& i32 (int32_t v) { return u32 ((uint32_t) v); }
        // The float's bit pattern is copied, not its value converted, so 0.5f reaches the buffer
        // as its exact 32-bit encoding.
        W& f32 (float v) { uint32_t u; std::memcpy (&u, &v, 4); return u32 (u); }
        W& i16 (int16_t v) { b.push_back ((uint8_t) v); b.push_back ((uint8_t) ((uint16_t) v >> 8)); return *this; }
        W& tag (const char* t) { b.insert (b.end(), t, t + 4); return *this; }
    };

    // Field offsets of the small files below, for the broken-count table.
    constexpr size_t dlirSetCountAt = 8, dlirIrCountAt = 16, dlirLengthAt = 20;

    /** Two sets: a mono record of 5 samples and a stereo one of 20 (a block scale each
        16 samples), so the later records start at offsets 2 modulo 4. */
    Bytes smallDlir()
    {
        // Bytes 0 to 11 hold tag, version and set count. A set then takes 134 bytes: 8 for its
        // header, 22 for the mono record and 104 for the stereo one, so the second set starts at
        // byte 146 and the file ends at 280.
        W w;
        w.tag ("DLIR").u32 (2).i32 (2);
        for (const uint32_t rate : { 48000u, 96000u })
        {
            w.u32 (rate).i32 (2);
            w.i32 (5).i32 (1).f32 (0.5f);
            for (int k = 0; k < 5; ++k)
                w.i16 ((int16_t) (100 * (k + 1)));
            w.i32 (20).i32 (2);
            for (int c = 0; c < 2; ++c)
            {
                // Twenty samples need two block scales: 0.25 covers samples 0 to 15 and 2.0 covers
                // 16 to 19. The scales of a channel precede its samples, and the right channel is
                // the negated left, so a mix-up of channels or blocks changes the value read.
                w.f32 (0.25f).f32 (2.0f);
                for (int k = 0; k < 20; ++k)
                    w.i16 ((int16_t) (c == 0 ? k : -k));
            }
        }
        return w.b;
    }

    Bytes smallDlnz()
    {
        W w;
        // The header takes 20 bytes. The 12 samples after it are 3 frames times 2 channels times 2
        // loops, numbered in order, so the hum loop begins with 0 and the hiss loop with 6.
        w.tag ("DLNZ").u32 (48000).u32 (3).f32 (0.001f).f32 (0.002f);
        for (int k = 0; k < 12; ++k)
            w.i16 ((int16_t) k);
        return w.b;
    }

    // The sum for the table rows walks the layout: 8 bytes of tag and version, the first kernel's
    // length and 3 taps, the second's length and 2 taps, then one float. That gives byte 40, and
    // it has to follow any change to the tap counts in smallOxtb().
    constexpr size_t oxKernelALengthAt = 8, oxTableRowsAt = 8 + 4 + 12 + 4 + 8 + 4;

    /** The OXTB layout with tiny counts: 3- and 2-tap kernels, 2 table rows, one rate set
        of 4-sample responses, four curves and four noise groups of 2 taps. */
    Bytes smallOxtb()
    {
        W w;
        w.tag ("OXTB").u32 (3);
        w.i32 (3).f32 (0.5f).f32 (1.0f).f32 (0.5f);
        w.i32 (2).f32 (1.0f).f32 (1.0f);
        w.f32 (-0.01f);
        w.i32 (2).f32 (0.0f).f32 (12.0f).f32 (0.0f).f32 (2.0f).f32 (1.0f).f32 (0.0f);
        w.i32 (1);
        w.i32 (48000).i32 (4).i32 (1).i32 (4);
        // Response r is zero except for the value r at sample 1, so reading that one sample tells
        // which of the nine stored responses a pointer refers to.
        for (int r = 0; r < 9; ++r)
            for (int k = 0; k < 4; ++k)
                w.f32 (k == 1 ? (float) r : 0.0f);
        for (int c = 0; c < 4; ++c)
        {
            // Eight knots and four coefficients are the smallest clamped cubic: four knots at 0,
            // four at 4, and the count of knots is the count of coefficients plus 4.
            w.i32 (8);
            for (int k = 0; k < 8; ++k)
                w.f32 (k < 4 ? 0.0f : 4.0f);
            w.i32 (4).f32 (0.0f).f32 (1.0f).f32 (2.0f).f32 (3.0f);
            w.f32 (4.0f);
        }
        for (int g = 0; g < 4; ++g)
            w.i32 (2).f32 (0.1f).f32 ((float) g).f32 (0.8f).f32 (0.6f);
        return w.b;
    }

    // Overwrites four bytes in place, low byte first like W::u32, and leaves the size alone. The
    // caller must pass an offset with at least four bytes after it.
    void put32 (Bytes& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (uint8_t) (v >> (8 * i));
    }

    /** Every non-empty record of the index lies wholly inside [data, data + size). */
    void expectRecordsInside (const DlirIndex& index, const uint8_t* data, size_t size)
    {
        // The loop runs over all the set slots and not just setCount of them, so a record left
        // behind in a slot past the count is checked too.
        for (int s = 0; s < dlirMaxSets; ++s)
            for (const auto& r : index.ir[s])
            {
                if (r.length == 0)
                {
                    EXPECT_EQ (r.data[0], nullptr);
                    continue;
                }
                for (int c = 0; c < r.channels; ++c)
                {
                    // Bytes of one channel: a 4-byte scale for each started block of 16 samples,
                    // then 2 bytes per sample. A length of 20 gives 8 + 40 = 48.
                    const size_t block = 4u * (size_t) ((r.length + 15) / 16) + 2u * (size_t) r.length;
                    // This has to come before the upper bound: a pointer below data would make the
                    // difference there negative, and the cast to size_t would turn it into a huge
                    // number.
                    ASSERT_GE (r.data[c], data);
                    ASSERT_LE ((size_t) (r.data[c] - data) + block, size);
                }
            }
    }

    // Counts records by their length and ignores setCount, so a set in which the parse stopped
    // halfway still contributes the records it got.
    int recordCount (const DlirIndex& index)
    {
        int n = 0;
        for (const auto& set : index.ir)
            for (const auto& r : set)
                n += r.length > 0 ? 1 : 0;
        return n;
    }
}

// Shows that the three builders make files the parsers accept. Without it, the refusals in the
// tests below could come from a mistake in a builder rather than from the damage.
TEST (EmbeddedDataParse, SmallValidFilesParseCompletely)
{
    const auto dlir = smallDlir();
    const auto lib = parseDlir (dlir.data(), dlir.size());
    ASSERT_EQ (lib.setCount, 2);
    EXPECT_EQ (lib.rate[1], 96000.0);
    EXPECT_EQ (recordCount (lib), 4);
    EXPECT_EQ (lib.ir[0][0].channels, 1);
    EXPECT_EQ (lib.ir[0][1].channels, 2);
    // The fifth sample is stored as 500 and the scale is 0.5, which gives 250.
    EXPECT_EQ (dlirSample (lib.ir[0][0], 0, 4), 250.0f);
    EXPECT_EQ (dlirSample (lib.ir[0][1], 1, 17), -34.0f);   // second block scale
    EXPECT_EQ (dlirSample (lib.ir[0][1], 1, 20), 0.0f);     // beyond the length

    const auto nz = smallDlnz();
    const auto h = parseDlnz (nz.data(), nz.size());
    EXPECT_EQ (h.frames, 3);
    EXPECT_EQ (h.hum[0], 0);
    EXPECT_EQ (h.hiss[0], 6);

    const auto ox = smallOxtb();
    const auto t = parseOxtb (ox.data(), ox.size());
    ASSERT_TRUE (t.valid);
    EXPECT_EQ (t.rateSetCount, 1);
    EXPECT_EQ (t.sets[0].firstIr[4][1], 0.0f);   // R0
    EXPECT_EQ (t.sets[0].firstIr[0][1], 1.0f);   // R1
    EXPECT_EQ (t.sets[0].secondIr[3][1], 8.0f);  // R8
    EXPECT_EQ (t.sets[0].noise[3].response[1], 3.0f);
    EXPECT_EQ (t.curves[3].domainEnd, 4.0f);
}

// Cut after every byte: nothing is read past the cut, the noise header and the tables are
// refused, and the library keeps only records that lie wholly before the cut.
TEST (EmbeddedDataParse, EveryTruncationIsRefusedWithoutOverRead)
{
    const auto dlir = smallDlir();
    // A longer prefix must not yield fewer records than a shorter one. The records end at bytes
    // 42, 146, 176 and 280, so a cut before 280 leaves at most three whole.
    int previous = 0;
    for (size_t cut = 0; cut < dlir.size(); ++cut)
    {
        SCOPED_TRACE (testing::Message() << "DLIR cut at " << cut);
        // The copy matters: passing the full buffer with a smaller size would let a read past the
        // cut land on valid bytes and go unnoticed.
        const Bytes part (dlir.begin(), dlir.begin() + (long) cut);
        const auto lib = parseDlir (part.data(), part.size());
        expectRecordsInside (lib, part.data(), part.size());
        const int n = recordCount (lib);
        EXPECT_LT (n, 4);
        EXPECT_GE (n, previous);
        previous = n;
    }

    const auto nz = smallDlnz();
    for (size_t cut = 0; cut < nz.size(); ++cut)
    {
        const Bytes part (nz.begin(), nz.begin() + (long) cut);
        const auto h = parseDlnz (part.data(), part.size());
        EXPECT_EQ (h.frames, 0) << "DLNZ cut at " << cut;
        EXPECT_EQ (h.hum, nullptr);
        // From a cut at 20 the header itself is complete and only samples are missing, yet the
        // rate must still be 0: the refusal covers the whole result, not just the loops.
        EXPECT_EQ (h.nativeRate, 0.0);
    }

    const auto ox = smallOxtb();
    for (size_t cut = 0; cut < ox.size(); ++cut)
    {
        const Bytes part (ox.begin(), ox.begin() + (long) cut);
        const auto t = parseOxtb (part.data(), part.size());
        EXPECT_FALSE (t.valid) << "OXTB cut at " << cut;
        // The first kernel is complete from byte 24 onward, but a refused file must not leave a
        // pointer to it.
        EXPECT_EQ (t.kernelA, nullptr);
    }
}

TEST (EmbeddedDataParse, BrokenHeadersAndCountsGiveAnEmptyOrInvalidIndex)
{
    struct Case
    {
        const char* what;
        std::function<Bytes()> make;
        // Gives 0 for a refused file, whichever parser it calls: a record count, a frame count or
        // the valid flag. A plain function pointer is enough because the three lambdas capture
        // nothing.
        int (*parsedRecords) (const Bytes&);
    };
    auto dlirRecords = [] (const Bytes& b)
    {
        const auto lib = parseDlir (b.data(), b.size());
        expectRecordsInside (lib, b.data(), b.size());
        return recordCount (lib);
    };
    auto dlnzFrames = [] (const Bytes& b) { return parseDlnz (b.data(), b.size()).frames; };
    auto oxtbValid = [] (const Bytes& b) { return parseOxtb (b.data(), b.size()).valid ? 1 : 0; };
    auto edited = [] (Bytes (*make)(), size_t at, uint32_t v)
    {
        // The captures are copies because the parameters are gone by the time the case runs. Each
        // run builds a new file, so one case's damage cannot reach another.
        return [=] { auto b = make(); put32 (b, at, v); return b; };
    };

    // Some counts are chosen for their arithmetic. Four frames need 20 + 32 = 52 bytes where the
    // file has 44, while 0x20000000 frames times 8 bytes is 0 in 32 bits, and a size check done in
    // that width would pass.
    const Case cases[] = {
        { "DLIR wrong magic", edited (smallDlir, 0, 0x52494c45), dlirRecords },
        { "DLIR version 1", edited (smallDlir, 4, 1), dlirRecords },
        { "DLIR version 3", edited (smallDlir, 4, 3), dlirRecords },
        { "DLIR set count 0", edited (smallDlir, dlirSetCountAt, 0), dlirRecords },
        { "DLIR negative set count", edited (smallDlir, dlirSetCountAt, 0xffffffff), dlirRecords },
        { "DLIR negative IR count", edited (smallDlir, dlirIrCountAt, 0x80000000), dlirRecords },
        { "DLIR negative length", edited (smallDlir, dlirLengthAt, 0xfffffff0), dlirRecords },
        { "DLIR huge length", edited (smallDlir, dlirLengthAt, 0x7fffffff), dlirRecords },
        { "DLNZ wrong magic", edited (smallDlnz, 0, 0), dlnzFrames },
        { "DLNZ huge frame count", edited (smallDlnz, 8, 0xffffffff), dlnzFrames },
        { "DLNZ frames one too many", edited (smallDlnz, 8, 4), dlnzFrames },
        { "DLNZ frames wrapping 8 x N", edited (smallDlnz, 8, 0x20000000), dlnzFrames },
        { "OXTB wrong magic", edited (smallOxtb, 0, 0x4254584e), oxtbValid },
        { "OXTB version 2", edited (smallOxtb, 4, 2), oxtbValid },
        { "OXTB negative kernel length", edited (smallOxtb, oxKernelALengthAt, 0xffffffff), oxtbValid },
        { "OXTB huge kernel length", edited (smallOxtb, oxKernelALengthAt, 0x7fffffff), oxtbValid },
        { "OXTB negative table rows", edited (smallOxtb, oxTableRowsAt, 0x80000001), oxtbValid },
        { "OXTB huge table rows", edited (smallOxtb, oxTableRowsAt, 0x40000000), oxtbValid },
        { "OXTB negative rate set count", edited (smallOxtb, oxTableRowsAt + 4 + 24, 0xfffffffe), oxtbValid },
        { "OXTB negative response length", edited (smallOxtb, oxTableRowsAt + 4 + 24 + 4 + 12, 0xffffffff), oxtbValid },
        { "OXTB rate set count past the data", edited (smallOxtb, oxTableRowsAt + 4 + 24, 3), oxtbValid },
        { "empty buffer DLIR", [] { return Bytes {}; }, dlirRecords },
        { "empty buffer DLNZ", [] { return Bytes {}; }, dlnzFrames },
        { "empty buffer OXTB", [] { return Bytes {}; }, oxtbValid },
    };
    for (const auto& c : cases)
    {
        const auto bytes = c.make();
        // The builder grows its vector by push_back and may hold spare capacity, where a short
        // read past the end could hide.
        const Bytes exact (bytes.begin(), bytes.end());   // its own exactly-sized block
        EXPECT_EQ (c.parsedRecords (exact), 0) << c.what;
    }

    // A negative or huge count in the second set ends the parse there; the first set
    // keeps its records.
    auto b = smallDlir();
    // Header, set header, mono record and stereo record add up to 146. The set's rate is at that
    // offset and its record count four bytes later.
    const size_t secondSet = 12 + 8 + (8 + 4 + 10) + (8 + 2 * (8 + 40));
    put32 (b, secondSet + 4, 0xffffffff);
    auto lib = parseDlir (b.data(), b.size());
    EXPECT_EQ (recordCount (lib), 2);
    put32 (b, secondSet + 4, 0x7fffffff);
    lib = parseDlir (b.data(), b.size());
    EXPECT_EQ (recordCount (lib), 4);   // capped at 126 records; the data ends the parse
    expectRecordsInside (lib, b.data(), b.size());
}

// Fetching from a damaged index gives nothing rather than reading anywhere.
TEST (EmbeddedDataParse, FetchFromAnEmptyIndexWritesNothing)
{
    const DlirIndex empty;
    // The nines are markers: one that survives the call shows that nothing was written there.
    float l[4] = { 9, 9, 9, 9 }, r[4] = { 9, 9, 9, 9 };
    // Starts as true so that the check for false proves the call sets the flag even when it
    // delivers no samples.
    bool stereo = true;
    EXPECT_EQ (fetchDl88Ir (empty, 1, 48000.0, l, r, 4, stereo), 0);
    EXPECT_FALSE (stereo);
    EXPECT_EQ (l[0], 9.0f);
    EXPECT_EQ (dlirMaxIrLength (empty, 48000.0), 0);

    const auto dlir = smallDlir();
    const auto lib = parseDlir (dlir.data(), dlir.size());
    EXPECT_EQ (fetchDl88Ir (lib, 3, 48000.0, l, r, 4, stereo), 0);   // record 3 is empty
    EXPECT_EQ (fetchDl88Ir (lib, 1, 0.0, l, r, 4, stereo), 0);
    EXPECT_EQ (fetchDl88Ir (lib, 1, 48000.0, l, r, 4, stereo), 4);
    // Stored value 400 times scale 0.5. The record has 5 samples, and the maximum length of 4 cut
    // the copy short.
    EXPECT_EQ (l[3], 200.0f);
}
