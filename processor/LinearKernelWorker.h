#pragma once

#include "dsp/eq/LinearPhaseKernel.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

/** One linear-phase kernel to build: the snapshot of its inputs, the configuration hash
    it answers, the preparation it belongs to and the bands it carries. */
struct LinearKernelJob
{
    LinearKernelRequest request;
    std::uint64_t hash = 0;
    std::uint64_t generation = 0;
    std::array<bool, 100> inKernel {};
};

/** A finished build: the job's identity and the kernels, ready to be loaded. */
struct LinearKernelBuild
{
    std::uint64_t hash = 0;
    std::uint64_t generation = 0;
    int length = 0;                      // N
    std::array<bool, 100> inKernel {};
    PhaseKernelSet kernels;
};

/** Builds linear-phase kernels away from the message thread.

    At the finest resolutions a build transforms up to four spectra of half a million
    points and evaluates every band's analog response on a grid of 131073 bins, which
    takes longer than an editor frame; done on the message thread it would freeze the
    user interface while a band is dragged. The timer hands a job over and goes on; the
    worker thread builds it and leaves the result for the timer to collect and load on a
    later tick. Only the newest waiting job is kept: a job queued behind a running one is
    replaced by a newer one, so a drag never builds a backlog.

    In inline mode (`setBackground (false)`) a submitted job is built at once on the
    caller's thread, which keeps the timer's steps fully deterministic. */
class LinearKernelWorker
{
public:
    LinearKernelWorker() = default;
    ~LinearKernelWorker();

    LinearKernelWorker (const LinearKernelWorker&) = delete;
    LinearKernelWorker& operator= (const LinearKernelWorker&) = delete;

    void setBackground (bool shouldBuildInBackground) noexcept { background = shouldBuildInBackground; }
    bool isBackground() const noexcept { return background; }

    /** Queues a job (replacing a queued one that has not started), or builds it now in
        inline mode. A running build of another preparation is abandoned. */
    void submit (std::unique_ptr<LinearKernelJob> job);

    /** Whether a job of this hash and preparation is queued or being built. */
    bool isBuilding (std::uint64_t hash, std::uint64_t generation) const;

    /** The newest finished build, or none; a successful build only. */
    std::unique_ptr<LinearKernelBuild> takeFinished();

    /** Blocks until nothing is queued or running (tests, and the processor's end). */
    void waitUntilIdle();

    /** Abandons a build under way and ends the thread; nothing is built after it. The
        processor's end calls it before its tables go; the destructor calls it too. */
    void stop();

    /** Builds a job on the caller's thread, after any build under way. */
    std::unique_ptr<LinearKernelBuild> buildNow (const LinearKernelJob& job);

    /** How many builds have completed so far (the timer's change detection shows in it). */
    int completedBuilds() const noexcept { return buildCount.load(); }

private:
    void run();

    bool background = true;
    LinearPhaseKernelBuilder builder;
    std::mutex builderMutex;        // one build at a time on the builder's caches

    mutable std::mutex mutex;       // guards everything below
    std::condition_variable wake, idle;
    std::unique_ptr<LinearKernelJob> queued;
    bool running = false;
    std::uint64_t runningHash = 0, runningGeneration = 0;
    std::unique_ptr<LinearKernelBuild> finished;
    bool quit = false;
    std::atomic<bool> cancelRunning { false };
    std::atomic<int> buildCount { 0 };
    std::thread thread;
};
