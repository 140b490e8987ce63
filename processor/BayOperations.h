#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "dsp/rack/ModuleKinds.h"

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <utility>

/** The bay operations: place, insert, clear, move and swap rack modules, and the add,
    remove and reorder actions of the INSTANCES list. They change the bays only by writing
    bay parameters, each write one host change gesture (begin, set value notifying the host,
    end), so the host and the undo history see every write and the audio thread picks the
    new values up through the parameters. Message thread only.

    Bays are 0-based (0..7). A module occupies its first bay and, for a two-unit kind, the
    next bay too, whose "type" stays 0; all of a module's parameters live on its first bay.
    The parameters are looked up by ID once, at construction; one the tree lacks is
    skipped. Refusals return -1 or false and write nothing.

    The many writes of one operation can be made a single undo step: setTransactionHooks
    gives a begin and an end that every multi-write operation calls around its writes (and
    only when it writes at all). Nested operations nest their calls. */
class BayOperations
{
public:
    static constexpr int numBays = 8;

    explicit BayOperations (juce::AudioProcessorValueTreeState& tree);

    void setTransactionHooks (std::function<void()> begin, std::function<void()> end);

    /** Called once an operation's writes are all made and the audio thread reads them
        whole again (as the outermost operation ends, after writeGeneration): the owner
        hands over there what the bays' new values need, rather than at a later tick. */
    void setWritesDoneHook (std::function<void()> done);

    /** The bay's kind from its "type" value (0 outside 0..7). */
    int bayKind (int bay) const;

    /** The bay itself when it holds a module, the bay to its left when that one holds a
        two-unit module reaching over it, else -1 (also for a bay outside 0..7). */
    int findBayOwner (int bay) const;

    /** 2 for a two-unit module with room to its right (not bay 7, next bay empty), else 1. */
    int bayUnitCount (int bay) const;

    bool canPlaceModule (int bay, int kind) const;

    /** One gesture on the bay's parameter: its default when useDefault, else the plain
        value snapped to the parameter's range. */
    void setBayParameter (int bay, const char* suffix, float value, bool useDefault);

    /** One gesture per pair, in order. */
    void applyBayValues (int bay, std::initializer_list<std::pair<const char*, float>> values);

    /** Every parameter of the module that owns the bay back to its default. */
    void clearBay (int bay);

    /** Into a free bay, with the kind's starting values; returns the bay or -1. */
    int insertModuleWithDefaults (int bay, int kind);

    /** Into a free bay, or in place of the module that owns it (starting at that module's
        first bay); returns the bay used or -1. */
    int placeModuleInBay (int bay, int kind);

    /** Exchanges every parameter of the two bays, "type" first. */
    void swapBays (int a, int b);

    /** Moves a module to another bay, or exchanges it with a module of the same width that
        starts there. */
    bool moveModuleToBay (int from, int to);

    /** The INSTANCES list: the gap-free run of occupied bays from bay 0. Each instance is
        one bay there, whatever its width in the rack. */
    int instanceCount() const;
    int addInstance (int kind);
    void removeInstance (int index);
    void moveInstance (int from, int to);

    /** The parameter of a bay and suffix, or null when the tree has none. */
    juce::RangedAudioParameter* parameter (int bay, int suffixIndex) const;

    /** Odd while an operation writes its values, raised by one as it starts and as it
        ends: the audio thread keeps each bay's last whole set of values meanwhile, so
        that no block runs a half-moved bay (a kind on another module's settings). */
    std::atomic<unsigned> writeGeneration { 0 };

private:
    struct Transaction;

    void write (juce::RangedAudioParameter*, float normalised);
    void writePlain (juce::RangedAudioParameter*, float plain);
    void resetBay (int bay);
    void swapBaysWithoutTransaction (int a, int b);
    int insertWithoutTransaction (int bay, int kind);

    std::array<std::array<juce::RangedAudioParameter*, bayParamSuffixCount>, numBays> params {};
    std::function<void()> beginHook, endHook, writesDoneHook;
    mutable int transactionDepth = 0;
};
