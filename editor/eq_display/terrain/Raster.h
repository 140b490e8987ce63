#pragma once

#include <juce_graphics/juce_graphics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace terrain
{
    /** One corner of a terrain triangle, in buffer pixels (pixel centres at integer + 0.5,
        y downwards). `depth` grows towards the viewer (the reciprocal of the camera
        distance); the colour is premultiplied by `alpha`; grid lines run where `gridU`
        crosses an integer, as strong as `lineWeight` (0 switches them off). */
    struct Vertex
    {
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
        float gridU = 0.0f, lineWeight = 0.0f;
    };

    class Raster;

    /** Triangles gathered apart from the raster, on any one thread, and added to a frame
        in one go (Raster::addTriangles), in the order they were offered: a mesh built in
        parts on several threads then stores exactly what one addTriangle after another
        would. Begin it after the frame's beginFrame. */
    class TriangleBatch
    {
    public:
        void begin (const Raster&);
        /** What Raster::addTriangle stores, kept here. */
        void addTriangle (const Vertex& a, const Vertex& b, const Vertex& c);
        /** Adds a batch's triangles after those stored so far. */
        void addTriangles (const TriangleBatch&);
        /** Runs task (0) .. task (count - 1) on the pool and the calling thread, each once,
            and returns when all are done (tasks the pool has not started by the time the
            caller's first is done are the caller's). Not while a render is under way. */
        void runTasks (int count, const std::function<void (int)>& task);
        size_t triangleCount() const noexcept { return triangles.size() / 3; }

    private:
        friend class Raster;
        int bufferW = 0, bufferH = 0;
        std::vector<Vertex> triangles;
        std::vector<int> rows;
        int minX = 0, minY = 0, maxX = -1, maxY = -1;
    };

    /** A small CPU triangle rasteriser for the 3D terrain: a depth buffer, colours and depth
        interpolated linearly in screen space, anti-aliased grid lines along `gridU`, an
        optional 2x supersample with a box filter down, and the rows of each frame split
        over a pool of its own in bands of about equal work, each band clearing what the
        last frame left in its rows, drawing and filtering them down. Only the region last
        drawn and the rows of the frame's dirty box are touched.

        Per frame, on one thread (the message thread): beginFrame, set lineColour, any
        number of addTriangle, one render. The pool threads only run inside render, each on
        rows of its own. */
    class Raster
    {
    public:
        /** The pool gets clamp(logical CPUs - 1, 1, 8) threads unless a count is given. */
        Raster();
        explicit Raster (int poolThreads);
        ~Raster();

        void beginFrame (int width, int height, int supersample);
        /** Stores the triangle unless it is degenerate, off the buffer or not finite
            (either winding fills). */
        void addTriangle (const Vertex& a, const Vertex& b, const Vertex& c);
        /** Adds a batch's triangles after those stored so far. */
        void addTriangles (const TriangleBatch&);
        /** Runs task (0) .. task (count - 1) on the pool and the calling thread, each once,
            and returns when all are done (tasks the pool has not started by the time the
            caller's first is done are the caller's). Not while a render is under way. */
        void runTasks (int count, const std::function<void (int)>& task);
        /** Rasterises the frame's triangles into the target (replaced when it is not an
            ARGB image of the target size) and returns the region of the target the frame
            wrote; the region written by the previous frame is cleared first. */
        juce::Rectangle<int> render (juce::Image& target);
        /** render in two halves: startRender hands the frame's bands after the first to the
            pool and returns at once, so the caller can draw something else meanwhile (not
            into the target, nor touching this raster); finishRender renders the caller's band
            and any the pool has not started, waits for the rest and returns what render
            returns. */
        void startRender (juce::Image& target);
        juce::Rectangle<int> finishRender();

        /** Every stored triangle, restricted to buffer rows firstRow .. endRow - 1. */
        void renderRows (int firstRow, int endRow) noexcept;
        void rasteriseTriangle (const Vertex& a, const Vertex& b, const Vertex& c, int firstRow, int endRow) noexcept;

        float lineColour[3] { 1.0f, 1.0f, 1.0f };

        // --- Read by tests and the caller -----------------------------------------------
        int bufferWidth() const noexcept { return bufferW; }
        int bufferHeight() const noexcept { return bufferH; }
        int supersampleFactor() const noexcept { return factor; }
        int poolThreads() const noexcept { return pool != nullptr ? pool->getNumThreads() : 0; }
        size_t triangleCount() const noexcept { return triangles.size() / 3; }
        /** The dirty box in buffer pixels; empty when maxY < minY. */
        struct Box { int minX = 0, minY = 0, maxX = -1, maxY = -1; };
        Box dirtyBox() const noexcept { return dirty; }
        /** Bands the caller took back from the pool and rendered itself in the last render
            (the pool had not started them by the time the caller's own band was done). */
        int bandsTakenBack() const noexcept { return takenBack; }

        /** Holds the pool's threads away from band jobs (tests: a stalled pool). */
        void stallPoolForTesting (bool stalled);

    private:
        friend class TriangleBatch;
        class BandJob;
        class TaskJob;

        /** The target pixels the 2x filter writes for a frame of buffer pixels. */
        juce::Rectangle<int> filteredRegion (juce::Rectangle<int> frame) const noexcept;
        /** The 2x box filter for target rows firstRow .. endRow - 1 of the written region. */
        void downFilterRows (int firstRow, int endRow) noexcept;
        /** Splits buffer rows top .. bottom - 1 into bands of about equal work (bandStart). */
        void splitBands (juce::Rectangle<int> frame, int top, int bottom, int bands);
        /** One band's share of a render: clear, draw, filter down. */
        void bandWork (int firstRow, int endRow) noexcept;

        int bufferW = 0, bufferH = 0, targetW = 0, targetH = 0, factor = 1;
        Box dirty;
        juce::Rectangle<int> previousFrame, written, bufferClear, targetClear;
        std::uint8_t* targetData = nullptr;
        int targetStride = 0;
        std::vector<float> depthBuffer;
        std::vector<std::uint32_t> colourBuffer;
        std::uint32_t* colourTarget = nullptr;
        int colourStride = 0;
        std::vector<Vertex> triangles;
        std::vector<int> triangleRows;          // first and last row of each stored triangle
        std::unique_ptr<juce::Image::BitmapData> targetPixels;
        std::pair<int, int> callerBand;
        bool rendering = false;
        std::vector<double> rowCost;
        std::vector<int> bandStart;
        std::vector<std::unique_ptr<BandJob>> jobs;
        std::vector<std::unique_ptr<TaskJob>> taskJobs;
        std::atomic<bool> stalled { false };
        int takenBack = 0;
        std::unique_ptr<juce::ThreadPool> pool;

        JUCE_DECLARE_NON_COPYABLE (Raster)
    };
}
