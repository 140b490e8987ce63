// The output meter part: feeds the level meter and the peak read-out once per frame.

#include "editor/shell/OutputMeter.h"

#include "editor/look/SharedDrawing.h"
#include "processor/AnalysisData.h"
#include "processor/EditorServices.h"

// The feed picks channels by index, 0 and 1 for left and right, 2 and 3 for mid and side, so peaks
// and sums must both keep this order. The pointers lead into the processor's analysis data, which
// has to outlive the meter.
MeterSource outputMeterSource (const EditorServices& processor)
{
    auto& a = processor.analysis;
    MeterSource s;
    s.peaks = { &a.peakLeft, &a.peakRight, &a.peakMid, &a.peakSide };
    s.sums = { &a.energyLeft, &a.energyRight, &a.energyMid, &a.energySide };
    s.count = &a.energySamples;
    return s;
}

OutputMeter::OutputMeter (Services s) : services (std::move (s))
{
    peakButton.setButtonText ("-INF");
    peakButton.setTooltip ("Reset peak");
    peakButton.onClick = [this] { resetPeakReadout(); };
}

void OutputMeter::addMeterTo (juce::Component& host)
{
    host.addAndMakeVisible (levelMeter);
}

void OutputMeter::addReadoutTo (juce::Component& host)
{
    host.addAndMakeVisible (peakButton);
}

void OutputMeter::layout (int W)
{
    peakButton.setBounds (W - 71, 13, 54, 22);
    levelMeter.setBounds (W - 76, 38, 76, 422);
}

void OutputMeter::resetPeakReadout()
{
    // -1000 lies below the feed's floor of -120 dB, so the next frame's peak, even of silence,
    // counts as a new maximum.
    readoutDb = readoutShown = -1000.0f;
    peakButton.setButtonText ("-INF");
    peakButton.setColour (juce::TextButton::textColourOffId, juce::Colour (paletteText));
}

void OutputMeter::updateOutputMeter (float frameSeconds)
{
    const bool ms = services.midSide();
    // Stepped in every call, repaint or not, so holds, falls and the RMS history keep time. The
    // result is the left/right peak even in the Mid / Side view.
    float p = meterFeed.step (services.source, services.sampleRate(), ms, frameSeconds, services.now());
    if (meterFeed.midSideChanged)
        levelMeter.setMidSide (ms);

    const bool repaintFrame = services.repaintFrame();
    if (repaintFrame)
    {
        const auto& v = meterFeed.meterShown;
        levelMeter.setLevels (v[0], v[1], v[2], v[3], meterFeed.peakHoldDb[0], meterFeed.peakHoldDb[1]);
        levelMeter.setColour (services.colour());
    }

    // The read-out holds the highest left/right peak until a click resets it.
    if (p > readoutDb)
        readoutDb = p;
    else
        p = readoutDb;
    // A peak of -3.2 dB in a frame without a repaint is kept in readoutDb; at the next repaint p
    // is -3.2 again, still differs from readoutShown, and is written then.
    if (repaintFrame && p != readoutShown)
    {
        readoutShown = p;
        peakButton.setButtonText (p > -100.0f ? juce::String (p, 1) : juce::String ("-INF"));
        peakButton.setColour (juce::TextButton::textColourOffId,
                              juce::Colour (readoutDb > -0.1f ? paletteAccent : paletteText));
    }
}
