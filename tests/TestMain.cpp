#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test program owns one JUCE initialiser for its whole run, so tests can build
// processors, components and images without setting JUCE up themselves. It also gives
// the run a configuration folder of its own, so no test ever reads or writes the user's
// real settings, presets or custom filters.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    const auto config = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("tavi-tests-" + juce::String ((juce::int64) juce::Time::currentTimeMillis())
                                           + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    config.createDirectory();
    setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    config.deleteRecursively();
    return result;
}
