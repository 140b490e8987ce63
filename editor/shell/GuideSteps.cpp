// The tour of the equaliser screen: its steps, what each points at, and the frosted
// picture its card shows.

#include "editor/shell/GuideSteps.h"

#include "editor/shell/TAVIAudioProcessorEditor.h"

namespace
{
    // Supplies the guided tour with its content and starts it on the editor's overlay.
    // startGuidedTour has makeGuideSteps pair each text with a function returning the rectangle to
    // point at, and adds a function that renders the backdrop. Rectangles and backdrop are thus
    // worked out when those functions are called, and follow the layout of that moment. The
    // functions hold the editor by reference, so they must not be called once it is gone. Step
    // texts are written with plain ASCII marks, which resolveGuideMarks replaces while the steps
    // are built.
    juce::Rectangle<int> reducedBy (const juce::Component& c, int n)
    {
        const auto b = c.getBounds();
        // Clamping keeps the size from going negative when the component is smaller than twice the
        // inset. A 118 x 28 box with n = 4 gives 110 x 20; one without a size gives an empty
        // rectangle.
        return { b.getX() + n, b.getY() + n, juce::jmax (0, b.getWidth() - 2 * n), juce::jmax (0, b.getHeight() - 2 * n) };
    }

    /** A union in which a rectangle without area takes no part. */
    juce::Rectangle<int> unionOfAreas (juce::Rectangle<int> a, juce::Rectangle<int> b)
    {
        // With both empty the result is b, which is still empty, so a caller can test the union
        // with isEmpty().
        if (a.isEmpty())
            return b;
        if (b.isEmpty())
            return a;
        return a.getUnion (b);
    }

    // Both pointers refer to string literals, so nothing here owns or frees memory. The bytes are
    // decoded as UTF-8 in makeGuideSteps.
    struct StepText { const char* title; const char* text; };

    // Titles and texts of the eighteen steps, with their marks unresolved.
    const StepText stepTexts[18] = {
        { "Welcome to TAVI",
          "This short tour shows you every part of the EQ. Move through it with **Next** and **Back** (or the arrow keys), and close it at any time with **Skip guide** (or Esc). You can replay it whenever you like from the logo menu: **SETTINGS ~> GUIDE**." },
        { "Adding Bands",
          "The analyzer shows your audio's live spectrum with the EQ curve on top. **Click any empty spot** to add a band. Its shape depends on where you click: a low cut at the far left, a shelf near the edges and a bell in between. A faint preview shows what you'll get before you click." },
        { "Shaping a Band",
          "**Drag a point** left or right to set its frequency, up or down to set its gain. Hold **Ctrl** for fine moves. The **mouse wheel** over a point sets its Q (on cuts, the slope). **Double-click** resets the gain to 0 dB, **Delete** removes the band, **Tab** jumps to the next one and the **arrow keys** nudge it." },
        { "Working with Many Bands",
          "**Shift-click** bands or **Shift-drag a box** around them to select several, or press **Ctrl+A** to select them all. Drag one and the rest follow. **Tap Shift** to solo the selected band, and **tap Ctrl+Shift** to switch every band off for a quick before / after. **Ctrl+Z** and **Ctrl+Y** undo and redo any change." },
        { "Exact Values",
          "Hover over a band to see its **Hz**, **dB** and **Q**. **Drag a value** or scroll over it to change it (hold Ctrl for finer steps), and **double-click** to reset it. On cuts, click the **dB/oct** value to choose the slope, from a gentle 3 dB/oct up to a brickwall." },
        { "Band Options",
          "The selected band shows a small menu beside it. Choose **where it works** (Stereo, Left, Right, Mid or Side) and **its shape**: Bell, Low shelf, High shelf, Low cut, High cut, Notch, Band pass, Tilt shelf, Flat tilt, All pass or a Custom shape. In the 3D view, it also sets the band's **Depth**." },
        { "The Right-Click Ring",
          "Right-click a band to open its **ring**. Click a shape, **CHANNEL** (where the band works), **PHASE** (its own phase mode), the **power** switch, or **{x}** to delete it. You can also hold the right button and let go over a shape. Beside the ring, a quick menu holds **Solo**, the slope, **Dynamic** (range, threshold, attack, release and side chain) and the band's **LFO**. Pick **CUSTOM** to draw your own filter shape." },
        { "Analyzer Views",
          "**Stereo** uses one EQ for the whole signal. **Mid / Side** and **L / R** split the analyzer into two lanes, each with its own EQ for that channel (keys **1--4** solo Mid, Side, Left and Right). **3D** adds depth: **Alt-drag** a point to push it back in space, drag empty space to turn the view, pick 3D, TOP, LEFT or RIGHT with the camera chips, and **Ctrl+wheel** to zoom." },
        { "Phase Mode",
          "**Zero latency** uses classic filters with no delay. **Natural phase** gives an analog-like phase with under 1 ms of delay. **Linear phase** adds no phase shift at all but delays the sound by about 85 ms, which your DAW makes up for automatically. A single band can also have its own mode: right-click it and pick **PHASE**." },
        { "Presets",
          "Load a **factory preset** or one of your own. **Save^preset...** stores the whole EQ under a name you choose, and your own presets can be deleted here too. An asterisk (*) after the name means something has changed since it was loaded." },
        { "Bypass & Gain",
          "**Bypass** the whole EQ, set the **Input** and **Output** gain (drag or scroll; double-click resets) and turn on **Auto^gain** to keep the loudness steady, so you judge the tone and not the volume. The chip shows how many dB it is adding or taking away." },
        { "Display Range",
          "Sets how many dB the analyzer shows: **+/-6, 12, 18 or 25^dB**. A smaller range makes fine moves easier. You can also scroll **over the dB scale** on the right to change it." },
        { "Output Meter",
          "Shows the output level of **L and R** (Mid and Side in the Mid / Side view) with peak hold. The number on top is the **highest peak**; it turns white close to 0 dB. **Click it** to reset." },
        { "The Logo Menu",
          "**SETTINGS** holds the analyzer switch, the value readouts, pre / post EQ, speed and smoothing and this **GUIDE**. **APPEARANCE** sets the colour and a background **picture or video** with its opacity. **KEYBINDS** lists the main shortcuts." },
        { "Advanced Tools",
          "These tools sit below the analyzer and work on the **selected band**. **DYNAMICS** turns it into a dynamic EQ (range, threshold, attack, release). **SPECTRAL** turns down only the parts of the band that get too loud, with its own **Amount**, **Sensitivity** and **Speed**. **SIDE CHAIN** chooses what they listen to." },
        { "Modulation Cables",
          "**ENVELOPE FOLLOWER** turns the loudness of a frequency range into movement, and **TARGET** opens up a band's FREQ, GAIN and Q. Drag a cable from one **round jack** to another and the control follows it, so a band can duck, open up or move with the music." },
        { "Adding Modules",
          "Click the empty **+** slot at the end to add a module: **AUTOMATION** (an LFO on a band), **HARMONICS** (click a harmonic to cut it), **RESONANCE CONTROL** (tames harsh peaks), **UNMASK** (makes room for a side-chained track), **TONAL / TRANSIENT** (EQ tones and hits separately), **SATURATION** (analog colour on a band) and **STEREO WIDENER**. Drag a header to move a module, click **{x}** to remove it, or **right-click** it to automate its settings from your DAW." },
        { "You're All Set",
          "That's everything in TAVI. You can watch this tour again any time from the logo menu: **SETTINGS ~> GUIDE**. Enjoy!" },
    };
}

juce::String resolveGuideMarks (juce::String text)
{
    // Each replacement works on the result of the one before, and none of the inserted characters
    // contains a later mark, so nothing is replaced twice. "1--4" becomes a range with an en dash,
    // and "25^dB" stays together at a line break. Every "^" is converted, so a tour text cannot
    // show a literal caret.
    return text.replace ("--", juce::String::charToString ((juce::juce_wchar) 0x2013))
        .replace ("~>", juce::String::charToString ((juce::juce_wchar) 0x203a))
        .replace ("+/-", juce::String::charToString ((juce::juce_wchar) 0x00b1))
        .replace ("{x}", juce::String::charToString ((juce::juce_wchar) 0x00d7))
        .replace ("^", juce::String::charToString ((juce::juce_wchar) 0x00a0));
}

// Text and target are joined by index alone: stepTexts[i] goes with targets[i]. Adding, removing
// or moving a step means changing both arrays in the same place, and a new count has to reach both
// array sizes, the reserve and the loop.
std::vector<GuideStep> makeGuideSteps (TAVIAudioProcessorEditor& e)
{
    using Target = std::function<juce::Rectangle<int>()>;
    // withWidth keeps the left edge, so the 76 pixels come off the right side. A display 1000 wide
    // gives a target 924 wide, and one narrower than 76 gives an empty target.
    const Target display = [&e] {
        const auto b = e.eqDisplay.getBounds();
        return b.withWidth (juce::jmax (0, b.getWidth() - 76));
    };
    // The inner lambda captures the component that c refers to, not a copy, so it reads fresh
    // bounds at each call. The argument must therefore be a lasting object such as a header
    // member, never a temporary.
    auto chooser = [] (const juce::Component& c) -> Target { return [&c] { return reducedBy (c, 4); }; };
    // getBounds is relative to a component's parent and nothing is converted here, so the union
    // has a meaning only while both parts share one parent's coordinates.
    const Target meter = [&e] { return unionOfAreas (e.outputMeter.levelMeter.getBounds(), e.outputMeter.peakButton.getBounds()); };
    // The larger inset draws the frame well inside the button: at its 96 x 96 size over the
    // display the target is 72 x 72, at 66 x 66 on the rack screen it is 42 x 42.
    const Target logo = [&e] { return reducedBy (e.header.logoButton, 12); };
    const Target strip = [&e] { return e.moduleStrip.devicePanel.getBounds(); };

    // The first and last steps have an empty function, meaning no target. Calling an empty
    // std::function throws, so it has to be tested before use. Indices 1 to 6 point at the
    // display, 7 to 11 at header controls, 12 at the meter, 13 at the logo and 14 to 16 at the
    // module strip.
    const Target targets[18] = { {}, display, display, display, display, display, display,
                                 chooser (e.header.viewBox), chooser (e.header.phaseModeBox), chooser (e.header.presetBox),
                                 chooser (e.header.bypassGainButton), chooser (e.header.rangeBox), meter, logo,
                                 strip, strip, strip, {} };

    std::vector<GuideStep> steps;
    steps.reserve (18);
    // Only the text passes through resolveGuideMarks; a mark put in a title would show as typed.
    for (int i = 0; i < 18; ++i)
        steps.push_back ({ juce::String::fromUTF8 (stepTexts[i].title),
                           resolveGuideMarks (juce::String::fromUTF8 (stepTexts[i].text)), targets[i] });
    return steps;
}

juce::Image makeGuideBackdrop (TAVIAudioProcessorEditor& e)
{
    // Half size means a quarter of the pixels to blur: an editor of 1200 x 800 gives 600 x 400.
    // The minimum of 1 keeps the image valid when the editor has no size yet.
    const int w = juce::jmax (1, juce::roundToInt (e.getWidth() * 0.5f));
    const int h = juce::jmax (1, juce::roundToInt (e.getHeight() * 0.5f));
    // The image is created uncleared, which is fine only because the opaque fill below covers
    // every pixel first.
    juce::Image picture (juce::Image::ARGB, w, h, false);
    {
        // The inner scope ends the Graphics context before the blur reads the picture, so the
        // drawing is complete by then.
        juce::Graphics g (picture);
        g.fillAll (juce::Colour (0xff0c0c0eu));
        // The list order is the paint order: where the two overlap, the strip lies over the
        // display.
        for (juce::Component* c : { (juce::Component*) &e.eqDisplay, (juce::Component*) &e.moduleStrip.devicePanel })
        {
            if (! c->isVisible() || c->getWidth() <= 1 || c->getHeight() <= 1)
                continue;
            // The snapshot is already taken at half scale, and stretching it only absorbs
            // rounding: a component 301 wide goes into an area 150.5 wide, while its image has
            // whole pixels.
            const auto snapshot = c->createComponentSnapshot (c->getLocalBounds(), true, 0.5f);
            g.drawImage (snapshot, c->getBounds().toFloat() * 0.5f, juce::RectanglePlacement::stretchToFit);
        }
    }

    // The blur needs a second image, because each result pixel is computed from unblurred
    // neighbours. Source and destination must agree in size and format for the kernel to be
    // applied.
    juce::Image blurred (juce::Image::ARGB, w, h, true);
    // A kernel 9 wide reaches 4 pixels to each side, which is 8 editor pixels at this half scale.
    juce::ImageConvolutionKernel kernel (9);
    kernel.createGaussianBlur (2.2f);
    kernel.applyToImage (blurred, picture, picture.getBounds());
    return blurred;
}

void startGuidedTour (TAVIAudioProcessorEditor& e)
{
    // Switching the toggles off is enough to close both: menuWanted reports the logo's state, and
    // fadeGainList slides the list away when it sees its button off.
    e.header.logoButton.setToggleState (false, juce::dontSendNotification);
    e.header.bypassGainButton.setToggleState (false, juce::dontSendNotification);
    auto& overlay = e.guideOverlay;
    // Steps, backdrop function and bounds are all set before start(), so the overlay begins with
    // complete data. Assigning the vector drops the steps of an earlier run.
    overlay.steps = makeGuideSteps (e);
    overlay.makeBackdrop = [&e] { return makeGuideBackdrop (e); };
    overlay.setBounds (0, 0, e.getWidth(), e.getHeight());
    overlay.start();
}
