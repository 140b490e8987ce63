// The unit screen's curves evaluated while the host automates the bay and prepares the
// processor again at other rates: run under ThreadSanitizer, any read of something the
// audio side rewrites without synchronisation is reported. In a plain build it checks
// that every curve stays finite throughout.

#include "editor/units/UnitCurves.h"
#include "editor/units/UnitResponses.h"

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <thread>

// A second thread plays the host, changing parameters, processing blocks and preparing again,
// while this thread takes snapshots and evaluates curves for six bays until 60 rounds are done.
TEST (UnitCurvesConcurrency, CurvesWhileTheHostAutomatesAndPreparesAgain)
{
    auto p = std::make_unique<TAVIAudioProcessor>();
    p->prepareToPlay (48000.0, 256);
    const int kinds[] { ModuleKind::mq4, ModuleKind::fr4, ModuleKind::rm1, ModuleKind::dl88, ModuleKind::xc8, ModuleKind::tp610 };
    for (int bay = 0; bay < 6; ++bay)
        if (auto* t = p->parameters.getParameter (bayParamId (bay, "type")))
            t->setValueNotifyingHost (t->convertTo0to1 ((float) kinds[bay]));

    // Suffixes are looked up in each bay and those that give no parameter are skipped. The
    // pointers belong to the processor, which has to outlive the thread using them.
    std::vector<juce::RangedAudioParameter*> automated;
    for (const char* s : { "q_sub", "q_trim", "r_40", "r_out", "rm_lc", "y_lf", "y_hf", "y_blend", "x_in", "x_ratio", "z_hi", "z_model" })
        for (int bay = 0; bay < 6; ++bay)
            if (auto* a = p->parameters.getParameter (bayParamId (bay, s)))
                automated.push_back (a);
    // The thread picks entries with a modulo by this size, which would divide by zero on an empty
    // list.
    ASSERT_FALSE (automated.empty());

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        // The fixed seed repeats the same picks and values on each run; the interleaving of the
        // threads still varies.
        std::mt19937 random (7);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        const double rates[] { 44100.0, 96000.0, 48000.0 };
        for (int block = 0; ! stop.load(); ++block)
        {
            for (int i = 0; i < 4; ++i)
                automated[(size_t) (random() % automated.size())]->setValue (unit (random));
            buffer.clear();
            p->processBlock (buffer, midi);
            // Block 39 prepares at 44100 Hz, block 79 at 96000, block 119 at 48000, then the cycle
            // restarts. It happens on this thread, so it never overlaps processBlock.
            if (block % 40 == 39)
            {
                p->releaseResources();
                p->prepareToPlay (rates[(block / 40) % 3], 256);
            }
        }
    });

    unitcurves::EngineMirror mirror[6];
    int rounds = 0;
    for (; rounds < 60; ++rounds)
        for (int bay = 0; bay < 6; ++bay)
        {
            // The mirror is brought up to date from the same snapshot the curve is then evaluated
            // with.
            const auto s = unitcurves::takeSnapshot (*p, bay);
            mirror[bay].update (s);
            if (unitcurves::isResponseKind (s.kind))
            {
                for (double v : unitcurves::responseCurve (s, mirror[bay]))
                    ASSERT_TRUE (std::isfinite (v)) << bay;
            }
            else
                for (double v = -60.0; v <= 0.0; v += 0.5)
                    ASSERT_TRUE (std::isfinite (unitcurves::levelCurveAt (s, v))) << bay;
        }
    // The flag must be set before the join, or the thread's loop would never end.
    stop.store (true);
    audio.join();
    EXPECT_EQ (rounds, 60);
}
