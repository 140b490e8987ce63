#pragma once

#include <cstddef>
#include <cstdint>

/** The three data files compiled into the deliverables ("dl88_ir.bin", "dl88_noise.bin",
    "ox_tables.bin"), each read in place through a small index that points into the
    embedded bytes. Every index is parsed once per process (thread-safe function-local
    statics, possibly first on the audio thread: the parse only walks headers) and never
    changes afterwards.

    The parsers take any (pointer, size) and never read past size: damaged data gives an
    empty or invalid index, never an over-read. All values are little-endian. */

extern "C"
{
    extern const unsigned char dl88_ir_bin[];
    extern const unsigned long long dl88_ir_bin_size;
    extern const unsigned char dl88_noise_bin[];
    extern const unsigned long long dl88_noise_bin_size;
    extern const unsigned char ox_tables_bin[];
    extern const unsigned long long ox_tables_bin_size;
}

// ------------------------------------------------------------------ responses library

constexpr int dlirMaxSets = 8;
constexpr int dlirMaxResponses = 126;

/** One response of the library. data[c] points at channel c's block: ceil(L / 16) float
    scales, then L int16 samples; records may start at any even offset, so the block is
    read byte-wise. An empty record has length 0, channels 0 and null pointers. */
struct DlirIrRecord
{
    const uint8_t* data[2] {};
    int length = 0;
    int channels = 0;
};

struct DlirIndex
{
    int setCount = 0;
    double rate[dlirMaxSets] {};
    DlirIrRecord ir[dlirMaxSets][dlirMaxResponses] {};
};

DlirIndex parseDlir (const uint8_t* data, size_t size);
const DlirIndex& dlirLibrary();

/** Decoded sample k of channel c (0 for k outside the record). */
float dlirSample (const DlirIrRecord& record, int channel, int k) noexcept;

/** The set whose rate is nearest to rate by |ln(setRate / rate)|, the earlier on a tie.
    Only for an index with at least one set. */
int dlirNearestSet (const DlirIndex& index, double rate) noexcept;

/** Fills left and right (each at least maxLength floats) with response irNumber (clamped
    to 1..126) of the nearest set, linearly resampled to rate; returns the samples written
    and sets stereo (false for a mono response, whose one channel fills both sides). */
int fetchDl88Ir (const DlirIndex& index, int irNumber, double rate, float* left, float* right,
                 int maxLength, bool& stereo) noexcept;

/** ceil(longest length of the nearest set x rate / setRate) + 2; 0 without sets. */
int dlirMaxIrLength (const DlirIndex& index, double rate) noexcept;

// ------------------------------------------------------------------ noise loops

/** Hum and hiss loops: frames int16 per channel, channel 0 then channel 1, for each of
    hum and hiss. All zero / null when the data is refused. */
struct DlnzHeader
{
    double nativeRate = 0.0;
    int frames = 0;
    float humScale = 0.0f;
    float hissScale = 0.0f;
    const int16_t* hum = nullptr;
    const int16_t* hiss = nullptr;
};

DlnzHeader parseDlnz (const uint8_t* data, size_t size);
const DlnzHeader& dl88NoiseLoops();

// ------------------------------------------------------------------ tape tables

struct OxtbNoiseGroup
{
    const float* response = nullptr;
    int length = 0;
    float mixA = 0.0f;
    float mixB = 0.0f;
};

struct OxtbRateSet
{
    double rate = 0.0;
    int oversamplingFactor = 0;
    int bulkDelay = 0;
    int irLength = 0;
    const float* firstIr[5] {};   // R1, R3, R5, R7, R0
    const float* secondIr[4] {};  // R2, R4, R6, R8
    OxtbNoiseGroup noise[4] {};
};

struct OxtbCurve
{
    const float* knots = nullptr;
    int knotCount = 0;
    const float* coefficients = nullptr;
    int coefficientCount = 0;
    float domainEnd = 1.0f;
};

/** Readers test valid first and use nothing else when it is false. The float pointers
    point straight into the data, which must therefore start 4-byte aligned. */
struct OxtbIndex
{
    bool valid = false;
    const float* kernelA = nullptr;
    int kernelALength = 0;
    const float* kernelB = nullptr;
    int kernelBLength = 0;
    float cubicCoefficient = 0.0f;
    int tableRows = 0;
    const float* tableX = nullptr;
    const float* tableY = nullptr;
    const float* tableSlope = nullptr;
    int rateSetCount = 0;
    OxtbRateSet sets[4] {};
    OxtbCurve curves[4] {};
};

OxtbIndex parseOxtb (const uint8_t* data, size_t size);
const OxtbIndex& oxtbTables();
