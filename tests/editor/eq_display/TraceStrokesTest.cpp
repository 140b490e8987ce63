// A trace's glow strokes made on a pool thread: each start makes the strokes of the line it
// was given (the next line's, never the last one's), the same outlines and coverage the
// paint would make itself.

#include "editor/eq_display/TraceStrokes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace
{
    /** Every callback of a coverage's iteration, in order. */
    struct Recorder
    {
        // Row y is stored as -1 - y, so row 0 becomes -1 and row 5 becomes -6. The clips used here
        // start at x = 0, so no run can pass for a row marker.
        std::vector<std::tuple<int, int, int>> events;   // x or -1 - y, width, level
        void setEdgeTableYPos (int y) { events.emplace_back (-1 - y, 0, 0); }
        void handleEdgeTablePixel (int x, int level) { events.emplace_back (x, 1, level); }
        void handleEdgeTablePixelFull (int x) { events.emplace_back (x, 1, 255); }
        void handleEdgeTableLine (int x, int width, int level) { events.emplace_back (x, width, level); }
        void handleEdgeTableLineFull (int x, int width) { events.emplace_back (x, width, 255); }
    };

    // A template, because the coverage under test and a plain juce::EdgeTable feed the same
    // callbacks. Comparing the two lists checks the order of rows and the way runs are split as
    // well as the levels.
    template<class Coverage>
    std::vector<std::tuple<int, int, int>> eventsOf (const Coverage& coverage)
    {
        Recorder r;
        coverage.iterate (r);
        return r.events;
    }

    // An open line of 296 points whose y stays between 82 and 218. FillCoverage's test relies on
    // it ending at x = 600 and staying above y = 290 when it closes the line into a fill.
    juce::Path wave (float phase)
    {
        juce::Path p;
        for (float x = 10.0f; x <= 600.0f; x += 2.0f)
        {
            const float y = 150.0f + 60.0f * std::sin (x * 0.013f + phase) + 8.0f * std::sin (x * 0.21f);
            // The exact comparison holds because 10 and the steps of 2 have no rounding in a
            // float.
            if (x == 10.0f)
                p.startNewSubPath (x, y);
            else
                p.lineTo (x, y);
        }
        return p;
    }
}

TEST (TraceStrokes, EachStartMakesTheStrokesOfItsOwnLine)
{
    juce::ThreadPool pool (1);
    // One object serves all three lines, so strokes left over from an earlier phase would show up
    // as a mismatch.
    TraceStrokes strokes;
    TraceStrokes::Plan plan;
    plan.widths = { 9.0f, 4.4f, 2.0f };
    plan.count = 3;
    plan.withCoverage = true;
    plan.clipBounds = { 0, 5, 620, 300 };
    // An offset that isn't zero shows whether the coverage is moved while the outline is not: the
    // line's start at x = 10 is covered around x = 13.
    plan.offset = { 3, -2 };
    for (float phase : { 0.0f, 0.8f, 2.1f })
    {
        SCOPED_TRACE (phase);
        const auto line = wave (phase);
        strokes.prepare (line, plan);
        strokes.start (pool);
        // The results may be read only after finish, since until then the pool thread can still be
        // writing them.
        strokes.finish (pool);

        std::vector<juce::Point<float>> points, thin;
        juce::Path thinned;
        // The expected strokes are built on the line thinned by the same function, so this test
        // compares strokes and says nothing about how well the thinning fits.
        TraceStrokes::thinLine (line, points, thin, thinned);
        EXPECT_TRUE (strokes.thinned() == thinned);
        for (int k = 0; k < plan.count; ++k)
        {
            juce::Path outline;
            juce::PathStrokeType (plan.widths[(size_t) k], juce::PathStrokeType::beveled, juce::PathStrokeType::rounded)
                .createStrokedPath (outline, thinned);
            EXPECT_TRUE (strokes.outline (k) == outline) << "stroke " << k;
            const juce::EdgeTable table (plan.clipBounds, outline, juce::AffineTransform::translation (plan.offset));
            // Fatal on null, because the next two checks dereference the coverage.
            ASSERT_NE (strokes.coverage (k), nullptr);
            EXPECT_TRUE (strokes.coverage (k)->isFor (plan.clipBounds, juce::AffineTransform::translation (plan.offset)));
            EXPECT_EQ (eventsOf (*strokes.coverage (k)), eventsOf (table)) << "stroke " << k;
        }
    }
    // The same object has just held coverage for three lines, so a null result also shows that the
    // old coverage isn't handed out. Here make is called directly, without the pool.
    plan.withCoverage = false;
    strokes.prepare (wave (0.0f), plan);
    strokes.make();
    EXPECT_EQ (strokes.coverage (0), nullptr);
}

// A trace's fill covered ahead: each finish gives the coverage of the fill it was last given,
// for its clip and offset, whether a pool thread made it, the pool was held busy (the caller
// makes it) or it was never started.
TEST (FillCoverage, EachFinishHasTheCoverageOfItsOwnFill)
{
    // With a single thread, one blocked job is enough to hold up the whole pool.
    juce::ThreadPool pool (1);
    juce::WaitableEvent release;
    // Occupies the pool's thread from the moment it signals started until the test signals the
    // event it was given.
    struct Holder : juce::ThreadPoolJob
    {
        juce::WaitableEvent& until;
        juce::WaitableEvent started;
        explicit Holder (juce::WaitableEvent& e)
            : juce::ThreadPoolJob ("holder"),
              until (e)
        {
        }
        JobStatus runJob() override
        {
            started.signal();
            until.wait();
            return jobHasFinished;
        }
    };
    enum class Start
    {
        onFreePool,
        onBusyPool,
        notStarted
    };
    const juce::Rectangle<int> clip { 0, 5, 620, 300 };
    const juce::Point<int> offset { -4, 7 };
    FillCoverage job;
    Holder holder (release);
    float phase = 0.0f;
    for (auto how : { Start::onFreePool, Start::onBusyPool, Start::notStarted, Start::onFreePool })
    {
        SCOPED_TRACE ((int) how);
        // The phase moves on in each round, so coverage kept from the round before can't match the
        // new fill.
        auto fill = wave (phase += 0.9f);
        fill.lineTo (600.0f, 290.0f);
        fill.lineTo (10.0f, 290.0f);
        fill.closeSubPath();
        if (how == Start::onBusyPool)
        {
            // The false keeps ownership with the test: the holder lives on the stack and the pool
            // must not delete it.
            pool.addJob (&holder, false);
            // Waiting for the job to run makes sure the only thread is taken before the fill's job
            // is queued.
            holder.started.wait();
        }
        job.prepare (fill, clip, offset);
        if (how != Start::notStarted)
            job.startOn (pool);
        // In the busy round the holder is released only further down, so a finished that waited
        // for the pool thread would hang here.
        const auto& made = job.finished();
        EXPECT_TRUE (job.fill() == fill);
        EXPECT_TRUE (made.isFor (clip, juce::AffineTransform::translation (offset)));
        const juce::EdgeTable table (clip, fill, juce::AffineTransform::translation (offset));
        EXPECT_EQ (eventsOf (made), eventsOf (table));
        if (how == Start::onBusyPool)
        {
            release.signal();
            // The holder has to be out of the pool before it is destroyed, and the free thread is
            // needed again by the last round.
            pool.waitForJobToFinish (&holder, -1);
            pool.removeJob (&holder, false, -1);
        }
    }
}
