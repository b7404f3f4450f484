/*
 * Builds and draws the preset menu: a combo box holding two action entries and the presets of the
 * factory folder, then the user folder, each with its direct sub-folders as submenus, plus
 * prev/next arrow buttons drawn over the box's right end. refreshPresetList hands out ids in the
 * order the entries are added, starting at firstPresetId, and appends each entry's URL text to
 * presetURLs at the same time, so presetURLs[id - firstPresetId] is always that entry's URL. The
 * arrow buttons, arrow keys and popup choices all end in handleSelection, which sets changeReason,
 * chosenURL and currentPosition and then sends a change message. idOf, showPreset and the arrows
 * depend on the list having been built first, as the constructor and selectPresetURL do.
 */
#include "PresetBrowser.h"

#include "Constants.h"
#include "FileUrls.h"
#include "FolderListing.h"
#include "PluginSettings.h"
#include "PresetXml.h"
#include "RegularFile.h"
#include "Utf8Text.h"

#include <BinaryData.h>

//==============================================================================
juce::Path PresetBrowserLookAndFeel::getTickShape (float height)
{
    // A circle filling a height-by-height square; drawPopupMenuItem asks for a unit one and scales
    // it into the icon strip.
    juce::Path p;
    p.addEllipse (0.0f, 0.0f, height, height);
    return p;
}

void PresetBrowserLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (colourDarkTeal);
    g.fillRect (0, 0, width, height);
}

void PresetBrowserLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                  bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                  const juce::String& text, const juce::String& shortcutKeyText,
                                                  const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Moves the one-pixel line to the item's vertical middle, e.g. a 9 px separator drops
        // roundToInt (4.0) = 4 rows.
        r.removeFromTop (juce::roundToInt ((float) r.getHeight() * 0.5f - 0.5f));

        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    // The side inset is at most 5 px and smaller on narrow menus: an item 60 px wide gets 3 px.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // The font is kept to the row height over 1.3, so a 26 px row allows at most 20 px text; the
    // same value sets the icon strip's width.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // The strip is taken for every item, with or without icon or tick, so all the item texts start
    // at the same x.
    const auto iconArea = r.removeFromLeft (juce::roundToInt (maxFontHeight)).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize,
                          1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // A small dot, a third of the icon strip wide, in the strip's middle.
        const auto inset = iconArea.getWidth() / 3.0f;
        const auto tick = getTickShape (1.0f);
        // Keeping proportions when scaling keeps the dot round even if the strip is not square.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (inset, inset), true));
    }

    if (hasSubMenu)
    {
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        // The arrow's own width is cut off the right of the text area so the text cannot run under
        // it.
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto halfH = (float) r.getCentreY();

        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto smaller = font;
        smaller.setHeight (smaller.getHeight() * 0.75f);
        smaller.setHorizontalScale (0.95f);
        g.setFont (smaller);
        // The shortcut is drawn right-justified in the same area as the item text, in a font three
        // quarters as tall.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

void PresetBrowserLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                             juce::ComboBox&)
{
    g.setColour (colourDarkTeal);
    // Only the background is filled; no arrow is drawn, since the browser's own arrow buttons take
    // that place.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void PresetBrowserLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Keep the text clear of the arrows over the box's right end.
    label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
PresetBrowser::PresetBrowser (const juce::URL& currentPreset)
{
    // Set on this component so the box, buttons and popup use it; the destructor clears it again
    // before the member lookAndFeel is destroyed.
    setLookAndFeel (&lookAndFeel);

    comboBox = std::make_unique<juce::ComboBox> ("New Preset");
    comboBox->setTextWhenNothingSelected ("Presets");
    addAndMakeVisible (*comboBox);
    comboBox->setEditableText (false);
    comboBox->addListener (this);
    // arrowKeys is a member, so it is removed in the destructor before the box can outlive the
    // listener it points to.
    comboBox->addKeyListener (&arrowKeys);

    nextButton = std::make_unique<juce::DrawableButton> ("next", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*nextButton);
    nextArrowImage =
        juce::Drawable::createFromImageData (BinaryData::nextArrow_svg, (size_t) BinaryData::nextArrow_svgSize);
    nextButton->setImages (nextArrowImage.get());
    nextButton->addListener (this);

    prevButton = std::make_unique<juce::DrawableButton> ("prev", juce::DrawableButton::ImageRaw);
    addAndMakeVisible (*prevButton);
    prevArrowImage =
        juce::Drawable::createFromImageData (BinaryData::prevArrow_svg, (size_t) BinaryData::prevArrow_svgSize);
    prevButton->setImages (prevArrowImage.get());
    prevButton->addListener (this);

    currentId = -1;

    // Normalised before the first build, because refreshPresetList compares entries against this
    // URL's text.
    currentPresetURL = normalised (currentPreset);

    refreshPresetList (true);
}

PresetBrowser::~PresetBrowser()
{
    comboBox->removeKeyListener (&arrowKeys);
    setLookAndFeel (nullptr);
}

juce::URL PresetBrowser::normalised (const juce::URL& url)
{
    // The preset URL comes from a project state: only a file URL with an
    // absolute path names a preset; anything else matches no entry. Its path
    // stays bytes: the names it holds need not be text.
    const auto text = url.toString (false);

    // Any other scheme or a relative file URL gives an empty URL, for which idOf returns 0, so
    // nothing gets selected.
    if (! text.startsWith ("file:///"))
        return {};

    // Decoding to the path's bytes and re-encoding gives the same text addPresetFiles builds with
    // FileUrls::textOf, so the two can be compared directly.
    return juce::URL::createWithoutParsing (FileUrls::textOf (FileUrls::pathOf (text)));
}

//==============================================================================
void PresetBrowser::refreshPresetList (bool)
{
    // Cleared without notification so rebuilding never reaches comboBoxChanged and passes for a
    // user's choice.
    comboBox->clear (juce::dontSendNotification);
    presetURLs.clear();

    comboBox->addSectionHeading ("Actions");
    comboBox->addItem ("Save Preset As", saveAsId);
    comboBox->addItem ("Init", initId);
    comboBox->addSeparator();

    presetCount = 0;
    lastId = firstPresetId;
    rememberedId = 0;

    const auto current = currentPresetURL.toString (false);
    // Factory comes before user, so factory presets get the lower ids and the arrows step through
    // them first.
    addPresetFolder (factoryPresetsPath.toStdString(), "Factory", current);
    addPresetFolder (userPresetFolder().getFullPathName().toStdString(), "User", current);

    // lastId ran one past the last preset; after this it is that preset's id, or initId (2) when
    // none was found, and then canStep is false.
    lastId = lastId - 1;

    if (rememberedId == 0)
        rememberedId = idOf (currentPresetURL);

    // A program selection: the box tells nobody, so it can never pass for a
    // user's choice (the box only notifies for those).
    currentId = rememberedId;
    comboBox->setSelectedId (currentId, juce::dontSendNotification);

    const bool canStep = presetCount > 0;

    for (auto* button : { prevButton.get(), nextButton.get() })
    {
        button->setEnabled (canStep);
        button->setAlpha (canStep ? 1.0f : 0.3f);
    }
}

juce::File PresetBrowser::userPresetFolder() const
{
    // A fresh PluginSettings rereads the settings file on every rebuild.
    PluginSettings settings;
    const auto stored = settings.get ("PresetPathUser");
    const auto folder = resolveUserPresetFolder (stored);

    if (folder.getFullPathName() != stored)
        settings.set ("PresetPathUser", folder.getFullPathName());

    return folder;
}

void PresetBrowser::addPresetFolder (const std::string& folder, const juce::String& title, const juce::String& current)
{
    comboBox->addSectionHeading (title);

    // A folder path not starting with '/' leaves only the section heading.
    if (folder.empty() || folder[0] != '/')
        return;

    for (const auto& subFolder : FolderListing::folders (folder))
    {
        juce::PopupMenu subMenu;
        // Each sub-folder's files are added without descending further, so deeper folders are not
        // listed.
        addPresetFiles (subFolder, subMenu, current);
        comboBox->getRootMenu()->addSubMenu (Utf8Text::readable (FolderListing::nameOf (subFolder)), subMenu, true);
    }

    // The folder's own presets follow its submenus, so they get higher ids than the sub-folders'
    // presets.
    addPresetFiles (folder, *comboBox->getRootMenu(), current);
}

void PresetBrowser::addPresetFiles (const std::string& folder, juce::PopupMenu& menu, const juce::String& current)
{
    for (const auto& path : FolderListing::nonFolders (folder, "*.xml"))
    {
        const auto name = FolderListing::nameOf (path);

        // Only regular files: a pipe named like a preset would block the reader.
        if (name[0] == '.' || ! RegularFile::exists (path))
            continue;

        // Held for the rest of this iteration, covering the parse and the menu and list updates.
        const juce::MessageManagerLock lock;

        // Preset files come from anywhere: parsed with a size cap and no DTDs.
        if (PresetXml::parseFile (path) == nullptr)
            continue;

        menu.addItem (lastId, Utf8Text::readable (FolderListing::withoutExtension (name)), true, false);

        // The URL escapes every byte of the path, so its text is ASCII whatever the name.
        const auto url = FileUrls::textOf (path);

        if (url == current)
            rememberedId = lastId;

        presetURLs.add (url);
        ++presetCount;
        ++lastId;
    }
}

int PresetBrowser::idOf (const juce::URL& preset) const
{
    if (preset.isEmpty())
        return 0;

    // An exact file match first; its position in presetURLs gives the id directly.
    const auto index = presetURLs.indexOf (preset.toString (false));

    if (index >= 0)
        return firstPresetId + index;

    const auto path = FileUrls::pathOf (preset.toString (false));
    // The fallback compares the file's name without extension, so a preset found at another path
    // still selects a listed entry of the same name.
    const auto name = Utf8Text::readable (FolderListing::withoutExtension (FolderListing::nameOf (path)));

    if (name.isEmpty())
        return 0;

    // Only preset entries: a preset named like an action must not select it.
    for (juce::PopupMenu::MenuItemIterator it (*comboBox->getRootMenu(), true); it.next();)
    {
        const auto& item = it.getItem();

        // Action entries have ids below firstPresetId, and headings and separators carry no id of
        // their own.
        if (item.itemID >= firstPresetId && item.text == name)
            return item.itemID;
    }

    return 0;
}

void PresetBrowser::showPreset (const juce::URL& preset)
{
    // currentId becomes 0 when nothing matches, so the next arrow step starts from either end of
    // the list.
    currentId = idOf (normalised (preset));
    comboBox->setSelectedId (currentId, juce::dontSendNotification);
}

//==============================================================================
void PresetBrowser::selectPresetURL (juce::URL, juce::URL processorPreset)
{
    currentPresetURL = normalised (processorPreset);
    refreshPresetList (true);
}

void PresetBrowser::setSelectedId (int id, bool isUserAction)
{
    if (isUserAction)
        requestedId = id;

    comboBox->setSelectedId (id, isUserAction ? juce::sendNotificationAsync : juce::dontSendNotification);
}

void PresetBrowser::resized()
{
    const auto w = getWidth();
    // The box stops 15 px short of the right edge, and the two 10 px buttons sit stacked at w -
    // 34, over the box's right end.
    comboBox->setBounds (0, 0, w - 15, getHeight());
    prevButton->setBounds (w - 34, 7, 10, 10);
    nextButton->setBounds (w - 34, 18, 10, 10);
}

void PresetBrowser::buttonClicked (juce::Button* button)
{
    // With no presets there is nothing to step to.
    if (presetCount <= 0)
        return;

    if (button == nextButton.get())
        selectNext();
    else if (button == prevButton.get())
        selectPrevious();
}

void PresetBrowser::comboBoxChanged (juce::ComboBox*)
{
    // Program selections never notify, so this is the user: a choice in the
    // popup or a key that moved the selection.
    handleSelection (SelectionSource::comboBox);
}

bool PresetBrowser::stepByKey (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool next = code == juce::KeyPress::downKey || code == juce::KeyPress::rightKey;
    const bool previous = code == juce::KeyPress::upKey || code == juce::KeyPress::leftKey;

    if (! next && ! previous)
        return false;

    if (presetCount > 0)
    {
        if (next)
            selectNext();
        else
            selectPrevious();
    }

    // Arrow keys are consumed even with no presets, so the box never moves its own selection onto
    // an action.
    return true;
}

void PresetBrowser::selectNext()
{
    ++currentId;

    // Wraps and also leaves the actions: from lastId 7 it goes to 8 and back to 3; from -1 or 0 it
    // lands on 3.
    if (currentId > lastId || currentId < firstPresetId)
        currentId = firstPresetId;

    handleSelection (SelectionSource::arrows);
}

void PresetBrowser::selectPrevious()
{
    --currentId;

    // From firstPresetId 3 it goes to 2, and from saveAsId 1 to 0, both wrapping to lastId.
    if (currentId < firstPresetId || currentId > lastId)
        currentId = lastId;

    handleSelection (SelectionSource::arrows);
}

void PresetBrowser::handleSelection (SelectionSource source)
{
    if (source == SelectionSource::arrows)
    {
        requestedId = 0; // the later choice
        // Shown without notification, so comboBoxChanged does not handle this step a second time.
        comboBox->setSelectedId (currentId, juce::dontSendNotification);
        currentPosition = currentId - firstPresetId;
        // currentId lies between firstPresetId and lastId here, so this index is an existing entry
        // of presetURLs.
        chosenURL = presetURLs[currentPosition];
        changeReason = reasonLoad;
        // The listener reads changeReason and getCurrentPresetURL when the message arrives.
        sendChangeMessage();
        return;
    }

    // A pending user request wins over what the box shows, which showPreset may have changed
    // since.
    const auto id = requestedId != 0 ? requestedId : comboBox->getSelectedId();
    requestedId = 0;

    // Nothing selected: no request to pass on.
    if (id <= 0)
        return;

    // Kept even for the actions, so the next arrow step from "Init" (2) goes to the first preset
    // (3).
    currentId = id;

    if (id == saveAsId)
    {
        chosenURL = {};
        changeReason = reasonSaveAs;
    }
    else if (id == initId)
    {
        chosenURL = {};
        changeReason = reasonInit;
    }
    else
    {
        // currentPosition is the index into presetURLs, e.g. id 5 gives position 2.
        currentPosition = id - firstPresetId;
        chosenURL = presetURLs[currentPosition];
        changeReason = reasonLoad;
    }

    sendChangeMessage();
}
