#pragma once

#include "editor/shell/GuideOverlay.h"

#include <vector>

class TAVIAudioProcessorEditor;

/** The typographic marks of a tour text resolved, in this order: "--" en dash, "~>" the
    single right angle quote, "+/-" plus-minus, "{x}" the multiplication sign and "^" a
    no-break space. The bold marks "**" stay. */
juce::String resolveGuideMarks (juce::String text);

/** The eighteen steps of the equaliser screen's tour, their texts resolved, each pointing
    at the editor's part as it is laid out when the tour asks. */
std::vector<GuideStep> makeGuideSteps (TAVIAudioProcessorEditor&);

/** The frosted picture behind the tour's card: the display and the module strip at half
    the editor's size on the editor's dark fill, blurred (9 x 9, radius 2.2). */
juce::Image makeGuideBackdrop (TAVIAudioProcessorEditor&);

/** Starts the tour over the whole editor: the logo menu and the gain list close, the
    steps are built anew and the overlay begins at the first. */
void startGuidedTour (TAVIAudioProcessorEditor&);
