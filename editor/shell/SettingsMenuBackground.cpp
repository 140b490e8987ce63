// The background rows' files: the chooser, putting a chosen file behind the display, the
// warning when it does not open, and playing the stored file again when an editor opens.

#include "editor/shell/SettingsMenu.h"

#include "editor/eq_display/EqDisplay.h"
#include "processor/EditorServices.h"

namespace
{
    bool isPlainFile (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile();
    }
}

void SettingsMenu::lookChanged()
{
    services.eqDisplay.repaint();
    if (onLookChanged)
        onLookChanged();
}

const char* SettingsMenu::backgroundFailureText (bool video) noexcept
{
    return video ? "Windows could not open that video. MP4 (H.264), MOV, WMV and AVI usually work."
                 : "That image could not be opened.";
}

void SettingsMenu::restoreBackground()
{
    auto& state = services.processor.parameters.state;
    auto& display = services.eqDisplay;

    const double opacity = (double) state.getProperty ("bgOpacity", 0.6);
    opacitySlider.setValue (opacity * 100.0, juce::dontSendNotification);
    display.backdropAmount = (float) juce::jlimit (0.0, 1.0, opacity);
    display.layersDirty = display.needsRepaint = true;

    const auto path = state.getProperty ("bgPath", juce::String()).toString();
    if (! isPlainFile (path))
        return;
    // A file that no longer opens leaves the editor without a background, silently.
    if ((bool) state.getProperty ("bgVideo", false))
        startBackgroundDecoder (display.backgroundMedia, path);
    else
        display.backgroundMedia.loadImage (path);
}

void SettingsMenu::chooseBackgroundFile (bool video)
{
    const auto title = video ? "Choose a background video" : "Choose a background image";
    const auto patterns = video ? "*.mp4;*.m4v;*.mov;*.wmv;*.avi;*.mkv" : "*.png;*.jpg;*.jpeg;*.gif;*.bmp";
    const auto folder = juce::File::getSpecialLocation (video ? juce::File::userMoviesDirectory : juce::File::userPicturesDirectory);
    backgroundDialogs().choose (backgroundChooser, title, folder, patterns, [this, video] (const juce::File& file) {
        const auto path = file.getFullPathName();
        // A cancelled dialog gives no file.
        if (isPlainFile (path))
            applyBackground (path, video);
    });
}

bool SettingsMenu::applyBackground (const juce::String& path, bool video)
{
    auto& media = services.eqDisplay.backgroundMedia;
    const bool opened = video ? startBackgroundDecoder (media, path) : media.loadImage (path);
    if (! opened)
    {
        backgroundDialogs().showWarning ("Background", backgroundFailureText (video));
        return false;
    }
    auto& state = services.processor.parameters.state;
    state.setProperty ("bgPath", path, nullptr);
    state.setProperty ("bgVideo", video, nullptr);
    appearanceChanged = true;
    lookChanged();
    return true;
}
