/*
 * Edits a rack of modules purely by writing host parameters. Which bays are occupied is worked out
 * afresh from their "type" values, and a two-unit module also owns the following bay while that
 * bay's own type is empty. The editing operations check their arguments first, then open a
 * Transaction and send their writes through write(), so a refused request leaves the parameters
 * alone. Helpers named WithoutTransaction, and resetBay, expect the caller to hold that
 * Transaction.
 */
#include "processor/BayOperations.h"

#include "dsp/rack/BayParamValues.h"
#include "parameters/ParameterLayout.h"

namespace
{
    const int typeIndex = bayParamSuffixIndex ("type");

    bool validBay (int bay) noexcept { return bay >= 0 && bay < BayOperations::numBays; }
    bool validKind (int kind) noexcept { return kind >= ModuleKind::compressor && kind <= lastModuleKind; }
}

/** Brackets the writes of one operation for the undo history. */
struct BayOperations::Transaction
{
    explicit Transaction (const BayOperations& o) : owner (o)
    {
        // Transactions nest, and the generation moves only when the outermost one opens and again
        // when it closes. The begin and end hooks run at each level, so they must cope with nested
        // pairs.
        if (owner.transactionDepth++ == 0)
            const_cast<BayOperations&> (owner).writeGeneration.fetch_add (1, std::memory_order_acq_rel);
        if (owner.beginHook)
            owner.beginHook();
    }

    ~Transaction()
    {
        if (owner.endHook)
            owner.endHook();
        if (--owner.transactionDepth != 0)
            return;
        // The generation is advanced before the done hook runs, so code called from the hook
        // already sees the new value.
        const_cast<BayOperations&> (owner).writeGeneration.fetch_add (1, std::memory_order_acq_rel);
        if (owner.writesDoneHook)
            owner.writesDoneHook();
    }

    Transaction (const Transaction&) = delete;
    Transaction& operator= (const Transaction&) = delete;

    const BayOperations& owner;
};

BayOperations::BayOperations (juce::AudioProcessorValueTreeState& tree)
{
    // The pointers are borrowed from the tree, which must outlive this object. An id the tree
    // doesn't know yields null, which is why later code tests for it.
    for (int bay = 0; bay < numBays; ++bay)
        for (int i = 0; i < bayParamSuffixCount; ++i)
            params[(size_t) bay][(size_t) i] = tree.getParameter (bayParamId (bay, bayParamSuffixes[i]));
}

void BayOperations::setTransactionHooks (std::function<void()> begin, std::function<void()> end)
{
    beginHook = std::move (begin);
    endHook = std::move (end);
}

void BayOperations::setWritesDoneHook (std::function<void()> done)
{
    writesDoneHook = std::move (done);
}

juce::RangedAudioParameter* BayOperations::parameter (int bay, int suffixIndex) const
{
    if (! validBay (bay) || suffixIndex < 0 || suffixIndex >= bayParamSuffixCount)
        return nullptr;
    return params[(size_t) bay][(size_t) suffixIndex];
}

int BayOperations::bayKind (int bay) const
{
    if (auto* p = parameter (bay, typeIndex))
        return moduleKindFromValue (p->convertFrom0to1 (p->getValue()));
    return 0;
}

int BayOperations::findBayOwner (int bay) const
{
    if (! validBay (bay))
        return -1;
    // A bay's own type wins over the tail of the module before it. With a two-unit module in bay 2
    // and bay 3 empty, both bays report owner 2.
    if (bayKind (bay) != ModuleKind::empty)
        return bay;
    if (bay > 0 && isTwoUnitKind (bayKind (bay - 1)))
        return bay - 1;
    return -1;
}

int BayOperations::bayUnitCount (int bay) const
{
    if (! validBay (bay) || bay == numBays - 1)
        return 1;
    return isTwoUnitKind (bayKind (bay)) && bayKind (bay + 1) == ModuleKind::empty ? 2 : 1;
}

bool BayOperations::canPlaceModule (int bay, int kind) const
{
    // Testing the owner rather than the type also rejects an empty bay that is the second half of
    // a two-unit module.
    if (! validKind (kind) || ! validBay (bay) || findBayOwner (bay) >= 0)
        return false;
    if (isTwoUnitKind (kind))
        return bay < numBays - 1 && findBayOwner (bay + 1) < 0;
    return true;
}

void BayOperations::write (juce::RangedAudioParameter* p, float normalised)
{
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost (normalised);
    p->endChangeGesture();
}

void BayOperations::writePlain (juce::RangedAudioParameter* p, float plain)
{
    if (p == nullptr)
        return;
    // Takes a value in the parameter's own units, snaps it to a legal step and only then
    // normalises it.
    const auto& range = p->getNormalisableRange();
    write (p, range.convertTo0to1 (range.snapToLegalValue (plain)));
}

void BayOperations::setBayParameter (int bay, const char* suffix, float value, bool useDefault)
{
    auto* p = parameter (bay, bayParamSuffixIndex (suffix));
    if (p == nullptr)
        return;
    if (useDefault)
        write (p, p->getDefaultValue());
    else
        writePlain (p, value);
}

void BayOperations::applyBayValues (int bay, std::initializer_list<std::pair<const char*, float>> values)
{
    if (! validBay (bay) || values.size() == 0)
        return;
    // When called from insertWithoutTransaction this is a nested level, so the generation doesn't
    // move again.
    Transaction transaction (*this);
    for (const auto& [suffix, value] : values)
        setBayParameter (bay, suffix, value, false);
}

void BayOperations::resetBay (int bay)
{
    for (int i = 0; i < bayParamSuffixCount; ++i)
        if (auto* p = parameter (bay, i))
            write (p, p->getDefaultValue());
}

void BayOperations::clearBay (int bay)
{
    // Naming the second bay of a two-unit module clears the whole module, since its settings live
    // in the owner's bay.
    const int owner = findBayOwner (bay);
    if (owner < 0)
        return;
    Transaction transaction (*this);
    resetBay (owner);
}

int BayOperations::insertWithoutTransaction (int bay, int kind)
{
    if (! canPlaceModule (bay, kind))
        return -1;

    // Starting from defaults lets the presets below list only what differs: the opto variant gives
    // no c_att, so it keeps the default.
    resetBay (bay);

    // The variants of the Compressor start from settings that suit their character.
    switch (kind)
    {
        case ModuleKind::fetCompressor: applyBayValues (bay, { { "c_thr", -24.0f }, { "c_ratio", 4.0f }, { "c_att", 0.4f }, { "c_rel", 120.0f }, { "c_knee", 1.0f } }); break;
        case ModuleKind::optoCompressor: applyBayValues (bay, { { "c_thr", -20.0f }, { "c_ratio", 3.0f }, { "c_knee", 9.0f } }); break;
        case ModuleKind::variMuCompressor: applyBayValues (bay, { { "c_thr", -18.0f }, { "c_att", 25.0f }, { "c_rel", 400.0f }, { "c_knee", 12.0f } }); break;
        default: break;
    }

    // Last, so that the audio thread never runs the new kind on the old module's settings.
    writePlain (parameter (bay, typeIndex), (float) kind);
    return bay;
}

int BayOperations::insertModuleWithDefaults (int bay, int kind)
{
    if (! canPlaceModule (bay, kind))
        return -1;
    Transaction transaction (*this);
    return insertWithoutTransaction (bay, kind);
}

int BayOperations::placeModuleInBay (int bay, int kind)
{
    if (! validBay (bay))
        return -1;

    // The new module goes into the owner's bay, so the returned index can differ from the one
    // asked for: with a two-unit module in bay 2, placing in bay 3 returns 2.
    const int owner = findBayOwner (bay);
    if (owner < 0)
        return insertModuleWithDefaults (bay, kind);

    if (! validKind (kind))
        return -1;
    if (isTwoUnitKind (kind))
    {
        if (owner >= numBays - 1)
            return -1;
        // The next bay may be the old module's own tail, which the reset frees, but not another
        // module's bay. This is settled before resetBay erases the old settings.
        const int nextOwner = findBayOwner (owner + 1);
        if (nextOwner >= 0 && nextOwner != owner)
            return -1;
    }

    Transaction transaction (*this);
    resetBay (owner);
    return insertWithoutTransaction (owner, kind);
}

void BayOperations::swapBaysWithoutTransaction (int a, int b)
{
    for (int i = 0; i < bayParamSuffixCount; ++i)
    {
        auto* pa = parameter (a, i);
        auto* pb = parameter (b, i);
        if (pa == nullptr || pb == nullptr)
            continue;
        // Only the values that differ: most of a bay's parameters sit at their defaults,
        // and every write is a gesture the host records.
        const float va = pa->getValue();
        const float vb = pb->getValue();
        if (va == vb)
            continue;
        write (pa, vb);
        write (pb, va);
    }
}

void BayOperations::swapBays (int a, int b)
{
    if (a == b || ! validBay (a) || ! validBay (b))
        return;
    Transaction transaction (*this);
    swapBaysWithoutTransaction (a, b);
}

bool BayOperations::moveModuleToBay (int from, int to)
{
    if (! validBay (from) || bayKind (from) == ModuleKind::empty || to == from || to < 0)
        return false;

    const bool twoUnit = isTwoUnitKind (bayKind (from));
    const int width = twoUnit ? 2 : 1;
    if (to + width > numBays)
        return false;

    bool free = true;
    for (int bay = to; bay < to + width; ++bay)
    {
        // The module's own bays count as free, so a two-unit module can shift by one: from bay 2
        // to bay 3 it needs only bay 4 empty.
        const bool ownPart = bay == from || (twoUnit && bay == from + 1);
        const bool empty = bayKind (bay) == ModuleKind::empty && findBayOwner (bay) < 0;
        if (! ownPart && ! empty)
            free = false;
    }

    if (! free)
    {
        // Only a module of the same width starting right there can be exchanged.
        if (findBayOwner (to) != to || isTwoUnitKind (bayKind (to)) != twoUnit)
            return false;
    }

    // One swap of the first bays is enough even for two-unit modules, because the tail follows
    // from the type.
    swapBays (from, to);
    return true;
}

int BayOperations::instanceCount() const
{
    // Counts the unbroken run from bay 0: with bays 0, 1 and 3 filled the result is 2. The
    // instance methods work only within that run, or at its end.
    int n = 0;
    while (n < numBays && bayKind (n) != ModuleKind::empty)
        ++n;
    return n;
}

int BayOperations::addInstance (int kind)
{
    if (kind < ModuleKind::compressor || kind > ModuleKind::multiband)
        return -1;
    const int n = instanceCount();
    if (n >= numBays)
        return -1;

    Transaction transaction (*this);
    // Unlike insertWithoutTransaction, this leaves the settings at their defaults, with no preset
    // for compressor variants.
    resetBay (n);
    writePlain (parameter (n, typeIndex), (float) kind);
    return n;
}

void BayOperations::removeInstance (int index)
{
    const int n = instanceCount();
    if (index < 0 || index >= n)
        return;

    Transaction transaction (*this);
    // Neighbour swaps carry the removed module to the end of the run and keep the others in order.
    // With n = 4 and index 1, bays 1-2 then 2-3 are swapped, and bay 3 is reset.
    for (int k = index; k <= n - 2; ++k)
        swapBaysWithoutTransaction (k, k + 1);
    resetBay (n - 1);
}

void BayOperations::moveInstance (int from, int to)
{
    const int n = instanceCount();
    if (from < 0 || to < 0 || from >= n || to >= n || from == to)
        return;

    Transaction transaction (*this);
    const int step = to > from ? 1 : -1;
    // Stepping through neighbours keeps the order of the rest: moving 0 to 2 turns A B C into B A
    // C, then B C A, where a direct swap would give C B A.
    for (int d = from; d != to; d += step)
        swapBaysWithoutTransaction (d, d + step);
}
