// The terrain's triangle rasteriser: the frame's buffers and dirty box, the triangle
// filler with its grid lines, the bands of rows on the pool (which the caller takes back
// when the pool is slow to start them) and the 2x box filter.

#include "editor/eq_display/terrain/Raster.h"

#include "editor/eq_display/ClaimedJob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace terrain
{
    namespace
    {
        int defaultPoolThreads()
        {
            return std::clamp (juce::SystemStats::getNumCpus() - 1, 1, 8);
        }

        /** floor or ceil of a value, kept inside lo..hi before it becomes an int (not a
            number gives lo). Inline: this runs for every row of every triangle. */
        int clampedFloor (double v, int lo, int hi) noexcept
        {
            if (! (v > (double) lo))
                return lo;
            if (! (v < (double) hi))
                return hi;
            const int t = (int) v;                       // towards zero
            return (double) t > v ? t - 1 : t;
        }
        int clampedCeil (double v, int lo, int hi) noexcept
        {
            if (! (v > (double) lo))
                return lo;
            if (! (v < (double) hi))
                return hi;
            const int t = (int) v;
            return (double) t < v ? t + 1 : t;
        }

        bool finite (const Vertex& v) noexcept
        {
            return std::isfinite (v.x) && std::isfinite (v.y) && std::isfinite (v.depth);
        }

        /** A colour channel as a byte: rounded, 0 when negative (or not a number), never
            above the alpha byte, so the pixel stays validly premultiplied. */
        int channelByte (double c, int alphaByte) noexcept
        {
            // max (0, min (v, 255)) is 0 for a value that is not a number, without a branch.
            return std::min ((int) std::max (0.0, std::min (c * 255.0 + 0.5, 255.0)), alphaByte);
        }

        /** The integer nearest to a value, halves away from zero (without a library call:
            this runs for every lined pixel). Values beyond 2^52 are whole already. */
        double nearestWhole (double v) noexcept
        {
            if (! (std::abs (v) < 4.0e15))
                return v;
            const double t = (double) (long long) v;           // towards zero
            const double f = v - t;
            return f >= 0.5 ? t + 1.0 : f <= -0.5 ? t - 1.0 : t;
        }

        int alphaByteOf (double a) noexcept
        {
            return (int) std::max (0.0, std::min (a * 255.0 + 0.5, 255.0));
        }
    }

    // --- Band jobs ---------------------------------------------------------------------------

    /** One band of rows on the pool. Whoever claims the band first renders it: a pool
        thread, or the caller once its own band is done. */
    class Raster::BandJob : public ClaimedJob
    {
    public:
        BandJob (Raster& r, int first, int end) : ClaimedJob ("terrain"), raster (r), firstRow (first), endRow (end) {}

        Raster& raster;
        const int firstRow, endRow;

    private:
        void work() override { raster.bandWork (firstRow, endRow); }
    };

    namespace
    {
        /** Keeps one pool thread busy while the stall flag is set (tests). */
        class StallJob : public juce::ThreadPoolJob
        {
        public:
            StallJob (std::atomic<bool>& f, std::atomic<int>& s) : juce::ThreadPoolJob ("stall"), flag (f), started (s) {}
            JobStatus runJob() override
            {
                started.fetch_add (1);
                while (flag.load())
                    juce::Thread::sleep (1);
                return jobHasFinished;
            }
            std::atomic<bool>& flag;
            std::atomic<int>& started;
        };
    }

    // --- Life ---------------------------------------------------------------------------------

    Raster::Raster() : Raster (defaultPoolThreads()) {}

    Raster::Raster (int poolThreads)
        : pool (std::make_unique<juce::ThreadPool> (std::clamp (poolThreads, 1, 8)))
    {
    }

    Raster::~Raster()
    {
        stalled.store (false);
        if (rendering)
            finishRender();
        pool->removeAllJobs (true, 2000);
        pool.reset();
    }

    void Raster::stallPoolForTesting (bool stall)
    {
        static std::atomic<int> started { 0 };
        if (stall == stalled.load())
            return;
        stalled.store (stall);
        if (! stall)
            return;
        started.store (0);
        const int n = pool->getNumThreads();
        for (int i = 0; i < n; ++i)
            pool->addJob (new StallJob (stalled, started), true);
        while (started.load() < n)
            juce::Thread::yield();
    }

    // --- Frame ----------------------------------------------------------------------------------

    void Raster::beginFrame (int width, int height, int supersample)
    {
        if (rendering)
            finishRender();
        const int f = supersample >= 2 ? 2 : 1;
        const int bw = std::max (1, width * f), bh = std::max (1, height * f);
        if (bw != bufferW || bh != bufferH || f != factor)
        {
            bufferW = bw;
            bufferH = bh;
            depthBuffer.assign ((size_t) bw * (size_t) bh, 0.0f);
            if (f == 2)
                colourBuffer.assign ((size_t) bw * (size_t) bh, 0u);
            else
                std::vector<std::uint32_t>().swap (colourBuffer);
            previousFrame = {};
            written = {};
            bufferClear = {};
        }
        // The region the last frame drew is cleared by the bands of the next render, each
        // its own rows.
        bufferClear = previousFrame;
        targetW = std::max (1, width);
        targetH = std::max (1, height);
        factor = f;
        triangles.clear();
        triangleRows.clear();
        dirty = { bufferW, bufferH, -1, -1 };
    }

    namespace
    {
        /** Stores a triangle unless it is degenerate, off a buffer of w x h or not finite,
            with the rows it can reach, and grows the dirty box to hold it. */
        void storeTriangle (const Vertex& a, const Vertex& b, const Vertex& c, int bufferW, int bufferH, std::vector<Vertex>& triangles,
                            std::vector<int>& rows, int& boxMinX, int& boxMinY, int& boxMaxX, int& boxMaxY)
        {
            // A position that is not a number passes every test below: drop it first.
            if (! finite (a) || ! finite (b) || ! finite (c))
                return;
            const double area = ((double) c.y - a.y) * ((double) b.x - a.x) - ((double) b.y - a.y) * ((double) c.x - a.x);
            if (! (std::abs (area) >= 1.0e-6))
                return;
            const double minX = std::min ({ a.x, b.x, c.x }), maxX = std::max ({ a.x, b.x, c.x });
            const double minY = std::min ({ a.y, b.y, c.y }), maxY = std::max ({ a.y, b.y, c.y });
            if (maxX < 0.0 || maxY < 0.0 || minX > bufferW || minY > bufferH)
                return;
            triangles.push_back (a);
            triangles.push_back (b);
            triangles.push_back (c);
            // The rows whose pixel centres the triangle can reach, for the bands to skip it fast.
            rows.push_back (clampedCeil (minY - 0.5, -1, bufferH));
            rows.push_back (clampedFloor (maxY - 0.5, -1, bufferH));
            boxMinX = std::min (boxMinX, clampedFloor (minX, 0, bufferW - 1));
            boxMaxX = std::max (boxMaxX, clampedCeil (maxX, 0, bufferW - 1));
            boxMinY = std::min (boxMinY, clampedFloor (minY, 0, bufferH - 1));
            boxMaxY = std::max (boxMaxY, clampedCeil (maxY, 0, bufferH - 1));
        }
    }

    void Raster::addTriangle (const Vertex& a, const Vertex& b, const Vertex& c)
    {
        storeTriangle (a, b, c, bufferW, bufferH, triangles, triangleRows, dirty.minX, dirty.minY, dirty.maxX, dirty.maxY);
    }

    void TriangleBatch::begin (const Raster& r)
    {
        bufferW = r.bufferW;
        bufferH = r.bufferH;
        triangles.clear();
        rows.clear();
        minX = bufferW;
        minY = bufferH;
        maxX = maxY = -1;
    }

    void TriangleBatch::addTriangle (const Vertex& a, const Vertex& b, const Vertex& c)
    {
        storeTriangle (a, b, c, bufferW, bufferH, triangles, rows, minX, minY, maxX, maxY);
    }

    void Raster::addTriangles (const TriangleBatch& batch)
    {
        jassert (batch.bufferW == bufferW && batch.bufferH == bufferH);
        if (batch.triangles.empty() || batch.bufferW != bufferW || batch.bufferH != bufferH)
            return;
        triangles.insert (triangles.end(), batch.triangles.begin(), batch.triangles.end());
        triangleRows.insert (triangleRows.end(), batch.rows.begin(), batch.rows.end());
        dirty.minX = std::min (dirty.minX, batch.minX);
        dirty.minY = std::min (dirty.minY, batch.minY);
        dirty.maxX = std::max (dirty.maxX, batch.maxX);
        dirty.maxY = std::max (dirty.maxY, batch.maxY);
    }

    /** One task of runTasks on the pool; whoever claims it first runs it. */
    class Raster::TaskJob : public ClaimedJob
    {
    public:
        TaskJob() : ClaimedJob ("terrain task") {}

        /** Only while the pool does not hold the job. */
        void prepare (const std::function<void (int)>& t, int i)
        {
            task = &t;
            index = i;
        }

    private:
        void work() override { (*task) (index); }

        const std::function<void (int)>* task = nullptr;
        int index = 0;
    };

    void Raster::runTasks (int count, const std::function<void (int)>& task)
    {
        jassert (! rendering);
        if (count <= 0)
            return;
        // The jobs are kept from call to call: a frame's hand-over allocates nothing.
        while (taskJobs.size() < (size_t) (count - 1))
            taskJobs.push_back (std::make_unique<TaskJob>());
        for (int i = 1; i < count; ++i)
        {
            auto* job = taskJobs[(size_t) (i - 1)].get();
            job->prepare (task, i);
            job->start (*pool);
        }
        task (0);
        for (int i = 1; i < count; ++i)
            taskJobs[(size_t) (i - 1)]->finish (*pool);
    }

    juce::Rectangle<int> Raster::render (juce::Image& target)
    {
        startRender (target);
        return finishRender();
    }

    void Raster::startRender (juce::Image& target)
    {
        jassert (! rendering);
        if (! target.isValid() || target.getFormat() != juce::Image::ARGB || target.getWidth() != targetW || target.getHeight() != targetH)
        {
            target = juce::Image (juce::Image::ARGB, targetW, targetH, true, juce::SoftwareImageType());
            written = {};
        }

        const juce::Rectangle<int> frame = dirty.maxY < dirty.minY || dirty.maxX < dirty.minX
            ? juce::Rectangle<int>()
            : juce::Rectangle<int> (dirty.minX, dirty.minY, dirty.maxX - dirty.minX + 1, dirty.maxY - dirty.minY + 1);
        previousFrame = frame;

        targetPixels = std::make_unique<juce::Image::BitmapData> (target, juce::Image::BitmapData::readWrite);
        targetClear = written.getIntersection ({ 0, 0, targetW, targetH });
        targetData = targetPixels->data;
        targetStride = targetPixels->lineStride;

        if (factor == 1)
        {
            colourTarget = reinterpret_cast<std::uint32_t*> (targetPixels->data);
            colourStride = targetPixels->lineStride / 4;
            written = frame;
        }
        else
        {
            colourTarget = colourBuffer.data();
            colourStride = bufferW;
            written = filteredRegion (frame);
        }

        // The rows with anything to do: last frame's pixels to clear, this frame's to draw.
        int top = bufferH, bottom = 0;
        for (const auto& r : { frame, bufferClear, targetClear * factor })
            if (! r.isEmpty())
            {
                top = std::min (top, r.getY());
                bottom = std::max (bottom, r.getBottom());
            }
        top = std::max (0, top - top % factor);
        bottom = std::min (bufferH, bottom + (factor - bottom % factor) % factor);

        takenBack = 0;
        rendering = true;
        callerBand = {};
        if (bottom > top)
        {
            const int threads = pool->getNumThreads();
            const int bands = std::clamp (threads + 1, 1, 16);
            splitBands (frame, top, bottom, bands);
            // The first band is the caller's, queued last: while the caller draws something
            // else, a pool thread that is done early takes it.
            for (int k = 1; k <= bands; ++k)
            {
                const int i = k % bands;
                const int first = bandStart[(size_t) i], end = bandStart[(size_t) i + 1];
                if (end <= first)
                    continue;
                jobs.push_back (std::make_unique<BandJob> (*this, first, end));
                jobs.back()->start (*pool);
                if (i == 0)
                    callerBand = { first, end };
            }
        }
    }

    juce::Rectangle<int> Raster::finishRender()
    {
        if (! rendering)
            return {};
        // The caller's own band, queued last, unless a pool thread took it first.
        BandJob* own = callerBand.first < callerBand.second ? jobs.back().get() : nullptr;
        jassert (own == nullptr || (own->firstRow == callerBand.first && own->endRow == callerBand.second));
        if (own != nullptr)
            own->runIfUnclaimed();

        // Bands the pool has not started by now are the caller's: a busy or stalled pool
        // delays nothing and the picture is the same.
        for (auto& job : jobs)
            if (job.get() != own && job->runIfUnclaimed())
                ++takenBack;
        // A job is freed only once it is done and the pool has let go of it.
        for (auto& job : jobs)
            job->finish (*pool);
        jobs.clear();

        rendering = false;
        callerBand = {};
        bufferClear = targetClear = {};
        colourTarget = nullptr;
        targetData = nullptr;
        targetPixels.reset();
        return written;
    }

    void Raster::bandWork (int first, int end) noexcept
    {
        // Buffer rows first .. end - 1 (whole target rows at 2x): clear what the last frame
        // left there, draw, and filter the band's rows down into the target.
        for (int y = std::max (first, bufferClear.getY()); y < std::min (end, bufferClear.getBottom()); ++y)
        {
            const size_t row = (size_t) y * (size_t) bufferW + (size_t) bufferClear.getX();
            std::fill_n (depthBuffer.begin() + (std::ptrdiff_t) row, bufferClear.getWidth(), 0.0f);
            if (factor == 2)
                std::fill_n (colourBuffer.begin() + (std::ptrdiff_t) row, bufferClear.getWidth(), 0u);
        }
        const int t0 = first / factor, t1 = end / factor;
        for (int y = std::max (t0, targetClear.getY()); y < std::min (t1, targetClear.getBottom()); ++y)
            std::memset (targetData + (size_t) y * (size_t) targetStride + (size_t) targetClear.getX() * 4, 0,
                         (size_t) targetClear.getWidth() * 4);
        renderRows (first, end);
        if (factor == 2)
            downFilterRows (std::max (t0, written.getY()), std::min (t1, written.getBottom()));
    }

    void Raster::splitBands (juce::Rectangle<int> frame, int top, int bottom, int bands)
    {
        // Each row costs about the width of the triangles crossing it plus a little for each
        // one: the bands get equal shares of that, so a mesh bunched in a few rows still
        // spreads over the whole pool.
        const int height = bottom - top;
        rowCost.assign ((size_t) height + 1, 0.0);
        const size_t n = triangles.size();
        for (size_t t = 0; t + 2 < n; t += 3)
        {
            const Vertex& a = triangles[t];
            const Vertex& b = triangles[t + 1];
            const Vertex& c = triangles[t + 2];
            const int r0 = std::max (top, triangleRows[t / 3 * 2]);
            const int r1 = std::min (bottom - 1, triangleRows[t / 3 * 2 + 1]);
            if (r1 < r0)
                continue;
            const double w = std::min ((double) bufferW, (double) std::max ({ a.x, b.x, c.x }) - std::min ({ a.x, b.x, c.x })) * 0.5 + 4.0;
            rowCost[(size_t) (r0 - top)] += w;
            rowCost[(size_t) (r1 + 1 - top)] -= w;
        }
        // Clearing a row is cheap beside drawing it.
        auto clearCost = [&] (int y)
        {
            double c = 0.0;
            if (y >= bufferClear.getY() && y < bufferClear.getBottom())
                c += bufferClear.getWidth() * (factor == 2 ? 0.1 : 0.05);
            if (y / factor >= targetClear.getY() && y / factor < targetClear.getBottom())
                c += targetClear.getWidth() * 0.05 / factor;
            return c;
        };
        double total = 0.0, running = 0.0;
        for (int r = 0; r < height; ++r)
        {
            running += rowCost[(size_t) r];
            rowCost[(size_t) r] = std::max (running, 0.0) + 1.0 + clearCost (top + r);
            total += rowCost[(size_t) r];
        }
        juce::ignoreUnused (frame);

        bandStart.assign ((size_t) bands + 1, bottom);
        bandStart[0] = top;
        double sum = 0.0;
        int row = 0;
        for (int i = 1; i < bands; ++i)
        {
            // At least one row a band while rows last.
            const int minEnd = std::min (height, bandStart[(size_t) i - 1] - top + 1);
            const int maxEnd = std::max (minEnd, height - (bands - i));
            const double goal = total * (double) i / (double) bands;
            while (row < minEnd || (row < maxEnd && sum + 0.5 * rowCost[(size_t) row] < goal))
                sum += rowCost[(size_t) row++];
            // At 2x a band holds whole target rows (top is even).
            while (row % factor != 0 && row < height)
                sum += rowCost[(size_t) row++];
            bandStart[(size_t) i] = top + row;
        }
    }

    juce::Rectangle<int> Raster::filteredRegion (juce::Rectangle<int> frame) const noexcept
    {
        if (frame.isEmpty())
            return {};
        // Odd positions and sizes round outwards to whole target pixels.
        const int x0 = std::max (0, frame.getX() / 2), y0 = std::max (0, frame.getY() / 2);
        const int x1 = std::min (targetW, (frame.getRight() + 1) / 2), y1 = std::min (targetH, (frame.getBottom() + 1) / 2);
        if (x1 <= x0 || y1 <= y0)
            return {};
        return { x0, y0, x1 - x0, y1 - y0 };
    }

    void Raster::downFilterRows (int firstRow, int endRow) noexcept
    {
        const int x0 = written.getX(), x1 = written.getRight();
        for (int i = firstRow; i < endRow; ++i)
        {
            const std::uint32_t* top = colourBuffer.data() + (size_t) (2 * i) * (size_t) bufferW;
            const std::uint32_t* bottom = top + bufferW;
            auto* out = reinterpret_cast<std::uint32_t*> (targetData + (size_t) i * (size_t) targetStride);
            for (int j = x0; j < x1; ++j)
            {
                const std::uint32_t p[4] { top[2 * j], top[2 * j + 1], bottom[2 * j], bottom[2 * j + 1] };
                std::uint32_t word = 0;
                for (int shift = 0; shift < 32; shift += 8)
                {
                    const std::uint32_t sum = ((p[0] >> shift) & 0xffu) + ((p[1] >> shift) & 0xffu)
                                            + ((p[2] >> shift) & 0xffu) + ((p[3] >> shift) & 0xffu);
                    word |= ((sum + 2u) / 4u) << shift;
                }
                out[j] = word;
            }
        }
    }

    // --- Rows -----------------------------------------------------------------------------------

    void Raster::renderRows (int firstRow, int endRow) noexcept
    {
        const size_t n = triangles.size();
        for (size_t i = 0, t = 0; i + 2 < n; i += 3, t += 2)
            if (triangleRows[t] < endRow && triangleRows[t + 1] >= firstRow)
                rasteriseTriangle (triangles[i], triangles[i + 1], triangles[i + 2], firstRow, endRow);
    }

    namespace
    {
        /** The pixels of one row's span, left to right: the depth test, then the colour with
            its grid line when the triangle has one, as premultiplied bytes. The attributes
            step by their x gradient from pixel to pixel. */
        template <bool withLines>
        void fillSpan (float* depthRow, std::uint32_t* colourRow, int j0, int j1, double* q, const double* ddx,
                       double widthFactor, double fade, const float* lineColour) noexcept
        {
            constexpr int stepped = withLines ? 7 : 5;
            double d = q[0], r = q[1], g = q[2], b = q[3], a = q[4], u = q[5], w = q[6];
            const double dd = ddx[0], dr = ddx[1], dg = ddx[2], db = ddx[3], da = ddx[4], du = ddx[5], dw = ddx[6];
            for (int j = j0; j <= j1; ++j)
            {
                const float depth = (float) d;
                if (depth > depthRow[j])
                {
                    depthRow[j] = depth;
                    double pr = r, pg = g, pb = b;
                    if constexpr (withLines)
                    {
                        if (w > 0.001)
                        {
                            const double t = std::clamp (1.0 - std::abs (u - nearestWhole (u)) * widthFactor, 0.0, 1.0) * w * fade * a;
                            pr += t * lineColour[0];
                            pg += t * lineColour[1];
                            pb += t * lineColour[2];
                        }
                    }
                    const int ab = alphaByteOf (a);
                    colourRow[j] = ((std::uint32_t) ab << 24) | ((std::uint32_t) channelByte (pr, ab) << 16)
                                 | ((std::uint32_t) channelByte (pg, ab) << 8) | (std::uint32_t) channelByte (pb, ab);
                }
                d += dd;
                r += dr;
                g += dg;
                b += db;
                a += da;
                if constexpr (stepped == 7)
                {
                    u += du;
                    w += dw;
                }
            }
        }
    }

    void Raster::rasteriseTriangle (const Vertex& v0, const Vertex& v1, const Vertex& v2, int firstRow, int endRow) noexcept
    {
        if (colourTarget == nullptr)
            return;
        const double minY = std::min ({ v0.y, v1.y, v2.y }), maxY = std::max ({ v0.y, v1.y, v2.y });
        const int r0 = std::max ({ firstRow, 0, clampedCeil (minY - 0.5, -1, bufferH) });
        const int r1 = std::min ({ endRow - 1, bufferH - 1, clampedFloor (maxY - 0.5, -1, bufferH) });
        if (r1 < r0)
            return;

        const double x0 = v0.x, y0 = v0.y;
        const double ax = (double) v1.x - x0, ay = (double) v1.y - y0, bx = (double) v2.x - x0, by = (double) v2.y - y0;
        const double area = by * ax - ay * bx;
        if (! std::isfinite (area) || area == 0.0)
            return;

        // Screen-space gradients of the attributes.
        constexpr int numAttr = 7;
        const double q0[numAttr] { v0.depth, v0.red, v0.green, v0.blue, v0.alpha, v0.gridU, v0.lineWeight };
        const double q1[numAttr] { v1.depth, v1.red, v1.green, v1.blue, v1.alpha, v1.gridU, v1.lineWeight };
        const double q2[numAttr] { v2.depth, v2.red, v2.green, v2.blue, v2.alpha, v2.gridU, v2.lineWeight };
        // One division for the triangle instead of one per gradient: the difference is a
        // rounding of the last bit, far below what a byte of colour or the depth test sees.
        const double invArea = 1.0 / area;
        double ddx[numAttr], ddy[numAttr];
        for (int k = 0; k < numAttr; ++k)
        {
            ddx[k] = (by * (q1[k] - q0[k]) - ay * (q2[k] - q0[k])) * invArea;
            ddy[k] = (ax * (q2[k] - q0[k]) - bx * (q1[k] - q0[k])) * invArea;
        }

        // Grid lines fade as they crowd together and vanish from 0.42 grid units a pixel.
        const double spread = std::abs (ddx[5]) + std::abs (ddy[5]);
        const double fade = std::clamp ((0.42 - spread) / 0.22, 0.0, 1.0);
        const double widthFactor = spread > 1.0e-6 ? 1.0 / (1.1 * spread) : 0.0;
        const bool lines = fade > 0.0 && std::max ({ v0.lineWeight, v1.lineWeight, v2.lineWeight }) > 0.001f;

        // Edge functions E(x, y) = kx * x + ky * y + c, inside when all are >= 0.
        const double s = area > 0.0 ? 1.0 : -1.0;
        const Vertex* ends[3][2] { { &v1, &v2 }, { &v2, &v0 }, { &v0, &v1 } };
        // Each edge bounds a row's span from the left (kx > 0) or the right (kx < 0) where
        // E = 0, at x = -(ky y + kc) / kx: the row's crossing is then a multiply and an add.
        double kx[3], ky[3], kc[3], crossY[3], crossC[3];
        int side[3];
        for (int e = 0; e < 3; ++e)
        {
            const double px = ends[e][0]->x, py = ends[e][0]->y, qx = ends[e][1]->x, qy = ends[e][1]->y;
            kx[e] = s * (py - qy);
            ky[e] = s * (qx - px);
            kc[e] = -(kx[e] * px + ky[e] * py);
            side[e] = kx[e] > 1.0e-12 ? 1 : kx[e] < -1.0e-12 ? -1 : 0;
            const double inv = side[e] != 0 ? -1.0 / kx[e] : 0.0;
            crossY[e] = ky[e] * inv;
            crossC[e] = kc[e] * inv;
        }

        for (int i = r0; i <= r1; ++i)
        {
            const double y = i + 0.5;
            double left = -1.0e30, right = 1.0e30;
            bool open = true;
            for (int e = 0; e < 3; ++e)
            {
                if (side[e] > 0)
                    left = std::max (left, crossY[e] * y + crossC[e]);
                else if (side[e] < 0)
                    right = std::min (right, crossY[e] * y + crossC[e]);
                else if (ky[e] * y + kc[e] < 0.0)
                    open = false;
            }
            if (! open)
                continue;
            const int j0 = clampedCeil (left - 0.5 - 1.0e-4, 0, bufferW);
            const int j1 = clampedFloor (right - 0.5 + 1.0e-4, -1, bufferW - 1);
            if (j1 < j0)
                continue;

            const double fx = j0 + 0.5 - x0, fy = y - y0;
            double q[numAttr];
            for (int k = 0; k < numAttr; ++k)
                q[k] = q0[k] + ddx[k] * fx + ddy[k] * fy;

            float* depthRow = depthBuffer.data() + (size_t) i * (size_t) bufferW;
            std::uint32_t* colourRow = colourTarget + (size_t) i * (size_t) colourStride;
            if (lines)
                fillSpan<true> (depthRow, colourRow, j0, j1, q, ddx, widthFactor, fade, lineColour);
            else
                fillSpan<false> (depthRow, colourRow, j0, j1, q, ddx, widthFactor, fade, lineColour);
        }
    }
}
