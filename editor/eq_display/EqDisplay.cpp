#include "editor/eq_display/EqDisplay.h"

#include "parameters/ParameterLayout.h"
#include "processor/TAVIAudioProcessor.h"

#include <cmath>

EqDisplay::EqDisplay (TAVIAudioProcessor& p) : processor (&p)
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
}

EqDisplay::~EqDisplay() = default;

void EqDisplay::setView (int view)
{
    view = juce::jlimit (0, 3, view);
    view3D = view == 3;
    laneMode = view == 3 ? 0 : view;
    if (view != 3)
        view3DFlat = true;
    if (view != 2)
    {
        processor->listenLeft.store (false);
        processor->listenRight.store (false);
    }
    if (view != 1)
    {
        processor->listenMid.store (false);
        processor->listenSide.store (false);
    }
    needsRepaint = layersDirty = true;
}

void EqDisplay::setShowReadouts (bool on)
{
    readoutsOn = on;
    if (! on)
        hoverValueKind = valueDragKind = -1;
    needsRepaint = true;
}

void EqDisplay::setShowPhase (bool on) { phaseView = on; needsRepaint = true; }

void EqDisplay::setAnalyzerOn (bool on)
{
    analyzerOn = on;
    processor->analysis.analyserOn.store (on);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerPre (bool pre)
{
    analyzerPre = pre;
    processor->analysis.analyserPre.store (pre);
    needsRepaint = true;
}

void EqDisplay::setAnalyzerSpeed (int speed) { analyzerSpeed = juce::jlimit (0, 3, speed); }
void EqDisplay::setAnalyzerSmoothing (int mode) { analyzerSmoothing = juce::jlimit (0, 2, mode); needsRepaint = true; }

void EqDisplay::tick (double)
{
    if (needsRepaint)
    {
        needsRepaint = false;
        framesSinceRepaint = 0;
        repaint();
    }
    else if (framesSinceRepaint < 1000000)
    {
        ++framesSinceRepaint;
    }
}

double EqDisplay::sampleRate() const
{
    return processor->getSampleRate() > 0.0 ? processor->getSampleRate() : 44100.0;
}

float EqDisplay::frequencyToX (float hz) const
{
    return 10.0f + std::log (hz / 10.0f) / std::log (2500.0f) * (float) (getWidth() - 124);
}

float EqDisplay::xToFrequency (float x) const
{
    const auto t = juce::jlimit (0.0f, 1.0f, (x - 10.0f) / (float) juce::jmax (1, getWidth() - 124));
    return 10.0f * std::pow (2500.0f, t);
}

float EqDisplay::bandValue (int band, const char* name) const
{
    auto raw = [this, band] (const char* suffix) -> float {
        auto* v = processor->parameters.getRawParameterValue (bandParamId (band, suffix));
        return v != nullptr ? v->load() : 0.0f;
    };
    switch (name[0])
    {
        case 'f': return raw ("freq");
        case 'g': return raw ("gain");
        case 'q': return raw ("q");
        case 't': return raw ("type");
        case 'o': return raw ("on");
        case 's': return raw ("slope");
        default: break;
    }
    if (processor->parameters.getRawParameterValue (bandParamId (band, "bview")) != nullptr
        && juce::roundToInt (raw ("bview")) != currentView())
        return 0.0f;
    return raw ("used");
}

juce::RangedAudioParameter* EqDisplay::findBandParameter (int band, const juce::String& suffix) const
{
    return processor->parameters.getParameter (bandParamId (band, suffix));
}

void EqDisplay::setBandParameter (int band, const juce::String& suffix, float plainValue)
{
    if (auto* p = findBandParameter (band, suffix))
    {
        const auto& range = p->getNormalisableRange();
        p->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (plainValue)));
    }
}

void EqDisplay::captureCurveSnapshot() { ++curveSnapshot.generation; }

void EqDisplay::paint (juce::Graphics& g)
{
    g.fillAll (backdrop.tint (juce::Colour (0xff0b0b0cu)));
    ++curveSnapshot.generation;
}

void EqDisplay::resized()
{
    needsRepaint = layersDirty = true;
}
