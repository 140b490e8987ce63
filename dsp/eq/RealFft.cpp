/*
 * Keeps one process-wide store of FFTW plans, keyed by transform kind and length, and runs them on
 * buffers owned by an object or by the caller. The constructors and complexFftDouble fetch plans
 * through floatPlan or doublePlan, which look up or create under the planner mutex. The store
 * holds untyped pointers, so whoever fetches a plan casts it back to its own precision. Execution
 * happens after the mutex is released and uses FFTW's new-array calls, which need the planned
 * length, alignment and in-place or out-of-place layout.
 */
#include "RealFft.h"

#include <fftw3.h>

#include <map>
#include <new>
#include <stdexcept>
#include <tuple>

std::mutex& fftwPlannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

namespace
{
// Every plan is made by estimate: measuring the 1024-point pair costs about a quarter
// of a second on first use, which could land on the audio thread when an engine is
// re-prepared there, for a gain of only a few nanoseconds per sample.
constexpr unsigned planFlagsForAllSizes = FFTW_ESTIMATE;

// The kind is half of the store's key, so float and double plans of one length stay apart: a
// forward real transform of 1024 points is filed under {0, 1024} in float and {2, 1024} in double.
enum class PlanKind { realForwardFloat, realInverseFloat, realForwardDouble, realInverseDouble,
                      complexForward, complexInverse, complexForwardUnaligned, complexInverseUnaligned };

using PlanKey = std::tuple<int, int>;

/** Plans live as long as the process: the map is never destroyed, so no object that
    outlives static destruction can be left with a dangling plan. Access only under
    fftwPlannerMutex(). */
std::map<PlanKey, void*>& planStore()
{
    static auto* store = new std::map<PlanKey, void*>();
    return *store;
}

// Expects one of the two float kinds; whatever is not realForwardFloat is planned as the inverse.
void* floatPlan (PlanKind kind, int n)
{
    // Held over lookup, planning and insertion, so two threads asking for the same new length
    // cannot both plan it.
    std::lock_guard<std::mutex> lock (fftwPlannerMutex());
    auto& store = planStore();
    const PlanKey key { static_cast<int> (kind), n };
    if (auto it = store.find (key); it != store.end())
        return it->second;

    // The plan is made on scratch buffers; the objects run it later on their own
    // buffers of the same alignment.
    auto* t = fftwf_alloc_real (static_cast<size_t> (n));
    auto* c = fftwf_alloc_complex (static_cast<size_t> (n / 2 + 1));
    fftwf_plan plan = kind == PlanKind::realForwardFloat
        ? fftwf_plan_dft_r2c_1d (n, t, c, planFlagsForAllSizes)
        : fftwf_plan_dft_c2r_1d (n, c, t, planFlagsForAllSizes);
    fftwf_free (t);
    fftwf_free (c);
    if (plan == nullptr)
        throw std::bad_alloc();
    store.emplace (key, plan);
    return plan;
}

void* doublePlan (PlanKind kind, int n)
{
    std::lock_guard<std::mutex> lock (fftwPlannerMutex());
    auto& store = planStore();
    const PlanKey key { static_cast<int> (kind), n };
    if (auto it = store.find (key); it != store.end())
        return it->second;

    fftw_plan plan = nullptr;
    const bool complexKind = kind != PlanKind::realForwardDouble && kind != PlanKind::realInverseDouble;
    if (complexKind)
    {
        auto* c = fftw_alloc_complex (static_cast<size_t> (n));
        const int sign = (kind == PlanKind::complexForward || kind == PlanKind::complexForwardUnaligned)
                             ? FFTW_FORWARD : FFTW_BACKWARD;
        const bool unaligned = kind == PlanKind::complexForwardUnaligned || kind == PlanKind::complexInverseUnaligned;
        // Planned in place, input and output being the same array, because complexFftDouble runs
        // it that way.
        plan = fftw_plan_dft_1d (n, c, c, sign, planFlagsForAllSizes | (unaligned ? FFTW_UNALIGNED : 0u));
        fftw_free (c);
    }
    else
    {
        auto* t = fftw_alloc_real (static_cast<size_t> (n));
        auto* c = fftw_alloc_complex (static_cast<size_t> (n / 2 + 1));
        plan = kind == PlanKind::realForwardDouble
            ? fftw_plan_dft_r2c_1d (n, t, c, planFlagsForAllSizes)
            : fftw_plan_dft_c2r_1d (n, c, t, planFlagsForAllSizes);
        fftw_free (t);
        fftw_free (c);
    }
    if (plan == nullptr)
        throw std::bad_alloc();
    store.emplace (key, plan);
    return plan;
}

int sizeOfOrder (int order)
{
    // Order 10 gives 1024, and 30 gives the largest power of two a 32-bit int holds. The throw
    // comes from the constructors' initialiser lists, before a buffer exists.
    if (order < 1 || order > 30)
        throw std::invalid_argument ("transform order out of range");
    return 1 << order;
}
} // namespace

//==============================================================================
RealFft::RealFft (int order)
    : length (sizeOfOrder (order))
{
    time = fftwf_alloc_real (static_cast<size_t> (length));
    bins = reinterpret_cast<std::complex<float>*> (fftwf_alloc_complex (static_cast<size_t> (binCount())));
    // The destructor does not run for a constructor that throws, so a buffer that was obtained is
    // released here; freeing null does nothing.
    if (time == nullptr || bins == nullptr)
    {
        fftwf_free (time);
        fftwf_free (bins);
        throw std::bad_alloc();
    }
    for (int i = 0; i < length; ++i)
        time[i] = 0.0f;
    for (int k = 0; k < binCount(); ++k)
        bins[k] = {};
    forwardPlan = floatPlan (PlanKind::realForwardFloat, length);
    inversePlan = floatPlan (PlanKind::realInverseFloat, length);
}

RealFft::~RealFft()
{
    // The plans stay, as other objects of the same length share them.
    fftwf_free (time);
    fftwf_free (bins);
}

void RealFft::forward() noexcept
{
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (forwardPlan), time,
                           reinterpret_cast<fftwf_complex*> (bins));
}

void RealFft::inverse() noexcept
{
    fftwf_execute_dft_c2r (static_cast<fftwf_plan> (inversePlan),
                           reinterpret_cast<fftwf_complex*> (bins), time);
}

//==============================================================================
RealFftDouble::RealFftDouble (int order)
    : length (sizeOfOrder (order))
{
    // Unlike in RealFft, the buffers are not cleared, so the caller writes all samples before
    // forward() or all bins before inverse().
    time = fftw_alloc_real (static_cast<size_t> (length));
    bins = reinterpret_cast<std::complex<double>*> (fftw_alloc_complex (static_cast<size_t> (binCount())));
    if (time == nullptr || bins == nullptr)
    {
        fftw_free (time);
        fftw_free (bins);
        throw std::bad_alloc();
    }
    forwardPlan = doublePlan (PlanKind::realForwardDouble, length);
    inversePlan = doublePlan (PlanKind::realInverseDouble, length);
}

RealFftDouble::~RealFftDouble()
{
    fftw_free (time);
    fftw_free (bins);
}

void RealFftDouble::forward() noexcept
{
    fftw_execute_dft_r2c (static_cast<fftw_plan> (forwardPlan), time,
                          reinterpret_cast<fftw_complex*> (bins));
}

void RealFftDouble::inverse() noexcept
{
    fftw_execute_dft_c2r (static_cast<fftw_plan> (inversePlan),
                          reinterpret_cast<fftw_complex*> (bins), time);
}

//==============================================================================
void complexFftDouble (std::complex<double>* data, int n, bool inverse)
{
    if (data == nullptr || n <= 1)
        return;
    // A power of two shares no bit with the number below it: 8 and 7 give 0, while 12 and 11 give
    // 8 and throw.
    if ((n & (n - 1)) != 0)
        throw std::invalid_argument ("transform size is not a power of two");

    auto* c = reinterpret_cast<fftw_complex*> (data);
    // Zero means data is aligned like FFTW's own allocations; otherwise the plan made with
    // FFTW_UNALIGNED is needed, since the ordinary one may use aligned vector instructions.
    const bool aligned = fftw_alignment_of (reinterpret_cast<double*> (data)) == 0;
    const auto kind = inverse ? (aligned ? PlanKind::complexInverse : PlanKind::complexInverseUnaligned)
                              : (aligned ? PlanKind::complexForward : PlanKind::complexForwardUnaligned);
    // The lookup takes the planner mutex on each call, and a new length is planned right here.
    fftw_execute_dft (static_cast<fftw_plan> (doublePlan (kind, n)), c, c);
}
