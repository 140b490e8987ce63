#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <thread>

/** Brings the platform graphics stack up on a background thread, so that the first
    editor opening of a process does not pay for it. One holder per process, shared by
    every processor alive at the time. */
struct TaviGfxWarmup
{
    TaviGfxWarmup();
    ~TaviGfxWarmup();

    TaviGfxWarmup (const TaviGfxWarmup&) = delete;
    TaviGfxWarmup& operator= (const TaviGfxWarmup&) = delete;

    /** True when the constructor started a warm-up thread. */
    bool startedThread() const noexcept { return startedWarmupThread; }

    std::thread thread;
    juce::Image image;

private:
    bool startedWarmupThread = false;
};

/** The process-wide holder: the living one, or a new one when none is alive. */
std::shared_ptr<TaviGfxWarmup> acquireGraphicsWarmup();
