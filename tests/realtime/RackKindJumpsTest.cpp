// Every rack kind under a host that jumps its settings at random while loud noise plays:
// the bay's kind in the first bay, every one of the bay's parameters set at random, held
// 1.5 s, then all of them jump again, four times. The peak of the half second after each
// jump stays within 6 dB of the larger steady level of the settings on either side (each
// setting's level is the peak of its last half second), every sample is finite, and a
// little after the input falls silent the output does too. A kind's engine whose state
// could not stay bounded at some legal setting, or that applied a jump under a memory
// that no longer fits it, shows here as a burst far above both settings.

#include "dsp/rack/ModuleKinds.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"
#include "processor/TimerTables.h"
#include "tests/processor/ProcessorTestHook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int block = 512;
    constexpr int blocksPerSetting = 141;      // 1.5 s
    constexpr int measuredBlocks = 47;         // half a second
    constexpr int jumps = 4;
    constexpr float loud = 0.5f;               // -6 dB full scale on both channels
    constexpr float overshootBound = 2.0f;     // 6 dB
    constexpr float silenceFloor = 1.0e-4f;    // -80 dB full scale: below it a jump is not heard

    /** Switches of the noise a machine makes on its own (hiss, hum): held off, so that
        silence in can be heard as silence out. */
    bool makesItsOwnNoise (const juce::String& id)
    {
        return id.endsWith ("_l_hiss") || id.endsWith ("_y_hum") || id.endsWith ("_y_hiss");
    }

    /** The OX-15's tape hiss plays unless its noise reduction is on: held on. */
    bool mutesItsOwnNoise (const juce::String& id)
    {
        return id.endsWith ("_ox_nr");
    }

    class Bay
    {
    public:
        explicit Bay (int kind) : p (std::make_unique<TAVIAudioProcessor>()), noise (kind + 1), buffer (2, block)
        {
            ProcessorTestHook::kernelTables (*p).linearWorker.setBackground (false);
            p->prepareToPlay (fs, block);
            setPlain (bayParamId (0, "type"), (float) kind);
            const auto prefix = bayParamId (0, "");
            for (auto* param : p->getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                {
                    const auto id = ranged->getParameterID();
                    if (id.startsWith (prefix) && id != bayParamId (0, "type") && id != bayParamId (0, "on"))
                    {
                        if (makesItsOwnNoise (id))
                            ranged->setValueNotifyingHost (0.0f);
                        else
                            settings.push_back (ranged);
                    }
                }
        }

        void setPlain (const juce::String& id, float value)
        {
            auto* param = p->parameters.getParameter (id);
            param->setValueNotifyingHost (param->convertTo0to1 (value));
        }

        void jump (juce::Random& rng)
        {
            for (auto* s : settings)
            {
                const float value = rng.nextFloat();   // drawn for every setting: the seeds keep their jumps
                s->setValueNotifyingHost (mutesItsOwnNoise (s->getParameterID()) ? 1.0f : value);
            }
        }

        /** One block at `level`; its peak, or infinity for a non-finite sample. */
        float play (float level)
        {
            if (blocks++ % 3 == 0)
            {
                runTimerTick (*p);
                ProcessorTestHook::kernelTables (*p).linearWorker.waitUntilIdle();
            }
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (c, i, level * (2.0f * noise.nextFloat() - 1.0f));
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
            float peak = 0.0f;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < block; ++i)
                {
                    const float v = buffer.getSample (c, i);
                    if (! std::isfinite (v))
                        return std::numeric_limits<float>::infinity();
                    peak = std::max (peak, std::abs (v));
                }
            return peak;
        }

    private:
        std::unique_ptr<TAVIAudioProcessor> p;
        juce::Random noise;
        juce::AudioBuffer<float> buffer;
        std::vector<juce::RangedAudioParameter*> settings;
        int blocks = 0;
    };

    /** Kinds with a jump that still stands above both settings around it at these
        seeds: none now. A kind found bursting runs in the disabled suite below until it is
        found and mended. (The Multiband's 40 dB, its
        crossovers' states carried into a far new split, the CL-13's 12 dB, its mix
        jumping while its output gain glided, the VS-212's 14 dB, its input gain's 70 dB
        fall glided linearly and so still hot while the output gain had risen, and the
        Compressor's 5 dB, its new makeup played at once on the old, lighter reduction,
        and the RMS 160's 7 dB, a threshold jump that dropped its reduction at once under
        the new makeup, and the FET 76's 8 dB, its reduction started again from nothing on
        a model change (or held where it was under a drive raised tens of dB) until the
        attack caught up, and the RM-1's 2 dB, its tube's bias left where a hot drive had
        put it after the drive was turned down, and the HX-69's 8 dB, its equaliser
        switched in on section memories of long ago and its mix jumped at once under a
        wet path still on its way, and the HG-2's 6 dB, its output set against the
        stages' drives but glided as a plain gain, so that it rose within milliseconds
        while a Pentode or Density drive falling tens of decibels still stood near its
        old value, are mended.) */
    bool burstsYet (int kind)
    {
        return kind < 0;   // no kind
    }

    std::vector<int> kindsWhere (bool bursting)
    {
        std::vector<int> kinds;
        for (int kind = 1; kind <= lastModuleKind; ++kind)
            if (burstsYet (kind) == bursting)
                kinds.push_back (kind);
        return kinds;
    }

    /** The jumps' seed base: TAVI_RACK_JUMP_SEED in the environment explores other seeds.
        There a setting's own sound may play louder than its last half second: the SX-1 at
        bases 4893, 5044, 5164, 5827, 6218, 6648, 7801, 7921, 9494, 9580 and 10313 lands on
        settings that find rare S passages in the noise (or rare breaks in its S) and play
        them, a fresh engine at those settings (or the setting held on) alike, in the half
        second after the jump but not in the last. At bases 6559 and 6772 the passage is the
        old settings' own, analysed before the jump and reached through the longer delay after
        it at their levels, as those settings held on play it a few blocks earlier. At base
        5362 it is the old settings' passage: solo S on both sides, those had found one in
        their last block (0.38 there, silent before), and the jump to S-range on lengthened
        the delay by 5,151 samples; the read faded out where it stood (block 0, 0.56), waited
        until it read audio not yet played and faded in there, so that blocks 10 to 12 play
        the rest of the passage (0.92, 0.94, 0.85) at the levels of the settings that analysed
        it, after the fade-in sample for sample what those settings held still play in blocks
        0 to 2 (0.94, 0.94, 0.77); the new settings (S level -14.7 dB, S-Max -58.7 dB) are
        silent held. At bases 9454, 9618, 10066 and 10372 the MG-4's last settings (output and
        trim high) play +10 to +25 dBFS, and the DC their tube stage makes of the loud noise,
        which its 0.3 Hz coupling had held out, is left when the input stops and dies on that
        coupling's 0.53 s: three seconds on it stands 86 to 99 dB below the settings' level
        but over the silence floor, as from a fresh engine at those settings. A burst is a
        jump fault only where the settings held alone would not play it. */
    int seedBase()
    {
        if (const char* env = std::getenv ("TAVI_RACK_JUMP_SEED"))
            return std::atoi (env);
        return 1000;
    }

    std::string kindName (const ::testing::TestParamInfo<int>& info)
    {
        std::string clean;
        for (const char* c = moduleKindChoiceText (info.param); *c != 0; ++c)
            if (std::isalnum ((unsigned char) *c))
                clean += *c;
        return "Kind" + std::to_string (info.param) + clean;
    }
}

namespace
{
    /** Plays the kind through five random settings drawn from `seed` and the silence after
        them, checking each jump against the settings around it. */
    void playJumps (int kind, int seed)
    {
        Bay bay (kind);
        juce::Random rng (seed);

        float steadyBefore = 0.0f;
        for (int s = 0; s <= jumps; ++s)
        {
            bay.jump (rng);
            float transition = 0.0f, steady = 0.0f;
            for (int b = 0; b < blocksPerSetting; ++b)
            {
                const float peak = bay.play (loud);
                ASSERT_TRUE (std::isfinite (peak)) << "setting " << s << " block " << b;
                if (b < measuredBlocks)
                    transition = std::max (transition, peak);
                else if (b >= blocksPerSetting - measuredBlocks)
                    steady = std::max (steady, peak);
            }
            if (s > 0)
            {
                EXPECT_LE (transition, overshootBound * std::max (steadyBefore, steady) + silenceFloor)
                    << "jump " << s << ": steady before " << steadyBefore << ", after " << steady;
            }
            steadyBefore = steady;
        }

        // Silence in: after three seconds the last half second is silent.
        float tail = 0.0f;
        constexpr int silentBlocks = 2 * blocksPerSetting;   // 3 s
        for (int b = 0; b < silentBlocks; ++b)
        {
            const float peak = bay.play (0.0f);
            ASSERT_TRUE (std::isfinite (peak));
            if (b >= silentBlocks - measuredBlocks)
                tail = std::max (tail, peak);
        }
        EXPECT_LT (tail, silenceFloor) << "the last setting's steady level " << steadyBefore;
    }

    /** A kind and a seed of its jumps that once set off a burst, with what it was. */
    struct FoundBurst
    {
        int kind;
        int seed;
        const char* cause;
    };

    /** Bursts found at other seeds, each mended at its root:
        - SX-1, seed 34: a swap of the two solos while the brightness threshold fell played
          the new non-S level on the delayed audio the old settings had called non-S (81 dB
          above the silence on both sides). Levels now follow the audio through the delay:
          the non-S level is due when the first newly analysed frame reaches the output, and
          every S frame carries the S level of the settings that analysed it.
        - SX-1, seed 29: a longer crossfade lengthened the delay, and the frame cursor, which
          only moved forward, lost the S frames under the older read position (41 dB).
        - SX-1, seed 38: a shorter window shortened the delay before the waiting frames
          were decided, so a block read frames not yet known as S (14 dB).
        - SX-1, seed 45: the non-S level fell due a fixed time after the change, up to a hop
          before the first newly analysed frame reached the output, so a raised level played
          on audio the old settings had held silent (32 dB). Every frame carries its
          settings' non-S level too, and the delayed audio takes that of the frame over it.
        - SX-1, seed 54: S-range switched off while the passages waiting for it were decided
          by the new range under the old S level: held 80 dB down before, they played at the
          whole of it (15 dB). A passage is ranged by the settings that analysed it.
        - SX-1, seeds 87 and 134: a shorter crossfade opened the short gaps between S frames
          that the old, longer one had bridged, and the delayed gaps played at the old, hot
          non-S level (27 dB). Each passage's edges keep the crossfade of its own settings.
        - HX-69, seeds 72, 64 and 78: the gain setting raised 20 to 30 dB (or the polarity and
          equaliser switched) at once while the level fell as far on its 10 ms glide, so the
          new stage played at the old level (16 dB); seed 46: the high shelf raised 24 dB at
          once under a mix falling from 96 % on its glide (12 dB). A switch of the wet path's
          shape takes the level and mix with it at once; the wet share rides the wet path
          through its filters, and the dry share follows through the dry delay.
        - SK-1, seed 39: "Neutral" to "Keep Low" ran the new shelf and its inverse from
          memories another pair had left (48 dB); the pair now starts from rest together.
        - NV-73, seed 37: the mic gain raised 60 dB while the level and output fell: glided
          as plain gains the input arrived within milliseconds, the others still near their
          old values (25 dB); they glide in decibels now. Its fourth jump switched the
          equaliser in on section memories it had left long before (31 dB).
        - NV-73, seed 31: the equaliser switched in played its new sections under the old
          scale of none while the scale glided (10 dB): the scale comes in with them.
        - RM-1, seeds 29 and 26; CS-4K, seeds 9 and 15: the mix jumped at once while the
          wet gains glided, so a raised mix weighed the old, hot wet path (RM-1 24 dB,
          CS-4K 14 dB). The mix glides with the gains now; the CS-4K's mix comes in at once
          with a polarity flip, as its gain does.
        - Tube 1B, seeds 23 and 53: a mode switch brought in an element the old mode had left
          at rest, so under a threshold lowered 22 dB the program passed at full makeup while
          a slow Man attack caught up (14 dB). Both elements follow the program whatever the
          switch uses. Seed 34: a makeup raised from "Off" to +28 dB at once while a
          threshold lowered 33 dB deepened the reduction (8 dB): a raised makeup glides up
          in dB (15 ms), a lowered one is taken at once.
        - MG-4, seeds 23 and 36: the input lowered 37 dB while the output rose 11 dB, glided
          as plain gains, and the input's change reaching the output only after the latency
          (13 dB). The input and output gains glide in dB, falls in 2 ms, rises in 15 ms.
        - STARDRIFT, seeds 24 and 46: the input raised 7 dB and more while the reduction rose
          at its attack, so the hotter input passed the compressor nearly unreduced (11 dB).
          A drive raised more than half a dB, or another ratio, takes the reduction's rises
          at once for 5 ms.
        - AR-4, seeds 50, 85 and 91: the mix raised at once while the output level fell 20 dB
          on a 10 ms glide, so the raised mix weighed the old, hot level (11 dB). The mix
          glides, and the level glides in decibels.
        - FR-4, TP-610, PQ-1A, TE-2, BT-2, HG-2 and OX-15 at the seeds below: the same mix
          taken at once over gliding gains; their mixes glide (ToneMixGlide) and their output
          gains glide in decibels. TP-610 seed 57 and AX-102 seed 78: leaving "Off" or "Thru"
          brought back at once a wet path that had run unheard; the wet path now comes back
          from a mix of none.
        - CX-3, seed 81: the output gain rose 42 dB at once while the frames still leaving
          its analysis carried the old, loud levels (29 dB). The output gain and the mix now
          scale each frame's resynthesis, and the dry share follows through the delay.
        - FC-670, seed 28: a new model's tone sections ran on the old ones' memories, which
          rang at the old, 50 dB hotter level for up to a second (21 dB); the new sections
          start from rest under a 10 ms crossfade from the old. Seeds 66, 72 and 26: "670" to
          "670 Legacy" faded the old sections out under the new model's output offset, 16 dB
          above their own (13 dB); the fading sections keep their own model's offset.
        - VODIDU, seed 67: THD and main input fell 68 dB together while the emphasis ahead of
          the saturator still rang at the old drive under the new gains after it (29 dB);
          seed 42: the main input fell 34 dB under an output raised as much, and the
          de-emphasis memory rang at the old level under the new output gain (20 dB);
          seed 70: "Off" to a compressing mode resumed envelopes of long ago and met a
          raised main input at the attack (26 dB).
        - Opto 2A, seeds 24 and 50: a model change started the cell from rest under the new
          gain and waited for its attack (7 dB); deeper reduction is now taken at once.
          Seeds 52, 15, 25 and 26: that caught reduction still fell at the gain's slew, 0.16 dB
          a sample, so a Peak Reduction raised (or a new model) under an output gain raised
          14 to 58 dB passed the first milliseconds nearly unreduced (11 to 15 dB); while
          catching, the slew takes deeper reduction at once too.
        - RM-1, seeds 44, 82 and 94; CS-4K, seeds 112 and 192: where the dry and a
          polarity-flipped wet nearly cancel (both settings 15 dB and more below the input),
          the mix and the output (or input) gain glided on curves of their own, so the
          moments between cancelled far less than either setting (RM-1 13 dB, CS-4K 14 dB).
          The dry and wet weights glide on one curve now. RM-1 seeds 94 and 39: the input
          knob turned to or from its silent range left or brought back the wet on the
          drive's slow glide from silence while the dry share had moved (9 dB); the wet
          weight carries that silence now.
        - NV-73, seed 45: a polarity change glided through zero on the gains' 10 ms while
          the level and output rose, so the old polarity's wet met the dry in phase (7 dB);
          the input crosses zero in 2 ms now.
        - DL-88, seed 46: the limiter switched off let go over 10 ms while an input lowered
          25 dB glided down on the same pace, still hot (7 dB); lowered gains fall in 2 ms.
        - OX-15, seed 34: a mix raised from 3 % over an input lowered 27 dB weighed, for the
          whole latency, the wet the hot input had made (7 dB); the mix now follows the
          input through the delay.
        - VS-212, seed 74: Vision to Legacy under a mic gain falling 55 dB and an output
          raised 28 dB: the Legacy curve ran on the emphasis memories the Vision model had
          left, and the filters ahead of the knee still rang at the hot drive, so the
          coupling stage took a charge its 35 ms of memory held under the raised output
          (8 dB). A model switch starts the emphasis pair from rest, and the input gain is
          applied at the knee, after the linear filters. Seeds 82 and 113: a mic gain
          falling 60 dB glided as slowly as the output and mix rising after it (14 dB):
          lowered gains fall in 2 ms.
        - DS-1, seeds 149, 142 and 147: an input raised 30 dB and more was applied at the
          output to the audio still in the 15 ms delay, under the old, lighter reduction,
          and the reduction's smoothers rose slower than a short lookahead (17 dB); seed
          135: the output raised 20 dB at once lifted the old, hot input's audio in the
          delay (14 dB). The gains and mix now travel with the audio through the delay; a
          raised input glides up while the smoothers take rises at once.
        - DL-88, seeds 121, 96 and 64: degrade or mono switched at once under an output
          lowered 24 dB that still glided down (15 dB): a switch takes lowered gains at
          once.
        - Multiband, seeds 108, 79 and 70: the input raised 25 dB with a lower threshold
          met the band envelopes at their attack, so the louder bands
          passed nearly unreduced (18 dB); for 5 ms after a setting that raises a band or
          its reduction law, the envelopes take rises at once.
        - CM5511, seeds 130, 118 and 110: the mix raised at once while the trim fell 18 dB
          on a 10 ms glide as a plain gain, so the raised mix weighed the old, hot trim
          (13 dB); the mix glides with the trim, and the trim glides in dB, falls in 2 ms.
        - RMS 160, seeds 94, 98 and 70: a lighter ratio taken at once dropped the
          reduction while a makeup lowered 20 dB still glided down (12 dB); the amount
          glides with the makeup.
        - TL-17, seeds 122, 136 and 141: a model change started the reduction from rest,
          or another position or an input raised 19 dB and more outran the attack, so the
          new setting passed its first milliseconds nearly unreduced (11 dB); as on the
          FET 76, deeper reduction is taken at once for 5 ms after such a change.
        - TP-610, seed 87: the polarity flipped with the output lowered 26 dB: the output
          gain crossed zero on its 15 ms glide, its old sign's part still hot while the mix
          rose from nearly none (10 dB); the part of the old sign falls in 2 ms.
        - Dual Comp, seeds 103, 112 and 100: a drive raised 30 dB at once met the feedback
          loop's reduction at the path's own attack (tens of ms, hundreds in "Limit"), under
          an output raised at once with it (12 dB). A raised drive ramps up over 5 ms while
          the reduction rises at a 1 ms attack, and a raised output glides up in dB. Seed
          41: a drive lowered 27 dB under the automatic gain ran the colour stage's filters
          on their hot past under the raised trim (9 dB); they are rescaled with the drive.
        - XC-8, seeds 116, 78 and 93: the input raised 15 dB and more (which its detector
          reads) with the output met the detector level and envelopes at their attack, so
          the hotter setting passed its first milliseconds nearly unreduced (10 dB); for
          5 ms after a raised input or another law their rises are taken at once.
        - Compressor and FET Compressor, seeds 77 and 5; Vari-Mu Compressor, seeds 75 and
          24: a harder ratio (or a lower threshold, another knee) at an attack of hundreds
          of ms came far behind a makeup raised 26 dB on its short glide (10 dB); deeper
          reduction is taken at once for 5 ms after such a change.
        - Saturation, seeds 81, 54 and 118: the output raised 28 dB at once over a drive
          raised 22 dB whose automatic level, moved across the block as a plain gain, still
          stood near its old value while the drive was near its new one (8 dB). The drive
          and its level move in decibels together, and a raised output glides up.
        - Opto 2A, seed 123: the gain lowered 50 dB under a mix raised at once from 2 %
          let the output stage's filters ring their past at the old, hot gain (8 dB); a
          lowered gain rescales them.
        - AX-102, seed 141: "Sync" to "Input" with the record level at -29 dB: the input
          path scaled its input ahead of the oversampler, the tape after it, so the
          oversampler's last samples, taken unscaled for the tape, played at the
          electronics' gain (12 dB); both paths now take the level after it.
        - CL-13, seeds 110 and 194: the ceiling raised 21 dB while the output fell 25 dB, both
          glided as plain gains, so the clipper's output stood near the new ceiling and the
          old output gain at once (7 dB); the gains glide in decibels.
        - OX-15, seed 115: the output raised 21 dB on its own glide over a mix falling from
          73 % on another, and a latency behind it, so the wet stood near the new output at
          the old mix (6 dB); the mix and the output gain glide as one wet weight, in
          decibels, through the delay.
        - GB-4K, seed 161: the mix raised at once from 1 % to 92 % while a threshold lowered
          24 dB deepened the reduction at a 20 ms attack, so the raised wet passed nearly
          unreduced (9 dB). The mix glides with the makeup, and for 5 ms after a lower
          threshold, more headroom or a harder ratio the reduction takes its rises at once.
        - DS-1, seed 199: "Split Band" switched in at once on the delayed audio that "Wide
          Band" had reduced as a whole, so its low band passed unreduced at the old input's
          scale, 22 dB hotter (9 dB); the band switch rides the delay with the audio and
          crosses over in 10 ms.
        - HX-69, seed 73: the polarity, which crosses over through silence on its own,
          crossed over too while the input, gain and equaliser switched at once, so the new
          wet path played at the old sign and added to the dry it was set to cancel (7 dB);
          a shape switched at once takes the polarity with it.
        - SK-1, seeds 162 and 72: the drive and the make-up after the tube glided on one
          20 ms pace, but the tube saturates within the first decibels of a drive's rise and
          stays saturated until the last of its fall, so it met the make-up of the lighter
          setting (6 dB). The drive falls in 2 ms, and rises behind the make-up's fall.
        - Tube 1B, seeds 155 and 98: new loop settings (at 155 the threshold raised 16 dB
          with another ratio and release) in "Man" at a 600 ms attack: the envelope the old, deep reduction had left lay below
          where the new loop settles, so the cell released nearly all its reduction before
          the slow attack caught up (14 dB). On new loop settings the envelopes are held no
          lower than the new loop's point until the reduction has released to it.
        - CM-5511, seeds 211 and 192: the input raised 11 dB and more at once met the
          detectors at their attack, while a mix lowered from some 90 % to 17 % still
          weighed, on its 10 ms glide, the old share of the wet the hotter input drove into
          the clipper (9 dB). For 5 ms after a raised input or headroom, a lower threshold
          or another ratio the detectors take rises at once, and a lowered mix falls in 2 ms.
        - CX-3, seed 234: "Stereo" switched off with the output raised 25 dB: the one
          analysis left went on from the left channel's input history and frames under way,
          so both sides played the left channel's content, against the right's own dry
          (7 dB). It goes on from the mean of both channels. Seed 126: "Stereo" switched off
          with the output raised 31 dB and the ambience diffed: the mid's statistics went
          on from the two channels' as they were, 3 dB above the mid of uncorrelated sides,
          so the drop read as a decay and the reverb share rose for some 300 ms (6.7 dB);
          they move to the mid's level (and back to each side's on a switch on). Seed 318:
          "Stereo" switched off under a wet path diffed to cancel most of the dry: the wet
          still under way, analysed per side, played as the mid of both sides against each
          side's own dry at the old mix for a latency (8.5 dB); the switch now travels with
          the frames, as the mix and gains do, so each side plays out its own.
        - DS-1, seed 337: the range raised 14 dB, "Allround" and an output raised 19 dB at
          once met the reduction's smoothers at their 10 ms rise, so the wet, now 22 dB
          louder, passed its first milliseconds under the old, light reduction (10 dB); any
          setting that deepens the reduction or raises the wet now lets the smoothers take
          rises at once for a while, as a raised input does. Seed 355: the input lowered
          37 dB at once under a 13 ms lookahead: the audio already in the lookahead, at the
          old, hot input, was reduced by what the new input made (9 dB); for one lookahead
          after a change the reduction played does not fall below its value at the change.
          Seed 389: the input raised 22 dB with a narrow band and a steep range: while the
          input glided up, the detector passed through the levels just under the
          threshold, where the wet, already far louder, was barely reduced (7 dB); the
          detector hears the input at its new gain while the audio glides up to it.
        - CM-5511, seeds 277 and 265: the mono fold moved from 150 (or 195) Hz to some
          30 Hz ran the new corner's sections on the old corner's memories, which rang at
          the new, low corner (7 to 9 dB); the new sections start from rest and come in over
          10 ms while the old ones fade out on their own coefficients.
        - Opto 2A, seeds 209 and 299: "Silver" to "Legacy" under an output gain raised 25
          to 30 dB: the detector, started from rest with the cell, rose at its attack, so the
          caught reduction had too little to catch and the first milliseconds passed nearly
          unreduced (7 to 8 dB); while catching, the detector takes rises at once too.
        - Saturation, seed 374: the mix raised at once from 6 % to 84 % weighed the whole of
          a drive rising 26 dB across the block through the drives between, where its
          automatic level lags the clipping (6 dB); the mix moves across the block with the
          drive.
        - SX-1, seed 241: S-range switched on, 75 frames more to wait before a frame was
          decided, held back frames the old settings had decided as S, and the longer delay
          read them undecided, at the old, 23 dB louder non-S level (21 dB). A frame waits
          for the shorter of its own settings' range and the present one.
        - SX-1, seed 376: a window shortened from ten frames to three decided the waiting
          frames of the old settings, runs too short for their own window, as S at the old
          S level, 29 dB above the old non-S level (29 dB). A frame decided by a window
          shorter than its own plays at the lower of its settings' two levels.
        - DL-88, seeds 315, 361 and 382: the limiter switched off with the input lowered
          some 40 dB and the output raised 15 to 23 dB: the response rang on with the hot
          input it had limited, under the raised output, while the limiter let go in 10 ms
          (up to 18 dB). The limiter switched off holds on for the length of the response.
        - AX-102, seed 285: "Input" to "Repro" with the record level lowered 30 dB and the
          reproduce level raised as much, both at once with the switch: the transport still
          held the input path's last milliseconds, recorded 30 dB hotter, and they came off
          it under the raised reproduce level (10 dB). The reproduce level goes onto the
          transport with the sample it belongs to.
        - TP-610, seed 353: the 610-B on "Mic 500" to the 610-A on the line input, the output
          raised 24 dB: the equaliser's resonators rang for a tenth of a second with what
          the microphone stage had given them, under the raised output, and the
          oversampler's last samples, taken at the microphone's 35 dB of input gain, drove
          the line curve (7 dB). Another model or input starts the equaliser from rest
          under a 10 ms crossfade, takes lowered gains at once, and the input gain acts
          after the oversampler.
        - SX-1, seeds 315 and 328: S-range settings changed in the middle of a passage: the
          passage went on with the range gain the old settings had given it under the new
          S level, 42 dB above what the new range allows (40 and 24 dB). Another range starts a
          passage, ranged by its own settings, and the S level glides with the range gain.
        - NV-73, seeds 311, 308 and 325: the mic gain lowered 40 to 50 dB under a level raised
          20 to 28 dB: the
          high-passes between the input and the level held the hot past's slow part,
          which played under the new level for some 100 ms (16 dB); a lowered input gain
          rescales their memories. These also flipped the polarity: glided as one plain gain
          through zero, the lowered input stood hot for some 15 ms; its sign and size
          glide apart, the size in decibels. Seeds 328, 318 and 273: "Off" to a gain brought
          back at once, at the old mix, the wet path that had run unheard (15 dB); it comes
          back from a mix of none. Seed 342: the equaliser switched in brought a 20 dB boost
          at once under a level still falling 46 dB (8 dB); it crosses over from its bypass
          in 10 ms. Seed 288: line to mic ran the new transformer row's sections on the old
          row's memories (7 dB); they start from rest under a 10 ms crossfade.
        - HG-2, seeds 421, 273 and 257: the pentode and triode raised tens of decibels: the
          pentode's offset, which grows with its drive, left through the 1.3 Hz coupling
          high-pass while both biases settled over hundreds of ms, and pushed the triode
          hot for some 300 ms (15 dB). For 40 ms after a drive moves more than 3 dB the
          high-pass and the biases move 20 to 30 times as fast, to the same resting points.
          Seeds 260 and 358: the pentode and input lowered 20 to 30 dB under a raised triode
          and output left the hot bias and offset in place (11 dB); a lowered drive rescales
          what the stages after it hold, and a raised output, which sits after the output
          stage, leaves that stage's past at the gain it played at.
        - AR-4, seeds 387 and 389: "EQ In" switched off under an output raised 5 to 15 dB
          and a raised mix: both glided on while the path faded out over 20 ms, so the
          fading path played hotter than either setting (7 dB). With the path out neither
          is heard, and both hold.
        - Tube 1B, seeds 566 and 552: "Fix" to "Man" at an attack of 500 to 600 ms and a
          fast release, the threshold lowered 12 to 14 dB: the Man envelope the old, lighter
          reduction had left high read far above the lower threshold, so the cell went some
          14 dB past where the new loop settles; the output it detects fell, the fast
          release took the envelope below that point, and the cell let go of nearly all its
          reduction before the slow attack caught up (13 dB, 7 dB). The envelope floor of
          new loop settings now holds from that side too, until the reduction has come
          back to the new loop's point.
        - NV-73, seeds 419 and 460: the mix lowered from 91 % to 1 % (94 % to 8 %) under a
          mic gain raised 45 dB (50 dB): on its 10 ms glide the mix still weighed the
          rising wet at nearly the old share (11 dB, 7 dB); a lowered mix falls in 2 ms. Seed 439: the mix raised from 5 % to 58 % over a line input lowered 30 dB:
          the wet the old, 30 dB hotter input had made still left the chain, and the mix
          rose over it at once (6 dB); the mix follows the gains through the chain, due
          when the wet they shaped reaches the output.
        - HG-2, seed 493: the pentode and triode raised some 30 dB with the saturation
          voicing changed: the path faded out on the 10 ms pace to almost nothing and came
          back some 100 ms after the change, long after the drives' 40 ms catch, and the
          offset it brought pushed the stages hot through the slow coupling high-pass
          (9 dB). The path now falls in 2 ms and comes back under a catch of its own.
        - TP-610, seed 571: the 610-B on "Mic 2.0k" to the 610-A on the line input, the
          output raised 20 dB: the output stage's bias, settled on the 610-B's curve, moved
          off the 610-A's over some 100 ms (7 dB); a stage on another curve starts its bias
          from rest.
        - HX-69, seed 577: the mid frequency, high shelf and bass switched with a level
          raised 12 dB at once with them: the feedback network's new sections rang for some
          6 ms on the old sections' memories (6.5 dB); sections a switch replaces start
          from rest.
        - BT-2, seed 523: the sensitivity lowered 22 dB with the output raised 9 dB, so the
          gain after the curve rose 30 dB: the DC the hotter, more asymmetric curve had left
          in the slow second DC blocker played at the new gain for half a second (6.7 dB). A
          raised gain leaves the filters after the curve at the gain they played at.
        - DS-1, seed 539: "Split Band" to "Wide Band" with the output raised 18 dB at once:
          the split's low band, which passes unreduced, crossed over for 10 ms under the new,
          hot wet scale while the whole band was already reduced 18 dB (8 dB). The band shape
          on its way out keeps the wet scale it had when the crossover began.
        - FC-670, seeds 555 and 499: a model change with the Output raised at once (1.0 to
          9.5, 2.5 to 7.9): the old sections fading out, which give noise up to 9 dB more
          than the new ones, played their 10 ms under the new, raised Output (7 dB). The
          fading sections play at the lower of the two Outputs, under their own offset.
        - MQ-4, seeds 541 and 419: "EQ In" switched on with the trim lowered 12 dB (and 3 dB)
          went on from the weights and trim that had glided unheard while it was off, so
          the first milliseconds played the old, 0 dB trim over the new knobs (over the
          input passed before, 6.5 dB). Switched on, the equaliser starts at its setting.
        - Opto 2A, seed 517: Peak Reduction raised from 13 to 87 under a mix raised at once from
          11 % to 90 %: the reduction, 34 dB deeper, was caught at once, but the output
          stage's filters and all-pass rang for a few samples with the past the old, light
          reduction had given them (7 dB). A reduction caught at once rescales them, as a
          lowered gain does.
        - Saturation, seed 438: "Auto" switched off under a drive of 25 dB lifted the wet
          12 dB at once while the mix, falling from 95 % to 15 %, moved across the block and
          still weighed nearly all of it (6.2 dB). The level moves from the old switch's
          across the block with the drive and the mix.
        - SX-1, seed 690: the crossfade shortened from 15 ms to 0.1 ms shortened the delay
          by 1,066 samples, and the delayed audio, S by the old settings at -56 dB, reached
          frames still waiting for their two-frame window, which played as undecided on the
          old frames' edge towards their +5 dB non-S level (24 dB). With a short crossfade
          the delay is shorter than the window's whole frames and the hop a frame waits,
          so the same happened held still; frames already decided (not S, or in a run that
          reaches the window) are taken at once.
        - DS-1, seed 665: "Wide Band" to "Split Band" with the input and output lowered 38 dB
          together: "Wide Band" on its way out kept, over the new audio and under the new,
          lighter reduction, the wet scale the crossover began with (10.7 dB). The shape on
          its way out keeps that scale only while the present one is not lower.
        - RM-1, seeds 921, 979, 642 and 980: the input lowered (or the gain step, or both
          raised) while the output and mix moved the other way, where the dry and the
          polarity-flipped wet nearly cancel: the drive glided on a pace of its own, a fall
          in 2 ms against the wet weight's 15 ms rise, so the moments between met the dry
          with a wet far weaker than either setting's (7 to 8.5 dB). The weights' glide
          carries the drive's gain as well, and while the wet keeps its sign the drive moves
          on its progress.
        - AX-102, seed 866: "Sync" under Auto Gain to "Input" without it, its levels 14 dB
          above the tape's, with the mix lowered from 95 % to 19 %: the switch took the
          levels at once, and the mix on its 10 ms glide weighed the hotter wet at nearly the
          old share (8 dB). Such a switch takes a lowered mix at once too.
        - HX-69, seed 832: the gain, input and equaliser switched with the polarity, the
          level lowered 36 dB and the mix raised from 33 % to 99.9 %, all at once: the wet
          share, taken where the oversampled stage runs, reached the output 23.5 samples
          before the dry share, which followed a whole latency behind the input, so for
          those samples the old dry share, which the flipped wet had cancelled, played
          beside the new, quiet wet (7.2 dB). The dry share meets the wet share where it
          reaches the output.
        - DL-88, seed 942: "Saturate" and "Degrade" switched off under an input at +18 dB
          let the unbounded wet in at once, four times as loud, while the mix fell from 96 %
          to 2 % on its 10 ms glide and still weighed it at nearly the old share (10 dB). A
          switch takes a lowered mix at once, as it takes lowered gains.
        - TE-2, seed 698: "PE In" switched off with the mix raised from 1 % to 68 %: the
          program half, whose old setting stood 19 dB above the input unheard under the
          low mix, faded out over 20 ms while the mix rose on its 10 ms and weighed it at
          the new share (7 dB). A mix raised while a half fades out waits until it is out.
        - CM-5511, seed 676: the input raised 11 dB at once with the headroom raised 12 dB:
          caught at once, the level detector still stood under its power average, some
          5 dB low, for the first millisecond, and the headroom's glide went on past the
          5 ms catch (6.7 dB). A raised input ramps up in decibels over 5 ms, and the
          detectors take rises at once until it and the headroom have arrived.
        - MQ-4, seed 1011: "EQ In" switched on, which plays its setting at once, with the
          mix lowered from 94 % to 8 %: on its 10 ms glide the mix weighed the equalised
          wet, 8 dB over the input passed before, at nearly the old share (6.4 dB). The
          switch takes a lowered mix at once too.
        - VS-212, seed 914: Legacy's padded line to Vision's inverted, the mix lowered from
          99 % to 79 %, where the flipped wet cancels most of the dry: the mix fell in 2 ms
          and left the raised dry share alone while the polarity glided through zero over
          its 15 ms (6.3 dB). While the polarity crosses over, the mix moves on its curve.
        - NV-73, seed 966: the mid band moved from 4.8 kHz to 360 Hz (the low band and the
          high-pass moved too) under a boost raised 20 dB: the moved bands' sections ran on
          the memories the old frequencies had left and rang up at once (6.1 dB; up to 11 dB
          at other programs). A band moved to another frequency starts from rest, as a band
          switched in or out does.
        - TB-252, seed 886: the bands raised up to 12 dB at once, which made the wet twice
          as loud, while the mix fell from 90 % to 6 % on its 10 ms glide and weighed it at
          nearly the old share (6.1 dB). A band raised more than 3 dB at once takes a
          lowered mix with it at once.
        - TP-610, seed 1139: the 610-A's "Mic 2.0k" to its line input with the level lowered
          76 dB and the output raised 29 dB: the output stage's bias, settled far off rest
          under the hot drive, was left in place and decayed over some 100 ms, and the
          offset it gave played under the raised output (11.7 dB). A lowered drive takes its
          stage's bias down with it. Seeds 1204 and 1249: a polarity flip with the output
          raised 29 dB glided the output through zero as one plain gain, past the zero within
          samples and at half its new size within 10 ms, while the stages ahead still played
          what the old settings had given them (9 and 6.5 dB); the sign crosses in 2 ms and
          the size keeps to the log scale.
        - AR-4, seed 1188: "EQ In" switched on glided the pots, the output and the mix on
          from the setting the path had run under unheard, so a high band boosted 13 dB came
          in under an output still falling 21 dB from +12 dB (7.4 dB). While the path is out
          they stand at their settings, and it comes back in at them.
        - DL-88, seed 1096: the input lowered 31 dB at once (saturate and degrade switched in)
          with the output raised 25 dB: the response still held the hot input and played
          it out for tens of milliseconds under the raised output (6.1 dB). A lowered input
          scales the shelves' and the response's history down with it.
        - FC-670, seeds 1256, 1187 and 1404: the Input lowered 12 to 64 dB while the Output
          rose 25 to 37 dB and the mix opened, all at once: the tone sections after the curve
          held the hot past and rang it out under the raised Output (19.5 dB at 1256, 6 dB
          at the others). A lowered Input rescales their memories, as if that past had come
          in at it.
        - VS-212, seed 1030: the padded line inverted, the mix lowered from 99 % to 43 %
          under an output raised 31 dB: the mix fell in 2 ms while the output rose over
          15 ms, so the raised dry share played against a flipped wet still far too quiet to
          cancel it (9.9 dB). The dry share and the wet weight glide on one curve, the wet
          weight in dB.
        - HG-2, seed 1288: the pentode lowered 25 dB under a mix raised from 3 % to 82 %: on
          the 10 ms pace the pentode still stood some 9 dB hot after 10 ms, when the mix had
          nearly arrived over it (6.5 dB). A lowered drive falls in 2 ms.
        - STARDRIFT, seed 1104: "Detector Emphasis" switched in with the drive raised 25 dB:
          its shelves came back on memories of seconds ago, and one channel's first sample
          read so low that the catch took 1 dB of reduction where the other took 18 (6 dB).
          The detector's filters follow the program whether switched in or not.
        - HX-69, seeds 1400 and 1418: the gain lowered 40 dB (70 to 30 dB, 60 to 20 dB) and
          padded under a level raised 51 to 56 dB, both at once with the switch: the stage's
          new sections and coupling high-passes ran on the hot old setting's memories for a
          millisecond under the raised level (7.6 dB, 6.3 dB). Another gain setting starts
          them from rest.
        - Saturation, seed 1283: "Velvet" to "Glow" with the tone from -6 % to +86 %, both at
          once, made the wet three times as loud while the mix fell from 80 % to 5 % across
          the block, so the first samples weighed it at nearly the old share (7.4 dB). The
          tone moves across the block in dB with the mix, and a new character takes a
          lowered mix at once.
        - XC-8, seed 1358: the ratio from 1:1 to 6:1 under an output raised 14 dB: the deep
          reduction was caught at once, but the type high-pass after it rang for a few
          samples with the unreduced past under the raised output (6.4 dB). Reduction caught
          at once, or a lowered input, rescales it.
        - TE-2, seed 1414: "PE In" and "ME In" switched out with their outputs raised 13 and
          8 dB: both gains glided up while the halves faded out over 20 ms, so the fading
          halves played hotter than either setting (6.2 dB). A half switched out holds its
          gain, and switched back in from out starts at its setting.
        - CX-3, seed 1350: the ambience from a quiet solo to "Diff" raised 9 dB, with the
          output raised 24 dB and the mix lowered from 98 % to 21 %, where the flipped wet
          cancels most of the dry: the dry share glided in a straight line over half a
          frame while the wet came in over the frames' overlap-add, so the moments between
          cancelled far less than either setting (6.5 dB). Each frame carries the mix it
          was analysed under, and the dry share is their overlap-add, as the wet is.
        - FET 76, seed 1480: "Rev E" to "LN Legacy" with the output raised 10 dB: the new
          model's states started from rest, and the catch took what the detector read
          through that light reduction, which on the steep loop of LN Legacy's fourth ratio
          is some ten times the reduction the loop holds. The unit sat 40 dB and more below
          its own level for seconds, so the setting's steady half second was its dry share
          alone, and the first samples, quiet enough to need no reduction, stood over it
          (7.3 dB). A catch goes no deeper than where the loop settles for the level.
        - AR-4, seed 1506: the output lowered 30 dB with the polarity flipped, the mix raised
          from 22 % to 77 % and the mid bands raised 13 and 23 dB: glided as one plain gain
          through zero, the output kept the old sign and most of its old size for some
          30 ms under the rising mix and bands (6.3 dB). The sign crosses in 2 ms, and the
          size glides in decibels.
        - HG-2, seed 1491: the mix lowered from 62 % to 3 % with the triode, input and
          output raised and the saturation switched in: on its 10 ms glide the mix still
          weighed the far hotter wet path at nearly the old share (6.1 dB); a lowered mix
          falls in 2 ms.
        - SK-1, seed 1764: "Keep Low" from Saturation 9.8 to nearly none: the grid-current
          bias the drive, 58 dB hotter, had built held the tube on its negative rail for
          some 8 ms, an offset the inverse shelf lifted 12 dB, under a make-up rising 39 dB
          (6.4 dB). A falling drive takes the bias down with it.
        - TP-610, seed 2043: the 610-B's "Mic 500" to its line input with the level turned
          down from 8.4 to 1.2 and the output raised 18 dB: the colour bank after the output
          stage held the hot drive's offset in its lowest resonators for well over 100 ms
          and played it under the raised output (6.7 dB). Its memories fall with the output
          stage's drive.
        - MG-4, seed 2101: the mix lowered from 97 % to nearly none with the output raised
          26 dB: on its 10 ms glide the mix still weighed much of the wet path for some
          20 ms while the output rose over it (6.3 dB). A lowered mix falls in 2 ms.
        - TP-610, seed 2149: the 610-B's "Mic 500" inverted, its wet cancelling nearly all
          of a 13 % dry share, to the 610-A's line input with the level turned down and the
          mix raised to 97 %: the new curves' wet reached the output 62.5 samples later,
          at once, while the dry share fell on the mix's 10 ms glide, so the old share played
          uncancelled (9.5 dB). The mix holds until the new curves' wet arrives and takes
          its setting with it.
        - DL-88, seed 2479: the HF tilt raised from -0.6 to +10.9 dB while the output fell
          15.7 dB: designed at once, the shelf played the top octave of the noise at the old,
          hot output for its 2 ms fall (6.5 dB). The tilts glide in decibels as the gains
          do, rising in 10 ms and falling in 2.
        - NV-73, seed 2553: the HF knob turned from a boost to a cut under a mic gain raised
          50 dB and an output 28 dB: the knob's first glide step moved the band from its
          boost fit to its cut fit, whose sections carry a scale 10.7 dB lower, and that
          scale glided on 10 ms under the new sections (8.1 dB). A lowered scale comes in
          with the sections at every rebuild; a raised one still glides up (taken at once,
          seed 985 brought a 40 dB HF boost in over a line gain still falling 30 dB, 7 dB).
        - PQ-1A, seed 2636: the HF boost turned down from 9.8 to 1.4 with Low Freq moved and
          the mix raised from 16 % to 100 %: the switch move faded the old design out over
          25 ms at the knobs it was moved under, so the old boost played at the rising mix
          (6.0 dB). The design fading out follows the knobs, under its own switches.
        - VODIDU, seed 3037: the main input raised 32 dB in "M": the 38 dB of reduction was
          caught at once, but the emphasis ahead of the saturator was rescaled by the gain
          into it without the reduction, so its memory, 38 dB too hot, rang through the
          saturator and the de-emphasis for a tenth of a second (7.8 dB). The gain it is
          rescaled by is taken less the reduction.
        - Compressor, seed 3334: the mix raised from 0.4 % to 99 % while the makeup fell
          29 dB: the mix glided as a share and the makeup in decibels on one 10 ms pace, so
          the raised mix weighed the makeup near its old, hot value (6.8 dB). A lowered
          makeup or mix falls in 2 ms.
        - RM-1, seed 3364: a polarity-flipped wet cancelling most of a 68 % dry share,
          switched unflipped with the input turned down to just above its silence and the
          mix raised to all wet: the drive fell on its own 2 ms pace and took the cancelling
          wet away at once, while the dry share glided down on the 15 ms pace of the weight
          after the tube, raised through zero (10.9 dB). Where the whole wet gain falls
          through zero over a tube that plays as a plain gain, the drive moves on the
          weights' progress, and the wet leaves with the dry it cancelled.
        - RM-1, seed 3272: the input and gain step raised 33 dB into the tube's curve while
          the output and mix lowered the weight after it 17.5 dB: on the weights' progress
          the whole wet gain rose 15.7 dB at an even pace in dB, while the 17 dB of
          compression came only with the drive's last decibels, so the moments between
          played the wet nearly uncompressed (6.5 dB). The weight after the tube makes up
          for the tube's gain on the way (its curve at the drive now, against an even path
          in dB between its gains at the two drives), and what is heard moves at the whole
          gain's pace.
        - TP-610, seed 3618: the 610-B's line input inverted, its hot wet cancelling most of
          an 80 % dry share, to "Mic 2.0k" upright with the level turned down and the mix
          raised to 96 %: the output gain, lowered at once at the switch and crossing to its
          new sign, took with it the old curves' wet still on its way while the mix held the
          dry share for that wet, so the share played uncancelled for 62.5 samples (8 dB).
          The output gain holds with the mix until the new curves' wet arrives.
        - AX-102, seed 3455: "Thru" at record and reproduce levels of +9 dB to "Sync" under
          Auto Gain, the mix raised to 99 %: the wet the tape had put on the way unheard,
          some 18 dB above the new path's, left it for the latency while the mix glided up
          from none (7.3 dB). The mix holds at none until the new path's wet arrives.
        - DS-1, seed 3548: the detector moved from a band its old corners left empty to a
          narrow one at 16 kHz, with no lookahead, the threshold raised 39 dB and the wet 25 dB
          louder: the band's filters rang up from that quiet past, so the detector read the
          first samples of the new audio below the threshold and they passed unreduced
          (7.2 dB). Another band or input gain runs the detector again over the input's
          recent past.
        - AX-102, seed 3862: "Thru" at record and reproduce levels of +7.5 and +9.3 dB to the
          input path with both lowered 8 and 17 dB and the mix raised from 9 % to 99 %: the
          levels, which play no part under "Thru", glided down over 15 ms under the mix rising
          from none in 10 ms (6.5 dB). A switch out of "Thru" takes the levels at once.
        - Dual Comp, seed 3954: the mid path from "Out" at a low input to "Limit" at one
          raised 14 dB, the mix raised at once from 22 % to 73 %: the raised drive's ramp
          walked the limiter through the drives between, below its threshold and so
          unreduced, at trims that answered the drive as played, still near the old, low
          one's (8.4 dB). Under a raised drive's ramp the trim that answers it is down at
          once.
        - HG-2, seed 3197: "Flat" to "Low" with the triode raised from 12 to 99, the input
          7 dB and the output from 4 to 96: the path, which falls in 2 ms since seed 493,
          switched inside the change's own catch, and a second catch armed there held the
          stages at the catch's pace for some 60 ms in all, long after the raised output
          had arrived; at those drives that pace pushes the triode's input further out on
          the steep end of its curve (7.3 dB). The path comes back under the change's
          catch alone.
        - RM-1, seed 4048: an upright wet at an input just above its silence switched
          flipped with the drive raised 22 dB and the mix lowered from 85 % to 25 %, where
          the flipped wet cancels most of the dry: the whole wet gain rose through zero, so
          the drive kept its own 15 ms pace while the lowered weight after the tube and the
          raised dry share arrived in 2 ms, and the dry share played without the wet that
          cancels it (7.3 dB). Where the tube plays as a plain gain at both drives, a wet
          rising through zero moves the drive on the weights' progress too.
        - PQ-1A, seed 4327: "EQ In" switched off with the mix raised from 1.4 % to 78 %: the
          network, which a 9.6 HF boost had left far above the input unheard under the low
          mix, faded out over 20 ms while the mix rose on its 10 ms and weighed it at the
          new share (6.1 dB). As on the TE-2, a mix raised while the network fades out
          waits until it is out.
        - HG-2, seed 4549: the pentode raised 40 dB with the input raised 11 dB, the triode
          4 dB and the saturation coming in on "High": the catch's coupling high-pass, at
          its pace, takes out a mean of a few milliseconds, so the pentode's clipped swing
          stood wider than at rest, and the triode, raised under the catch, met it on the
          steep end of its curve (9.1 dB). A raised triode waits until such a catch is over,
          then rises with the biases caught alone.
        - RM-1, seed 4841: a flipped wet at a drive compressing in the tube's curve switched
          upright with the pad in and the input lowered some 30 dB, the output raised 27 dB
          and the mix from 25 % to 97 %: with the tube compressing the drive kept its own
          pace, and the weight after the tube, raised through zero as a plain gain, crossed
          within a tenth of a millisecond and rose in phase with the dry share the old wet
          had cancelled while the drive still stood hot (6.6 dB). Through zero, the new
          sign's part of that weight plays the tube's output at the drive it goes to.
        - CL-13, seed 5258: the ceiling raised 21.5 dB and the output 7.3 dB with the mix
          lowered from 75 % to 2 %: the gains glided in decibels, the mix on a straight line
          of its own over the same 10 ms, so it still weighed a quarter of the wet when the
          gains had risen most of their 29 dB (6.3 dB). The mix and the gains it weighs move
          on one curve, the wet weight in decibels.
        - VODIDU, seed 5468: "M+V" to "M" with the main input raised 30 dB and its output
          42 dB: "M" reads a mean square over some 145 ms that the peak mode had left at
          rest, so it rose from nothing at its own pace and the reduction built up over a
          fifth of a second under the raised output (6.3 dB). The mean square follows the
          program in every mode.
        - TP-610, seed 5035: the 610-B's line input inverted at +5 dB with the level at 3.8
          and a mix of 91 %, raised to +10 dB and 9.6 with the output up 11 dB and the mix
          lowered to 9 %: the mix moved on the wet's plain gain product as it reached the
          output, but the raised drive took the stages into their curves, so the wet as
          heard was near its new, compressed size while the product had made a small share
          of its rise, and the mix still stood near its old weight over it (11.7 dB). The
          mix moves on the wet as heard, the stages' gains read off their curves.
        - TP-610, seed 5976: the 610-A's line input inverted with its level and output low
          and the mix at 94 %, to the 610-B's line input with the level and the output raised
          some 30 and 26 dB and the mix lowered to 46 %: the mix took its setting at once as
          the new curves' wet reached the output, while the raised gains still rose on their
          15 ms glides, so the dry share played without most of the wet that cancels it
          (7.8 dB). From there the mix moves with those gains as they reach the output,
          from the old mix and the gains before the switch. TP-610, seed 8463, checks that
          start: the 610-B's line input inverted with the output high and the mix at 56 %,
          to "Mic 2.0k" upright with the output lowered 36 dB and the mix raised to 97 %;
          started from the wet at the cut, whose output was already down, the old mix held
          on over a dry share no wet cancelled any more (7.5 dB).
        - Tube 1B, seed 6156: "Fix / Man" to "Man" with a 9:1 ratio and a slow Man attack
          (some 300 ms): the Fix element held the loop 23 dB down, and the Man envelope,
          kept low by that reduction, called for only 5 dB under it; the switch let go of
          the Fix reduction at once and the Man element climbed back at its attack, so the
          noise played 6.6 dB above the steady level of either setting (13.7 dB with the
          switch alone). A switch that lets go of the element holding the loop starts the
          element left at the new loop's point.
        - SX-1, seed 6199: solo S with nothing S at a 2 ms window and a 0.2 ms crossfade
          (silence) to S-range on with both solos and the noise S throughout, held some
          80 dB down by the range: the delay grew by the range's 100 ms, and the read,
          fading out over 5 ms where it stood, barely behind the analysis, ran on over
          frames the new settings had analysed but, waiting for their range, not decided,
          and played them at once at the new -3 dB non-S level (-47 dBFS over silence on
          both sides). Over frames not yet decided the fading read plays the lowest level
          they may be decided at (a passage's S level under the range its peak so far gives).
        - RM-1, seed 7598: a flipped wet at a drive compressing in the tube's curve, cancelling
          most of an 88 % dry share, switched upright with the input knob turned down from 8.6
          to 1.6, just above its silence, and the mix raised from 12 % to 98 %: the whole wet
          gain fell through zero, but with the tube compressing the drive kept its own 2 ms
          pace and took the cancelling wet away at once, while the dry share fell on the
          weights' 15 ms, so it played uncancelled for some 20 ms (7.4 dB). Where the whole
          wet gain falls through zero the drive moves on the weights' progress whether the
          tube compresses or not.
        - Dual Comp, seed 7793: the right path from "Out" to "Limit" at a drive of some
          14 dB, the image widened at once from 21 % to 167 % and the mix raised from 63 % to
          94 %: the loop, at rest under "Out", started from no reduction under the limiter's
          trim, and at the catching attack its first dozen samples played up to 16 dB above
          where it settles, which the wider image lifted on that side (8.7 dB). While the
          loop catches up, the reduction played is no less than where it settles for the
          sample.
        - VS-212, seed 7839: the Vision model's padded line, inverted, to the Legacy model's
          padded mic with the mix raised from 35 % to 86 %: the input fell some 14 dB in
          2 ms while the wet weight rose 2 dB, so the dry share, on the rising weight's
          15 ms, stood near its old value once the lowered input's wet reached the output,
          without most of the flipped wet that had cancelled it (6.6 dB). A wet weight
          raised over a heard wet that falls, the curve playing as a plain gain, waits for
          the dry delay and moves at the falls' pace.
        - TL-17, seed 8365: the attack made faster (0.32 to 5.9) and the detection linked
          with the drive within half a dB, under an output raised 26 dB (the output knob and
          the headroom): the reduction the slow attack had held, some 10 dB lighter than the
          new setting's, took a millisecond to deepen under the raised output (6.5 dB). An
          attack made faster is caught at once, as a raised drive is.
        - NV-73, seed 10092: out of the line gain's "Off" into the mic input with the level
          lowered 50 dB and the output 28 dB: the wet still leaving the chain had been shaped
          unheard at the old, hot gains, and the mix came in from none on its glide at once
          (7.8 dB). "Off" goes through the mix's delay as the mix of none it plays. */
    const FoundBurst foundBursts[] = {
        { ModuleKind::sx1, 34, "solo swap under a falling brightness threshold" },
        { ModuleKind::sx1, 29, "longer crossfade, longer delay" },
        { ModuleKind::sx1, 38, "shorter window, shorter delay" },
        { ModuleKind::sx1, 45, "non-S level due before the first new frame" },
        { ModuleKind::sx1, 54, "new S-range under the old S level" },
        { ModuleKind::sx1, 87, "shorter crossfade opened the old passages' gaps" },
        { ModuleKind::sx1, 134, "shorter crossfade opened the old passages' gaps" },
        { ModuleKind::sk1, 39, "tone type change under stale shelf memories" },
        { ModuleKind::hx69, 72, "gain switched at once under a gliding level" },
        { ModuleKind::hx69, 64, "gain switched at once under a gliding level" },
        { ModuleKind::hx69, 78, "polarity and equaliser switched under a gliding level" },
        { ModuleKind::hx69, 46, "high shelf switched at once under a gliding mix" },
        { ModuleKind::nv73, 37, "gains glided as plain gains; equaliser in on old memories" },
        { ModuleKind::nv73, 31, "equaliser in under a gliding scale" },
        { ModuleKind::dl88, 45, "gains glided as plain gains; limiter cut at once" },
        { ModuleKind::rm1, 29, "mix jumped at once over gliding wet gains" },
        { ModuleKind::rm1, 26, "mix jumped at once over gliding wet gains" },
        { ModuleKind::cs4k, 9, "mix jumped at once over a gliding input gain" },
        { ModuleKind::cs4k, 15, "mix jumped at once over a gliding input gain" },
        { ModuleKind::multiband, 14, "more bite from stale stages" },
        { ModuleKind::multiband, 25, "band switched on from a stale envelope" },
        { ModuleKind::tube1b, 23, "switched-in element started from rest" },
        { ModuleKind::tube1b, 53, "switched-in element started from rest" },
        { ModuleKind::tube1b, 34, "makeup raised at once over a deepening reduction" },
        { ModuleKind::mg4, 23, "gains glided as plain gains" },
        { ModuleKind::mg4, 36, "gains glided as plain gains" },
        { ModuleKind::stardrift, 24, "drive raised under a reduction at its attack" },
        { ModuleKind::stardrift, 46, "drive raised under a reduction at its attack" },
        { ModuleKind::fr4, 22, "mix jumped at once over gliding bands" },
        { ModuleKind::tp610, 36, "mix jumped at once over gliding gains" },
        { ModuleKind::tp610, 57, "wet back from Off at once; a falling drive glided no faster than a rising output" },
        { ModuleKind::ax102, 78, "tape back from Thru at once with what it held unheard" },
        { ModuleKind::pq1a, 88, "mix jumped at once over gliding knobs" },
        { ModuleKind::te2, 84, "mix jumped at once over gliding gains" },
        { ModuleKind::tp610, 27, "mix jumped at once over gliding gains" },
        { ModuleKind::tp610, 35, "mix jumped at once over gliding gains" },
        { ModuleKind::tp610, 38, "mix jumped at once over gliding gains" },
        { ModuleKind::bt2, 44, "mix jumped at once over a gliding output gain" },
        { ModuleKind::bt2, 48, "mix jumped at once over a gliding output gain" },
        { ModuleKind::bt2, 76, "mix jumped at once over a gliding output gain" },
        { ModuleKind::bt2, 96, "mix jumped at once over a gliding output gain" },
        { ModuleKind::bt2, 101, "mix jumped at once over a gliding output gain" },
        { ModuleKind::hg2, 74, "mix jumped at once over gliding stage gains" },
        { ModuleKind::hg2, 77, "mix jumped at once over gliding stage gains" },
        { ModuleKind::hg2, 87, "mix jumped at once over gliding stage gains" },
        { ModuleKind::hg2, 92, "mix jumped at once over gliding stage gains" },
        { ModuleKind::hg2, 95, "mix jumped at once over gliding stage gains" },
        { ModuleKind::hg2, 97, "mix jumped at once over gliding stage gains" },
        { ModuleKind::ar4, 50, "mix jumped at once over a gliding output gain" },
        { ModuleKind::ar4, 85, "mix jumped at once over a gliding output gain" },
        { ModuleKind::ar4, 91, "mix jumped at once over a gliding output gain" },
        { ModuleKind::ox15, 36, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 38, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 42, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 48, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 64, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 80, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::ox15, 90, "mix jumped at once over gliding tape drive and output" },
        { ModuleKind::cx3, 81, "output gain at once over frames of the old levels" },
        { ModuleKind::fc670, 28, "new tone sections on the old model's memories" },
        { ModuleKind::fc670, 66, "old tone sections faded out under the new model's offset" },
        { ModuleKind::fc670, 72, "old tone sections faded out under the new model's offset" },
        { ModuleKind::fc670, 26, "old tone sections faded out under the new model's offset" },
        { ModuleKind::vodidu, 67, "emphasis memory at the old drive" },
        { ModuleKind::vodidu, 42, "de-emphasis memory under a new output gain" },
        { ModuleKind::vodidu, 70, "stale envelopes after Off; raised drive at the attack" },
        { ModuleKind::opto2a, 24, "model change: cell from rest at its attack" },
        { ModuleKind::opto2a, 50, "model change: cell from rest at its attack" },
        { ModuleKind::rm1, 44, "mix and output gain on separate curves over a cancelling wet" },
        { ModuleKind::rm1, 82, "mix and output gain on separate curves over a cancelling wet" },
        { ModuleKind::rm1, 94, "separate curves; the wet left on the drive's glide to silence" },
        { ModuleKind::rm1, 39, "the wet back on the drive's slow glide from silence" },
        { ModuleKind::cs4k, 112, "mix and input gain on separate curves over a cancelling wet" },
        { ModuleKind::cs4k, 192, "mix and input gain on separate curves over a cancelling wet" },
        { ModuleKind::nv73, 45, "polarity through zero as slowly as the gains after it rose" },
        { ModuleKind::dl88, 46, "limiter let go while a lowered input glided as slowly" },
        { ModuleKind::ox15, 34, "mix raised at once over the wet of the old input in the latency" },
        { ModuleKind::opto2a, 52, "raised Peak Reduction caught but slewed under a raised gain" },
        { ModuleKind::opto2a, 15, "raised Peak Reduction caught but slewed under a raised gain" },
        { ModuleKind::opto2a, 25, "model change caught but slewed under a raised gain" },
        { ModuleKind::opto2a, 26, "model change caught but slewed under a raised gain" },
        { ModuleKind::vs212, 74, "Legacy curve on old emphasis memories; filters ahead of the knee hot" },
        { ModuleKind::vs212, 82, "falling mic gain glided as slowly as the rising output" },
        { ModuleKind::vs212, 113, "falling mic gain glided as slowly as the rising output" },
        { ModuleKind::ds1, 149, "raised input on the delayed audio under the old reduction" },
        { ModuleKind::ds1, 142, "raised input on the delayed audio under the old reduction" },
        { ModuleKind::ds1, 147, "raised input on the delayed audio under the old reduction" },
        { ModuleKind::ds1, 135, "raised output on the old, hot input's audio in the delay" },
        { ModuleKind::dl88, 121, "degrade switched off under a lowered output still gliding" },
        { ModuleKind::dl88, 96, "a switch under a lowered output still gliding" },
        { ModuleKind::dl88, 64, "a switch under a lowered output still gliding" },
        { ModuleKind::multiband, 108, "raised input and threshold lowered at the envelopes' attack" },
        { ModuleKind::multiband, 79, "raised input and threshold lowered at the envelopes' attack" },
        { ModuleKind::multiband, 70, "raised input and threshold lowered at the envelopes' attack" },
        { ModuleKind::cm5511, 130, "mix raised at once over a trim gliding down as a plain gain" },
        { ModuleKind::cm5511, 118, "mix raised at once over a trim gliding down as a plain gain" },
        { ModuleKind::cm5511, 110, "mix raised at once over a trim gliding down as a plain gain" },
        { ModuleKind::rms160Compressor, 94, "lighter ratio at once under a makeup still gliding down" },
        { ModuleKind::rms160Compressor, 98, "lighter ratio at once under a makeup still gliding down" },
        { ModuleKind::rms160Compressor, 70, "lighter ratio at once under a makeup still gliding down" },
        { ModuleKind::tl17, 122, "model change: reduction from rest at its attack" },
        { ModuleKind::tl17, 136, "raised drive or harder position at the attack" },
        { ModuleKind::tl17, 141, "raised drive or harder position at the attack" },
        { ModuleKind::tp610, 87, "polarity through zero slowly under a lowered output and raised mix" },
        { ModuleKind::dualComp, 103, "drive and output raised at once at the loop's attack" },
        { ModuleKind::dualComp, 112, "drive raised at once at the loop's attack" },
        { ModuleKind::dualComp, 100, "output raised at once over a raised drive's first milliseconds" },
        { ModuleKind::dualComp, 41, "drive lowered through the colour filters' hot past" },
        { ModuleKind::xc8, 116, "raised input and output at the detector's attack" },
        { ModuleKind::xc8, 78, "raised input and output at the detector's attack" },
        { ModuleKind::xc8, 93, "raised input and output at the detector's attack" },
        { ModuleKind::compressor, 77, "harder ratio at a slow attack under a raised makeup" },
        { ModuleKind::compressor, 5, "harder ratio at a slow attack under a raised makeup" },
        { ModuleKind::fetCompressor, 77, "harder ratio at a slow attack under a raised makeup" },
        { ModuleKind::fetCompressor, 5, "harder ratio at a slow attack under a raised makeup" },
        { ModuleKind::variMuCompressor, 75, "harder law at a slow attack under a raised makeup" },
        { ModuleKind::variMuCompressor, 24, "harder law at a slow attack under a raised makeup" },
        { ModuleKind::saturation, 81, "output raised at once over a drive and its level moved as plain gains" },
        { ModuleKind::saturation, 54, "output raised at once over a drive and its level moved as plain gains" },
        { ModuleKind::saturation, 118, "output raised at once over a drive and its level moved as plain gains" },
        { ModuleKind::opto2a, 123, "gain lowered under a raised mix: the output stage rang at the old gain" },
        { ModuleKind::ax102, 141, "tape to input path: the oversampler's unscaled samples at the electronics' gain" },
        { ModuleKind::cl13, 110, "ceiling raised under an output lowered, glided as plain gains" },
        { ModuleKind::cl13, 194, "ceiling raised under an output lowered, glided as plain gains" },
        { ModuleKind::ox15, 115, "output raised over a falling mix on curves of their own" },
        { ModuleKind::gb4k, 161, "mix raised at once over a threshold lowered at a slow attack" },
        { ModuleKind::ds1, 199, "split band at once on delayed audio reduced as a whole" },
        { ModuleKind::hx69, 73, "polarity crossing over under a wet path's shape switched at once" },
        { ModuleKind::dualComp, 145, "automatic gain switched on at a low input: its raise taken at once" },
        { ModuleKind::stardrift, 203, "output high-pass switched in on memories of long ago" },
        { ModuleKind::nv73, 215, "level and input lowered on the 10 ms glide under the equaliser switched out" },
        { ModuleKind::vs212, 216, "mix lowered on the 15 ms glide under a mic gain raised into the curve" },
        { ModuleKind::mm1, 218, "limiter gain raised at once under a lift still gliding down" },
        { ModuleKind::sk1, 162, "drive falling no faster than the make-up rose kept the tube saturated" },
        { ModuleKind::sk1, 72, "drive rising as fast as the make-up fell saturated the tube early" },
        { ModuleKind::tube1b, 155, "raised threshold: released past the new loop's point at a slow attack" },
        { ModuleKind::tube1b, 98, "new loop settings: released past the new loop's point at a slow attack" },
        { ModuleKind::cm5511, 211, "raised input at the detectors' attack under a mix still falling" },
        { ModuleKind::cm5511, 192, "raised input at the detectors' attack under a mix still falling" },
        { ModuleKind::cx3, 234, "stereo off: the one analysis went on from the left channel alone" },
        { ModuleKind::cx3, 126, "stereo off: the mid's statistics stood at the sides' level" },
        { ModuleKind::cx3, 318, "stereo off: the frames under way played as the mid against each side's dry" },
        { ModuleKind::ds1, 337, "deeper range and louder wet at the smoothers' rise" },
        { ModuleKind::ds1, 355, "lowered input reduced the hot audio in the lookahead lightly" },
        { ModuleKind::ds1, 389, "detector passed under the threshold while the input glided up" },
        { ModuleKind::cm5511, 277, "fold corner moved on the old corner's memories" },
        { ModuleKind::cm5511, 265, "fold corner moved on the old corner's memories" },
        { ModuleKind::opto2a, 209, "model change: detector from rest at its attack" },
        { ModuleKind::opto2a, 299, "model change: detector from rest at its attack" },
        { ModuleKind::saturation, 374, "mix raised at once over a drive moving across the block" },
        { ModuleKind::sx1, 241, "longer range held back frames the old settings had decided" },
        { ModuleKind::sx1, 376, "shorter window decided the old settings' short runs as S" },
        { ModuleKind::dl88, 315, "limiter let go while the response rang with the hot input it held" },
        { ModuleKind::dl88, 361, "limiter let go while the response rang with the hot input it held" },
        { ModuleKind::dl88, 382, "limiter let go while the response rang with the hot input it held" },
        { ModuleKind::ax102, 285, "input path to tape: the transport's samples under a raised reproduce level" },
        { ModuleKind::tp610, 353, "model and input switched: equaliser rang with the microphone stage's output" },
        { ModuleKind::sx1, 315, "passage went on under another range with the old range's gain" },
        { ModuleKind::sx1, 328, "passage went on under another range with the old range's gain" },
        { ModuleKind::nv73, 311, "mic gain lowered under a raised level: high-passes held the hot past" },
        { ModuleKind::nv73, 308, "mic gain lowered under a raised level: high-passes held the hot past" },
        { ModuleKind::nv73, 325, "mic gain lowered under a raised level: high-passes held the hot past" },
        { ModuleKind::nv73, 328, "out of Off: the unheard wet back at once at the old mix" },
        { ModuleKind::nv73, 318, "out of Off: the unheard wet back at once at the old mix" },
        { ModuleKind::nv73, 273, "out of Off: the unheard wet back at once at the old mix" },
        { ModuleKind::nv73, 342, "equaliser switched in at once under a level still falling" },
        { ModuleKind::nv73, 288, "new transformer row on the old row's memories" },
        { ModuleKind::hg2, 421, "drives raised: the new offset through the slow coupling high-pass" },
        { ModuleKind::hg2, 273, "drives raised: the new offset through the slow coupling high-pass" },
        { ModuleKind::hg2, 257, "drives raised: the new offset through the slow coupling high-pass" },
        { ModuleKind::hg2, 260, "drives lowered under a raised triode: the hot bias left in place" },
        { ModuleKind::hg2, 358, "drives lowered under a raised triode: the hot bias left in place" },
        { ModuleKind::ar4, 387, "EQ In off: output and mix raised over the fading path" },
        { ModuleKind::ar4, 389, "EQ In off: output and mix raised over the fading path" },
        { ModuleKind::tube1b, 566, "lower threshold over a high envelope: released past the new loop's point" },
        { ModuleKind::tube1b, 552, "lower threshold over a high envelope: released past the new loop's point" },
        { ModuleKind::nv73, 419, "mix lowered on the 10 ms glide under raised gains" },
        { ModuleKind::nv73, 460, "mix lowered on the 10 ms glide under raised gains" },
        { ModuleKind::nv73, 439, "mix raised over the old, hot wet still in the chain" },
        { ModuleKind::hg2, 493, "voicing changed: the path came back after the drives' catch" },
        { ModuleKind::tp610, 571, "model change: the output stage's bias from the old curve" },
        { ModuleKind::hx69, 577, "equaliser switches: new sections on the old memories" },
        { ModuleKind::bt2, 523, "drive lowered: the DC blocker's past under the raised gain" },
        { ModuleKind::ds1, 539, "split band crossed out under a raised output" },
        { ModuleKind::fc670, 555, "old tone sections faded out under a raised output" },
        { ModuleKind::fc670, 499, "old tone sections faded out under a raised output" },
        { ModuleKind::mq4, 541, "EQ In on: the trim glided on from the unheard setting" },
        { ModuleKind::mq4, 419, "EQ In on: the trim glided on from the unheard setting" },
        { ModuleKind::opto2a, 517, "reduction caught at once under the output stage's light past" },
        { ModuleKind::saturation, 438, "Auto off at once under a mix falling across the block" },
        { ModuleKind::sx1, 690, "shorter crossfade: the shorter delay read frames still waiting for their window" },
        { ModuleKind::ds1, 665, "wide band on its way out at the old, hotter wet scale over new audio" },
        { ModuleKind::rm1, 921, "drive on a pace of its own beside the weights over a cancelling wet" },
        { ModuleKind::rm1, 979, "drive on a pace of its own beside the weights over a cancelling wet" },
        { ModuleKind::rm1, 642, "drive on a pace of its own beside the weights over a cancelling wet" },
        { ModuleKind::rm1, 980, "drive on a pace of its own beside the weights over a cancelling wet" },
        { ModuleKind::ax102, 866, "path switch took the levels at once under a mix still gliding down" },
        { ModuleKind::hx69, 832, "dry share a latency behind the input, the wet share 23.5 samples sooner" },
        { ModuleKind::dl88, 942, "stages switched off under a mix still gliding down" },
        { ModuleKind::te2, 698, "mix raised over a half fading out with the old, unheard wet" },
        { ModuleKind::cm5511, 676, "input raised at once under the detector's power average" },
        { ModuleKind::mq4, 1011, "EQ In on at once under a mix still gliding down" },
        { ModuleKind::vs212, 914, "mix lowered in 2 ms while the polarity glided through zero" },
        { ModuleKind::nv73, 966, "equaliser bands moved on the old frequencies' memories" },
        { ModuleKind::tb252, 886, "bands raised at once under a mix still gliding down" },
        { ModuleKind::tp610, 1139, "level lowered: the output stage's bias left where the hot drive put it" },
        { ModuleKind::tp610, 1204, "polarity through zero as a plain gain under a raised output" },
        { ModuleKind::tp610, 1249, "polarity through zero as a plain gain under a raised output" },
        { ModuleKind::ar4, 1188, "EQ In on: the pots and output glided on from the unheard setting" },
        { ModuleKind::dl88, 1096, "input lowered under a raised output: the response's hot history" },
        { ModuleKind::fc670, 1256, "lowered input: the tone sections' hot past under a raised output" },
        { ModuleKind::fc670, 1187, "lowered input: the tone sections' hot past under a raised output" },
        { ModuleKind::fc670, 1404, "lowered input: the tone sections' hot past under a raised output" },
        { ModuleKind::vs212, 1030, "mix lowered in 2 ms under a rising output over a flipped wet" },
        { ModuleKind::hg2, 1288, "pentode falling on 10 ms under a raised mix" },
        { ModuleKind::stardrift, 1104, "detector emphasis switched in on memories of seconds ago" },
        { ModuleKind::hx69, 1400, "gain lowered at once: new stage sections on the hot setting's memories" },
        { ModuleKind::hx69, 1418, "gain lowered at once: new stage sections on the hot setting's memories" },
        { ModuleKind::saturation, 1283, "character and tone at once under a mix falling across the block" },
        { ModuleKind::xc8, 1358, "harder ratio caught at once over the type high-pass's unreduced past" },
        { ModuleKind::te2, 1414, "halves switched out while their raised outputs glided up" },
        { ModuleKind::cx3, 1350, "mix lowered over a cancelling wet: dry share off the frames' crossfade" },
        { ModuleKind::fet76, 1480, "model change: the catch read through the cleared reduction went far too deep" },
        { ModuleKind::ar4, 1506, "polarity through zero as a plain gain under a lowered output and raised mix" },
        { ModuleKind::hg2, 1491, "mix lowered on the 10 ms glide under raised drives and output" },
        { ModuleKind::sk1, 1764, "drive lowered: the hot drive's grid-current bias under a rising make-up" },
        { ModuleKind::tp610, 2043, "level lowered: the colour bank's hot memories under a raised output" },
        { ModuleKind::mg4, 2101, "mix lowered on the 10 ms glide under a raised output" },
        { ModuleKind::tp610, 2149, "switch of curves: the dry share on its glide after the cancelling wet was gone" },
        { ModuleKind::dl88, 2479, "HF tilt raised at once under an output still falling" },
        { ModuleKind::nv73, 2553, "HF knob across its fits: the new sections under the old, gliding scale" },
        { ModuleKind::nv73, 985, "HF knob across its fits: a raised scale must not come in over a falling line gain" },
        { ModuleKind::pq1a, 2636, "switch move faded the old design out at the old knobs under a raised mix" },
        { ModuleKind::vodidu, 3037, "reduction caught at once: the emphasis rescaled without it" },
        { ModuleKind::compressor, 3334, "mix raised on the makeup's glide while the makeup fell" },
        { ModuleKind::rm1, 3364, "wet falling through zero: the drive's own pace left the dry it cancelled" },
        { ModuleKind::rm1, 3272, "drive raised into the tube's curve: the compression came with its last decibels" },
        { ModuleKind::tp610, 3618, "switch of curves: the output gain moved on the old curves' wet under the held mix" },
        { ModuleKind::ax102, 3455, "out of Thru: the unheard wet on its way met the mix's glide from none" },
        { ModuleKind::ds1, 3548, "detector band moved: its filters rang up from the old band's quiet past" },
        { ModuleKind::ax102, 3862, "out of Thru: the unheard levels glided down under the mix's glide from none" },
        { ModuleKind::dualComp, 3954, "raised drive's ramp: the drives between unreduced at trims near the old one's" },
        { ModuleKind::hg2, 3197, "voicing switch armed a second catch: the stages at its pace under the raised output" },
        { ModuleKind::rm1, 4048, "wet rising through zero: the drive on its own pace under the dry it cancels" },
        { ModuleKind::pq1a, 4327, "EQ In off: mix raised over the network fading out" },
        { ModuleKind::hg2, 4549, "triode raised under the pentode's catch met its widened swing" },
        { ModuleKind::rm1, 4841, "weight raised through zero while a lowered drive still stood hot" },
        { ModuleKind::cl13, 5258, "mix lowered on a straight glide under gains rising in decibels" },
        { ModuleKind::vodidu, 5468, "peak mode to the RMS one: the mean square rose from rest" },
        { ModuleKind::tp610, 5035, "drive raised into the stages' curves: the mix tied to the plain gain, not the heard wet" },
        { ModuleKind::tp610, 5976, "switch of curves: the mix at once while the raised gains still rose" },
        { ModuleKind::tp610, 8463, "switch of curves: the mix's tie from the cut must count the lowered output as gone" },
        { ModuleKind::tube1b, 6156, "switch let go of the element holding the loop: the other's low envelope at its attack" },
        { ModuleKind::sx1, 6199, "read fading out at the old delay played undecided frames at the new non-S level" },
        { ModuleKind::rm1, 7598, "wet falling through zero, tube compressing: the drive's own pace left the dry" },
        { ModuleKind::dualComp, 7793, "out of Out into Limit: the loop from no reduction at the catching attack" },
        { ModuleKind::vs212, 7839, "wet weight raised over a lowered input: the dry share it cancelled on the rising pace" },
        { ModuleKind::tl17, 8365, "faster attack at the same drive: the lighter reduction under a raised output" },
        { ModuleKind::bt2, 8868, "output lowered on the 12 ms glide under a mix raised from nearly none" },
        { ModuleKind::opto2a, 9148, "Limit switched on under a raised gain: its own dynamics' reduction at the cell's attack" },
        { ModuleKind::nv73, 10092, "out of Off: the hot unheard wet still in the chain at the new mix's glide" },
    };

    void PrintTo (const FoundBurst& b, std::ostream* os)
    {
        *os << moduleKindChoiceText (b.kind) << " seed " << b.seed;
    }

    std::string burstName (const ::testing::TestParamInfo<FoundBurst>& info)
    {
        std::string clean;
        for (const char* c = moduleKindChoiceText (info.param.kind); *c != 0; ++c)
            if (std::isalnum ((unsigned char) *c))
                clean += *c;
        return clean + "Seed" + std::to_string (info.param.seed);
    }
}

class RackKindJumps : public ::testing::TestWithParam<int>
{
};

TEST_P (RackKindJumps, EachJumpStaysNearTheSettingsAroundItAndSilenceFollowsSilence)
{
    const int kind = GetParam();
    playJumps (kind, seedBase() + kind);
}

INSTANTIATE_TEST_SUITE_P (Kinds, RackKindJumps, ::testing::ValuesIn (kindsWhere (false)), kindName);
INSTANTIATE_TEST_SUITE_P (DISABLED_BurstingKinds, RackKindJumps, ::testing::ValuesIn (kindsWhere (true)), kindName);

class RackKindFoundBursts : public ::testing::TestWithParam<FoundBurst>
{
};

TEST_P (RackKindFoundBursts, TheJumpsThatOnceBurstStayNearTheSettingsAroundThem)
{
    SCOPED_TRACE (GetParam().cause);
    playJumps (GetParam().kind, GetParam().seed);
}

INSTANTIATE_TEST_SUITE_P (Seeds, RackKindFoundBursts, ::testing::ValuesIn (foundBursts), burstName);

//==============================================================================
// Far past full scale a kind's output grows no faster than its input does, give or take
// a little: a saturator levels off, a compressor or an equaliser grows at most as its
// input does, and from +40 to +60 dBFS in every kind is past whatever knee it has (below
// it, a bay whose wet and dry parts cancel or an expander opening may rise some 10 dB
// faster over a decade). An engine whose fitted bend is a polynomial read beyond its
// range grows as its cube instead (the FC-670's colour took those 20 dB to some 40), and an
// earlier stage that lifts the program into such a bay blasts it far above any setting.
class RackKindLevels : public ::testing::TestWithParam<int>
{
};

TEST_P (RackKindLevels, TwentyDecibelsMoreInputFarPastFullScaleGiveAtMostTwentySixMore)
{
    const int kind = GetParam();
    for (int seed = 0; seed < 16; ++seed)
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);
        Bay bay (kind);
        juce::Random rng (seedBase() + 7919 * seed + kind);
        bay.jump (rng);
        float steady[2] {};
        for (int step = 0; step < 2; ++step)
            for (int b = 0; b < blocksPerSetting; ++b)
            {
                const float peak = bay.play (step == 0 ? 100.0f : 1000.0f);
                ASSERT_TRUE (std::isfinite (peak));
                if (b >= blocksPerSetting - measuredBlocks)
                    steady[step] = std::max (steady[step], peak);
            }
        if (steady[0] > silenceFloor)
            EXPECT_LE (steady[1], 20.0f * steady[0]) << "at +60 dBFS against " << steady[0] << " at +40 dBFS";
    }
}

INSTANTIATE_TEST_SUITE_P (Kinds, RackKindLevels, ::testing::ValuesIn (kindsWhere (false)), kindName);
