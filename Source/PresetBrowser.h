#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// Flat dark-teal combo box without an arrow of its own (the browser's arrow
// buttons sit over its right end), a dark-teal popup and a dot as the tick.
class PresetBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    PresetBrowserLookAndFeel() = default;
    ~PresetBrowserLookAndFeel() override = default;

    juce::Path getTickShape (float height) override;
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
};

// The preset menu: two actions and every preset of the factory and user
// folders (and their direct sub-folders), plus arrows that step through them.
// It loads nothing itself: it tells its listener what the user asked for
// through changeReason (0 load getCurrentPresetURL, 1 save as, 2 init).
class PresetBrowser : public juce::Component,
                      public juce::Button::Listener,
                      public juce::ChangeBroadcaster,
                      public juce::ComboBox::Listener
{
public:
    enum Reason
    {
        reasonLoad = 0,
        reasonSaveAs = 1,
        reasonInit = 2
    };

    static constexpr int saveAsId = 1;
    static constexpr int initId = 2;
    static constexpr int firstPresetId = 3;

    explicit PresetBrowser (const juce::URL& currentPreset);
    ~PresetBrowser() override;

    void refreshPresetList (bool selectRemembered);

    juce::String getCurrentPresetURL() const { return chosenURL; }
    int getCurrentId() const { return currentId; }
    int getCurrentPosition() const { return currentPosition; }

    // After a save: the second URL (the processor's preset) becomes the
    // current one and is selected, without being loaded, in the rebuilt menu.
    void selectPresetURL (juce::URL savedPreset, juce::URL processorPreset);
    void setPresetURL (const juce::URL& url) { currentPresetURL = url; }

    // Shows an id without changing currentId. Only a user action (a choice
    // in the popup, a key, the arrows, or this call with true) loads one.
    void setSelectedId (int id, bool isUserAction);

    // Shows, without loading, the entry of this preset (its file, else its
    // name), or nothing when none is listed; it becomes the current entry.
    void showPreset (const juce::URL& preset);

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;

    int changeReason = -1;

private:
    // The box's arrow keys step through the presets as the arrow buttons do,
    // never onto "Save Preset As" or "Init".
    struct ArrowKeys : public juce::KeyListener
    {
        explicit ArrowKeys (PresetBrowser& b)
            : browser (b)
        {
        }
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return browser.stepByKey (key); }
        PresetBrowser& browser;
    };

    bool stepByKey (const juce::KeyPress& key);

    static juce::URL normalised (const juce::URL& url);

    // Folders are given by the bytes of their paths; current is the text of
    // the URL whose entry a build selects.
    void addPresetFolder (const std::string& folder, const juce::String& title, const juce::String& current);
    void addPresetFiles (const std::string& folder, juce::PopupMenu& menu, const juce::String& current);
    juce::File userPresetFolder() const;
    int idOf (const juce::URL& preset) const;
    void selectNext();
    void selectPrevious();
    // Where a selection comes from: the arrows (buttons or keys), which set
    // currentId themselves, or the box's own notification.
    enum class SelectionSource
    {
        arrows,
        comboBox
    };

    void handleSelection (SelectionSource source);

    PresetBrowserLookAndFeel lookAndFeel;
    juce::StringArray presetURLs;
    int presetCount = 0;
    int lastId = firstPresetId;
    juce::String chosenURL;
    std::unique_ptr<juce::DrawableButton> nextButton, prevButton;
    std::unique_ptr<juce::ComboBox> comboBox;
    int currentId = -1;
    juce::URL currentPresetURL;
    int rememberedId = 0;
    // The id a user action asked for through setSelectedId: its notification
    // comes later, and showPreset may change what the box shows meanwhile.
    int requestedId = 0;
    int currentPosition = 0;
    std::unique_ptr<juce::Drawable> prevArrowImage, nextArrowImage;
    ArrowKeys arrowKeys { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
