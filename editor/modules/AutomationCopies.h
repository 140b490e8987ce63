#pragma once

#include "editor/modules/CardDisplays.h"
#include "editor/modules/DevicePanel.h"
#include "editor/modules/ModuleCardControls.h"
#include "editor/look/Widgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

#include "processor/EditorServices.h"

/** One further AUTOMATION card: its own switches, choices, fields and preview, bound to a
    band of its own that its band combo picks. */
struct LfoControls
{
    LfoControls();
    ~LfoControls();

    int moduleId = -1;
    int band = 0;
    juce::TextButton automationSwitch, syncSwitch;
    SoftCombo target, shape, syncLength, bandCombo;
    PreciseSlider rate, depth;
    CardSlot rateHolder;
    LfoPreview preview;

    /** The bands its combo offers now; the refresh refills the combo when this goes stale. */
    std::vector<int> bandList;
    bool bandListDirty = true;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    std::unique_ptr<ButtonAttachment> automationAttachment, syncAttachment;
    std::unique_ptr<ComboAttachment> targetAttachment, shapeAttachment, syncLengthAttachment;
    std::unique_ptr<SliderAttachment> rateAttachment, depthAttachment;

    JUCE_DECLARE_NON_COPYABLE (LfoControls)
};

/** The AUTOMATION cards beyond the built-in one, at most 100, in the order they were made.
    A copy lives as long as the editor; a removed card's copy is handed out again by the
    next request. Each copy's catalogue entry is appended to the strip, so copies take the
    ids 16, 17, ... and keep them. Message thread. */
class AutomationCopies
{
public:
    static constexpr int maxCopies = 100;

    AutomationCopies (const EditorServices&, DevicePanel&);
    ~AutomationCopies();

    /** A card for module id 6: the first copy whose card is not placed (unless forceNew),
        else a new one; -1 for other ids or past 100 copies. The copy gets a band: the
        selected one when it is used and no other AUTOMATION card holds it, else the
        lowest such used band, else the selected band (0 when none). */
    int buildAutomationModule (int moduleId, bool forceNew, int selectedBand);

    /** The copy onto band (clamped to 0..99): its controls, its preview and its combo item. */
    void setAutomationModuleBand (LfoControls&, int band);

    /** The copies' bands in creation order, "4,7". */
    juce::String bandsText() const;

    /** Before the strip reads a saved order: as many copies as the order's highest id
        needs, each on its saved band. */
    void restore (const juce::String& layout, const juce::String& bands);

    LfoControls* findById (int moduleId) const;
    const std::vector<std::unique_ptr<LfoControls>>& all() const noexcept { return copies; }

    /** A band combo changed a copy's band: the song's order and bands want saving. */
    std::function<void()> onBandsChanged;

private:
    LfoControls& makeCopy();

    const EditorServices& processor;
    DevicePanel& strip;
    std::vector<std::unique_ptr<LfoControls>> copies;
};
