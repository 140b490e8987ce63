#pragma once

#include "editor/modules/ModuleCardControls.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

#include "processor/EditorServices.h"

/** One card control as its card's row binds it (the strip's "Phase shift" switch in place
    of a null control), with the title of the card it sits on. */
struct ModuleControlRow : CardBinding
{
    const char* card;
};

/** Every card control of the strip, one row each, card by card from the cards' rows. */
std::vector<ModuleControlRow> moduleControlRows (ModuleCardControls&, juce::Component& phaseShift);

/** The status badge of a card: 1 ("AUTO") when its automation lane is on with off ranges
    and the module is active now, 2 ("OFF") when it is on with ranges and the module is
    off now, else 0 (also for ids past the lanes). Takes the lanes' lock for its reads. */
int moduleStatus (const EditorServices&, int moduleId);

/** Gives the card controls their look, help texts and parameters and keeps their
    attachments: the global ones for the editor's life, the band-following ones moved by
    `bindModuleControls`, the widener's by `bindWidenerControls`, the TARGET card's by
    `bindTargetCard`. Every holder is emptied before it is refilled, so no control drives
    two parameters at once. Building writes no parameter. Message thread. */
class ModuleControlBinder
{
public:
    ModuleControlBinder (ModuleCardControls&, const EditorServices&, juce::Component& phaseShift);
    ~ModuleControlBinder();

    /** Once: every control's kind, label, style, help text; the global parameters bound;
        the widener on its global parameters, the TARGET card on the band "tgt_band" names. */
    void build();

    /** The band-following controls onto band (0 to 99; others are ignored). */
    void bindModuleControls (int band);
    /** The widener's own controls onto band's widener (0 to 99) or the global one (-1);
        nothing when it is already there. */
    void bindWidenerControls (int band);
    /** The TARGET card's FREQ, GAIN and Q onto band (clamped to 0 to 99); its combo shows
        the band's item when it has one. */
    void bindTargetCard (int band);

    /** The TARGET combo's choice: "tgt_band" written in one gesture when it differs, the
        card rebound in every case. */
    void targetChosen();

    const std::vector<ModuleControlRow>& rows() const noexcept { return table; }
    /** The listener every value field carries for its Alt-click return. */
    juce::MouseListener& altClickListener() noexcept { return *altReset; }

    int currentBand = 2;
    int widenerBand = -2;
    int targetBand = -1;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    struct Holders
    {
        std::vector<std::unique_ptr<SliderAttachment>> sliders;
        std::vector<std::unique_ptr<ButtonAttachment>> buttons;
        std::vector<std::unique_ptr<ComboAttachment>> combos;

        void clear()
        {
            sliders.clear();
            buttons.clear();
            combos.clear();
        }
    };

    void bindRow (const ModuleControlRow&, const juce::String& id, Holders&);

    ModuleCardControls& controls;
    const EditorServices& processor;
    juce::AudioProcessorValueTreeState& tree;
    std::vector<ModuleControlRow> table;
    Holders globalHolders, bandHolders, widenerHolders, targetHolders;
    std::unique_ptr<juce::MouseListener> altReset;
};
