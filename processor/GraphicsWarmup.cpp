/*
 * Creates a tiny native image on a separate thread, unless TAVI_NO_GFX_WARMUP holds a non-empty
 * value, and hands out one shared holder that lives as long as somebody keeps it.
 */
#include "processor/GraphicsWarmup.h"

#include <cstdlib>
#include <mutex>

TaviGfxWarmup::TaviGfxWarmup()
{
    if (const char* off = std::getenv ("TAVI_NO_GFX_WARMUP"); off != nullptr && *off != 0)
        return;

    thread = std::thread ([this]
    {
        image = juce::Image (juce::Image::ARGB, 4, 4, true, juce::NativeImageType());
    });
    startedWarmupThread = true;
}

TaviGfxWarmup::~TaviGfxWarmup()
{
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

std::shared_ptr<TaviGfxWarmup> acquireGraphicsWarmup()
{
    static std::mutex lock;
    // A weak pointer, so this cache keeps no holder alive by itself.
    static std::weak_ptr<TaviGfxWarmup> current;

    std::lock_guard<std::mutex> guard (lock);
    if (auto alive = current.lock())
        return alive;

    auto created = std::make_shared<TaviGfxWarmup>();
    current = created;
    return created;
}
