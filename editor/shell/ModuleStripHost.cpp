// The module strip's place in the editor: the strip and its popups put into the window,
// the strip's layout and catalogue, the song's order, what a removal switches off, the
// roll cover. The cards' own controls get their behaviour elsewhere; the per-frame steps
// that will drive them (roll, refresh, band sync, the automation popup's place) keep the
// editor consistent without drawing or writing anything of their own.

#include "editor/shell/ModuleStripHost.h"

#include "dsp/eq/ResonanceControl.h"
#include "dsp/eq/Unmask.h"
#include "editor/eq_display/BackdropTint.h"
#include "editor/look/EditorSeams.h"
#include "editor/look/SharedDrawing.h"
#include "editor/look/Showing.h"
#include "editor/modules/LinkEdits.h"
#include "editor/modules/LinkTargets.h"
#include "editor/modules/ModuleAutomationTargets.h"
#include "editor/modules/ModuleRemoval.h"
#include "editor/shell/ShellStyles.h"
#include "parameters/ParameterLayout.h"
#include "platform/Edition.h"
#include "processor/AnalysisData.h"
#include "processor/AppearanceSettings.h"
#include "processor/EditorServices.h"
#include "processor/EqHistory.h"
#include "processor/ModulationSources.h"
#include "processor/PhaseModeServices.h"

#include <cmath>
#include <mutex>

namespace
{
    // A null component counts as outside; a descendant at any depth counts as inside.
    bool isOrIsInside (const juce::Component* c, const juce::Component& area)
    {
        return c != nullptr && (c == &area || area.isParentOf (c));
    }
}

// The polynomial 6t^5 - 15t^4 + 10t^3 starts and ends with zero slope and zero curvature, so a
// movement driven by it has no jerk at its ends. Input outside 0..1 is clamped; 0.25 gives about
// 0.104 and 0.5 gives 0.5.
float smootherStep (float x) noexcept
{
    const float t = juce::jlimit (0.0f, 1.0f, x);
    return t * t * t * (t * (6.0f * t - 15.0f) + 10.0f);
}

bool rollInsideEnabled (bool rackOnlyLayout)
{
    static std::once_flag once;
    static bool set = false;
    // The environment is read once per process, so a later change has no effect. Any non-empty
    // value switches this on, even "0"; the rack-only layout overrides it.
    std::call_once (once, [] { set = juce::SystemStats::getEnvironmentVariable ("TAVI_ROLL_INSIDE", {}).isNotEmpty(); });
    return set && ! rackOnlyLayout;
}

void ModuleStripHost::RollCover::paint (juce::Graphics& g)
{
    if (! colour.isTransparent())
        g.fillAll (backdrop != nullptr ? backdrop->tint (colour) : colour);
}

// The readouts hook is tested inside the lambda at each call, so one assigned after construction
// is still used; without it the values come from processorReadouts.
ModuleStripHost::ModuleStripHost (Services s)
    : linkLayer (s.processor, devicePanel),
      modAutoPanel (s.processor),
      cardBinder (cardControls, s.processor, phaseShiftToggle),
      automationCopies (s.processor, devicePanel),
      stripRefresh ({ s.processor, cardControls, cardBinder, devicePanel,
                      [this] { return readouts ? readouts() : processorReadouts(); },
                      [this] { return modulePicker.isVisible(); }, &automationCopies, &phaseShiftToggle }),
      services (s)
{
    devicePanel.backdrop = s.backdrop;
    rollCover.backdrop = s.backdrop;
    // Loads that happened before this host existed must not look new to the first frame; the first
    // layout reads the state anyway.
    stateLoadsSeen = s.processor.stateLoads.load();
}

ModuleStripHost::~ModuleStripHost()
{
    // The cards' controls live here, not in the strip's row: take them out before either goes.
    devicePanel.row.removeAllChildren();
}

void ModuleStripHost::buildModuleControls (juce::Component& host)
{
    // Everything is added hidden. The order sets the stacking: the roll cover lies over the strip,
    // the picker over the cover and the automation panel on top.
    hostComponent = &host;
    host.addChildComponent (devicePanel);
    devicePanel.addChildComponent (linkLayer);
    host.addChildComponent (rollCover);
    host.addChildComponent (modulePicker);
    host.addChildComponent (modAutoPanel);

    phaseShiftToggle.getProperties().set ("onoff", true);
    phaseShiftToggle.setClickingTogglesState (true);
    phaseShiftToggle.setTooltip ("Show the phase shift of every band and of the whole EQ (follows Zero latency / Natural / Linear phase)");
    // moduleRemoved also calls this handler directly, so whatever must follow a change of the
    // toggle belongs here. The property is written without an undo manager, so that write is no
    // undo step of its own.
    phaseShiftToggle.onClick = [this] {
        const bool on = phaseShiftToggle.getToggleState();
        if (onPhaseShiftToggled)
            onPhaseShiftToggled (on);
        services.processor.parameters.state.setProperty ("phaseView", on, nullptr);
    };
    // Restored silently: a notification would run the handler above and write back the value just
    // read. A song without the property starts with the view off.
    phaseShiftToggle.setToggleState ((bool) services.processor.parameters.state.getProperty ("phaseView", false),
                                     juce::dontSendNotification);
    cardBinder.build();
    modAutoPanel.onClose = [this] {
        devicePanel.repaint();
        if (hostComponent != nullptr)
            hostComponent->repaint();
    };
    modAutoPanel.targetList = [this] (int id) { return moduleAutomationTargets (id); };
    // The backdrop source is read at each paint, so it can be changed later. lanesBackdrop is
    // shared with openLanes, which invalidates it before every opening.
    modAutoPanel.drawBackground = [this] (juce::Graphics& g, juce::Rectangle<float> area) {
        drawPanelBackground (g, modAutoPanel, area, popupBackdropSource, &lanesBackdrop);
    };
    automationCopies.onBandsChanged = [this] { saveModuleLayout(); };
}

void ModuleStripHost::addAdvancedButtonTo (juce::Component& host)
{
    styleGhostButton (advancedButton, true);
    advancedButton.setClickingTogglesState (true);
    advancedButton.setTooltip ("Advanced: unroll the device view with the extra controls below the plugin");
    host.addAndMakeVisible (advancedButton);
}

// Puts the strip straight into its end state: the roll jumps to 1 or 0 with no animation, and the
// button is set without notifying anyone.
void ModuleStripHost::openAtStart (bool open)
{
    advancedButton.setToggleState (open, juce::dontSendNotification);
    roll = open ? 1.0f : 0.0f;
    devicePanel.setVisible (open);
    devicePanel.setAlpha (1.0f);
}

// --- Layout ------------------------------------------------------------------------------

void ModuleStripHost::layoutModuleStrip (int top, int width, int lowerStripY, juce::Rectangle<int> display)
{
    advancedButton.setBounds (6, lowerStripY, 118, 28);

    auto& strip = devicePanel;
    // The origins and the width relate the strip to the display above it: with the strip's top at
    // 460 and the display's bottom at 452, the vertical origin is 8. The strip itself always
    // starts at x = 0.
    strip.backdropOriginY = (float) (top - display.getBottom());
    strip.backdropOriginX = (float) (display.getX() - 0);
    strip.backdropWidth = (float) display.getWidth();
    strip.cardTop = 8;
    strip.cardHeight = 140;
    strip.visibleWidth = width;
    strip.setBounds (0, top, width, 158);

    // Attaching the row is needed only while it has another parent or none. The link layer was
    // added to the strip earlier, so it has to be raised afterwards or the cards would cover the
    // cables.
    if (strip.row.getParentComponent() != &strip)
    {
        strip.attachRow();
        linkLayer.toFront (false);   // the cables lie over the cards
    }
    strip.row.setBounds (0, 0, width, 158);
    linkLayer.setBounds (strip.row.getBounds());

    // An empty catalogue marks the first layout. buildCatalogue must run before wireLinkLayer: it
    // assigns onModuleRemoved, which wireLinkLayer then wraps. In the opposite order the
    // assignment would replace the wrapper, and closing a card would leave its links behind. Later
    // layouts only position the cards.
    if (strip.catalogue.empty())
    {
        buildCatalogue();
        wireLinkLayer();
        strip.placeCardsAtSlots();
    }
    else
    {
        strip.positionCards();
    }
}

void ModuleStripHost::buildCatalogue()
{
    ++catalogueBuildCount;
    auto& strip = devicePanel;
    strip.catalogue = cardControls.buildCatalogue (phaseShiftToggle);
    strip.defaultOrder = ModuleCardControls::defaultOrder();
    // The callbacks are in place before restoreModuleLayout runs at the end, and the catalogue is
    // already filled by then.
    strip.onModuleRemoved = [this] (int id) { moduleRemoved (id); };
    strip.onLayoutChanged = [this] { layoutChanged(); };
    strip.moduleStatus = [this] (int id) { return moduleStatus (services.processor, id); };
    strip.duplicateModule = [this] (int id) { return buildAutomationModule (id, false); };
    strip.onHeaderClicked = [this] (int id) { openLanes (id, editorSeams().now()); };
    // Opens the picker over the whole editor, anchored at the add slot.
    strip.onAddClicked = [this] (juce::Rectangle<int> slot) {
        // Bounds are taken anew at each opening, so the picker follows a resized editor.
        if (hostComponent != nullptr)
            modulePicker.setBounds (hostComponent->getLocalBounds());
        // The slot arrives in strip coordinates. Adding the strip's position turns it into host
        // coordinates, which are also the picker's, as it covers the host from its origin: a slot
        // at (300, 8) in a strip at (0, 460) becomes (300, 468).
        modulePicker.openForStrip ((slot + devicePanel.getPosition()).toFloat());
    };
    restoreModuleLayout();
}

// The layout is stored under two names. restoreModuleLayout reads only the one written by
// saveModuleLayout; advLayout2 is set just before the appearance settings are saved.
void ModuleStripHost::layoutChanged()
{
    auto& state = services.processor.parameters.state;
    state.setProperty ("advLayout2", devicePanel.layoutString(), nullptr);
    services.processor.saveAppearanceSettings();
    saveModuleLayout();
}

void ModuleStripHost::saveModuleLayout()
{
    auto& state = services.processor.parameters.state;
    // An invalid tree cannot hold properties, so nothing is written to it. Layout and copy bands
    // are written together because restoring needs both, and neither write enters the undo
    // history.
    if (state.isValid())
    {
        state.setProperty ("advLayoutInst", devicePanel.layoutString(), nullptr);
        state.setProperty ("advInstBands", automationCopies.bandsText(), nullptr);
    }
}

void ModuleStripHost::restoreModuleLayout()
{
    const auto& state = services.processor.parameters.state;
    const auto layout = state.getProperty ("advLayoutInst", juce::String()).toString();
    // The copies are restored from the same layout text before the strip reads it, since that text
    // can name their cards as well. Missing properties give empty strings.
    automationCopies.restore (layout, state.getProperty ("advInstBands", juce::String()).toString());
    devicePanel.restoreLayout (layout);
}

// Called by frame when the processor's load counter has changed. The automation panel closes
// first, as its module may not be in the new song's layout.
void ModuleStripHost::songLoaded()
{
    if (devicePanel.catalogue.empty())
        return;   // the first layout reads the song
    if (modAutoPanel.isVisible())
        modAutoPanel.close();
    restoreModuleLayout();
    devicePanel.placeCardsAtSlots();
    bandSync.forgetLastText();
}

int ModuleStripHost::buildAutomationModule (int moduleId, bool forceNew)
{
    // The band is the one the latest frame call stored.
    return automationCopies.buildAutomationModule (moduleId, forceNew, selectedBand);
}

std::vector<ModAutoPanel::Target> ModuleStripHost::moduleAutomationTargets (int moduleId)
{
    return ::moduleAutomationTargets (moduleId, cardControls, services.processor, &automationCopies);
}

void ModuleStripHost::openLanes (int moduleId, double nowMs)
{
    // Only the first 48 ids have a lane: a copy past them opens nothing.
    if (moduleId < 0 || moduleId >= numModAutoLanes || moduleId >= (int) devicePanel.catalogue.size())
        return;
    if (hostComponent != nullptr && modAutoPanel.getParentComponent() == nullptr)
        hostComponent->addChildComponent (modAutoPanel);
    // Invalidated before opening, so the panel does not appear over a background kept from an
    // earlier opening.
    lanesBackdrop.invalidate();
    modAutoPanel.openFor (moduleId, devicePanel.catalogue[(size_t) moduleId].title, nowMs);
    // Placing comes after openFor because it does nothing while the panel is hidden and centres on
    // the panel's current module.
    positionModAutoPanel();
}

// Fallback for the readouts hook. The values are loaded one by one, so they need not all belong to
// the same audio block.
StripReadouts ModuleStripHost::processorReadouts() const
{
    auto& p = services.processor;
    StripReadouts r;
    r.phaseLatencySamples = p.phaseModeLatencySamples();
    r.sampleRate = p.audioProcessor.getSampleRate();
    r.reportedLatencySamples = p.audioProcessor.getLatencySamples();
    r.autoGainDb = p.autoGainDb.load();
    r.transientShare = p.modulation.splitMeter.load();
    r.envelopeLevel = p.modulation.envelope.envLevelNorm.load();
    r.envelopeDb = p.modulation.envelope.envLevelDb.load();
    r.sideChainConnected = p.analysis.sideChainPresent.load();
    // Without a hook the side chain counts as silent for 0 seconds.
    r.sideChainSilentSeconds = sideChainSilentSeconds ? sideChainSilentSeconds() : 0.0;
    for (int i = 0; i < 2; ++i)
    {
        // The strip is given amounts, not signed gains: a dip of -6 dB is reported as 6.
        r.unmaskReductionDb[i] = std::abs (p.unmask[(size_t) i].deepestDipDb());
        r.resonanceReductionDb[i] = std::abs (p.resonance[(size_t) i].deepestCutDb());
        r.resonanceHasAudio[i] = p.resonance[(size_t) i].isActing();
    }
    return r;
}

void ModuleStripHost::moduleRemoved (int moduleId)
{
    // Lives until the function returns, so it spans every parameter change made here, on the
    // copy's early return too.
    EqHistory::ScopedTransaction oneStep (services.processor.history);
    ModuleRemoval removal { services.processor.parameters,
                            [this] { return phaseShiftToggle.getToggleState(); },
                            [this] {
                                // The toggle changes silently and its handler is then called by
                                // hand, so the hook and the stored property follow exactly once
                                // and before this function goes on.
                                phaseShiftToggle.setToggleState (false, juce::dontSendNotification);
                                if (phaseShiftToggle.onClick)
                                    phaseShiftToggle.onClick();
                            } };
    // A copy's card takes only its own band's movement with it.
    if (auto* copy = automationCopies.findById (moduleId))
    {
        // A copy on band 3 switches off only that band's "lfo" parameter; a copy with a negative
        // band has nothing to switch off. The return keeps its id from the general removal below.
        if (copy->band >= 0)
            removal.switchOff (bandParamId (copy->band, "lfo"));
        return;
    }
    removal.moduleRemoved (moduleId);
}

void ModuleStripHost::placeRollCover (int reveal, int editorWidth, int editorHeight, int contentHeight)
{
    // The strip is 158 px high, so a cover is needed only while less than that is revealed and the
    // window already reaches below the content.
    if (reveal < 158 && editorHeight > contentHeight)
    {
        const BackdropTint neutral;
        rollCover.colour = (services.backdrop != nullptr ? *services.backdrop : neutral).tint (0xff040404u);
        // The cover starts where the revealed part ends; a negative reveal counts as 0. With a
        // content height of 460 and 50 px revealed it starts at 510 and, outside the home-page
        // edition, is 618 - 510 = 108 px high.
        const int y = contentHeight + juce::jmax (reveal, 0);
        const int bottom = services.edition == Edition::homePage ? 648 : 618;
        rollCover.setBounds (0, y, editorWidth, bottom - y);
        // Raised only when it appears, so repeated calls during a roll do not reorder the host's
        // children.
        if (! rollCover.isVisible())
        {
            rollCover.setVisible (true);
            rollCover.toFront (false);
        }
    }
    else if (rollCover.isVisible())
    {
        rollCover.setVisible (false);
    }
}

void ModuleStripHost::screenShown (bool equaliser)
{
    advancedButton.setVisible (false);
    // Although hidden, the button still records in its toggle state whether the equaliser is on
    // screen; it is set without notification.
    advancedButton.setToggleState (equaliser, juce::dontSendNotification);
}

void ModuleStripHost::bindModuleControls (int band)
{
    cardBinder.bindModuleControls (band);
}

// --- Frame ------------------------------------------------------------------------------

void ModuleStripHost::warmUpOnce (bool windowShowing)
{
    // While the window is hidden or the strip has no size the flag stays unset, so a later call
    // tries again.
    if (! stripWarmedUp && windowShowing && services.edition != Edition::rack && devicePanel.getWidth() > 0
        && devicePanel.getHeight() > 0)
    {
        stripWarmedUp = true;
        // A strip already on screen paints itself. Otherwise it is painted once into an image that
        // is thrown away, so work done only on a first paint is over before the strip appears.
        // Passing true ignores the component's alpha, which could otherwise skip the painting.
        if (! isShownNow (devicePanel))
        {
            juce::Image image (juce::Image::ARGB, devicePanel.getWidth(), devicePanel.getHeight(), true);
            juce::Graphics g (image);
            devicePanel.paintEntireComponent (g, true);
        }
    }
}

void ModuleStripHost::frame (float frameSeconds, double, bool displayVisible, int selected)
{
    // Stored first, because a song load, the refresh and the band sync below all work with the
    // band of this frame.
    selectedBand = selected;
    // Comparing counters lets several loads between two frames end in one songLoaded call.
    if (const int loads = services.processor.stateLoads.load(); loads != stateLoadsSeen)
    {
        stateLoadsSeen = loads;
        songLoaded();
    }

    if (devicePanel.isVisible())
    {
        refreshModuleStrip();
        devicePanel.tick (frameSeconds);
        syncModuleBands();
    }

    if (modAutoPanel.isVisible())
    {
        // The panel lives only as long as the strip, the display and its module's card; removing
        // the card closes it on the next frame.
        if (devicePanel.isVisible() && displayVisible && devicePanel.containsModule (modAutoPanel.moduleId))
        {
            positionModAutoPanel();
            // Appearing takes 0.45 s, about 27 frames at 60 a second. The pop-in is centred on the
            // middle of the panel's lower edge, 14 px above the bottom of its bounds because of
            // the margin positionModAutoPanel adds.
            modAutoPanel.appear = juce::jmin (1.0f, modAutoPanel.appear + frameSeconds / 0.45f);
            animatePopIn (modAutoPanel, modAutoPanel.appear,
                          { modAutoPanel.getWidth() * 0.5f, modAutoPanel.getHeight() - 14.0f }, 0.9f, 8.0f);
        }
        else
        {
            modAutoPanel.close();
        }
    }
}

void ModuleStripHost::tickPicker (float frameSeconds)
{
    if (modulePicker.isVisible())
    {
        if (devicePanel.isVisible())
        {
            modulePicker.tick (frameSeconds);
        }
        else
        {
            // The strip went: the picker goes at once and adds nothing.
            modulePicker.setVisible (false);
            devicePanel.setAddSlotHovered (false);
        }
    }
}

void ModuleStripHost::pressAt (const juce::Component* c, double nowMs)
{
    // Presses within 250 ms of opening are ignored, so the click that opened the panel cannot
    // close it again. nowMs must be on the same clock as the time given to openLanes. A press on
    // no component counts as outside.
    if (modAutoPanel.isVisible() && ! isOrIsInside (c, modAutoPanel) && nowMs - modAutoPanel.openedAtMs > 250.0)
        modAutoPanel.close();
}

// The cards follow the song; the widener follows the selected band while it works per band.
void ModuleStripHost::refreshModuleStrip()
{
    stripRefresh.refresh (selectedBand);
}

void ModuleStripHost::syncModuleBands()
{
    bandSync.sync (services.processor, devicePanel, selectedBand, &automationCopies);
}

void ModuleStripHost::positionModAutoPanel()
{
    if (! modAutoPanel.isVisible() || hostComponent == nullptr)
        return;

    const int W = hostComponent->getWidth();
    // Used when the module has no card in the strip: the panel is then centred in the host.
    int centre = W / 2;
    const int id = modAutoPanel.moduleId;
    auto& strip = devicePanel;
    if (id >= 0 && id < (int) strip.catalogue.size() && strip.containsModule (id))
    {
        const auto& card = strip.catalogue[(size_t) id];
        // Card middle in host coordinates, less the scroll as drawn: a 160 px card at x = 300,
        // scrolled by 40 in a strip at 0, has its centre at 80 + 300 - 40 = 340.
        centre = card.width / 2 + strip.getX() + (int) std::nearbyint (card.x) - (int) strip.drawnScroll;
    }

    const int w = juce::jmin (W - 16, 640);
    const int left = centre - w / 2;
    // Keeps 8 px free at either side. In a 1000 px host the panel is 640 wide: centre 340 gives x
    // = 20, while centre 900 would give 580 and is held at 352.
    const int x = left < 8 ? 8 : juce::jmin (left, juce::jmax (W - w - 8, 8));
    // Sits 186 px above the strip's top, but never closer than 8 px to the host's: a strip at 460
    // gives 274.
    const int y = strip.getY() - 186 > 8 ? strip.getY() - 186 : 8;
    // The bounds reach 14 px beyond the panel on all sides, so 204 px of height hold a 176 px
    // panel, ending 10 px above the strip when there is room.
    modAutoPanel.setBounds (x - 14, y - 14, w + 28, 204);
}

// --- The link overlay's wiring ---------------------------------------------------------------

void ModuleStripHost::wireLinkLayer()
{
    // A second run would wrap onModuleRemoved once more, and each removal would pass through both
    // wrappers.
    if (linksWired)
        return;
    linksWired = true;

    // Over the cards. Links the overlay has no jack for (the macro links and those onto
    // PHASE INVERT) stay in the song: they are simply not drawn.
    linkLayer.setVisible (true);
    if (linkLayer.getParentComponent() != &devicePanel)
        devicePanel.addChildComponent (linkLayer);
    linkLayer.toFront (false);

    linkLayer.selectedBand = [this] { return linkSelectedBand(); };
    linkLayer.knobForTarget = [this] (int kind) { return knobForTarget (kind); };
    linkLayer.addModule = [this] (int id) {
        // The overlay may ask for a module that is already there; the check avoids adding it
        // twice.
        if (! devicePanel.containsModule (id))
            devicePanel.addModule (id);
    };

    // Closing a card: first what closing did before, then the card's links go.
    auto before = std::move (devicePanel.onModuleRemoved);
    // The earlier handler is moved into the closure and runs first, so parameters are switched off
    // before the links go.
    devicePanel.onModuleRemoved = [this, before = std::move (before)] (int id) {
        if (before)
            before (id);
        // A link goes when the closed card is at either end of it, as source or as target.
        removeLinksIf (services.processor, [id] (const links::Link& l) {
            return links::linkSourceModule (l.out) == id || links::linkTargetModule (l.in) == id;
        });
        linkLayer.repaint();
    };

    fixAllButton.setTooltip ("Put a corrective band on every resonance that is marked");
    fixAllButton.onClick = [this] {
        if (onFixAllResonances)
            onFixAllResonances();
    };
}

// Gives a band only when the display and the editor agree on it and it is in use. Display on 4
// with editor on 5 gives -1, as does a missing hook or a band outside 0..99.
int ModuleStripHost::linkSelectedBand() const
{
    const int shown = displaySelectedBand ? displaySelectedBand() : -1;
    const int chosen = editorSelectedBand ? editorSelectedBand() : -1;
    if (shown < 0 || shown >= 100 || shown != chosen)
        return -1;
    const auto* used = services.processor.parameters.getRawParameterValue (bandParamId (shown, "used"));
    // The parameter is a float used as a switch, so anything above 0.5 means in use; an unknown
    // parameter counts as unused.
    return used != nullptr && used->load() > 0.5f ? shown : -1;
}

juce::Component* ModuleStripHost::knobForTarget (int kind)
{
    return linkTargetControl (cardControls, kind);
}
