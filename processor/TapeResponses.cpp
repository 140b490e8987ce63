#include "processor/TapeResponses.h"

#include "dsp/eq/MinPhaseKernelCache.h"
#include "dsp/rack_tone/EmbeddedData.h"
#include "dsp/rack_tone/Ox15Engine.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace
{
    /** The build's thread, joined when the process (or the library) ends, so that it never
        outlives the tables and the kernel cache it reads and fills. */
    struct Builder
    {
        ~Builder() { join(); }

        void join()
        {
            std::thread running;
            {
                const std::lock_guard<std::mutex> guard (lock);
                running = std::move (thread);
            }
            if (running.joinable())
                running.join();
        }

        std::mutex lock;
        std::thread thread;
        bool started = false;
    };

    Builder& builder()
    {
        // What the build reads and fills is made before the builder, so that it is
        // destroyed after the builder's end has joined the thread.
        oxtbTables();
        MinPhaseKernelCache::instance();
        static Builder instance;
        return instance;
    }
}

namespace tapeResponses
{
    bool ready() noexcept
    {
        return ox15MinimumPhase() != nullptr;
    }

    void requestInBackground()
    {
        if (ready())
            return;
        auto& b = builder();
        const std::lock_guard<std::mutex> guard (b.lock);
        if (b.started)
            return;
        try
        {
            b.thread = std::thread ([] { ox15PublishMinimumPhase(); });
            b.started = true;
        }
        catch (const std::system_error&)
        {
            // No thread to be had now: the next tick asks again.
        }
    }

    void makeNow()
    {
        // A build under way on the builder's thread is waited for inside.
        ox15PublishMinimumPhase();
    }

    void waitUntilMade()
    {
        auto& b = builder();
        bool started = false;
        {
            const std::lock_guard<std::mutex> guard (b.lock);
            started = b.started;
        }
        b.join();
        if (started)
            makeNow();   // returns at once once published; waits out a build another caller joined
    }
}
