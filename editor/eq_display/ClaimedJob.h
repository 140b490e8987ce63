#pragma once

// A piece of a paint's work put on a thread pool, run once by whoever claims it first: a
// pool thread, or the caller that needs its result and finds it not started yet. A busy
// or stalled pool so delays nothing, and the result is the same either way.

#include <juce_core/juce_core.h>

#include <atomic>

class ClaimedJob : public juce::ThreadPoolJob
{
public:
    using juce::ThreadPoolJob::ThreadPoolJob;

    /** Queues the job. Not while the pool still holds it from an earlier start (finish
        first). */
    void start (juce::ThreadPool& owner)
    {
        claimed.store (false);
        done.store (false);
        owner.addJob (this, false);
    }

    /** Does the work on the calling thread unless someone claimed it; true when this call
        did. */
    bool runIfUnclaimed()
    {
        bool expected = false;
        if (! claimed.compare_exchange_strong (expected, true))
            return false;
        work();
        done.store (true);
        return true;
    }

    /** Returns once the work is done (here, when no pool thread had started it) and the
        pool has let go of the job, so that it may be started again or freed; true when
        the work was done here. */
    bool finish (juce::ThreadPool& owner)
    {
        const bool here = runIfUnclaimed();
        while (! done.load())
            juce::Thread::yield();
        while (! owner.removeJob (this, false, 0) && owner.contains (this))
            juce::Thread::yield();
        return here;
    }

protected:
    virtual void work() = 0;

private:
    JobStatus runJob() override
    {
        runIfUnclaimed();
        return jobHasFinished;
    }

    std::atomic<bool> claimed { false }, done { false };
};
