#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <vector>

/** Undo and redo of parameter edits for the editor.

    It watches the change gestures of every parameter. When an edit begins it takes a
    snapshot of all parameter values; once every gesture has ended and 400 ms passed
    quietly, the difference becomes one undo record. Undo and redo replay a record
    through ordinary host gestures. Message thread only: gestures reported from any other
    thread (host automation, the audio thread) are ignored.

    Several parameter writes that belong together (a bay moved, swapped or cleared) can
    be made one undo step with beginTransaction / endTransaction, or a ScopedTransaction
    around them: the writes in between form one record of their own, committed as soon as
    the outermost transaction ends.

    Both stacks keep at most maxRecords records (the oldest are dropped). A gesture that is
    begun and never ended (a host or control that loses the end) no longer holds the
    history up for good: once neither a gesture nor a value change of the open parameters
    was seen for staleGestureMs, the open gestures are taken as abandoned and the edit is
    committed as it stands. */
class EqHistory : public juce::AudioProcessorParameter::Listener
{
public:
    struct Record
    {
        std::vector<int> index;
        std::vector<float> before, after;
    };

    static constexpr double quietMs = 400.0;
    static constexpr double staleGestureMs = 10000.0;
    static constexpr size_t maxRecords = 200;
    static constexpr float sameValueTolerance = 1.0e-5f;

    explicit EqHistory (juce::AudioProcessor& owner);
    ~EqHistory() override;

    /** Listens to every parameter of the owner; once only. */
    void attachToParameters();

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;

    /** Turns a finished edit into a record; the editor calls it every frame with force
        false. With force, open gestures and the quiet time are not waited for. */
    void commitPending (bool force);

    bool undo();
    bool redo();

    /** Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (never with Alt). True when the key
        is one of them, whether or not anything was replayed. */
    bool handleUndoKey (const juce::KeyPress& key);

    void applyRecord (const Record& record, bool useAfter);

    /** Groups every parameter write until the matching endTransaction into one undo
        step. Nests; message thread only. An edit pending before the outermost begin is
        committed first as its own step. */
    void beginTransaction();
    void endTransaction();

    struct ScopedTransaction
    {
        explicit ScopedTransaction (EqHistory& h) : history (h) { history.beginTransaction(); }
        ~ScopedTransaction() { history.endTransaction(); }
        ScopedTransaction (const ScopedTransaction&) = delete;
        ScopedTransaction& operator= (const ScopedTransaction&) = delete;
        EqHistory& history;
    };

    size_t getNumUndoRecords() const noexcept { return undoStack.size(); }
    size_t getNumRedoRecords() const noexcept { return redoStack.size(); }
    const std::vector<Record>& getUndoStack() const noexcept { return undoStack; }
    bool isEditPending() const noexcept { return snapshotHeld; }
    int getOpenGestureCount() const noexcept { return gestureDepth; }

    /** Milliseconds of a monotonic clock; tests put their own clock here. */
    void setClock (std::function<double()> newClock);

    /** Message thread (the processor's timer): remembers this thread as the one whose
        callbacks the history records. The audio thread then tells its own calls apart
        with one atomic read, where asking the message manager would take its lock. JUCE
        may move the message thread (a Linux VST3 host attaching its run loop), so the
        timer notes it again on every tick. */
    void noteMessageThread() noexcept;

private:
    bool onMessageThread() const noexcept;
    double now() const;
    void takeSnapshotIfNeeded();
    void dropStaleGestures();
    void push (std::vector<Record>& stack, Record record);

    juce::AudioProcessor& processor;
    std::vector<Record> undoStack, redoStack;
    std::vector<float> snapshot;
    bool attached = false;
    bool snapshotHeld = false;
    bool restoring = false;
    int gestureDepth = 0;                 // parameters with an open gesture
    int transactionDepth = 0;
    double lastGestureEndMs = 0.0;
    double lastActivityMs = 0.0;          // last gesture or value change of an open parameter
    std::vector<std::uint8_t> gestureOpen; // per parameter index
    std::function<double()> clock;
    std::atomic<juce::Thread::ThreadID> messageThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (EqHistory)
};
