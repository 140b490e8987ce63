#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

// Every test program owns one JUCE initialiser for its whole run, so tests can build
// processors, components and images without setting JUCE up themselves.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
