/*
 * Builds the plug-in window from one control table that binds each knob, switch and button to its
 * parameter, look-and-feel, listeners and tooltip, and places it from a scene layout plus a bottom
 * strip of value display, hint display and preset browser. Change messages from the controls, the
 * about page, the preset browser and the processor all arrive in changeListenerCallback, which
 * shows status text or loads, resets or saves presets. Saving goes through two replaceable
 * function members, a chooser and a replace question, and after each modal step a SafePointer
 * checks that the editor still exists. A 40 Hz timer copies the processor's modulation readings
 * into the knobs' arcs. Open editors share JUCE's default look-and-feel through a process-wide
 * list.
 */
#include "PluginEditor.h"

#include "AboutPage.h"
#include "BinaryData.h"
#include "Constants.h"
#include "ParameterLayout.h"
#include "PluginSettings.h"
#include "PresetBrowser.h"

#include <algorithm>

namespace
{
juce::Image loadImage (const char* data, int size)
{
    // A block that cannot be decoded yields an invalid, empty juce::Image rather than an error.
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

bool askToReplacePreset (const juce::File& existing)
{
    // Blocks until answered; true only when "Replace" is chosen.
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Save Preset As",
                                               "A preset named \"" + existing.getFileNameWithoutExtension()
                                                   + "\" already exists. Do you want to replace it?",
                                               "Replace", "Cancel", nullptr, nullptr);
}

// The main look-and-feels of the open editors, oldest first. Every instance in
// the process shares JUCE's default look-and-feel, and one of these holds it
// while any editor is open. Editors come and go on the message thread only.
std::vector<juce::LookAndFeel*>& openEditorLookAndFeels()
{
    // A function-local static, so the list exists before the first editor registers and is shared
    // by every editor in the process.
    static std::vector<juce::LookAndFeel*> lookAndFeels;
    return lookAndFeels;
}

bool isOpenEditorLookAndFeel (const juce::LookAndFeel& lookAndFeel)
{
    const auto& open = openEditorLookAndFeels();
    // Matches by address, so only the registered instances count, not other look-and-feels of the
    // same class.
    return std::find (open.begin(), open.end(), &lookAndFeel) != open.end();
}
} // namespace

// Rebuilt on each call from the current unique_ptrs, so it is only valid after the constructor has
// created the controls; resized calls it again. Rows with a null scene name (the drive knob and
// the model switch) get a fixed tooltip and are placed by hand in resized. Rows with a null
// parameter ID get no attachment, because those controls receive their parameters through their
// constructors. The listen flags combine with "|".
std::vector<AnveloraAudioProcessorEditor::ControlSetUp> AnveloraAudioProcessorEditor::controlTable()
{
    namespace ID = ParameterIDs;

    // In stacking order: each control lies above the ones before it.
    return {
        { punchSlider.get(), "punchSlider", ID::attackTime, &bipolarLookAndFeel, listenSlider, {} },
        { bodySlider.get(), "bodySlider", ID::releaseTime, &bipolarLookAndFeel, listenSlider, {} },
        { transientShaperSpeedSlider.get(),
          "transientShaperSpeedSlider",
          ID::transientShaperSpeed,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { transientShaperCharacterSlider.get(),
          "transientShaperCharacterSlider",
          ID::transientShaperCharacter,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { sideChainExtButton.get(), "sideChainExtButton", nullptr, nullptr, listenChange, {} },
        { boostFreqSlider.get(), "boostFreqSlider", ID::boostFreq, &boostFreqLookAndFeel, listenSlider, {} },
        { boostAmountSlider.get(), "boostAmountSlider", ID::boostAmount, &boostAmountLookAndFeel, listenSlider, {} },
        { driveSlider.get(), nullptr, nullptr, &mainKnobLookAndFeel, listenSlider | listenChange, driveKnobTooltip },
        { driveModelSlider.get(), nullptr, ID::driveModel, &mainLookAndFeel, listenSlider, driveModelTooltip },
        { driveModAmountSlider.get(),
          "driveModAmountSlider",
          ID::driveModAmount,
          &driveModLookAndFeel,
          listenSlider,
          {} },
        { bypassDriveButton.get(), "bypassDriveButton", nullptr, &mainLookAndFeel, listenButton | listenChange, {} },
        { morphSlider.get(), "morphSlider", ID::morph, &sliderWithModLookAndFeel, listenSlider, {} },
        { enablePuncher2Button.get(),
          "enablePuncher2Button",
          nullptr,
          &mainLookAndFeel,
          listenButton | listenChange,
          {} },
        { morphModAmountSlider.get(),
          "morphModAmountSlider",
          ID::morphModAmount,
          &bipolarSmallKnobLookAndFeel,
          listenSlider,
          {} },
        { biasSlider.get(), "biasSlider", ID::bias, &sliderWithModLookAndFeel, listenSlider, {} },
        { biasModAmountSlider.get(),
          "biasModAmountSlider",
          ID::biasModAmount,
          &bipolarSmallKnobLookAndFeel,
          listenSlider,
          {} },
        { driveFilterCutSlider.get(),
          "driveFilterCutSlider",
          ID::driveFilterCut,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { driveFilterResSlider.get(),
          "driveFilterResSlider",
          ID::driveFilterRes,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { driveFilterMixSlider.get(),
          "driveFilterMixSlider",
          ID::driveFilterMix,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { toneFilterCutSlider.get(),
          "toneFilterCutSlider",
          ID::toneFilterCut,
          &sliderWithModLookAndFeel,
          listenSlider,
          {} },
        { toneFilterCutModSlider.get(),
          "toneFilterCutModSlider",
          ID::toneFilterCutMod,
          &bipolarSmallKnobLookAndFeel,
          listenSlider,
          {} },
        { toneFilterResSlider.get(),
          "toneFilterResSlider",
          ID::toneFilterRes,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { toneFilterMixSlider.get(),
          "toneFilterMixSlider",
          ID::toneFilterMix,
          &smallKnobLookAndFeel,
          listenSlider,
          {} },
        { toneFilterOnOffButton.get(),
          "toneFilterOnOffButton",
          nullptr,
          &mainLookAndFeel,
          listenButton | listenChange,
          {} },
        { feedbackSlider.get(), "feedbackSlider", ID::feedback, &smallKnobLookAndFeel, listenSlider, {} },
        { mixSlider.get(), "mixSlider", ID::mix, &smallKnobLookAndFeel, listenSlider, {} },
        { volumeSlider.get(), "volumeSlider", ID::volume, &mainLookAndFeel, listenSlider, {} },
    };
}

AnveloraAudioProcessorEditor::AnveloraAudioProcessorEditor (AnveloraAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p)
{
    // Both saving steps are function members, so showSavePresetDialog and savePresetAs only call
    // through them; the default chooser ignores its folder argument and uses the chooser made just
    // before.
    confirmReplacePreset = askToReplacePreset;
    chooseSaveTarget = [this] (const juce::File&)
    {
        // The dialog runs a nested message loop; the host may close the window
        // meanwhile, so the chooser must not die with us while it runs.
        juce::Component::SafePointer<AnveloraAudioProcessorEditor> self (this);
        // Moving the chooser into a local keeps it alive for the whole dialog even if the editor
        // is destroyed meanwhile; it goes back into the member only if the editor survived. A
        // cancelled dialog gives an empty URL.
        auto chooser = std::move (fileChooser);
        chooser->browseForFileToSave (true);
        const auto result = chooser->getURLResult();

        if (self != nullptr)
            fileChooser = std::move (chooser);

        return result;
    };

    mainLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    bipolarLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    bipolarSmallKnobLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    boostFreqLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
    boostAmountLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
    driveModLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);
    mainKnobLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);

    // Every font request (the browser, the about page, message boxes) then
    // gets the embedded typeface. Another open editor may already provide it.
    openEditorLookAndFeels().push_back (&mainLookAndFeel);

    // When a second editor opens while the first holds the default, the first keeps it; this one
    // only takes over when the default belongs to no open editor.
    if (! isOpenEditorLookAndFeel (juce::LookAndFeel::getDefaultLookAndFeel()))
        juce::LookAndFeel::setDefaultLookAndFeel (&mainLookAndFeel);

    valueDisplay = std::make_shared<CVNDisplay>();
    addAndMakeVisible (*valueDisplay);
    hintDisplay = std::make_shared<CVNDisplay>();
    addAndMakeVisible (*hintDisplay);

    presetBrowser = std::make_unique<PresetBrowser> (juce::URL (audioProcessor.presetURL));
    addAndMakeVisible (*presetBrowser);
    presetBrowser->addChangeListener (this);

    // Iterates over the unique_ptr members themselves, so each assignment fills the editor's own
    // member.
    for (auto* knob : { &punchSlider,
                        &bodySlider,
                        &transientShaperSpeedSlider,
                        &transientShaperCharacterSlider,
                        &driveModAmountSlider,
                        &morphSlider,
                        &morphModAmountSlider,
                        &biasSlider,
                        &biasModAmountSlider,
                        &boostFreqSlider,
                        &boostAmountSlider,
                        &driveFilterCutSlider,
                        &driveFilterResSlider,
                        &driveFilterMixSlider,
                        &toneFilterCutSlider,
                        &toneFilterCutModSlider,
                        &toneFilterResSlider,
                        &toneFilterMixSlider,
                        &feedbackSlider,
                        &mixSlider,
                        &volumeSlider })
        *knob = std::make_unique<ParameterSlider>();

    driveModelSlider = std::make_unique<HorizontalParameterSlider> (audioProcessor.driveModelParam);
    sideChainExtButton =
        std::make_unique<CVNSVGButton> (audioProcessor.extSideChainParam, juce::String(), 50.0f, 30.0f, false);
    driveSlider =
        std::make_unique<ToggleParameterSlider> (audioProcessor.driveParam, audioProcessor.x2Param,
                                                 audioProcessor.bypassDriveParam, audioProcessor.driveModelParam);
    bypassDriveButton =
        std::make_unique<CVNButton> (audioProcessor.bypassDriveParam, "Bypass Drive", 50.0f, 30.0f, false);
    enablePuncher2Button =
        std::make_unique<CVNButton> (audioProcessor.enablePuncher2Param, juce::String(), 50.0f, 30.0f, false);
    toneFilterOnOffButton =
        std::make_unique<CVNButton> (audioProcessor.toneFilterOnOffParam, "PF On/Off", 50.0f, 30.0f, false);

    // Each row's flags must match its control's type: the reference dynamic_casts throw
    // std::bad_cast otherwise.
    for (const auto& row : controlTable())
    {
        auto& control = *row.control;

        // Bound before the editor listens, so the initial values reach no callback.
        if (row.parameterID != nullptr)
            attachments.push_back (std::make_unique<ClosingSliderAttachment> (audioProcessor.apvts, row.parameterID,
                                                                              dynamic_cast<juce::Slider&> (control)));

        addAndMakeVisible (control);

        if ((row.listens & listenSlider) != 0)
            dynamic_cast<juce::Slider&> (control).addListener (this);

        if ((row.listens & listenButton) != 0)
            dynamic_cast<juce::Button&> (control).addListener (this);

        if ((row.listens & listenChange) != 0)
            dynamic_cast<juce::ChangeBroadcaster&> (control).addChangeListener (this);

        // Scene-named controls take their tooltip from the layout; the others use the table's
        // fixed text.
        const auto tooltip = row.sceneName != nullptr ? layout.getTooltip (row.sceneName) : row.tooltip;

        // Buttons are tooltip clients too and are caught by the first branch; sliders fall to the
        // second.
        if (auto* button = dynamic_cast<juce::Button*> (&control))
            button->setTooltip (tooltip);
        else if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
            client->setTooltip (tooltip);

        // Passing false means the editor gets the control's own mouse events, not those of its
        // child components.
        control.addMouseListener (this, false);

        // Rows with no look-and-feel, such as the sidechain button, keep the one inherited from
        // the editor.
        if (row.lookAndFeel != nullptr)
            control.setLookAndFeel (row.lookAndFeel);
    }

    // A bypassed drive circuit has no morph and no "Alt."; the tube model has no "Alt.".
    if (isOn (audioProcessor.bypassDriveParam))
    {
        morphSlider->setEnabled (false);
        morphModAmountSlider->setEnabled (false);
        enablePuncher2Button->setEnabled (false);
    }

    // A normalised drive model value of 0.5 or more is treated here as the tube model.
    if (audioProcessor.driveModelParam->getValue() >= 0.5f)
        enablePuncher2Button->setEnabled (false);

    aboutScene = std::make_unique<AboutScene> (audioProcessor);

    showAboutButton = std::make_unique<juce::DrawableButton> ("about", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*showAboutButton);
    showAboutButton->setComponentID ("showAboutButton");
    aboutIcon = juce::Drawable::createFromImageData (BinaryData::settingsIcon_svg, BinaryData::settingsIcon_svgSize);
    showAboutButton->setImages (aboutIcon.get());
    showAboutButton->addListener (this);
    // Stays above the about page, so the page can be closed again.
    showAboutButton->setAlwaysOnTop (true);

    aboutScene->addChangeListener (this);

    // A chooser exists from the start; createPresetFileChooser replaces it before each save
    // dialog.
    fileChooser = std::make_unique<juce::FileChooser> ("Select Audio File", juce::File (userPresetsPath),
                                                       juce::String(), true, false, nullptr);

    sceneBounds = layout.getSceneSize();

    // A scene without a size would give a window of -1 by -1.
    if (sceneBounds.getWidth() <= 0 || sceneBounds.getHeight() <= 0)
        sceneBounds = { 0, 0, 836, 450 };

    // setSize runs resized when the size changes, so every control must already exist here.
    setSize (sceneBounds.getWidth(), sceneBounds.getHeight());

    // One step every 25 ms drives the modulation arcs.
    startTimerHz (40);
    // The processor listens to the editor's own change messages.
    addChangeListener (&audioProcessor);

    // The processor never reaches into the editor: it posts, the editor shows.
    audioProcessor.presetMessage.addChangeListener (this);
    audioProcessor.presetInForceChanged.addChangeListener (this);

    transistorInactiveImage = loadImage (BinaryData::transistorInactive_png, BinaryData::transistorInactive_pngSize);
    transistorActiveImage = loadImage (BinaryData::transistorActive_png, BinaryData::transistorActive_pngSize);
    tubeInactiveImage = loadImage (BinaryData::tubeInactive_png, BinaryData::tubeInactive_pngSize);
    tubeActiveImage = loadImage (BinaryData::tubeActive_png, BinaryData::tubeActive_pngSize);
    transistorInactiveImage2x =
        loadImage (BinaryData::transistorInactive2x_png, BinaryData::transistorInactive2x_pngSize);
    transistorActiveImage2x = loadImage (BinaryData::transistorActive2x_png, BinaryData::transistorActive2x_pngSize);
    tubeInactiveImage2x = loadImage (BinaryData::tubeInactive2x_png, BinaryData::tubeInactive2x_pngSize);
    tubeActiveImage2x = loadImage (BinaryData::tubeActive2x_png, BinaryData::tubeActive2x_pngSize);
}

AnveloraAudioProcessorEditor::~AnveloraAudioProcessorEditor()
{
    // Removed before anything else, so no pending processor message reaches a half-destroyed
    // editor.
    audioProcessor.presetMessage.removeChangeListener (this);
    audioProcessor.presetInForceChanged.removeChangeListener (this);

    // Before any of our look-and-feels goes, the default passes to another
    // open editor's, or back to JUCE's own with the last one: popup menus and
    // dialogs without a look-and-feel of their own use it.
    auto& open = openEditorLookAndFeels();
    // Erase-remove drops every entry for this editor's look-and-feel, duplicates included.
    open.erase (std::remove (open.begin(), open.end(), &mainLookAndFeel), open.end());

    // With editors A then B open and A holding the default: closing A hands it to B, and closing B
    // leaves the list empty, so nullptr restores JUCE's own default look-and-feel.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &mainLookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (open.empty() ? nullptr : open.back());
}

void AnveloraAudioProcessorEditor::resized()
{
    for (const auto& row : controlTable())
        if (row.sceneName != nullptr)
            row.control->setBounds (layout.getElementBounds (row.sceneName));

    const auto halfWidth = driveModelSlider->getParentWidth() / 2;
    const auto halfHeight = driveModelSlider->getParentHeight() / 2;
    // Centred on the parent: in an 836 by 450 scene the switch goes to (388, 378) and the
    // 240-pixel knob to (298, 85).
    driveModelSlider->setBounds (halfWidth - 30, halfHeight + 153, 60, 20);
    driveSlider->setBounds (halfWidth - 120, halfHeight - 140, 240, 240);

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;

    juce::Grid strip;
    strip.templateRows = { Track (Fr (1)) };
    // The value display gets 142 px and the browser 158 px; the hint display takes the rest, 841 −
    // 142 − 158 − 2 × 5 = 531 px in an 836-pixel scene.
    strip.templateColumns = { Track (Px (142)), Track (Fr (2)), Track (Px (158)) };
    strip.setGap (Px (5));
    strip.items = { juce::GridItem (*valueDisplay), juce::GridItem (*hintDisplay), juce::GridItem (*presetBrowser) };
    // The strip is laid out 5 pixels wider than the scene: the browser's last
    // pixels fall outside the window, and its combo box and arrows end 15
    // pixels short of its right edge, so nothing visible is lost.
    strip.performLayout ({ 5, 415, sceneBounds.getWidth() + 5, 30 });

    showAboutButton->setBounds (layout.getElementBounds ("showAboutButton"));
}

//==============================================================================
void AnveloraAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    // Only the about button is handled here; the other buttons report through their change
    // messages instead.
    if (button != showAboutButton.get())
        return;

    if (aboutScene->isVisible())
    {
        aboutScene->setVisible (false);
        return;
    }

    addAndMakeVisible (*aboutScene);
    // Sized again each time it opens, so a later editor resize is picked up on the next opening.
    aboutScene->setBounds (getBounds());
}

void AnveloraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Evaluated once per message: a normalised model value below 0.5 with the bypass on is the
    // transistor model with the drive circuit bypassed.
    const bool transistorBypassed =
        audioProcessor.driveModelParam->getValue() < 0.5f && isOn (audioProcessor.bypassDriveParam);

    if (source == driveSlider.get())
    {
        // In that state a Ctrl-click on the knob sends a change message without toggling x2, so no
        // x2 text is shown, only a repaint.
        if (! transistorBypassed)
            valueDisplay->showText (driveSlider->isX2On() ? "x2 drive plus filter" : "x1 drive, filter disabled");

        repaint();
    }
    else if (source == bypassDriveButton.get())
    {
        valueDisplay->showText (isOn (audioProcessor.bypassDriveParam) ? "Drive circuit disabled"
                                                                       : "Drive circuit enabled");
        repaint();
    }
    else if (source == enablePuncher2Button.get())
    {
        valueDisplay->showText (isOn (audioProcessor.enablePuncher2Param) ? "Alt. Morph : On" : "Alt. Morph : Off");
        repaint();
    }
    else if (source == sideChainExtButton.get())
    {
        valueDisplay->showText (isOn (audioProcessor.extSideChainParam) ? "External Sidechain : On"
                                                                        : "External Sidechain : Off");
        repaint();
    }
    else if (source == toneFilterOnOffButton.get())
    {
        valueDisplay->showText (isOn (audioProcessor.toneFilterOnOffParam) ? "Post Filter : Enabled"
                                                                           : "Post Filter : Disabled");
    }
    else if (source == aboutScene.get())
    {
        // Other about-page reasons change nothing here.
        if (aboutScene->changeReason == AboutScene::reasonUserFolderChanged)
            presetBrowser->refreshPresetList (true);
    }
    else if (source == &audioProcessor.presetMessage)
    {
        showPresetMessage();
    }
    else if (source == &audioProcessor.presetInForceChanged)
    {
        showPresetInForce();
    }
    else if (source == presetBrowser.get())
    {
        switch (presetBrowser->changeReason)
        {
            case PresetBrowser::reasonSaveAs:
                showSavePresetDialog();
                break;

            case PresetBrowser::reasonLoad:
            {
                const juce::URL url (presetBrowser->getCurrentPresetURL());

                // A file that is gone or is no preset changes nothing, so the
                // preset in force (and what a project save records) stays.
                if (audioProcessor.loadPreset (url, false))
                {
                    audioProcessor.presetURL = url;
                    audioProcessor.presetIndex = presetBrowser->getCurrentId();
                }
                else
                {
                    // The browser goes back to showing the preset in force, undoing its selection
                    // of the failed file.
                    showPresetInForce();
                }
                break;
            }

            case PresetBrowser::reasonInit:
                audioProcessor.resetParametersToDefault();
                // The defaults are no preset: nothing is in force any more,
                // also for a later refused save or the next project save.
                audioProcessor.presetURL = juce::URL();
                audioProcessor.presetIndex = 0;
                // Id 0 matches the preset index of no preset, which was set just above.
                presetBrowser->setSelectedId (0, false);
                repaint();
                break;

            default:
                break;
        }
    }
}

void AnveloraAudioProcessorEditor::showPresetMessage()
{
    hintDisplay->showText (audioProcessor.presetMessage.getText());
}

void AnveloraAudioProcessorEditor::showPresetInForce()
{
    // Shows the processor's recorded preset, which a failed load, a refused replace or a cancelled
    // save leaves untouched.
    presetBrowser->showPreset (audioProcessor.presetURL);
}

juce::File AnveloraAudioProcessorEditor::presetChooserFolder()
{
    // Read again for each dialog, so a folder changed on the about page applies to the next save.
    return createUserPresetFolder (PluginSettings().get ("PresetPathUser"));
}

void AnveloraAudioProcessorEditor::createPresetFileChooser()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Select Audio File", presetChooserFolder(), juce::String(), true,
                                                       false, nullptr);
}

void AnveloraAudioProcessorEditor::showSavePresetDialog()
{
    createPresetFileChooser();

    juce::Component::SafePointer<AnveloraAudioProcessorEditor> self (this);
    // The hook may run a nested message loop; the editor may be gone when it returns, so nothing
    // of it is touched then.
    const auto chosen = chooseSaveTarget (presetChooserFolder());

    if (self == nullptr)
        return;

    savePresetAs (chosen);
}

juce::File AnveloraAudioProcessorEditor::presetTargetFor (const juce::File& chosen)
{
    const auto name = chosen.getFileName();

    // "Kick.xml" becomes "Kick", and "Kick" stays as it is. A bare ".xml" is only 4 characters, so
    // it stays whole rather than becoming an empty name.
    if (chosen.hasFileExtension ("xml") && name.length() > 4)
        return chosen.getParentDirectory().getChildFile (name.dropLastCharacters (4));

    return chosen;
}

bool AnveloraAudioProcessorEditor::savePresetAs (const juce::URL& chosen)
{
    // A cancelled dialog gives an empty URL: nothing is saved and the browser shows the preset in
    // force again.
    if (chosen.isEmpty())
    {
        showPresetInForce();
        return false;
    }

    const auto chosenFile = chosen.getLocalFile();
    const auto target = presetTargetFor (chosenFile);
    // Typed "Kick" gives "Kick.xml", which differs from the chosen file, so an existing Kick.xml
    // triggers the question. Typed "Kick.xml" equals the chosen file, and the chooser already
    // warned about it.
    const juce::File presetFile (target.getFullPathName() + ".xml");

    // The dialog asked about the name as typed; a name typed without ".xml"
    // would silently replace an existing preset. The question is modal, and
    // the host may close the editor while it is open.
    if (presetFile != chosenFile && presetFile.exists() && confirmReplacePreset != nullptr)
    {
        juce::Component::SafePointer<AnveloraAudioProcessorEditor> self (this);
        const bool replace = confirmReplacePreset (presetFile);

        if (self == nullptr)
            return false;

        if (! replace)
        {
            showPresetInForce();
            return false;
        }
    }

    // Built from the file, so that "?", "#", "%" and spaces in the name survive.
    if (! audioProcessor.savePreset (juce::URL (target)))
    {
        showPresetInForce();
        return false;
    }

    presetBrowser->selectPresetURL (juce::URL (presetFile), juce::URL (audioProcessor.presetURL));
    // The stored index follows whatever the browser selected.
    audioProcessor.presetIndex = presetBrowser->getCurrentId();
    return true;
}

void AnveloraAudioProcessorEditor::timerCallback()
{
    stepModulationArcs();
}

void AnveloraAudioProcessorEditor::stepModulationArcs()
{
    driveModulation = audioProcessor.driveModDisplay.load();
    biasModulation = audioProcessor.biasModDisplay.load();
    morphModulation = audioProcessor.morphModDisplay.load();
    toneFilterCutModulation = audioProcessor.toneFilterCutModDisplay.load();

    // The cube keeps the sign and flattens small swings: a raw 5 gives 0.5 and then 0.125, −5
    // gives −0.125, and 20 clamps to 1.
    driveModulation = std::pow (juce::jlimit (-1.0f, 1.0f, driveModulation / 10.0f), 3.0f);
    // Bias is scaled up: a raw 0.05 gives 0.5, and 0.2 clamps to 1.
    biasModulation = juce::jlimit (-1.0f, 1.0f, biasModulation * 10.0f);
    morphModulation = juce::jlimit (-1.0f, 1.0f, morphModulation);
    toneFilterCutModulation = juce::jlimit (-1.0f, 1.0f, toneFilterCutModulation / 10.0f);

    // Held while the sliders are updated below.
    const juce::MessageManagerLock lock;

    // With the transport stopped the arcs sink back to rest.
    if (audioProcessor.transportStopped.load() == 1)
    {
        driveSlider->setModulation (0.0f);
        biasSlider->setModulation (0.0f);
        morphSlider->setModulation (0.0f);
        toneFilterCutSlider->setModulation (0.0f);
    }
    else
    {
        driveSlider->setModulation (driveModulation);
        biasSlider->setModulation (biasModulation);
        morphSlider->setModulation (morphModulation);
        toneFilterCutSlider->setModulation (toneFilterCutModulation);
    }
}

bool AnveloraAudioProcessorEditor::isOn (const juce::RangedAudioParameter* parameter) const
{
    // Normalised threshold: a switch parameter at 1 is on and at 0 is off. The parameter must be
    // non-null.
    return parameter->getValue() >= 0.5f;
}
