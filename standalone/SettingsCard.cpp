/*
 * Shows the audio device manager's setup and MIDI inputs and lets the user change them. A
 * control's handler edits a copy of the current setup, hands it to the manager, stores the state
 * and asks for a refresh; refresh then rebuilds the controls from what the manager reports, so the
 * card shows what was really opened rather than what was clicked. The lists rates, bufferSizes and
 * midiInputs run parallel to their boxes and chips and must be rebuilt together with them. One
 * layout routine both measures and places the rows, and a timer drives the level meter and looks
 * for changed MIDI inputs.
 */
#include "standalone/SettingsCard.h"

#include "editor/look/UiFont.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cmath>

namespace taviapp
{
    juce::String rateText (double rate)
    {
        const double k = rate / 1000.0;
        // Rates within 10 Hz of a whole kHz lose the decimal: 48000 gives "48 kHz", 44100 gives
        // "44.1 kHz".
        if (std::abs (k - std::round (k)) < 0.01)
            return juce::String ((int) std::round (k)) + " kHz";
        return juce::String (k, 1) + " kHz";
    }

    juce::String bufferText (int size, double currentRate)
    {
        // The duration of one buffer at the current rate: 512 samples at 48000 Hz give 10.7 ms.
        // The lower limit of 1 keeps a rate of 0 from dividing by zero.
        const double ms = (double) size * 1000.0 / juce::jmax (currentRate, 1.0);
        // The two escaped bytes are a middle dot in UTF-8, which is why the literal goes through
        // fromUTF8.
        return juce::String (size) + juce::String::fromUTF8 ("  \xc2\xb7  ") + juce::String (ms, 1) + " ms";
    }

    namespace
    {
        juce::String pairLabel (int first, int count)
        {
            // Turns zero-based channels into one-based labels: channel 0 of 2 gives "1+2", and
            // channel 2 of 3, which has no partner, gives "3".
            return first + 1 < count ? juce::String (first + 1) + "+" + juce::String (first + 2) : juce::String (first + 1);
        }

        SettingsCard::Services holderServices (juce::StandalonePluginHolder& holder)
        {
            // The copied juce::Value shares its source with the holder's, so a change on either
            // side reaches the other. The lambda below keeps a reference to the holder, which must
            // therefore outlive the card.
            return { holder.deviceManager, juce::Value (holder.getMuteInputValue()),
                     [&holder] { holder.saveAudioDeviceState(); },
                     [] { return juce::MidiInput::getAvailableDevices(); } };
        }
    }

    SettingsCard::SettingsCard (juce::StandalonePluginHolder& holder, SettingsLnf& lookToUse)
        : SettingsCard (holderServices (holder), lookToUse)
    {
    }

    SettingsCard::SettingsCard (Services s, SettingsLnf& lookToUse)
        : services (std::move (s)), deviceManager (services.deviceManager), look (lookToUse)
    {
        // The switch class does not turn this on itself; without it a click would leave the toggle
        // state, and so the mute value, unchanged.
        muteSwitch.setClickingTogglesState (true);
        setLookAndFeel (&look);
        // Holds because paint starts by filling the whole card.
        setOpaque (true);

        for (auto* box : { &driverBox, &outputBox, &inputBox, &rateBox, &bufferBox })
        {
            addAndMakeVisible (*box);
            box->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        }
        for (auto* row : { &outputChips, &inputChips, &midiChips })
            addAndMakeVisible (*row);
        addAndMakeVisible (closeButton);
        addAndMakeVisible (testButton);
        addAndMakeVisible (muteSwitch);
        // Starts hidden; refresh shows it when the open device has a control panel, and layoutRows
        // reads that visibility.
        addChildComponent (panelButton);

        midiChips.emptyText = "NO MIDI INPUTS FOUND";
        addChildComponent (tooltips);

        closeButton.onClick = [this] {
            // The window is looked up at the click, so the card needs no pointer to it and does
            // nothing when it sits in no DocumentWindow.
            if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
                window->closeButtonPressed();
        };
        testButton.onClick = [this] { deviceManager.playTestSound(); };
        panelButton.onClick = [this] {
            // A true result from showControlPanel asks for the device to be reopened, so that it
            // takes over what was changed in the panel.
            if (auto* device = deviceManager.getCurrentAudioDevice())
                if (device->hasControlPanel() && device->showControlPanel())
                    deviceManager.restartLastAudioDevice();
        };
        // The click has already reached the mute value through the shared toggle Value, so only
        // storing is left to do.
        muteSwitch.onClick = [this] { storeDeviceState(); };

        driverBox.onChange = [this] {
            if (updating)
                return;
            const auto& types = deviceManager.getAvailableDeviceTypes();
            // Item ids are the type's index plus 1, as a ComboBox keeps 0 for "nothing selected".
            // With no selection the index is -1, for which the array returns null.
            const int index = driverBox.getSelectedId() - 1;
            if (auto* type = types[index])
                if (type->getTypeName() != deviceManager.getCurrentAudioDeviceType())
                    deviceManager.setCurrentAudioDeviceType (type->getTypeName(), true);
            storeDeviceState();
        };
        outputBox.onChange = [this] {
            if (updating)
                return;
            auto setup = deviceManager.getAudioDeviceSetup();
            const auto name = outputBox.getText();
            if (name != setup.outputDeviceName)
                setup.outputDeviceName = name;
            if (auto* type = deviceManager.getCurrentDeviceTypeObject())
                if (! type->hasSeparateInputsAndOutputs())
                {
                    // Such a driver opens one device for both directions, so the input has to
                    // carry the output's name; its box is hidden then.
                    setup.inputDeviceName = setup.outputDeviceName;
                    setup.useDefaultInputChannels = true;
                }
            // The old channel bits belong to the device that was open before, so the new one
            // starts with its default channels.
            setup.useDefaultOutputChannels = true;
            applySetup (setup);
        };
        inputBox.onChange = [this] {
            if (updating)
                return;
            auto setup = deviceManager.getAudioDeviceSetup();
            // Id 1 is the "None" entry; an empty device name switches the input off.
            const auto name = inputBox.getSelectedId() == 1 ? juce::String() : inputBox.getText();
            if (name != setup.inputDeviceName)
            {
                setup.inputDeviceName = name;
                setup.useDefaultInputChannels = true;
                applySetup (setup);
            }
        };
        rateBox.onChange = [this] {
            if (updating)
                return;
            // The id points into rates, which refresh fills in step with the box: id 3 is
            // rates[2]. No selection gives -1 and is dropped.
            const int index = rateBox.getSelectedId() - 1;
            if (index >= 0 && index < (int) rates.size())
            {
                auto setup = deviceManager.getAudioDeviceSetup();
                setup.sampleRate = rates[(size_t) index];
                applySetup (setup);
            }
        };
        bufferBox.onChange = [this] {
            if (updating)
                return;
            const int index = bufferBox.getSelectedId() - 1;
            if (index >= 0 && index < (int) bufferSizes.size())
            {
                auto setup = deviceManager.getAudioDeviceSetup();
                setup.bufferSize = bufferSizes[(size_t) index];
                applySetup (setup);
            }
        };
        outputChips.onToggle = [this] (int i) { toggleChannelPair (false, i); };
        inputChips.onToggle = [this] (int i) { toggleChannelPair (true, i); };
        midiChips.onToggle = [this] (int i) {
            if (i < 0 || i >= midiInputs.size())
                return;
            const auto id = midiInputs.getReference (i).identifier;
            // The manager is asked for the present state instead of the chip, which may be older
            // than a change made elsewhere.
            deviceManager.setMidiInputDeviceEnabled (id, ! deviceManager.isMidiInputDeviceEnabled (id));
            storeDeviceState();
            requestRefresh();
        };

        // Ties the switch to the mute value both ways: a click writes it, and a change from
        // outside moves the switch.
        muteSwitch.getToggleStateValue().referTo (services.muteValue);

        deviceManager.addChangeListener (this);
        // The manager measures the input level only while someone holds this getter, so the
        // destructor lets go of it.
        inputLevel = deviceManager.getInputLevelGetter();

        refresh();
        startTimer (33);
    }

    SettingsCard::~SettingsCard()
    {
        // Timer and listener go first, so neither can call into a card that is being taken down.
        // The look belongs to the caller and must not stay set on the component.
        stopTimer();
        deviceManager.removeChangeListener (this);
        setLookAndFeel (nullptr);
        inputLevel = nullptr;
    }

    void SettingsCard::storeDeviceState()
    {
        if (services.storeDeviceState)
            services.storeDeviceState();
    }

    bool SettingsCard::typeHasSeparateInputs() const
    {
        auto* type = deviceManager.getCurrentDeviceTypeObject();
        // With no driver type the inputs count as separate, so the input box stays visible.
        return type == nullptr || type->hasSeparateInputsAndOutputs();
    }

    void SettingsCard::applySetup (const juce::AudioDeviceManager::AudioDeviceSetup& setup)
    {
        // The returned text is empty on success, so a success also clears the previous error. The
        // error takes part in the card's height, which the refresh below brings up to date.
        lastError = deviceManager.setAudioDeviceSetup (setup, true);
        storeDeviceState();
        requestRefresh();
    }

    void SettingsCard::toggleChannelPair (bool input, int a)
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        if (device == nullptr || a < 0)
            return;

        auto setup = deviceManager.getAudioDeviceSetup();
        const int n = (input ? device->getInputChannelNames() : device->getOutputChannelNames()).size();
        auto& channels = input ? setup.inputChannels : setup.outputChannels;
        // Chip a stands for channels 2a and 2a + 1: chip 1 covers channels 2 and 3. With three
        // channels chip 1 has only channel 2, and hasSecond is false.
        const int first = 2 * a;
        const bool hasSecond = first + 1 < n;
        // One active channel is enough for the pair to count as on, the same rule refresh uses to
        // light the chip.
        const bool wasOn = channels[first] || (hasSecond && channels[first + 1]);

        // At most one pair stays active: clicking 1+2 while 3+4 is on leaves only 1+2, and
        // clicking the active pair leaves none. The default flag is dropped below, because with it
        // set the manager would choose the channels itself and ignore these bits.
        channels.clear();
        if (! wasOn)
        {
            channels.setBit (first);
            if (hasSecond)
                channels.setBit (first + 1);
        }
        (input ? setup.useDefaultInputChannels : setup.useDefaultOutputChannels) = false;
        applySetup (setup);
    }

    void SettingsCard::requestRefresh()
    {
        // The refresh is put off because it refills the very boxes and chips whose callback is
        // still running. The card may be deleted before the message arrives; the safe pointer is
        // null then and nothing happens.
        juce::Component::SafePointer<SettingsCard> weak (this);
        juce::MessageManager::callAsync ([weak] {
            if (auto* card = weak.getComponent())
                card->refresh();
        });
    }

    // Reached for changes made outside the card too, such as a device that disappears.
    void SettingsCard::changeListenerCallback (juce::ChangeBroadcaster*) { refresh(); }

    void SettingsCard::refresh()
    {
        // The old value is put back at the end instead of false, so a refresh within another one
        // does not lift the guard early. While the flag is set, the boxes' handlers return at once
        // and cannot write half-filled selections back to the manager.
        const bool wasUpdating = updating;
        updating = true;

        const auto setup = deviceManager.getAudioDeviceSetup();
        auto* device = deviceManager.getCurrentAudioDevice();

        driverBox.clear (juce::dontSendNotification);
        const auto& types = deviceManager.getAvailableDeviceTypes();
        auto* type = deviceManager.getCurrentDeviceTypeObject();
        for (int i = 0; i < types.size(); ++i)
        {
            const auto name = types.getUnchecked (i)->getTypeName();
            if (name.isEmpty())
                continue;
            // The id comes from the index and not from the number of items added, so skipped empty
            // names do not shift the ids the handler decodes.
            driverBox.addItem (name, i + 1);
            if (type != nullptr && name == type->getTypeName())
                driverBox.setSelectedId (i + 1, juce::dontSendNotification);
        }

        outputBox.clear (juce::dontSendNotification);
        inputBox.clear (juce::dontSendNotification);
        if (type != nullptr)
        {
            const auto outputs = type->getDeviceNames (false);
            for (int i = 0; i < outputs.size(); ++i)
            {
                if (outputs[i].isEmpty())
                    continue;
                outputBox.addItem (outputs[i], i + 1);
                if (outputs[i] == setup.outputDeviceName)
                    outputBox.setSelectedId (i + 1, juce::dontSendNotification);
            }
            // A device that is not in the list, perhaps unplugged, is still shown by its name as
            // plain text, with no item selected.
            if (outputBox.getSelectedId() == 0)
                outputBox.setText (setup.outputDeviceName.isNotEmpty() ? setup.outputDeviceName : juce::String ("No output"),
                                   juce::dontSendNotification);

            if (type->hasSeparateInputsAndOutputs())
            {
                inputBox.addItem ("None", 1);
                const auto inputs = type->getDeviceNames (true);
                for (int i = 0; i < inputs.size(); ++i)
                {
                    if (inputs[i].isEmpty())
                        continue;
                    // Ids start at 2 because "None" holds 1: the first input device has id 2.
                    inputBox.addItem (inputs[i], i + 2);
                    if (inputs[i] == setup.inputDeviceName)
                        inputBox.setSelectedId (i + 2, juce::dontSendNotification);
                }
                // A setup whose input is empty or not in the list shows as "None".
                if (inputBox.getSelectedId() == 0)
                    inputBox.setSelectedId (1, juce::dontSendNotification);
            }
        }
        inputBox.setVisible (typeHasSeparateInputs());

        outputChips.chips.clear();
        inputChips.chips.clear();
        rateBox.clear (juce::dontSendNotification);
        bufferBox.clear (juce::dontSendNotification);
        // Emptied together with their boxes, since an id k means element k - 1.
        rates.clear();
        bufferSizes.clear();

        if (device != nullptr)
        {
            const auto addPairs = [] (ChipRow& row, const juce::StringArray& names, const juce::BigInteger& active) {
                // Steps by pairs; the last channel of an odd count gets a chip of its own, and the
                // bounds test comes before its missing partner is read.
                for (int i = 0; i < names.size(); i += 2)
                    row.chips.push_back ({ pairLabel (i, names.size()), active[i] || (i + 1 < names.size() && active[i + 1]) });
            };
            addPairs (outputChips, device->getOutputChannelNames(), device->getActiveOutputChannels());
            // With separate inputs and none chosen the row stays empty, and its "INPUT OFF" text
            // can show instead.
            if (setup.inputDeviceName.isNotEmpty() || ! typeHasSeparateInputs())
                addPairs (inputChips, device->getInputChannelNames(), device->getActiveInputChannels());

            const double currentRate = device->getCurrentSampleRate();
            for (auto r : device->getAvailableSampleRates())
            {
                rates.push_back (r);
                const int id = (int) rates.size();
                rateBox.addItem (rateText (r), id);
                // Rates are floating point, so anything less than 1 Hz away counts as the current
                // one.
                if (std::abs (r - currentRate) < 1.0)
                    rateBox.setSelectedId (id, juce::dontSendNotification);
            }

            const int currentSize = device->getCurrentBufferSizeSamples();
            for (auto s : device->getAvailableBufferSizes())
            {
                bufferSizes.push_back (s);
                const int id = (int) bufferSizes.size();
                bufferBox.addItem (bufferText (s, currentRate), id);
                if (s == currentSize)
                    bufferBox.setSelectedId (id, juce::dontSendNotification);
            }

            panelButton.setVisible (device->hasControlPanel());
        }
        else
        {
            panelButton.setVisible (false);
        }

        const bool inputsFollowOutput = type != nullptr && ! type->hasSeparateInputsAndOutputs();
        // Without a text an empty row has height 0 and layoutRows closes the gap; "INPUT OFF" is
        // kept for drivers where the input can be chosen but is not.
        inputChips.emptyText = (inputsFollowOutput || setup.inputDeviceName.isNotEmpty()) ? juce::String() : juce::String ("INPUT OFF");
        outputChips.emptyText = device != nullptr ? juce::String() : juce::String ("NO DEVICE OPEN");
        // The chips were replaced, so an old hover index could point to another chip or past the
        // end.
        outputChips.setHover (-1);
        inputChips.setHover (-1);
        outputChips.repaint();
        inputChips.repaint();

        rateBox.setEnabled (device != nullptr);
        bufferBox.setEnabled (device != nullptr);

        // The MIDI chips have to be rebuilt before the card is measured, because their line count
        // is part of its height.
        rebuildMidiChips();
        fitToContents();
        repaint();

        updating = wasUpdating;
    }

    void SettingsCard::fitToContents()
    {
        // A first pass only measures. If the height is unchanged, setBounds would not lead to
        // resized, so the rows are placed directly; otherwise resized places them.
        const int h = layoutRows (false);
        if (h == getHeight())
            layoutRows (true);
        else
            setBounds (getX(), getY(), cardWidth, h);   // the dialog follows; resized lays it out
    }

    void SettingsCard::rebuildMidiChips()
    {
        // Kept as the list behind the chips: a chip's index finds its device here, and the timer
        // compares against it.
        midiInputs = services.midiInputList ? services.midiInputList() : juce::Array<juce::MidiDeviceInfo>();
        midiChips.chips.clear();
        for (const auto& info : midiInputs)
            midiChips.chips.push_back ({ info.name, deviceManager.isMidiInputDeviceEnabled (info.identifier) });
        midiChips.setHover (-1);
        midiChips.repaint();
    }

    // Walks down the card and returns the height it needs. With apply false nothing is moved or
    // stored, so measuring and placing share the same sums and cannot drift apart.
    int SettingsCard::layoutRows (bool apply)
    {
        if (apply)
            labels.clear();

        const auto label = [&] (const char* text, int x, int y, int w) {
            if (apply)
                labels.push_back ({ text, { x, y, w, 22 } });
        };
        const auto place = [&] (juce::Component& c, int x, int y, int w, int h) {
            if (apply)
                c.setBounds (x, y, w, h);
        };

        if (apply)
            titleArea = { 16, 14, 298, 22 };
        place (closeButton, 322, 14, 22, 22);
        label ("DRIVER", 16, 40, 328);
        place (driverBox, 16, 62, 328, 28);
        label ("OUTPUT", 16, 94, 328);
        place (testButton, 296, 120, 48, 20);
        const bool panelShown = panelButton.isVisible();
        if (panelShown)
            place (panelButton, 236, 120, 54, 20);
        // The box ends 6 before the button to its right: 16 + 214 = 230 with the panel button at
        // 236, or 16 + 274 = 290 with the test button at 296.
        place (outputBox, 16, 116, panelShown ? 214 : 274, 28);

        const int h1 = outputChips.preferredHeight();
        place (outputChips, 16, 151, 328, h1);
        label ("INPUT", 16, h1 + 155, 328);

        const bool inputBoxPlaced = typeHasSeparateInputs();
        if (inputBoxPlaced)
            place (inputBox, 16, h1 + 177, 328, 28);
        // The input chips move up by 35 when the box is hidden. With one line of output chips h1
        // is 21, so they start at 233 with the box and at 198 without.
        const int c = inputBoxPlaced ? h1 + 212 : h1 + 177;
        const int h2 = inputChips.preferredHeight();
        place (inputChips, 16, c, 328, h2);

        // An empty row without text takes no gap either. From c = 233 and one line of chips the
        // meter lands at 260.
        const int m = h2 > 0 ? c + h2 + 6 : c;
        if (apply)
            meterArea = { 16, m, 328, 4 };
        label ("RATE", 16, m + 10, 159);
        label ("BUFFER", 185, m + 10, 159);
        place (rateBox, 16, m + 32, 159, 28);
        place (bufferBox, 185, m + 32, 159, 28);
        label ("MIDI IN", 16, m + 64, 328);

        const int h3 = midiChips.preferredHeight();
        place (midiChips, 16, m + 86, 328, h3);
        // With the meter at 260 and the 18 high line for no MIDI inputs, the mute row starts at
        // 260 + 86 + 18 + 12 = 376. The card is then 412 high, or 448 with an error below.
        const int u = m + 86 + h3 + 12;
        if (apply)
        {
            muteLabelArea = { 16, u, 288, 22 };
            // Emptied when there is no error, in step with the smaller height returned below.
            errorArea = lastError.isNotEmpty() ? juce::Rectangle<int> (16, u + 28, 328, 30) : juce::Rectangle<int>();
        }
        place (muteSwitch, 310, u, 34, 22);

        return lastError.isNotEmpty() ? u + 72 : u + 36;
    }

    void SettingsCard::resized() { layoutRows (true); }

    void SettingsCard::timerCallback()
    {
        const bool muted = (bool) services.muteValue.getValue();
        // Muted input reads as 0, so the bar falls away even while a signal arrives.
        const double v = (muted || inputLevel == nullptr) ? 0.0 : inputLevel->getCurrentLevel();
        // Rises at once and falls by 14 % a tick: from 1.0 it is at about 0.47 after five ticks,
        // roughly 165 ms.
        meterLevel = v > meterLevel ? v : meterLevel * 0.86;
        // Repaints just the meter strip, one pixel wider for its smoothed edges.
        repaint (meterArea.expanded (1));

        // 60 ticks of 33 ms make about two seconds between looks at the MIDI inputs. Only a
        // changed list rebuilds the chips, so the hover is not lost each time.
        if (++tickCount >= 60)
        {
            tickCount = 0;
            const auto now = services.midiInputList ? services.midiInputList() : juce::Array<juce::MidiDeviceInfo>();
            if (now != midiInputs)
            {
                rebuildMidiChips();
                fitToContents();
            }
        }
    }

    void SettingsCard::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (colours::ink));

        g.setColour (juce::Colour (colours::white));
        g.setFont (makeUiFont (12.5f, 0.16f, true));
        g.drawText ("AUDIO / MIDI", titleArea, juce::Justification::centredLeft, true);

        const auto captionFont = makeUiFont (10.5f, 0.14f, false);
        g.setFont (captionFont);
        g.setColour (juce::Colour (0xFF7C7F86));
        for (const auto& l : labels)
            g.drawText (l.text, l.area, juce::Justification::centredLeft, true);

        if (! meterArea.isEmpty())
        {
            const auto area = meterArea.toFloat();
            g.setColour (juce::Colour (0xFF1C1E21));
            g.fillRoundedRectangle (area, 2.0f);

            // The bar covers -60 to 0 dB, and the test keeps log10 away from zero. A level of 0.1
            // is -20 dB, so the fraction is 40 / 60 and the bar about 219 of 328 wide.
            const double db = meterLevel > 0.0 ? juce::jmax (-60.0, 20.0 * std::log10 (meterLevel)) : -60.0;
            const float fraction = (float) juce::jlimit (0.0, 1.0, (db + 60.0) / 60.0);
            if (fraction > 0.0f)
            {
                g.setColour (juce::Colour (0xFFE8E8E8));
                // A bar narrower than its height would lose its rounded ends, so the shortest one
                // drawn is 4 wide.
                g.fillRoundedRectangle (area.withWidth (juce::jmax (area.getWidth() * fraction, area.getHeight())), 2.0f);
            }
        }

        g.setFont (captionFont);
        g.setColour (juce::Colour (0xFF7C7F86));
        g.drawText ("MUTE INPUT (FEEDBACK)", muteLabelArea, juce::Justification::centredLeft, true);

        if (lastError.isNotEmpty())
        {
            g.setColour (juce::Colour (colours::light));
            g.setFont (makeUiFont (11.0f, 0.0f, false));
            g.drawFittedText (lastError, errorArea, juce::Justification::centredLeft, 2);
        }
    }

    void SettingsCard::mouseDown (const juce::MouseEvent& e)
    {
        // A press on the card's free area moves the whole window. Press and drag must both be
        // given relative to that same top component, since the dragger keeps the offset from the
        // press.
        if (auto* top = getTopLevelComponent())
            dragger.startDraggingComponent (top, e.getEventRelativeTo (top));
    }

    void SettingsCard::mouseDrag (const juce::MouseEvent& e)
    {
        // The null constrainer puts no limits on where the window can be dragged.
        if (auto* top = getTopLevelComponent())
            dragger.dragComponent (top, e.getEventRelativeTo (top), nullptr);
    }
}
