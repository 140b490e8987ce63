/*
 * Times painting of the 3D view at two scales, with and without the analyser, and the triangle
 * rasteriser by itself. SceneRig prepares a display whose camera has come to rest and whose
 * terrain history is filled, so the timed loops paint a still scene instead of a transition. The
 * frame benchmarks share paintFrames, which goes through the component's normal paint path into a
 * software image. The raster benchmarks drive a Raster directly in its frame order: beginFrame,
 * then the triangles, then render.
 */
#include "editor/eq_display/EqDisplay.h"
#include "editor/eq_display/terrain/Raster.h"
#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

// A whole 3D frame has to fit the repaint divider's budget: the frame loop repaints every
// 60 Hz frame while a paint takes at most 0.45 x 16.7 ms, about 7.5 ms.

namespace
{
    void setPlain (TAVIAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** The 3D view with 24 bands at spread depths and 30 rows of a moving spectrum. */
    struct SceneRig
    {
        // A poolThreads of 0 leaves the scene's own choice of thread count in place; a positive
        // number replaces it.
        explicit SceneRig (int poolThreads)
        {
            processor->sampleRate = 48000.0;
            display->setSize (980, 460);
            display->setView (3);
            for (int b = 0; b < 24; ++b)
            {
                setPlain (*processor, bandParamId (b, "type"), (float) (b % 3));
                // Frequencies rise by a factor of 1.3 per band, from 40 Hz to about 16.7 kHz at
                // band 23.
                setPlain (*processor, bandParamId (b, "freq"), 40.0f * std::pow (1.3f, (float) b));
                setPlain (*processor, bandParamId (b, "gain"), (float) (b % 7) - 3.0f);
                setPlain (*processor, bandParamId (b, "q"), 0.7f + 0.1f * (float) b);
                setPlain (*processor, bandParamId (b, "bview"), 3.0f);
                // 37 and 100 share no factor, so the 24 depths all differ: 0, 37, 74, 11, 48 and
                // so on.
                setPlain (*processor, bandParamId (b, "sdepth"), (float) ((b * 37) % 100));
                setPlain (*processor, bandParamId (b, "on"), 1.0f);
                setPlain (*processor, bandParamId (b, "used"), 1.0f);
                // Comes after the band's parameter writes, so a node set up from them gets the
                // final values.
                display->model().initialiseNode (b);
            }
            // Runs the camera move to its end in 60 Hz steps; otherwise the frames would be
            // painted from a view still on its way.
            while (display->camera().animate (1.0f / 60.0f)) {}
            if (poolThreads > 0)
                display->scene().useRasterThreads (poolThreads);
            double t = 1000.0;
            // 32 recordings 80 ms apart, at clock times 1000 to 3480. The phase moves by 0.3 each
            // time, so neighbouring rows differ.
            for (int i = 0; i < 32; ++i, t += 80.0)
            {
                feed ((float) i * 0.3f);
                display->terrain().recordTerrainHistory (t);
            }
        }

        void feed (float phase)
        {
            auto& a = display->analyser();
            a.laneSilent[0] = false;
            // The lower bound of 1 keeps the division below valid when the analyser has no FFT
            // size yet; one bin is then written.
            for (int k = 0; k < std::max (1, a.fftHalf); ++k)
            {
                // Bins are spread up to 24 kHz, half the rig's 48 kHz rate. The added 1 Hz keeps
                // bin 0 out of log2 (0).
                const float f = (float) k / (float) std::max (1, a.fftHalf) * 24000.0f + 1.0f;
                // A floor of -92 dB at 1 kHz falling 3 dB per octave, plus a 30 dB bump centred
                // between 100 and 200 Hz as the phase turns. A third of an octave from its centre
                // the bump is down to 30 / e, about 11 dB.
                a.levelDb[0][(size_t) k] = -92.0f - 3.0f * std::log2 (f / 1000.0f)
                                         + 30.0f * std::exp (-std::pow (std::log2 (f / (150.0f + 50.0f * std::sin (phase))) * 3.0f, 2.0f));
            }
        }

        std::unique_ptr<TAVIAudioProcessor> processor = std::make_unique<TAVIAudioProcessor>();
        std::unique_ptr<EqDisplay> display = std::make_unique<EqDisplay> (*processor);
    };

    void paintFrames (benchmark::State& state, float scale, int threads = 0, bool analyser = true)
    {
        SceneRig rig (threads);
        // Switched only after the rig has recorded its history, so both settings start from the
        // same filled terrain.
        rig.display->setAnalyzerOn (analyser);
        juce::Image image (juce::Image::ARGB, (int) std::ceil (980 * scale), (int) std::ceil (460 * scale), true, juce::SoftwareImageType());
        for (auto _ : state)
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            rig.display->paintEntireComponent (g, false);
            // Makes the compiler treat the painted pixels as read, so the writes can't be dropped.
            benchmark::ClobberMemory();
        }
        // Read after the loop, so these describe the last painted frame.
        state.counters["triangles"] = (double) rig.display->scene().trianglesOffered;
        state.counters["threads"] = (double) rig.display->scene().raster().poolThreads();
    }

    /** The whole 3D frame at scale 1: a 1960 x 920 buffer filtered down, on the pool. */
    void BM_Terrain3DFrameScale1 (benchmark::State& state) { paintFrames (state, 1.0f); }
    /** The same at scale 2 (no supersample, 1960 x 920 rendered directly). */
    void BM_Terrain3DFrameScale2 (benchmark::State& state) { paintFrames (state, 2.0f); }
    /** The scene without the terrain: box, curtains, sum, nodes, labels and buttons. */
    void BM_Scene3DFrameAnalyserOff (benchmark::State& state) { paintFrames (state, 1.0f, 0, false); }
    /** Scale 2 with one pool thread (two bands: one on the pool, one on the caller). */
    void BM_Terrain3DFrameScale2OneThread (benchmark::State& state) { paintFrames (state, 2.0f, 1); }

    /** Rasteriser throughput: random 20 px triangles over a 1960 x 920 buffer. */
    void BM_RasterRandomTriangles (benchmark::State& state)
    {
        terrain::Raster raster ((int) state.range (0));
        // The fixed seed gives the same triangles on each run, and they are built before the timed
        // loop.
        std::mt19937 rng (9);
        std::uniform_real_distribution<float> x (0.0f, 1960.0f), y (0.0f, 920.0f), d (-10.0f, 10.0f), u (0.0f, 1.0f);
        std::vector<terrain::Vertex> v;
        for (int i = 0; i < 3 * 20000; ++i)
        {
            const float a = u (rng);
            // The three values before a are products with it, so none exceeds a, as premultiplied
            // colour requires. Positions stay 0 here and are filled in per triangle below.
            v.push_back ({ 0, 0, 0.2f + u (rng), a * u (rng), a * u (rng), a * u (rng), a, 4.0f * u (rng), u (rng) });
        }
        for (size_t i = 0; i < v.size(); i += 3)
        {
            const float cx = x (rng), cy = y (rng);
            for (size_t k = 0; k < 3; ++k)
            {
                // Corners lie within 10 px of a shared centre. A centre near the border puts some
                // of them outside the buffer, so clipping is exercised too.
                v[i + k].x = cx + d (rng);
                v[i + k].y = cy + d (rng);
            }
        }
        juce::Image target;
        for (auto _ : state)
        {
            raster.beginFrame (1960, 920, 1);
            for (size_t i = 0; i < v.size(); i += 3)
                raster.addTriangle (v[i], v[i + 1], v[i + 2]);
            raster.render (target);
        }
        // A rate counter is divided by seconds, so thousands of triangles per second read as
        // triangles per millisecond. One iteration of 10 ms gives 20 / 0.01 = 2000.
        state.counters["triangles_per_ms"] = benchmark::Counter ((double) state.iterations() * 20000.0 / 1000.0, benchmark::Counter::kIsRate);
    }

    /** Rasteriser throughput on the terrain mesh of a full history (one frame's triangles). */
    void BM_RasterTerrainMesh (benchmark::State& state)
    {
        SceneRig rig (0);
        terrain::Raster raster ((int) state.range (0));
        auto& scene = rig.display->scene();
        // The mesh input keeps pointers to this camera and to the live row, so both must outlive
        // the loop.
        const auto cam = rig.display->camera().build();
        TerrainHistory::Row live {};
        const int n = rig.display->terrain().sampleRow (live);
        ScenePainter::MeshInput in;
        in.camera = &cam;
        in.sceneHeight = rig.display->camera().sceneHeight();
        // Matches the factor 2 given to beginFrame: 980 x 460 points become a 1960 x 920 buffer.
        // Change the two together.
        in.vertexScale = 2.0f;
        in.light = { 0.8f, 0.8f, 0.8f };
        in.dark = { 0.04f, 0.04f, 0.05f };
        in.live = &live;
        in.liveLength = n;
        in.history = &rig.display->terrain();
        juce::Image target;
        int triangles = 0;
        double takenBack = 0.0;
        for (auto _ : state)
        {
            raster.beginFrame (980, 460, 2);
            // Building the mesh is timed along with rasterising it, unlike the random triangles,
            // whose vertices are ready beforehand.
            triangles = scene.addTerrainMesh (in, raster);
            raster.render (target);
            takenBack += raster.bandsTakenBack();
        }
        // An average per frame; the lower bound of 1 avoids dividing by zero.
        state.counters["bands_taken_back"] = takenBack / (double) std::max<benchmark::IterationCount> (state.iterations(), 1);
        state.counters["triangles_per_ms"] = benchmark::Counter ((double) state.iterations() * (double) triangles / 1000.0, benchmark::Counter::kIsRate);
    }
}

BENCHMARK (BM_Terrain3DFrameScale1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Terrain3DFrameScale2)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Terrain3DFrameScale2OneThread)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Scene3DFrameAnalyserOff)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RasterRandomTriangles)->Arg (1)->Arg (7)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_RasterTerrainMesh)->Arg (1)->Arg (7)->Unit (benchmark::kMillisecond);
