/*
 * Runs kernel builds on one thread that starts with the first background submit and sleeps until a
 * job waits. A job moves from the queued slot to the running state and, when its build succeeds,
 * into the finished slot, where it overwrites an uncollected older result. `mutex` covers that
 * hand-over and `builderMutex` the build itself, which the thread does with `mutex` released.
 */
#include "processor/LinearKernelWorker.h"

LinearKernelWorker::~LinearKernelWorker()
{
    stop();
}

void LinearKernelWorker::stop()
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        quit = true;
        queued.reset();
        // Set under the lock so that run() cannot clear it afterwards: it resets the flag only
        // once it has seen quit false under the same lock.
        cancelRunning.store (true);
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

std::unique_ptr<LinearKernelBuild> LinearKernelWorker::buildNow (const LinearKernelJob& job)
{
    std::lock_guard<std::mutex> lock (builderMutex);
    auto build = std::make_unique<LinearKernelBuild>();
    if (! builder.build (job.request, build->kernels, &cancelRunning))
        return nullptr;
    buildCount.fetch_add (1);
    build->hash = job.hash;
    build->generation = job.generation;
    build->length = job.request.length;
    build->inKernel = job.inKernel;
    return build;
}

void LinearKernelWorker::submit (std::unique_ptr<LinearKernelJob> job)
{
    if (job == nullptr)
        return;

    if (! background)
    {
        auto build = buildNow (*job);
        std::lock_guard<std::mutex> lock (mutex);
        if (build != nullptr)
            finished = std::move (build);
        return;
    }

    {
        std::lock_guard<std::mutex> lock (mutex);
        if (quit)
            return;
        // A build for an earlier preparation can never be loaded: stop it early.
        if (running && runningGeneration != job->generation)
            cancelRunning.store (true);
        queued = std::move (job);
        if (! thread.joinable())
            thread = std::thread ([this] { run(); });
    }
    wake.notify_one();
}

bool LinearKernelWorker::isBuilding (std::uint64_t hash, std::uint64_t generation) const
{
    std::lock_guard<std::mutex> lock (mutex);
    if (running && runningHash == hash && runningGeneration == generation)
        return true;
    return queued != nullptr && queued->hash == hash && queued->generation == generation;
}

std::unique_ptr<LinearKernelBuild> LinearKernelWorker::takeFinished()
{
    std::lock_guard<std::mutex> lock (mutex);
    return std::move (finished);
}

void LinearKernelWorker::waitUntilIdle()
{
    std::unique_lock<std::mutex> lock (mutex);
    idle.wait (lock, [this] { return quit || (! running && queued == nullptr); });
}

void LinearKernelWorker::run()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        wake.wait (lock, [this] { return quit || queued != nullptr; });
        if (quit)
            break;

        auto job = std::move (queued);
        running = true;
        runningHash = job->hash;
        runningGeneration = job->generation;
        // Cleared while the lock is held, so a cancel meant for the previous job is not carried
        // over, while one sent after the unlock reaches this build.
        cancelRunning.store (false);
        lock.unlock();

        auto build = buildNow (*job);

        lock.lock();
        running = false;
        if (build != nullptr && ! quit)
            finished = std::move (build);
        // Waiters are woken only when no newer job arrived during the build; otherwise the loop
        // takes that job next.
        if (queued == nullptr)
            idle.notify_all();
    }
    running = false;
    idle.notify_all();
}
