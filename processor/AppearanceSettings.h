#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <cstdint>

class TAVIAudioProcessor;

/** The look of the editor and a few interface settings, shared by every instance and
    every song on one computer: "appearance.settings" in the application-data folder
    (platform/AppDataFolder.h). The file wins over what a song carries. Every operation
    opens the file afresh; nothing is cached, and no failure is reported. */

/** The settings file; an empty File when there is no application-data folder. */
juce::File appearanceSettingsFile();

void setGuideSeen();
bool isGuideSeen();

/** The editor's window size index 0..2 (1 when unknown). */
void setUiSize (int index);
int getUiSize();

/** The file's colours, background and strip layout into the colours and the state tree
    (only the keys the file holds). */
void loadAppearance (TAVIAudioProcessor& processor);
void loadAppearance (std::atomic<std::uint32_t>& specColA, std::atomic<std::uint32_t>& specColB, juce::ValueTree& state);

/** The colours and the look properties of the state tree into the file. */
void saveAppearance (TAVIAudioProcessor& processor);
void saveAppearance (std::uint32_t specColA, std::uint32_t specColB, const juce::ValueTree& state);

/** Message thread: the analyser's first colour, into the processor and the state tree. */
void setSpecColA (TAVIAudioProcessor&, std::uint32_t argb);
