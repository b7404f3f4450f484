#include "PluginEditor.h"

#include "AboutPage.h"
#include "BinaryData.h"
#include "Constants.h"
#include "PluginSettings.h"
#include "PresetBrowser.h"

namespace
{
// Creates the knob that an attachment binds, so the knob exists (and
// outlives the attachment) before the attachment takes it.
template <typename Control, typename... Args>
Control& create (std::unique_ptr<Control>& slot, Args&&... args)
{
    slot = std::make_unique<Control> (std::forward<Args> (args)...);
    return *slot;
}

juce::Image loadImage (const char* data, int size)
{
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

bool askToReplacePreset (const juce::File& existing)
{
    return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Save Preset As",
                                               "A preset named \"" + existing.getFileNameWithoutExtension()
                                                   + "\" already exists. Do you want to replace it?",
                                               "Replace", "Cancel", nullptr, nullptr);
}
} // namespace

AnveloraAudioProcessorEditor::AnveloraAudioProcessorEditor (AnveloraAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      audioProcessor (p),
      punchSliderAttachment (p.apvts, "attackTime", create (punchSlider)),
      bodySliderAttachment (p.apvts, "releaseTime", create (bodySlider)),
      transientShaperSpeedSliderAttachment (p.apvts, "transientShaperSpeedParam", create (transientShaperSpeedSlider)),
      transientShaperCharacterSliderAttachment (p.apvts, "transientShaperCharacterParam",
                                                create (transientShaperCharacterSlider)),
      boostFreqSliderAttachment (p.apvts, "boostFreqParam", create (boostFreqSlider)),
      boostAmountSliderAttachment (p.apvts, "boostAmountParam", create (boostAmountSlider)),
      driveModAmountSliderAttachment (p.apvts, "driveModAmountParam", create (driveModAmountSlider)),
      driveModelSliderAttachment (p.apvts, "driveModelParam", create (driveModelSlider, p.driveModelParam)),
      morphSliderAttachment (p.apvts, "morphParam", create (morphSlider)),
      morphModAmountSliderAttachment (p.apvts, "morphModAmountParam", create (morphModAmountSlider)),
      biasSliderAttachment (p.apvts, "biasParam", create (biasSlider)),
      biasModAmountSliderAttachment (p.apvts, "biasModAmountParam", create (biasModAmountSlider)),
      driveFilterCutSliderAttachment (p.apvts, "driveFilterCutParam", create (driveFilterCutSlider)),
      driveFilterResSliderAttachment (p.apvts, "driveFilterResParam", create (driveFilterResSlider)),
      driveFilterMixSliderAttachment (p.apvts, "driveFilterMixParam", create (driveFilterMixSlider)),
      toneFilterCutSliderAttachment (p.apvts, "toneFilterCutParam", create (toneFilterCutSlider)),
      toneFilterCutModSliderAttachment (p.apvts, "toneFilterCutModParam", create (toneFilterCutModSlider)),
      toneFilterResSliderAttachment (p.apvts, "toneFilterResParam", create (toneFilterResSlider)),
      toneFilterMixSliderAttachment (p.apvts, "toneFilterMixParam", create (toneFilterMixSlider)),
      feedbackSliderAttachment (p.apvts, "feedbackParam", create (feedbackSlider)),
      mixSliderAttachment (p.apvts, "mixParam", create (mixSlider)),
      volumeSliderAttachment (p.apvts, "volumeParam", create (volumeSlider))
{
    confirmReplacePreset = askToReplacePreset;

    mainLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    bipolarLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    bipolarSmallKnobLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourOrange);
    boostFreqLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
    boostAmountLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourRed);
    driveModLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);
    mainKnobLookAndFeel.setColour (juce::Slider::rotarySliderFillColourId, colourCyan);

    // Every font request (the browser, the about page, message boxes) then
    // gets the embedded typeface.
    juce::LookAndFeel::setDefaultLookAndFeel (&mainLookAndFeel);

    valueDisplay = std::make_shared<CVNDisplay>();
    addAndMakeVisible (*valueDisplay);
    hintDisplay = std::make_shared<CVNDisplay>();
    addAndMakeVisible (*hintDisplay);

    presetBrowser = std::make_unique<PresetBrowser> (juce::URL (audioProcessor.presetURL));
    addAndMakeVisible (*presetBrowser);
    presetBrowser->addChangeListener (this);

    enum Listen
    {
        slider = 1,
        button = 2,
        change = 4
    };

    auto setUp = [this] (juce::Component& control, const juce::String& tooltip, int listens,
                         juce::LookAndFeel* look)
    {
        addAndMakeVisible (control);

        if ((listens & slider) != 0)
            dynamic_cast<juce::Slider&> (control).addListener (this);

        if ((listens & button) != 0)
            dynamic_cast<juce::Button&> (control).addListener (this);

        if ((listens & change) != 0)
            dynamic_cast<juce::ChangeBroadcaster&> (control).addChangeListener (this);

        if (auto* button = dynamic_cast<juce::Button*> (&control))
            button->setTooltip (tooltip);
        else if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control))
            client->setTooltip (tooltip);

        control.addMouseListener (this, false);

        if (look != nullptr)
            control.setLookAndFeel (look);
    };

    auto scene = [this] (const char* name) { return layout.getTooltip (name); };

    sideChainExtButton = std::make_unique<CVNSVGButton> (audioProcessor.extSideChainParam, juce::String(), 50.0f,
                                                         30.0f, false);
    driveSlider = std::make_unique<ToggleParameterSlider> (audioProcessor.driveParam, audioProcessor.x2Param,
                                                           audioProcessor.bypassDriveParam,
                                                           audioProcessor.driveModelParam);
    bypassDriveButton = std::make_unique<CVNButton> (audioProcessor.bypassDriveParam, "Bypass Drive", 50.0f, 30.0f,
                                                     false);
    enablePuncher2Button = std::make_unique<CVNButton> (audioProcessor.enablePuncher2Param, juce::String(), 50.0f,
                                                        30.0f, false);
    toneFilterOnOffButton = std::make_unique<CVNButton> (audioProcessor.toneFilterOnOffParam, "PF On/Off", 50.0f,
                                                         30.0f, false);

    setUp (*punchSlider, scene ("punchSlider"), slider, &bipolarLookAndFeel);
    setUp (*bodySlider, scene ("bodySlider"), slider, &bipolarLookAndFeel);
    setUp (*transientShaperSpeedSlider, scene ("transientShaperSpeedSlider"), slider, &smallKnobLookAndFeel);
    setUp (*transientShaperCharacterSlider, scene ("transientShaperCharacterSlider"), slider, &smallKnobLookAndFeel);
    setUp (*sideChainExtButton, scene ("sideChainExtButton"), change, nullptr);
    setUp (*boostFreqSlider, scene ("boostFreqSlider"), slider, &boostFreqLookAndFeel);
    setUp (*boostAmountSlider, scene ("boostAmountSlider"), slider, &boostAmountLookAndFeel);
    setUp (*driveSlider, driveKnobTooltip, slider | change, &mainKnobLookAndFeel);
    setUp (*driveModelSlider, driveModelTooltip, slider, &mainLookAndFeel);
    setUp (*driveModAmountSlider, scene ("driveModAmountSlider"), slider, &driveModLookAndFeel);
    setUp (*bypassDriveButton, scene ("bypassDriveButton"), button | change, &mainLookAndFeel);
    setUp (*morphSlider, scene ("morphSlider"), slider, &sliderWithModLookAndFeel);
    setUp (*enablePuncher2Button, scene ("enablePuncher2Button"), button | change, &mainLookAndFeel);
    setUp (*morphModAmountSlider, scene ("morphModAmountSlider"), slider, &bipolarSmallKnobLookAndFeel);

    // A bypassed drive circuit has no morph and no "Alt."; the tube model has no "Alt.".
    if (isOn (audioProcessor.bypassDriveParam))
    {
        morphSlider->setEnabled (false);
        morphModAmountSlider->setEnabled (false);
        enablePuncher2Button->setEnabled (false);
    }

    if (audioProcessor.driveModelParam->getValue() >= 0.5f)
        enablePuncher2Button->setEnabled (false);

    setUp (*biasSlider, scene ("biasSlider"), slider, &sliderWithModLookAndFeel);
    setUp (*biasModAmountSlider, scene ("biasModAmountSlider"), slider, &bipolarSmallKnobLookAndFeel);
    setUp (*driveFilterCutSlider, scene ("driveFilterCutSlider"), slider, &smallKnobLookAndFeel);
    setUp (*driveFilterResSlider, scene ("driveFilterResSlider"), slider, &smallKnobLookAndFeel);
    setUp (*driveFilterMixSlider, scene ("driveFilterMixSlider"), slider, &smallKnobLookAndFeel);
    setUp (*toneFilterCutSlider, scene ("toneFilterCutSlider"), slider, &sliderWithModLookAndFeel);
    setUp (*toneFilterCutModSlider, scene ("toneFilterCutModSlider"), slider, &bipolarSmallKnobLookAndFeel);
    setUp (*toneFilterResSlider, scene ("toneFilterResSlider"), slider, &smallKnobLookAndFeel);
    setUp (*toneFilterMixSlider, scene ("toneFilterMixSlider"), slider, &smallKnobLookAndFeel);
    setUp (*toneFilterOnOffButton, scene ("toneFilterOnOffButton"), button | change, &mainLookAndFeel);
    setUp (*feedbackSlider, scene ("feedbackSlider"), slider, &smallKnobLookAndFeel);
    setUp (*mixSlider, scene ("mixSlider"), slider, &smallKnobLookAndFeel);
    setUp (*volumeSlider, scene ("volumeSlider"), slider, &mainLookAndFeel);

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

    fileChooser = std::make_unique<juce::FileChooser> ("Select Audio File", juce::File (userPresetsPath),
                                                       juce::String(), true, false, nullptr);

    sceneBounds = layout.getSceneSize();

    // A scene without a size would give a window of -1 by -1.
    if (sceneBounds.getWidth() <= 0 || sceneBounds.getHeight() <= 0)
        sceneBounds = { 0, 0, 836, 450 };

    setSize (sceneBounds.getWidth(), sceneBounds.getHeight());

    startTimerHz (40);
    addChangeListener (&audioProcessor);

    transistorInactiveImage = loadImage (BinaryData::transistorInactive_png, BinaryData::transistorInactive_pngSize);
    transistorActiveImage = loadImage (BinaryData::transistorActive_png, BinaryData::transistorActive_pngSize);
    tubeInactiveImage = loadImage (BinaryData::tubeInactive_png, BinaryData::tubeInactive_pngSize);
    tubeActiveImage = loadImage (BinaryData::tubeActive_png, BinaryData::tubeActive_pngSize);
    transistorInactiveImage2x = loadImage (BinaryData::transistorInactive2x_png,
                                           BinaryData::transistorInactive2x_pngSize);
    transistorActiveImage2x = loadImage (BinaryData::transistorActive2x_png, BinaryData::transistorActive2x_pngSize);
    tubeInactiveImage2x = loadImage (BinaryData::tubeInactive2x_png, BinaryData::tubeInactive2x_pngSize);
    tubeActiveImage2x = loadImage (BinaryData::tubeActive2x_png, BinaryData::tubeActive2x_pngSize);
}

AnveloraAudioProcessorEditor::~AnveloraAudioProcessorEditor()
{
    // Before any of our look-and-feels goes.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void AnveloraAudioProcessorEditor::resized()
{
    auto place = [this] (juce::Component& control, const char* name)
    { control.setBounds (layout.getElementBounds (name)); };

    place (*punchSlider, "punchSlider");
    place (*bodySlider, "bodySlider");
    place (*transientShaperSpeedSlider, "transientShaperSpeedSlider");
    place (*transientShaperCharacterSlider, "transientShaperCharacterSlider");
    place (*sideChainExtButton, "sideChainExtButton");
    place (*driveFilterCutSlider, "driveFilterCutSlider");
    place (*driveFilterResSlider, "driveFilterResSlider");
    place (*driveFilterMixSlider, "driveFilterMixSlider");
    place (*morphModAmountSlider, "morphModAmountSlider");
    place (*morphSlider, "morphSlider");
    place (*enablePuncher2Button, "enablePuncher2Button");
    place (*boostFreqSlider, "boostFreqSlider");
    place (*boostAmountSlider, "boostAmountSlider");
    place (*biasModAmountSlider, "biasModAmountSlider");
    place (*biasSlider, "biasSlider");

    const auto halfWidth = driveModelSlider->getParentWidth() / 2;
    const auto halfHeight = driveModelSlider->getParentHeight() / 2;
    driveModelSlider->setBounds (halfWidth - 30, halfHeight + 153, 60, 20);
    driveSlider->setBounds (halfWidth - 120, halfHeight - 140, 240, 240);

    place (*driveModAmountSlider, "driveModAmountSlider");
    place (*bypassDriveButton, "bypassDriveButton");
    place (*toneFilterCutSlider, "toneFilterCutSlider");
    place (*toneFilterResSlider, "toneFilterResSlider");
    place (*toneFilterMixSlider, "toneFilterMixSlider");
    place (*toneFilterCutModSlider, "toneFilterCutModSlider");
    place (*toneFilterOnOffButton, "toneFilterOnOffButton");
    place (*feedbackSlider, "feedbackSlider");
    place (*mixSlider, "mixSlider");
    place (*volumeSlider, "volumeSlider");

    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;
    using Px = juce::Grid::Px;

    juce::Grid strip;
    strip.templateRows = { Track (Fr (1)) };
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
    if (button != showAboutButton.get())
        return;

    if (aboutScene->isVisible())
    {
        aboutScene->setVisible (false);
        return;
    }

    addAndMakeVisible (*aboutScene);
    aboutScene->setBounds (getBounds());
}

void AnveloraAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const bool transistorBypassed = audioProcessor.driveModelParam->getValue() < 0.5f
                                    && isOn (audioProcessor.bypassDriveParam);

    if (source == driveSlider.get())
    {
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
        if (aboutScene->changeReason == 7)
            presetBrowser->refreshPresetList (true);
    }
    else if (source == presetBrowser.get())
    {
        switch (presetBrowser->changeReason)
        {
            case 1:
                showSavePresetDialog();
                break;

            case 0:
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
                    presetBrowser->setSelectedId (audioProcessor.presetIndex, false);
                }
                break;
            }

            case 2:
                audioProcessor.resetParametersToDefault();
                presetBrowser->setSelectedId (0, false);
                repaint();
                break;

            default:
                break;
        }
    }
}

void AnveloraAudioProcessorEditor::createPresetFileChooser()
{
    const auto userFolder = resolveUserPresetFolder (PluginSettings().get ("PresetPathUser"));
    fileChooser = std::make_unique<juce::FileChooser> ("Select Audio File", userFolder, juce::String(),
                                                       true, false, nullptr);
}

void AnveloraAudioProcessorEditor::showSavePresetDialog()
{
    createPresetFileChooser();

    // The dialog runs a nested message loop; the host may close the window
    // meanwhile, so the chooser must not die with us while it runs.
    juce::Component::SafePointer<AnveloraAudioProcessorEditor> self (this);
    auto chooser = std::move (fileChooser);
    chooser->browseForFileToSave (true);

    if (self == nullptr)
        return;

    fileChooser = std::move (chooser);
    savePresetAs (fileChooser->getURLResult());
}

juce::File AnveloraAudioProcessorEditor::presetTargetFor (const juce::File& chosen)
{
    const auto name = chosen.getFileName();

    if (chosen.hasFileExtension ("xml") && name.length() > 4)
        return chosen.getParentDirectory().getChildFile (name.dropLastCharacters (4));

    return chosen;
}

bool AnveloraAudioProcessorEditor::savePresetAs (const juce::URL& chosen)
{
    if (chosen.isEmpty())
    {
        presetBrowser->setSelectedId (audioProcessor.presetIndex, false);
        return false;
    }

    const auto chosenFile = chosen.getLocalFile();
    const auto target = presetTargetFor (chosenFile);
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
            presetBrowser->setSelectedId (audioProcessor.presetIndex, false);
            return false;
        }
    }

    // Built from the file, so that "?", "#", "%" and spaces in the name survive.
    if (! audioProcessor.savePreset (juce::URL (target)))
    {
        presetBrowser->setSelectedId (audioProcessor.presetIndex, false);
        return false;
    }

    presetBrowser->selectPresetURL (juce::URL (presetFile), juce::URL (audioProcessor.presetURL));
    audioProcessor.presetIndex = presetBrowser->getCurrentId();
    return true;
}

void AnveloraAudioProcessorEditor::timerCallback()
{
    driveModulation = audioProcessor.driveModDisplay.load();
    biasModulation = audioProcessor.biasModDisplay.load();
    morphModulation = audioProcessor.morphModDisplay.load();
    toneFilterCutModulation = audioProcessor.toneFilterCutModDisplay.load();

    driveModulation = std::pow (juce::jlimit (-1.0f, 1.0f, driveModulation / 10.0f), 3.0f);
    biasModulation = juce::jlimit (-1.0f, 1.0f, biasModulation * 10.0f);
    morphModulation = juce::jlimit (-1.0f, 1.0f, morphModulation);
    toneFilterCutModulation = juce::jlimit (-1.0f, 1.0f, toneFilterCutModulation / 10.0f);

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
    return parameter->getValue() >= 0.5f;
}
