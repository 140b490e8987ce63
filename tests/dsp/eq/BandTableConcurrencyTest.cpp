// The band tables the Unmask and resonance-control engines hand to the display: written
// by an audio thread while another thread reads them, every copy is one whole table.

#include "dsp/eq/BandTableSnapshot.h"
#include "dsp/eq/ResonanceControl.h"
#include "dsp/eq/Unmask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 256;

    // Compares exactly, with no tolerance: a published band must carry the very floats the engine
    // returned. Gains are left out because they follow the signal. The three pointers must each
    // reach at least N values.
    template <int N>
    bool sameBands (const BandTable<N>& t, const float* centre, const float* q, const float* weight)
    {
        for (size_t i = 0; i < (size_t) N; ++i)
            if (t.centre[i] != centre[i] || t.q[i] != q[i] || t.weight[i] != weight[i])
                return false;
        return true;
    }

    template <typename Engine>
    struct Bands
    {
        // Takes the layout once on the constructing thread, so the read loop can compare against
        // plain vectors without asking an engine that another thread is changing.
        explicit Bands (const Engine& e)
        {
            for (int i = 0; i < Engine::numBands; ++i)
            {
                centre.push_back (e.bandCentreHz (i));
                q.push_back (e.peakingQ (i));
                weight.push_back (e.overlapWeight (i));
            }
        }
        std::vector<float> centre, q, weight;
    };
}

TEST (BandTableConcurrency, EveryReadIsOneWholeWrite)
{
    // Each write fills the whole table with its own number; the writer keeps writing until
    // the reader has made all its copies, so every copy races a write.
    constexpr int copies = 3000;
    BandTableSnapshot<64> snapshot;
    // Relaxed order is enough: the counter tells the writer when to stop and carries no other data
    // with it.
    std::atomic<int> copiesMade { 0 };
    // A plain float, written by the writer thread and read here after join(), which orders the
    // two.
    float lastWritten = 0.0f;
    std::thread writer ([&]
    {
        float values[64];
        for (int k = 1; copiesMade.load (std::memory_order_relaxed) < copies; ++k)
        {
            // All four arrays carry the same number, so a copy mixing two writes shows up as two
            // different values anywhere in its 256 floats.
            std::fill (values, values + 64, (float) k);
            snapshot.publish (values, values, values, values);
            lastWritten = (float) k;
        }
    });

    int whole = 0, torn = 0;
    uint32_t last = 0;
    BandTable<64> t;
    while (whole + torn < copies)
    {
        const auto version = snapshot.read (t);
        if (version == 0)
            continue;   // nothing written yet, or a write ran through every try
        // Counted after a successful read, so failed tries do not bring the writer's stop closer.
        copiesMade.fetch_add (1, std::memory_order_relaxed);
        // Equal versions are allowed, since the reader may copy the same write twice before the
        // next one lands.
        EXPECT_GE (version, last) << "versions only grow";
        last = version;
        bool same = true;
        for (size_t j = 0; j < 64; ++j)
            same = same && t.centre[j] == t.centre[0] && t.q[j] == t.centre[0] && t.weight[j] == t.centre[0] && t.gainDb[j] == t.centre[0];
        (same ? whole : torn)++;
    }
    // From here no write can run, so the read below has to succeed and to return the final k.
    writer.join();
    EXPECT_EQ (torn, 0);
    EXPECT_GT (whole, 0);
    ASSERT_NE (snapshot.read (t), 0u);
    EXPECT_EQ (t.gainDb[63], lastWritten) << "the last write is what a reader finds after it";
}

TEST (BandTableConcurrency, EnginesPublishWhileTheDisplayReads)
{
    // Reference instances for the two ranges the audio thread switches between.
    Unmask wideRange, narrowRange;
    wideRange.prepare (fs);
    narrowRange.prepare (fs);
    narrowRange.setRange (300.0f, 3000.0f);
    // The wide layout is the one prepare() leaves, with no setRange call; the reads below take it
    // as the layout of 20 to 20000 Hz.
    const Bands<Unmask> wide (wideRange), narrow (narrowRange);

    Unmask unmask;
    ResonanceControl resonance;
    unmask.prepare (fs);
    resonance.prepare (fs);
    const Bands<ResonanceControl> resonanceBands (resonance);   // fixed after preparation

    std::atomic<bool> done { false };
    std::thread audio ([&]
    {
        std::vector<float> l ((size_t) block), r ((size_t) block), side ((size_t) block);
        // Runs on across blocks, so both sines keep their phase and no block edge adds a step.
        long long t = 0;
        for (int b = 0; b < 1500; ++b)
        {
            for (int i = 0; i < block; ++i, ++t)
            {
                const double s = (double) t / fs;
                l[(size_t) i] = r[(size_t) i] = (float) (0.3 * std::sin (2.0 * M_PI * 2500.0 * s));
                side[(size_t) i] = (float) (0.5 * std::sin (2.0 * M_PI * 1000.0 * s));
            }
            // Switches every 50 blocks: b = 0 sets the wide range, b = 50 the narrow one. The last
            // switch, b = 1450, gives 29, which is odd, so the narrow range holds for the final 50
            // blocks.
            if (b % 50 == 0)
                (b / 50) % 2 == 0 ? unmask.setRange (20.0f, 20000.0f) : unmask.setRange (300.0f, 3000.0f);
            float* main[2] { l.data(), r.data() };
            const float* sc[1] { side.data() };
            // Works in place on l and r, so the unmask call after it takes the resonance stage's
            // output as its main signal.
            resonance.process (main, 2, block, 0.8f);
            unmask.process (main, 2, block, sc, 1, 0.8f);
        }
        done.store (true);
    });

    int unmaskReads = 0, resonanceReads = 0, mixed = 0;
    float deepestSeen = 0.0f;
    BandTable<Unmask::numBands> u;
    BandTable<ResonanceControl::numBands> rc;
    while (! done.load())
    {
        if (unmask.readBandTable (u) != 0)
        {
            // Either range is a valid answer, as the reader cannot know which side of a switch it
            // caught; bands that match neither count as mixed.
            ++unmaskReads;
            const bool whole = sameBands (u, wide.centre.data(), wide.q.data(), wide.weight.data())
                            || sameBands (u, narrow.centre.data(), narrow.q.data(), narrow.weight.data());
            mixed += whole ? 0 : 1;
            for (float g : u.gainDb)
            {
                EXPECT_TRUE (std::isfinite (g) && g <= 0.0f) << g;
                deepestSeen = std::min (deepestSeen, g);
            }
        }
        if (resonance.readBandTable (rc) != 0)
        {
            ++resonanceReads;
            // One reference is enough here, because nothing in the loop changes this engine's
            // bands.
            mixed += sameBands (rc, resonanceBands.centre.data(), resonanceBands.q.data(), resonanceBands.weight.data()) ? 0 : 1;
            for (float g : rc.gainDb)
                EXPECT_TRUE (std::isfinite (g) && g <= 0.0f) << g;
        }
    }
    // The comparison below reads the engine's own gains from this thread, which needs the audio
    // thread to have finished.
    audio.join();
    EXPECT_EQ (mixed, 0) << "a copy held the bands of two ranges";
    EXPECT_GT (unmaskReads, 0);
    EXPECT_GT (resonanceReads, 0);
    EXPECT_LT (deepestSeen, -1.0f) << "the reader saw the dips the side chain made";

    // Settled on the last range: the table holds the engine's own numbers.
    ASSERT_NE (unmask.readBandTable (u), 0u);
    for (int i = 0; i < Unmask::numBands; ++i)
        EXPECT_EQ (u.gainDb[(size_t) i], unmask.bandGainDb (i)) << i;
}
