#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct BackdropTint;
namespace gradientfill
{
    class Areas;
}

/** One card kind of the module strip: what the strip draws of it and where its controls
    sit. The controls belong to the editor; the strip only places and shows them. */
struct ModuleSpec
{
    struct Control
    {
        juce::Component* component = nullptr;
        int x = 0, y = 0, width = 0, height = 0;
    };

    juce::String title, description;
    int width = 0;
    std::vector<Control> controls;
    std::vector<std::pair<juce::String, juce::String>> rows;
    float x = 0.0f;      // left edge in content coordinates (animated)
    float lift = 0.0f;   // 1 while dragged (animated)
    int descriptionTop = 54;
    bool offered = true, removable = true, repeatable = false;
};

/** The band module strip below the display: a sideways scrolling row of module cards
    over a slowly drifting backdrop, with an add slot at the end. Headers drag to reorder,
    close buttons remove a card, the wheel, a background drag (with a fling) and a thin
    fading bar scroll. The strip owns the order, the cards' positions and animations and
    their painting; the editor owns the cards' controls and says where they sit. Message
    thread only. */
class DevicePanel : public juce::Component
{
public:
    /** Holds the cards' controls; clicks on itself pass to the strip. */
    class Row : public juce::Component
    {
    public:
        std::function<void (juce::Graphics&)> paintOver;
        void paintOverChildren (juce::Graphics& g) override { if (paintOver) paintOver (g); }
    };

    /** Sends a right-click on any card control to the strip. */
    class RightClicks : public juce::MouseListener
    {
    public:
        DevicePanel* panel = nullptr;
        void mouseDown (const juce::MouseEvent&) override;
    };

    DevicePanel();
    ~DevicePanel() override;

    // --- Set by the editor's layout --------------------------------------------------------
    std::vector<ModuleSpec> catalogue;
    std::vector<int> defaultOrder;
    int cardTop = 8, cardHeight = 140, visibleWidth = 900;
    BackdropTint* backdrop = nullptr;
    float backdropOriginY = 30.0f, backdropOriginX = 0.0f, backdropWidth = 980.0f;
    Row row;
    RightClicks rightClicks;

    std::function<void()> onLayoutChanged;
    std::function<void (int moduleId)> onModuleRemoved;
    std::function<void (juce::Rectangle<int> addSlot)> onAddClicked;
    std::function<void (int moduleId)> onCardRightClick;
    /** 0 none, 1 the card shows "AUTO", 2 it shows "OFF". */
    std::function<int (int moduleId)> moduleStatus;
    /** A card's header clicked (let go within 4 px, the order unchanged). */
    std::function<void (int moduleId)> onHeaderClicked;
    /** A further card of a repeatable module: its id, or negative when none can be made. */
    std::function<int (int moduleId)> duplicateModule;

    // --- Queries ---------------------------------------------------------------------------
    const std::vector<int>& placedModules() const noexcept { return placed; }
    bool containsModule (int moduleId) const;
    bool canAddModule (int moduleId) const;
    bool canAddAny() const;
    float slotX (int n) const;
    float contentWidth() const;
    float maxScroll() const;
    juce::String layoutString() const;
    /** Where the add slot stands now, as wide as the module's card: where it will land. */
    juce::Rectangle<float> landingBounds (int moduleId) const;
    juce::Rectangle<float> scrollThumbBounds() const;
    /** Whether anything moves on its own and needs the frame loop's repaints. */
    bool animates() const;
    /** The backdrop's drift step at a time (ms): it steps 15 times a second, and each step
        is one picture of the drift. */
    static std::int64_t driftStepAt (double nowMs);
    /** While the editor rests, only every restStride-th step of the drift is shown (each
        still the picture of its own step): the glows are so soft and slow that a resting
        step changes a pixel by a level or two, and the strip draws a quarter as often. */
    static constexpr int restStride = 4;
    /** The editor going to rest (the shown step then moves restStride steps at a time,
        counted from the step shown when the rest began) or waking (every step again). */
    void setRestingDrift (bool resting, double nowMs);
    bool restingDrift() const noexcept { return restAnchor >= 0; }
    /** The step shown at a time (ms): the drift's step, or at rest the last step of the
        rest stride at or before it. Never earlier than a step shown before. */
    std::int64_t shownStepAt (double nowMs) const;
    /** At rest the drift moves on screen only where its picture has moved enough to show.
        Once per shown step the glows' light is worked out at a few points of each square of
        32 px (and the ring of pixels the stretching blends into it), for that step and for
        the step the square shows; a square whose light has moved by restTileLevels or more
        (less than a resting step used to move the glows' rims, up to 7 levels), or that a
        glow's rim crosses, is rendered again with that step and repainted, the rest keeps
        its picture. Only those squares' soft layers are rendered. The drift keeps its
        speeds; the screen stays within a few levels of it while about a quarter of the
        strip is drawn per step looked at.
        Returns the area asked to be repainted. */
    juce::RectangleList<int> repaintRestingDrift (double nowMs);
    static constexpr int restTileLevels = 6;
    static constexpr int restTile = 8;   // quarter-size pixels a side: 32 px on the strip
    /** Areas of the soft layers at most this many of their pixels apart on the same rows
        are rendered at rest as one (three squares). */
    static constexpr int restRenderBridge = 3 * restTile;

    /** What a square of the strip shows of the drift at a moment, enough to tell whether it
        moved: the light (0..1) at a 3 x 3 grid of its points, and for each of the drift's
        glows whether the square lies wholly outside (0), wholly inside (1) or across its rim
        (2), with the most light that glow can give in the square. At rest each square keeps
        the record of the step it shows. */
    static constexpr int driftGlows = 6;
    struct SquareLight
    {
        float light[9];
        int rim[driftGlows];
        float rimLight[driftGlows];
        float reach[driftGlows][9];   // the square of each point's distance from the glow's centre, its rim at 1
    };

    /** Whether the last tick moved anything or faded the scroll bar (the drift aside). */
    bool movedLastTick = false;

    // --- Operations ------------------------------------------------------------------------
    void addModule (int moduleId);
    void restoreLayout (const juce::String& text);
    /** Each placed card at its slot and the add slot after them, at once. */
    void placeCardsAtSlots();
    void scrollTo (float x, bool animated);
    void positionCards();
    /** One frame of animation; true when anything moved. */
    bool tick (float frameSeconds);
    void rightClickAt (juce::Point<float>);
    void setAddSlotHovered (bool);
    /** Makes the row a child (once): it lets clicks on itself through to the strip, its
        children's right-clicks reach the strip, and over the cards it draws the OFF
        shading and the edge shades. */
    void attachRow();

    // --- Painting --------------------------------------------------------------------------
    /** The backdrop's vignette (0) or floor shade (1) over the whole strip (width x height);
        they never move, so the backdrop keeps them filled once. */
    static void paintShade (juce::Graphics&, float width, float height, int which);
    void paintEdgeShades (juce::Graphics&);
    /** The body of every card whose module is OFF, darkened. */
    void paintOffShades (juce::Graphics&);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    // --- State tests and benchmarks read ---------------------------------------------------
    float drawnScroll = 0.0f, smoothScroll = 0.0f, targetScroll = 0.0f, scrollVelocity = 0.0f;
    float barAlpha = 0.0f, barHover = 0.0f;
    float addSlotX = 0.0f;
    int hoveredHeader = -1, hoveredClose = -1, draggedId = -1;
    bool addSlotHovered = false, barHovered = false, panning = false, barDragging = false;
    /** Over a picture, the ground and the top fade's picture are kept and the backdrop is
        laid from them pixel by pixel (false: drawn through the renderer each time; tests
        compare the two). */
    bool keepPictureLayers = true;
    /** At rest a square's change of light counts as much as shows through the vignette,
        the floor shade and the top fade over it (false: as if nothing lay over the glows;
        tests compare the two). */
    bool dimmedSquares = true;
    /** Backdrop renders so far (each one a full render of the drifting background). */
    int backgroundRenders = 0;

    // Hit tests, strip coordinates.
    int headerAt (juce::Point<float>) const;
    int closeButtonAt (juce::Point<float>) const;
    bool onAddSlot (juce::Point<float>) const;
    bool inScrollBarZone (juce::Point<float>) const;

private:
    int indexOf (int moduleId) const;
    bool inCatalogue (int moduleId) const { return moduleId >= 0 && moduleId < (int) catalogue.size(); }
    int statusOf (int moduleId) const { return moduleStatus ? moduleStatus (moduleId) : 0; }
    void removeCard (int moduleId);
    /** What a release ends: a fling after a quick pan, the bar drag, a card drag (its new
        order told when it changed). */
    void endPress();
    void dragCardTo (float pointerX);
    void updateHover (juce::Point<float>);

    /** The backdrop of a moment into a graphics context over the strip's pixels; with
        `only` (pixels, which the context is clipped to), just those areas. */
    void renderBackdrop (juce::Graphics&, int width, int height, float scale, double seconds,
                         const juce::RectangleList<int>* only = nullptr);
    /** The glows and the light band of a moment laid into the soft layer's pixels (under the
        transform from the strip to the layer), in the given areas only. */
    void layGlows (juce::Image& into, const juce::AffineTransform&, const gradientfill::Areas& areas, float width, float height,
                   float seconds, const BackdropTint&) const;
    /** The glows, the light band, the vignette and the floor shade at a quarter of the size. */
    void makeGlowLayer (juce::Image& into, int width, int height, double seconds, const BackdropTint&);
    /** The same, rendered again only over the given areas (pixels of the quarter size) of a
        layer of that size already; the pixels there are those a whole render gives. */
    void makeGlowLayerIn (juce::Image& into, int width, int height, double seconds, const BackdropTint&,
                          const juce::RectangleList<int>& areas);
    /** Over a picture at a pixel scale of 1: the backdrop laid from the kept ground, the
        glows and the kept picture of the top fade, into the backdrop's pixels (all, or the
        given areas); false, and nothing done, where it cannot be. */
    bool composePictureBackdrop (int width, int height, const BackdropTint&, const juce::RectangleList<int>* only);
    std::int64_t backdropKeyFor (std::int64_t step) const;
    /** Every square of the resting drift showing one step, with the light of that step
        kept for each. */
    void layRestSquares (std::int64_t step);
    void drawTopFade (juce::Graphics&, float width, const BackdropTint&);

    void paintCards (juce::Graphics&);
    void paintCard (juce::Graphics&, int moduleId);
    void paintAddSlot (juce::Graphics&);
    void paintScrollBar (juce::Graphics&);

    std::vector<int> placed;

    float panStartScroll = 0.0f, panLastX = 0.0f, panVelocity = 0.0f, panDownX = 0.0f;
    double panLastTimeMs = 0.0;
    float barGrabOffset = 0.0f;
    double lastScrollActivityMs = -1e9;
    float dragGrabOffset = 0.0f;
    juce::String layoutAtDragStart;

    juce::Image background;
    std::int64_t restAnchor = -1;   // the drift step the rest began at, -1 while awake
    std::int64_t backgroundKey = 0;
    float backgroundScale = 0.0f;
    bool backgroundNative = false;
    juce::Image glowLayer;   // the backdrop's soft layers at a quarter of the size
    juce::Image glowFull;    // the same stretched to the backdrop's pixels
    juce::Image pictureGround, pictureSpans;   // over a picture: the ground, and the picture alone
    struct PictureLayersKey
    {
        std::int64_t pictureChange = -1;
        std::array<float, 6> look {};             // strength, hue, saturation, origin y and x, reference width
        std::array<juce::uint32, 2> colours {};   // the ground and the fade colour
        std::array<int, 2> size {};
        bool operator== (const PictureLayersKey& o) const
        {
            return pictureChange == o.pictureChange && look == o.look && colours == o.colours && size == o.size;
        }
    };
    PictureLayersKey pictureKey;             // what the two were made for
    std::int64_t backgroundStep = -1;        // the drift step the backdrop was last rendered for
    // At rest: the soft layers with the squares of the step due rendered again (kept for
    // the render that paints it), the step each square shows, the step painted and the
    // step last looked at.
    juce::Image dueGlow;
    // Whether the due layers began as a copy of the backdrop's, and the areas rendered into
    // them since; the backdrop's layers before the last swap, and where they lag behind.
    bool dueGlowCopied = false;
    juce::RectangleList<int> dueGlowRendered;
    juce::Image spareGlow;
    juce::RectangleList<int> spareGlowBehind;
    std::vector<std::int64_t> restTileSteps;
    std::vector<SquareLight> restTileLights;   // what each square's step shows there
    std::vector<float> restTileThrough;        // the most of a change of light that shows in each square
    struct RestScratch
    {
        std::vector<int> looked, moved;   // squares looked at, and those that moved
        std::vector<juce::Rectangle<float>> boxes;
        std::vector<SquareLight> lights, movedLights;
    } restScratch;                             // a resting look's lists, their room kept
    juce::Point<int> restTilesSize;            // the strip size the squares were laid out for
    juce::RectangleList<int> restPending;      // the squares to render again at the backdrop's next render
    int restTilesWide = 0, restTilesHigh = 0;
    std::int64_t dueGlowKey = 0, restDrawStep = -1, restLookedStep = -1;
    juce::Image restCards;                   // at rest: the cards drawn once over a clear layer
    juce::RectangleList<int> restCardsCovered;   // the areas of that layer that are not clear
    float restCardsScale = 0.0f;
    juce::Image shadeLayers[2];              // the vignette and the floor shade, at the glow layer's size
    juce::Point<float> shadeLayersSize;      // the strip size they were filled for
    juce::Image leftShade, rightShade;
    int shadeHeight = -1;

    JUCE_DECLARE_NON_COPYABLE (DevicePanel)
};
