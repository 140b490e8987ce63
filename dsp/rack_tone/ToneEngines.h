#pragma once

#define TAVI_RACK_KIND_ENGINE_HEADERS
#include "dsp/rack/RackKindList.h"
#undef TAVI_RACK_KIND_ENGINE_HEADERS

#include <memory>

/** The tone engine records of one bay, held by value in its RackSlotState: one per kind
    of the list kept in the tone engines, in kind order, named as its engine. */
struct ToneEngines
{
#define TAVI_TONE_RECORD_OF_KIND(kind, engine, Unit, home, ...) TAVI_TONE_RECORD_IN_##home (engine, Unit)
#define TAVI_TONE_RECORD_IN_tone(engine, Unit) Unit##Engine engine;
#define TAVI_TONE_RECORD_IN_record(engine, Unit)
#define TAVI_TONE_RECORD_IN_channel(engine, Unit)
    TAVI_RACK_KINDS (TAVI_SKIP_KIND, TAVI_TONE_RECORD_OF_KIND)
#undef TAVI_TONE_RECORD_OF_KIND
#undef TAVI_TONE_RECORD_IN_tone
#undef TAVI_TONE_RECORD_IN_record
#undef TAVI_TONE_RECORD_IN_channel
};

/** A bay's tone engines, held apart from its record: together they are some hundreds of
    kilobytes of filter state, which only a bay that holds a tone kind needs. A record made
    on its own has them from the start; the rack's records make them on the message thread
    for a tone kind and give them back for any other (RackSlotState's "without tone
    engines" form). While there are none, the tone dispatch stands in for the kind. */
class ToneEnginesHolder
{
public:
    struct Empty {};

    ToneEnginesHolder() : engines (std::make_unique<ToneEngines>()) {}
    explicit ToneEnginesHolder (Empty) noexcept {}

    /** Makes them, each as constructed, when there are none (message thread; allocates). */
    void make()
    {
        if (engines == nullptr)
            engines = std::make_unique<ToneEngines>();
    }
    /** Gives them back (message thread, while the audio thread runs none of them). */
    void release() noexcept { engines.reset(); }

    explicit operator bool() const noexcept { return engines != nullptr; }
    ToneEngines* operator->() noexcept { return engines.get(); }
    const ToneEngines* operator->() const noexcept { return engines.get(); }
    ToneEngines& operator*() noexcept { return *engines; }

private:
    std::unique_ptr<ToneEngines> engines;
};
