/*
 * Keeps undo and redo as stacks of records, each holding only the parameters that changed with
 * their values before and after. The first gesture or transaction to begin takes a snapshot of all
 * parameters; commitPending later compares it with the current values and pushes the differences.
 * Undo and redo commit what is still pending, then write a record back through the host and move
 * it to the other stack. Recording happens on the message thread only; callbacks from other
 * threads return at once.
 */
#include "processor/EqHistory.h"

#include <cmath>

EqHistory::EqHistory (juce::AudioProcessor& owner)
    : processor (owner),
      clock ([] { return juce::Time::getMillisecondCounterHiRes(); })
{
    // Built on the message thread (the usual case) it is known from the start; otherwise
    // from the timer's first tick.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating(); mm != nullptr && mm->isThisTheMessageThread())
        noteMessageThread();
}

void EqHistory::noteMessageThread() noexcept
{
    messageThread.store (juce::Thread::getCurrentThreadId(), std::memory_order_relaxed);
}

EqHistory::~EqHistory()
{
    if (attached)
        for (auto* p : processor.getParameters())
            p->removeListener (this);
}

void EqHistory::attachToParameters()
{
    // A second call would also clear the flags of gestures still open, leaving gestureDepth
    // without its matching entries.
    if (attached)
        return;

    // addListener keeps one entry per listener, so a parameter listed twice is still
    // watched once.
    for (auto* p : processor.getParameters())
        p->addListener (this);

    gestureOpen.assign ((size_t) processor.getParameters().size(), 0);
    attached = true;
}

void EqHistory::setClock (std::function<double()> newClock)
{
    // An empty function is ignored, so now() always has a clock to call.
    if (newClock)
        clock = std::move (newClock);
}

bool EqHistory::onMessageThread() const noexcept
{
    // Host automation calls in here from the audio thread for every change: no lock.
    const auto id = messageThread.load (std::memory_order_relaxed);
    // Until the message thread has been noted the id is null and the answer is false, so gestures
    // and transactions are ignored.
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

double EqHistory::now() const
{
    return clock();
}

void EqHistory::takeSnapshotIfNeeded()
{
    const auto& params = processor.getParameters();
    if (gestureOpen.size() != (size_t) params.size())
        gestureOpen.resize ((size_t) params.size(), 0);

    // A snapshot already held stays: gestures that follow each other before a commit share the
    // oldest starting values and become one undo step.
    if (snapshotHeld)
        return;

    snapshot.resize ((size_t) params.size());
    for (int i = 0; i < params.size(); ++i)
        snapshot[(size_t) i] = params.getUnchecked (i)->getValue();

    snapshotHeld = true;
}

void EqHistory::parameterValueChanged (int parameterIndex, float)
{
    // Host automation arrives here on the audio thread: leave at once, touching nothing.
    if (! onMessageThread() || restoring)
        return;

    // Only writes inside a gesture or transaction count as activity, so unrelated changes cannot
    // keep a lost gesture from going stale.
    const bool openParameter = (size_t) parameterIndex < gestureOpen.size() && gestureOpen[(size_t) parameterIndex] != 0;
    if (openParameter || transactionDepth > 0)
        lastActivityMs = now();
}

void EqHistory::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! onMessageThread() || restoring)
        return;

    if (parameterIndex < 0 || parameterIndex >= processor.getParameters().size())
        return;

    const double t = now();
    lastActivityMs = t;

    if (gestureIsStarting)
    {
        // The begin arrives before the gesture's first write, so the snapshot still holds the old
        // values.
        takeSnapshotIfNeeded();

        // Open gestures are counted per parameter, so a begin that is repeated without
        // its end cannot leave the count above zero for good.
        auto& open = gestureOpen[(size_t) parameterIndex];
        if (open == 0)
        {
            open = 1;
            ++gestureDepth;
        }
    }
    else
    {
        if ((size_t) parameterIndex < gestureOpen.size() && gestureOpen[(size_t) parameterIndex] != 0)
        {
            gestureOpen[(size_t) parameterIndex] = 0;
            gestureDepth = juce::jmax (0, gestureDepth - 1);
        }

        lastGestureEndMs = t;
    }
}

void EqHistory::dropStaleGestures()
{
    // An end that never arrives would otherwise block commits, undo and redo for good. Any
    // movement restarts the wait, so a long drag survives as long as its values keep changing.
    if (gestureDepth == 0 && transactionDepth == 0)
        return;

    if (now() - lastActivityMs < staleGestureMs)
        return;

    std::fill (gestureOpen.begin(), gestureOpen.end(), (std::uint8_t) 0);
    gestureDepth = 0;
    transactionDepth = 0;

    // Taken as ended when it last moved, which is long enough ago to commit at once.
    lastGestureEndMs = lastActivityMs - quietMs;
}

void EqHistory::push (std::vector<Record>& stack, Record record)
{
    // Makes room before adding, oldest first: a stack holding exactly maxRecords loses one record
    // and is full again after the push.
    if (stack.size() >= maxRecords)
        stack.erase (stack.begin(), stack.begin() + (std::ptrdiff_t) (stack.size() - maxRecords + 1));

    stack.push_back (std::move (record));
}

void EqHistory::commitPending (bool force)
{
    if (! snapshotHeld)
        return;

    if (! force)
    {
        // Must run before the depth check below, which a lost end would otherwise never let pass.
        dropStaleGestures();

        if (gestureDepth > 0 || transactionDepth > 0)
            return;

        if (now() - lastGestureEndMs < quietMs)
            return;
    }

    // Released even if nothing turns out to have changed, so the next gesture starts from fresh
    // values.
    snapshotHeld = false;

    const auto& params = processor.getParameters();
    Record record;
    const size_t n = juce::jmin (snapshot.size(), (size_t) params.size());

    for (size_t i = 0; i < n; ++i)
    {
        const float current = params.getUnchecked ((int) i)->getValue();
        if (std::abs (snapshot[i] - current) > sameValueTolerance)
        {
            record.index.push_back ((int) i);
            record.before.push_back (snapshot[i]);
            record.after.push_back (current);
        }
    }

    snapshot.clear();

    // An edit that returned to its starting values adds no step and leaves the redo stack intact.
    if (record.index.empty())
        return;

    record.index.shrink_to_fit();
    record.before.shrink_to_fit();
    record.after.shrink_to_fit();

    push (undoStack, std::move (record));
    // The redo records were made from values this new edit has replaced.
    redoStack.clear();
}

bool EqHistory::undo()
{
    dropStaleGestures();
    if (gestureDepth >= 1 || transactionDepth > 0)
        return false;

    // An edit still inside its quiet time becomes a record first, so it is the one undone rather
    // than the step before it.
    commitPending (true);

    if (undoStack.empty())
        return false;

    auto record = std::move (undoStack.back());
    undoStack.pop_back();
    applyRecord (record, false);
    push (redoStack, std::move (record));
    return true;
}

bool EqHistory::redo()
{
    dropStaleGestures();
    if (gestureDepth >= 1 || transactionDepth > 0)
        return false;

    // If a pending edit is committed here it clears the redo stack, and the redo then returns
    // false.
    commitPending (true);

    if (redoStack.empty())
        return false;

    auto record = std::move (redoStack.back());
    redoStack.pop_back();
    applyRecord (record, true);
    push (undoStack, std::move (record));
    return true;
}

void EqHistory::applyRecord (const Record& record, bool useAfter)
{
    // The writes below call this object's own listener methods; the flag makes them return early,
    // so a restore is not recorded as a new edit.
    restoring = true;

    const auto& params = processor.getParameters();
    const size_t n = juce::jmin (record.index.size(), record.before.size(), record.after.size());

    for (size_t i = 0; i < n; ++i)
    {
        const int index = record.index[i];
        if (index < 0 || index >= params.size())
            continue;

        auto* p = params.getUnchecked (index);
        const float target = useAfter ? record.after[i] : record.before[i];

        // Written unless it already stands there; a value that does not compare (NaN)
        // is written too.
        if (! (std::abs (p->getValue() - target) <= sameValueTolerance))
        {
            p->beginChangeGesture();
            p->setValueNotifyingHost (target);
            p->endChangeGesture();
        }
    }

    restoring = false;
}

bool EqHistory::handleUndoKey (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    // Both the key code and the typed character are compared, in upper case, so either one
    // matching is enough.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    const auto text = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());

    if (code == 'Z' || text == 'Z')
    {
        if (mods.isShiftDown())
            redo();
        else
            undo();
        // The key counts as handled even when there was nothing to undo or redo.
        return true;
    }

    if (code == 'Y' || text == 'Y')
    {
        redo();
        return true;
    }

    return false;
}

void EqHistory::beginTransaction()
{
    if (! onMessageThread() || restoring)
        return;

    // An edit that is already waiting becomes its own step, so the grouped writes do not
    // merge with what the user did just before.
    if (transactionDepth == 0 && gestureDepth == 0 && snapshotHeld)
        commitPending (true);

    // A nested begin keeps the outer snapshot and only raises the depth.
    takeSnapshotIfNeeded();
    ++transactionDepth;
    lastActivityMs = now();
}

void EqHistory::endTransaction()
{
    if (! onMessageThread() || restoring || transactionDepth == 0)
        return;

    --transactionDepth;
    const double t = now();
    lastActivityMs = t;
    lastGestureEndMs = t;

    // Only the outermost end commits, without the quiet wait: with two begins, the first end takes
    // the depth from 2 to 1 and records nothing. If a gesture is still open, the commit is left
    // until later.
    if (transactionDepth == 0 && gestureDepth == 0)
        commitPending (true);
}
