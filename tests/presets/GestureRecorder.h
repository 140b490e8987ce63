#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Records every change gesture and value write on the parameters of a processor, in
    the order they reach the host, for tests of code that writes parameters as a user
    would. Listens from construction to destruction. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    enum class Kind { begin, value, end };

    struct Event
    {
        Kind kind;
        juce::String id;
        float value;
    };

    explicit GestureRecorder (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~GestureRecorder() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    std::vector<Event> events;

    /** The IDs in the order their gestures began. */
    juce::StringArray gestureOrder() const
    {
        juce::StringArray ids;
        for (const auto& e : events)
            if (e.kind == Kind::begin)
                ids.add (e.id);
        return ids;
    }

    /** True when every value write sits inside a begin/end gesture of its own parameter. */
    bool everyWriteIsAGesture() const
    {
        juce::String open;
        for (const auto& e : events)
        {
            if (e.kind == Kind::begin) { if (open.isNotEmpty()) return false; open = e.id; }
            else if (e.kind == Kind::value) { if (open != e.id) return false; }
            else { if (open != e.id) return false; open.clear(); }
        }
        return open.isEmpty();
    }

private:
    juce::String idOf (int index) const
    {
        if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]))
            return p->getParameterID();
        return {};
    }

    void parameterValueChanged (int index, float value) override { events.push_back ({ Kind::value, idOf (index), value }); }
    void parameterGestureChanged (int index, bool starting) override
    {
        events.push_back ({ starting ? Kind::begin : Kind::end, idOf (index), 0.0f });
    }

    juce::AudioProcessor& processor;
};
