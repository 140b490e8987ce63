#include "processor/TAVIAudioProcessor.h"
#include <gtest/gtest.h>

TEST (ProcessorConstruction, NameAndBuses)
{
    TAVIAudioProcessor p;
    EXPECT_EQ (p.getName(), juce::String ("TAVI"));
    EXPECT_EQ (p.getBusCount (true), 2);
    EXPECT_EQ (p.getBusCount (false), 1);
}
