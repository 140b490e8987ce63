/*
 * Turns three embedded binary blobs (impulse responses, noise loops and tape tables) into index
 * structs whose pointers lead straight into the blob bytes, so a blob must outlive its index. Each
 * parser checks the four-letter tag and sizes before it hands out pointers. The accessor functions
 * parse their blob on the first call and return the same index from then on. For the convolver,
 * dlirMaxIrLength gives the size to prepare, then fetchDl88Ir picks the set nearest in rate,
 * decodes it sample by sample and resamples it into the caller's buffers.
 */
#include "dsp/rack_tone/EmbeddedData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
 #error "the embedded data files are little-endian and are read in place"
#endif

namespace
{
    uint32_t readU32 (const uint8_t* p) noexcept
    {
        // Built from single bytes, so p needs no alignment; the casts come before the shifts so
        // that a top byte of 128 or more is not shifted into an int's sign bit.
        return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    }
    int32_t readI32 (const uint8_t* p) noexcept { return (int32_t) readU32 (p); }
    float readF32 (const uint8_t* p) noexcept
    {
        const uint32_t u = readU32 (p);
        float f;
        // Copies the bit pattern; a pointer cast from uint32_t to float would break the aliasing
        // rules.
        std::memcpy (&f, &u, 4);
        return f;
    }
    // The two bytes join as 0 to 65535 and the last cast brings the sign back: FF FF gives 65535,
    // then -1.
    int16_t readI16 (const uint8_t* p) noexcept { return (int16_t) (uint16_t) (p[0] | (p[1] << 8)); }

    bool hasMagic (const uint8_t* data, size_t size, const char* magic) noexcept
    {
        return data != nullptr && size >= 4 && std::memcmp (data, magic, 4) == 0;
    }

    /** Bytes of one DLIR channel block of L samples: ceil(L / 16) scales and L samples. */
    uint64_t dlirChannelBytes (int64_t length) noexcept
    {
        // For 20 samples: 2 scales and 20 samples, 8 + 40 = 48 bytes. The 64-bit length keeps the
        // + 15 from overflowing near the int32 limit.
        return 4u * (uint64_t) ((length + 15) / 16) + 2u * (uint64_t) length;
    }

    /** A bounds-checked forward reader over the OXTB words. */
    struct Cursor
    {
        const uint8_t* data;
        size_t size;
        size_t pos = 0;
        // Once false it stays false: later reads return zero or null and move nothing, so a parser
        // can read straight through and test this once at the end.
        bool ok = true;

        // Compares with the bytes left instead of adding to pos, so a huge count cannot wrap round
        // and pass.
        bool has (uint64_t bytes) const noexcept { return ok && bytes <= size - std::min (pos, size) && pos <= size; }
        int32_t i32() noexcept
        {
            if (! has (4)) { ok = false; return 0; }
            const auto v = readI32 (data + pos);
            pos += 4;
            return v;
        }
        float f32() noexcept
        {
            if (! has (4)) { ok = false; return 0.0f; }
            const auto v = readF32 (data + pos);
            pos += 4;
            return v;
        }
        /** A run of count floats; a negative count or one past the end fails the parse. */
        const float* floats (int32_t count) noexcept
        {
            if (count < 0 || ! has (4u * (uint64_t) count)) { ok = false; return nullptr; }
            // Read in place, so the address must be a multiple of 4: parseOxtb checks the base,
            // and pos keeps to it because it starts at 8 and moves in steps of 4 bytes.
            const auto* p = reinterpret_cast<const float*> (data + pos);
            pos += 4u * (size_t) count;
            return p;
        }
        /** A count field: negative counts fail the parse. */
        int32_t count() noexcept
        {
            const auto n = i32();
            if (n < 0)
                ok = false;
            return ok ? n : 0;
        }
    };
}

// ------------------------------------------------------------------ responses library

DlirIndex parseDlir (const uint8_t* data, size_t size)
{
    DlirIndex index;
    if (! hasMagic (data, size, "DLIR") || size < 12 || readU32 (data + 4) != 2)
        return index;
    const int32_t stored = readI32 (data + 8);
    if (stored <= 0)
        return index;
    const int setCount = std::min (stored, (int32_t) dlirMaxSets);

    uint64_t pos = 12;
    int parsedSets = 0;
    bool ended = false;
    for (int s = 0; s < setCount && ! ended; ++s)
    {
        // A set header is only read whole; a negative count ends the parse.
        if (pos + 8 > size)
            break;
        index.rate[s] = (double) readU32 (data + pos);
        const int32_t irCount = readI32 (data + pos + 4);
        pos += 8;
        // Counted as soon as its header is read, so a set cut short later still keeps the records
        // read up to there.
        parsedSets = s + 1;
        if (irCount < 0)
            break;
        const int records = std::min (irCount, (int32_t) dlirMaxResponses);
        for (int r = 0; r < records; ++r)
        {
            if (pos + 8 > size)
            {
                // The break leaves only the record loop; the flag stops the set loop too, since
                // after a broken record the place of the next set header is unknown.
                ended = true;
                break;
            }
            const int32_t length = readI32 (data + pos);
            const int32_t code = readI32 (data + pos + 4);
            pos += 8;
            if (length < 0)
            {
                ended = true;
                break;
            }
            const int channels = code >= 2 ? 2 : 1;
            const uint64_t block = dlirChannelBytes (length);
            // pos never exceeds size here, so the unsigned subtraction cannot wrap. The record is
            // filled in only after this test, which is why dlirSample can read without knowing the
            // blob's size.
            if (block * (uint64_t) channels > size - pos)
            {
                // The record runs past the end: it stays silent and the parse ends.
                ended = true;
                break;
            }
            auto& rec = index.ir[s][r];
            rec.length = length;
            rec.channels = channels;
            for (int c = 0; c < channels; ++c)
            {
                rec.data[c] = data + pos;
                pos += block;
            }
        }
    }
    index.setCount = parsedSets;
    return index;
}

const DlirIndex& dlirLibrary()
{
    // A function-local static is built once, even with several threads calling, and lives until
    // the program ends, so Dl88Engine can keep its address.
    static const DlirIndex index = parseDlir (dl88_ir_bin, (size_t) dl88_ir_bin_size);
    return index;
}

float dlirSample (const DlirIrRecord& record, int channel, int k) noexcept
{
    // Silence outside the response is relied on: fetchDl88Ir reads one sample past the end when it
    // interpolates the last point.
    if (k < 0 || k >= record.length || channel < 0 || channel >= record.channels || record.data[channel] == nullptr)
        return 0.0f;
    const uint8_t* block = record.data[channel];
    const uint64_t scales = (uint64_t) ((record.length + 15) / 16);
    // One scale serves 16 samples, and the scales come before the samples. With 20 samples, k = 17
    // takes the second scale at byte 4 and its sample at byte 8 + 34 = 42.
    const float scale = readF32 (block + 4u * (size_t) (k / 16));
    return (float) readI16 (block + 4u * scales + 2u * (size_t) k) * scale;
}

int dlirNearestSet (const DlirIndex& index, double rate) noexcept
{
    int best = 0;
    double bestDistance = 0.0;
    for (int s = 0; s < index.setCount; ++s)
    {
        // Distance is a ratio, not a difference in hertz: between sets at 48000 and 88200, a rate
        // of 66000 takes 88200 (1.34 times away against 1.38). On a tie the earlier set stays.
        const double d = std::abs (std::log (index.rate[s] / rate));
        if (s == 0 || d < bestDistance)
        {
            best = s;
            bestDistance = d;
        }
    }
    return best;
}

int fetchDl88Ir (const DlirIndex& index, int irNumber, double rate, float* left, float* right,
                 int maxLength, bool& stereo) noexcept
{
    // Set before the early returns, so the caller has a defined value even when the count is 0.
    stereo = false;
    if (index.setCount <= 0 || ! (rate > 0.0) || ! std::isfinite (rate))
        return 0;
    const int set = dlirNearestSet (index, rate);
    // Response numbers start at 1 and the array at 0; numbers outside the range take the nearest
    // end.
    const auto& rec = index.ir[set][std::clamp (irNumber, 1, dlirMaxResponses) - 1];
    if (rec.data[0] == nullptr || rec.length <= 0 || ! (index.rate[set] > 0.0))
        return 0;
    stereo = rec.channels > 1;

    const double step = index.rate[set] / rate;
    // The limit is applied in double, before the cast, so a very long resampled response cannot
    // overflow the int. A 48000 set played at 96000 has step 0.5 and gives twice the stored
    // samples.
    const int count = (int) std::min<double> (std::ceil (rec.length / step), (double) std::max (maxLength, 0));
    if (count <= 0)
        return 0;
    float* outs[2] = { left, right };
    for (int side = 0; side < 2; ++side)
    {
        // A mono response is written to both buffers, so left and right must each have room for
        // maxLength samples whatever the record holds.
        const int channel = stereo ? side : 0;
        float* out = outs[side];
        if (std::abs (step - 1.0) < 1e-9)
        {
            for (int i = 0; i < count; ++i)
                out[i] = dlirSample (rec, channel, i);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                // Worked out from i each time, so rounding does not build up along the response.
                // With step 0.5, i = 3 gives 1.5, halfway between samples 1 and 2.
                const double p = i * step;
                const int j = (int) std::floor (p);
                const float s0 = dlirSample (rec, channel, j);
                const float s1 = dlirSample (rec, channel, j + 1);
                out[i] = s0 + (s1 - s0) * (float) (p - j);
            }
        }
    }
    return count;
}

int dlirMaxIrLength (const DlirIndex& index, double rate) noexcept
{
    if (index.setCount <= 0 || ! (rate > 0.0))
        return 0;
    // The same choice of set as fetchDl88Ir makes at this rate, so the longest of its responses
    // bounds what a later fetch can deliver. 1000 samples stored at 48000 give 2002 at 96000.
    const int set = dlirNearestSet (index, rate);
    if (! (index.rate[set] > 0.0))
        return 0;
    int longest = 0;
    for (const auto& rec : index.ir[set])
        longest = std::max (longest, rec.length);
    // Capped so that an absurd rate cannot overflow the sample count.
    return (int) std::min (std::ceil ((double) longest * rate / index.rate[set]), (double) (1 << 30)) + 2;
}

// ------------------------------------------------------------------ noise loops

DlnzHeader parseDlnz (const uint8_t* data, size_t size)
{
    DlnzHeader h;
    // The samples are read in place as int16_t, so an odd address is refused along with a wrong
    // tag or a short header.
    if (! hasMagic (data, size, "DLNZ") || size < 20 || (reinterpret_cast<uintptr_t> (data) & 1u) != 0)
        return h;
    const uint32_t frames = readU32 (data + 8);
    // Only a file that holds both loops of both channels is taken.
    if (frames > (uint32_t) INT32_MAX || 20u + 8u * (uint64_t) frames > size)
        return h;
    h.nativeRate = (double) readU32 (data + 4);
    h.frames = (int) frames;
    h.humScale = readF32 (data + 12);
    h.hissScale = readF32 (data + 16);
    // Each loop holds its first channel whole, then its second; Dl88Engine steps by frames to
    // reach it. With 100 frames, hum starts at byte 20, its second channel at 220, hiss at 420,
    // and the data ends at 820.
    h.hum = reinterpret_cast<const int16_t*> (data + 20);
    h.hiss = reinterpret_cast<const int16_t*> (data + 20 + 4u * (size_t) frames);
    return h;
}

const DlnzHeader& dl88NoiseLoops()
{
    static const DlnzHeader header = parseDlnz (dl88_noise_bin, (size_t) dl88_noise_bin_size);
    return header;
}

// ------------------------------------------------------------------ tape tables

OxtbIndex parseOxtb (const uint8_t* data, size_t size)
{
    OxtbIndex result;
    if (! hasMagic (data, size, "OXTB") || size < 8 || readU32 (data + 4) != 3
        || (reinterpret_cast<uintptr_t> (data) & 3u) != 0)
        return result;

    // Filled apart from result, so a parse that fails halfway hands back none of its pointers.
    OxtbIndex x;
    Cursor in { data, size };
    in.pos = 8;
    // The reads follow the order of the data, each count just before the arrays it sizes; moving
    // one line shifts everything read after it.
    x.kernelALength = in.count();
    x.kernelA = in.floats (x.kernelALength);
    x.kernelBLength = in.count();
    x.kernelB = in.floats (x.kernelBLength);
    x.cubicCoefficient = in.f32();
    x.tableRows = in.count();
    x.tableX = in.floats (x.tableRows);
    x.tableY = in.floats (x.tableRows);
    x.tableSlope = in.floats (x.tableRows);
    const int32_t storedSets = in.count();
    x.rateSetCount = std::min (storedSets, (int32_t) 4);
    static constexpr int firstOrder[5] = { 1, 3, 5, 7, 0 }; // R index -> firstIr slot
    for (int s = 0; s < x.rateSetCount && in.ok; ++s)
    {
        auto& set = x.sets[s];
        set.rate = (double) in.i32();
        set.oversamplingFactor = in.i32();
        set.bulkDelay = in.i32();
        set.irLength = in.count();
        const float* r[9] {};
        for (auto& p : r)
            p = in.floats (set.irLength);
        for (int k = 0; k < 5; ++k)
            set.firstIr[k] = r[firstOrder[k]];
        // Takes responses 2, 4, 6 and 8; firstOrder takes 1, 3, 5, 7 and 0, so each of the nine is
        // used once.
        for (int k = 0; k < 4; ++k)
            set.secondIr[k] = r[2 + 2 * k];
    }
    for (auto& curve : x.curves)
    {
        curve.knotCount = in.count();
        curve.knots = in.floats (curve.knotCount);
        curve.coefficientCount = in.count();
        curve.coefficients = in.floats (curve.coefficientCount);
        curve.domainEnd = in.f32();
    }
    // A second pass over the sets, because their noise entries are stored after the curves and not
    // beside the responses.
    for (int s = 0; s < x.rateSetCount && in.ok; ++s)
        for (auto& g : x.sets[s].noise)
        {
            g.length = in.count();
            g.response = in.floats (g.length);
            g.mixA = in.f32();
            g.mixB = in.f32();
        }

    if (! in.ok)
        return result; // zeroed and invalid: readers use nothing of it
    // Set last, once the whole read has succeeded.
    x.valid = true;
    return x;
}

const OxtbIndex& oxtbTables()
{
    static const OxtbIndex index = parseOxtb (ox_tables_bin, (size_t) ox_tables_bin_size);
    return index;
}
