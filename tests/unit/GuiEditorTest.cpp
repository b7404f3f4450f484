// The editor window on a real processor: placement and tooltips of every
// control, parameter bindings both ways, model-dependent enabling, value and
// hint texts, the modulation arcs, and what the editor does with the change
// messages of its controls, the preset menu and the about page.

#include "GuiTestSupport.h"

#include "AboutPage.h"
#include "Constants.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "PluginSettings.h"
#include "ParameterLayout.h"
#include "PresetBrowser.h"
#include "TestEnvironment.h"

using guitest::runUntil;

namespace
{
// Reads the text currently held by a display's inner text editor; the editor keeps its displays in
// shared pointers.
juce::String textOf (const std::shared_ptr<CVNDisplay>& display)
{
    return display->getTextEditor().getText();
}

// Searches only the direct children of parent, in child order, and returns the first one that
// casts to Type. When a name is given, that child's name must also match. An empty name accepts
// any child, and nullptr means no match.
template <typename Type>
Type* findChild (juce::Component& parent, const juce::String& name = {})
{
    for (auto* child : parent.getChildren())
        if (auto* typed = dynamic_cast<Type*> (child))
            if (name.isEmpty() || child->getName() == name)
                return typed;

    return nullptr;
}

// Moves the pointer over a window the way the desktop does: no button down.
class Pointer
{
public:
    // Making the component visible and adding it to the desktop with no style flags gives it a
    // peer of its own. The peer stays null where no desktop window can be made, which ready()
    // reports so tests can stop early.
    explicit Pointer (juce::Component& c)
        : component (c)
    {
        component.setVisible (true);
        component.addToDesktop (0);
        peer = component.getPeer();
    }

    // Takes the window off the desktop again, so the peer made by the constructor does not outlive
    // the test.
    ~Pointer() { component.removeFromDesktop(); }

    bool ready() const { return peer != nullptr; }

    // Each event is stamped 20 ms after the previous one, so timestamps strictly increase. The
    // empty modifier set means no button is down, so the peer sees a move, not a drag. Points are
    // in the window's own coordinates.
    void moveTo (juce::Point<float> at)
    {
        time += 20;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {},
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                time);
    }

    // Converts the target's bounds into the window's coordinate space and moves to their centre,
    // so the target need not be a direct child.
    void moveOnto (juce::Component& target)
    {
        moveTo (component.getLocalArea (&target, target.getLocalBounds()).getCentre().toFloat());
    }

private:
    juce::Component& component;
    juce::ComponentPeer* peer = nullptr;
    // Starts at the current clock so the first event's time is plausible; moveTo adds to it.
    juce::int64 time = juce::Time::currentTimeMillis();
};

// Each test gets a fresh processor with default parameters. open() creates the editor the way a
// host does. The fixture's destructor closes the editor before its members are destroyed.
class EditorTest : public ::testing::Test
{
protected:
    EditorTest() { processor.resetParametersToDefault(); }

    ~EditorTest() override
    {
        // The editor goes first, while the processor it belongs to is still alive. The fixture's
        // play head is then detached from the processor.
        editor.reset();
        processor.setPlayHead (nullptr);
    }

    // Opened the way a host opens it, so the processor knows its editor.
    AnveloraAudioProcessorEditor& open()
    {
        // Going through createEditorIfNeeded makes the processor's getActiveEditor return this
        // editor. The cast keeps it in the derived type, whose members the tests reach into.
        // settle() then lets the controls' first asynchronous updates arrive.
        editor.reset (dynamic_cast<AnveloraAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        settle();
        return *editor;
    }

    // Runs one block with the host's transport playing or stopped.
    void runTransport (bool playing)
    {
        // A position that only states playing or stopped is set on the fixture's play head. One
        // silent block of 4 channels by 64 samples is processed so the processor reads it.
        juce::AudioPlayHead::PositionInfo info;
        info.setIsPlaying (playing);
        playHead.position = info;
        processor.setPlayHead (&playHead);
        juce::AudioBuffer<float> buffer (4, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // Called directly, so the processor's transport state is updated now instead of on a later
        // timer tick.
        processor.updateTransportState();
    }

    // Lets the controls' polling and asynchronous notifications run.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (250); }

    // The editor's timer steps the arcs this often; a loaded machine grants
    // fewer ticks, so the tests take the steps themselves and count them.
    static constexpr int ticksPerSecond = 40;

    // Steps the arcs until the condition holds, at most the given number of times.
    static bool stepArcsUntil (AnveloraAudioProcessorEditor& e, const std::function<bool()>& condition,
                               int maxSteps = 2 * ticksPerSecond)
    {
        // The condition is checked before every step, so a condition that already holds returns
        // true with no steps. Otherwise the arcs step until it holds or maxSteps steps have run.
        // The default of 80 steps is two seconds' worth at 40 per second.
        for (int step = 0; ! condition(); ++step)
        {
            if (step == maxSteps)
                return false;

            e.stepModulationArcs();
        }

        return true;
    }

    // One tick of every timer an open editor runs: the arcs' step, the polling
    // of the controls that follow their parameters, the processor's transport check.
    void tickEveryTimer (AnveloraAudioProcessorEditor& e)
    {
        // Calls directly what each timer would do on one tick. Counting ticks this way does not
        // depend on how often a busy machine fires the real timers.
        e.stepModulationArcs();
        e.driveSlider->followParameter();
        e.driveModelSlider->followParameter();
        e.sideChainExtButton->followParameter();
        for (auto* button : { e.bypassDriveButton.get(), e.enablePuncher2Button.get(), e.toneFilterOnOffButton.get() })
            button->followParameter();
        processor.updateTransportState();
    }

    // Looks the parameter up in the processor's tree by id and dereferences it, so the id must
    // exist.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // Converts a plain value into the 0..1 range before setting it, so the attachments and the
    // host hear of the change. For example, driveModel 1.0 is stored as its normalised equivalent.
    void setPlain (const char* id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }

    // Sets the three switches that decide which controls are enabled, with booleans as 1 or 0.
    void setModel (int model, bool bypass, bool x2)
    {
        setPlain (ParameterIDs::driveModel, (float) model);
        setPlain (ParameterIDs::bypassDrive, bypass ? 1.0f : 0.0f);
        setPlain (ParameterIDs::x2, x2 ? 1.0f : 0.0f);
    }

    // The combo box directly inside the preset browser; findChild looks no deeper.
    juce::ComboBox& presetMenu() { return *findChild<juce::ComboBox> (*editor->presetBrowser); }

    // Returns whatever position was last set, and an empty optional before runTransport first sets
    // one.
    struct PlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        juce::Optional<PositionInfo> position;
    };

    // Members are destroyed in reverse order (editor, processor, play head), so the processor
    // outlives its editor and the play head outlives both.
    PlayHead playHead;
    AnveloraAudioProcessor processor;
    std::unique_ptr<AnveloraAudioProcessorEditor> editor;
};
} // namespace

//==============================================================================
TEST_F (EditorTest, ProcessorCreatesTheEditor)
{
    // The pointer takes ownership of the created editor. Deleting it must also clear the
    // processor's active editor.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    ASSERT_NE (nullptr, dynamic_cast<AnveloraAudioProcessorEditor*> (created.get()));
    EXPECT_EQ (created.get(), processor.getActiveEditor());
    created.reset();
    EXPECT_EQ (nullptr, processor.getActiveEditor());
}

TEST_F (EditorTest, WindowHasTheSceneSizeAndIsNotResizable)
{
    auto& e = open();
    // The window is fixed at 836 by 450.
    EXPECT_EQ (836, e.getWidth());
    EXPECT_EQ (450, e.getHeight());
    EXPECT_FALSE (e.isResizable());
}

TEST_F (EditorTest, EveryControlSitsWhereTheSceneAndTheWindowCentrePutIt)
{
    auto& e = open();
    // Expected bounds are in the editor's coordinates: each control is a direct child of the
    // editor, so getBounds can be compared as it stands.
    const std::pair<juce::Component*, juce::Rectangle<int>> table[] {
        { e.punchSlider.get(), { 36, 117, 60, 60 } },
        { e.bodySlider.get(), { 114, 154, 60, 60 } },
        { e.transientShaperSpeedSlider.get(), { 28, 201, 44, 44 } },
        { e.transientShaperCharacterSlider.get(), { 104, 238, 44, 44 } },
        { e.sideChainExtButton.get(), { 84, 196, 22, 22 } },
        { e.driveFilterCutSlider.get(), { 244, 58, 44, 44 } },
        { e.driveFilterResSlider.get(), { 318, 53, 44, 44 } },
        { e.driveFilterMixSlider.get(), { 270, 123, 44, 44 } },
        { e.boostFreqSlider.get(), { 241, 270, 60, 60 } },
        { e.boostAmountSlider.get(), { 316, 322, 44, 44 } },
        { e.driveModAmountSlider.get(), { 389, 30, 60, 60 } },
        { e.bypassDriveButton.get(), { 288, 14, 22, 22 } },
        { e.morphModAmountSlider.get(), { 478, 53, 44, 44 } },
        { e.morphSlider.get(), { 537, 91, 60, 60 } },
        { e.enablePuncher2Button.get(), { 540, 56, 22, 22 } },
        { e.biasModAmountSlider.get(), { 478, 322, 44, 44 } },
        { e.biasSlider.get(), { 537, 270, 60, 60 } },
        { e.toneFilterCutSlider.get(), { 702, 64, 60, 60 } },
        { e.toneFilterResSlider.get(), { 764, 112, 44, 44 } },
        { e.toneFilterMixSlider.get(), { 680, 132, 44, 44 } },
        { e.toneFilterCutModSlider.get(), { 735, 174, 44, 44 } },
        { e.toneFilterOnOffButton.get(), { 656, 24, 22, 22 } },
        { e.feedbackSlider.get(), { 659, 277, 44, 44 } },
        { e.mixSlider.get(), { 680, 350, 44, 44 } },
        { e.volumeSlider.get(), { 738, 301, 60, 60 } },
        { e.driveSlider.get(), { 298, 85, 240, 240 } },
        { e.driveModelSlider.get(), { 388, 378, 60, 20 } },
        { e.showAboutButton.get(), { 809, 13, 22, 22 } },
        { e.valueDisplay.get(), { 5, 415, 142, 30 } },
        { e.hintDisplay.get(), { 152, 415, 531, 30 } },
        { e.presetBrowser.get(), { 688, 415, 158, 30 } },
    };

    // ASSERT_NE stops the test at a missing control before it is dereferenced. The control's name
    // labels each failure.
    for (const auto& [component, bounds] : table)
    {
        ASSERT_NE (nullptr, component);
        EXPECT_EQ (bounds, component->getBounds()) << component->getName();
        EXPECT_EQ (&e, component->getParentComponent());
        EXPECT_TRUE (component->isVisible());
    }
}

TEST_F (EditorTest, EveryControlCarriesItsTooltip)
{
    auto& e = open();
    const std::pair<juce::SettableTooltipClient*, const char*> table[] {
        { e.punchSlider.get(), "Increases or reduces the punch of the transients" },
        { e.bodySlider.get(), "Increases or reduces the body of the transients" },
        { e.transientShaperSpeedSlider.get(), "Sets the transient shaper responsivness from fast to slow" },
        { e.transientShaperCharacterSlider.get(), "Changes the responsiveness of the shaper from smooth to steep" },
        { e.sideChainExtButton.get(), "Enables or disables the external sidechain if available" },
        { e.driveFilterCutSlider.get(), "Sets the cutoff frequency of the drive filter" },
        { e.driveFilterResSlider.get(), "Sets the resonance of the drive filter" },
        { e.driveFilterMixSlider.get(), "Sets the mix amount of the drive filter" },
        { e.boostFreqSlider.get(), "Sets the center frequency of the pre filter" },
        { e.boostAmountSlider.get(), "Sets the gain of the pre filter" },
        { e.driveModAmountSlider.get(), "Sets the modulation amount of the gain" },
        { e.bypassDriveButton.get(), "When active the filter is overdriven and the drive circuit is bypassed" },
        { e.morphModAmountSlider.get(), "Sets the modulation amount of morphing" },
        { e.morphSlider.get(), "Sets internal waveshaper parameters" },
        { e.enablePuncher2Button.get(), "Enables morphing with modified shapers" },
        { e.biasModAmountSlider.get(), "Sets the modulation amount of the bias" },
        { e.biasSlider.get(), "Sets the bias of the distortion circuit" },
        { e.toneFilterCutSlider.get(), "Sets the cutoff frequency of the tone filter" },
        { e.toneFilterResSlider.get(), "Sets the resonance of the tone filter" },
        { e.toneFilterMixSlider.get(), "Sets the mix amount of the tone filter" },
        { e.toneFilterCutModSlider.get(), "Sets the modulation amount of the tone filter cutoff" },
        { e.toneFilterOnOffButton.get(), "Enables or disables the post filter" },
        { e.feedbackSlider.get(), "Sets the drive circuit feedback amount" },
        { e.mixSlider.get(), "Sets the overal mix of the processed sound" },
        { e.volumeSlider.get(), "Sets the master volume" },
        { e.driveSlider.get(), "Sets the gain when tweaked, 2x drive plus filtering with Ctrl + Click" },
        { e.driveModelSlider.get(), "Sets the chosen distorion model Transistor / Tube" },
    };

    for (const auto& [control, tooltip] : table)
        EXPECT_EQ (juce::String (tooltip), control->getTooltip());

    // The about button carries no tooltip and stays always on top, so the about page, once shown,
    // never covers it.
    EXPECT_TRUE (e.showAboutButton->getTooltip().isEmpty());
    EXPECT_TRUE (e.showAboutButton->isAlwaysOnTop());
}

//==============================================================================
TEST_F (EditorTest, KnobsAndParametersFollowEachOtherBothWays)
{
    auto& e = open();
    const std::pair<juce::Slider*, const char*> table[] {
        { e.punchSlider.get(), ParameterIDs::attackTime },
        { e.bodySlider.get(), ParameterIDs::releaseTime },
        { e.transientShaperSpeedSlider.get(), ParameterIDs::transientShaperSpeed },
        { e.transientShaperCharacterSlider.get(), ParameterIDs::transientShaperCharacter },
        { e.boostFreqSlider.get(), ParameterIDs::boostFreq },
        { e.boostAmountSlider.get(), ParameterIDs::boostAmount },
        { e.driveModAmountSlider.get(), ParameterIDs::driveModAmount },
        { e.driveModelSlider.get(), ParameterIDs::driveModel },
        { e.morphSlider.get(), ParameterIDs::morph },
        { e.morphModAmountSlider.get(), ParameterIDs::morphModAmount },
        { e.biasSlider.get(), ParameterIDs::bias },
        { e.biasModAmountSlider.get(), ParameterIDs::biasModAmount },
        { e.driveFilterCutSlider.get(), ParameterIDs::driveFilterCut },
        { e.driveFilterResSlider.get(), ParameterIDs::driveFilterRes },
        { e.driveFilterMixSlider.get(), ParameterIDs::driveFilterMix },
        { e.toneFilterCutSlider.get(), ParameterIDs::toneFilterCut },
        { e.toneFilterCutModSlider.get(), ParameterIDs::toneFilterCutMod },
        { e.toneFilterResSlider.get(), ParameterIDs::toneFilterRes },
        { e.toneFilterMixSlider.get(), ParameterIDs::toneFilterMix },
        { e.feedbackSlider.get(), ParameterIDs::feedback },
        { e.mixSlider.get(), ParameterIDs::mix },
        { e.volumeSlider.get(), ParameterIDs::volume },
    };

    for (const auto& [slider, id] : table)
    {
        // The check runs host to knob at normalised 1, where the slider must show the plain
        // maximum. It then runs knob to host at the plain minimum with a synchronous notification,
        // where the parameter must read exactly 0. Because the parameter sits at 1 beforehand, the
        // second step is always a change.
        auto& p = parameter (id);

        // host -> knob
        p.setValueNotifyingHost (1.0f);
        EXPECT_DOUBLE_EQ (p.convertFrom0to1 (1.0f), slider->getValue()) << id;

        // knob -> host
        slider->setValue (p.convertFrom0to1 (0.0f), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (0.0f, p.getValue()) << id;
    }

    // The main knob and the buttons poll their parameters.
    setPlain (ParameterIDs::drive, 0.5f);
    // The main knob is compared with the parameter's normalised value, not its plain one, so its
    // own range is 0..1. It polls its parameter, so the test waits instead of checking at once.
    EXPECT_TRUE (
        runUntil ([&] { return e.driveSlider->getValue() == (double) parameter (ParameterIDs::drive).getValue(); }));

    const std::pair<juce::Component*, const char*> buttons[] {
        { e.sideChainExtButton.get(), ParameterIDs::extSideChain },
        { e.bypassDriveButton.get(), ParameterIDs::bypassDrive },
        { e.enablePuncher2Button.get(), ParameterIDs::enablePuncher2 },
        { e.toneFilterOnOffButton.get(), ParameterIDs::toneFilterOnOff },
    };

    for (const auto& [button, id] : buttons)
    {
        setPlain (id, 1.0f);
        // The buttons are either CVNSVGButton or CVNButton. The SVG kind is tried first, and
        // anything else is taken as CVNButton.
        auto isOn = [b = button]
        {
            if (auto* svg = dynamic_cast<CVNSVGButton*> (b))
                return svg->getParameterState();
            return dynamic_cast<CVNButton*> (b)->getParameterState();
        };
        EXPECT_TRUE (runUntil (isOn)) << id;
    }
}

//==============================================================================
namespace
{
// The inputs are the model number and the bypass and x2 switches. The four flags that follow are
// the enabled states expected for the drive-filter knobs, the morph knobs, the Alt button and the
// bypass button.
struct ModelCase
{
    int model;
    bool bypass, x2;
    bool driveFilter, morph, alt, bypassButton;
};

// Seven switch settings: all four bypass and x2 combinations for model 0, and three for model 1.
// In model 1, only x2 enables the drive-filter knobs, and the Alt and bypass buttons stay
// disabled.
const ModelCase modelCases[] {
    // model bypass x2 | filter knobs, morph knobs, "Alt.", bypass button
    { 0, false, false, false, true, true, true },   { 0, true, false, true, false, false, true },
    { 0, false, true, true, true, true, true },     { 0, true, true, true, false, false, true },
    { 1, false, false, false, true, false, false }, { 1, true, false, false, true, false, false },
    { 1, false, true, true, true, false, false },
};

void expectEnabling (AnveloraAudioProcessorEditor& e, const ModelCase& c)
{
    // The label names the case in every failure message, since one table row drives seven checks.
    const auto label = testing::Message() << "model " << c.model << " bypass " << c.bypass << " x2 " << c.x2;
    EXPECT_EQ (c.driveFilter, e.driveFilterCutSlider->isEnabled()) << label;
    EXPECT_EQ (c.driveFilter, e.driveFilterResSlider->isEnabled()) << label;
    EXPECT_EQ (c.driveFilter, e.driveFilterMixSlider->isEnabled()) << label;
    EXPECT_EQ (c.morph, e.morphSlider->isEnabled()) << label;
    EXPECT_EQ (c.morph, e.morphModAmountSlider->isEnabled()) << label;
    EXPECT_EQ (c.alt, e.enablePuncher2Button->isEnabled()) << label;
    EXPECT_EQ (c.bypassButton, e.bypassDriveButton->isEnabled()) << label;
}
} // namespace

TEST_F (EditorTest, ModelDependentControlsOnOpening)
{
    // The switches are set before opening, so the enabled states must come from the editor reading
    // the parameters when it is built. The editor is closed after each case, so every case gets a
    // fresh one.
    for (const auto& c : modelCases)
    {
        setModel (c.model, c.bypass, c.x2);
        auto& e = open();
        guitest::snapshot (e); // paint keeps the switches' rules
        expectEnabling (e, c);
        editor.reset();
    }
}

TEST_F (EditorTest, ModelDependentControlsFollowSwitchesChangedLater)
{
    auto& e = open();

    // The same cases on an editor opened once: each change is made after opening, and settle()
    // lets the editor's notifications arrive before the snapshot and the checks.
    for (const auto& c : modelCases)
    {
        setModel (c.model, c.bypass, c.x2);
        settle();
        guitest::snapshot (e);
        expectEnabling (e, c);
    }

    // back from the tube model: the bypass button comes back
    setModel (0, false, false);
    settle();
    guitest::snapshot (e);
    expectEnabling (e, modelCases[0]);
}

//==============================================================================
TEST_F (EditorTest, ValueTextsOfTurnedKnobs)
{
    auto& e = open();
    // The sample rate and oversampling factor feed the cutoff texts. For example, a cutoff of
    // 20000 Hz reads "FREQ: 20021.5 Hz" at factor 4, "FREQ: 20005.4 Hz" at factor 8, and "FREQ:
    // 20000.0 Hz" with no host rate.
    processor.setRateAndBufferSizeDetails (44100.0, 512);
    processor.oversamplingFactor = 4;

    struct Case
    {
        juce::Slider* slider;
        const char* id;
        float plain;
        const char* text;
    };

    // A few rows show the conversions the texts use: punch 0.4999 keeps its sign as "-0.0 %",
    // speed runs backwards (plain 0 shows 100 %), and character 1.0 shows 33.3 %.
    const Case table[] {
        { e.punchSlider.get(), ParameterIDs::attackTime, 0.5f, "PUNCH: 0.0 %" },
        { e.punchSlider.get(), ParameterIDs::attackTime, 0.0f, "PUNCH: -100.0 %" },
        { e.punchSlider.get(), ParameterIDs::attackTime, 1.0f, "PUNCH: 100.0 %" },
        { e.punchSlider.get(), ParameterIDs::attackTime, 0.4999f, "PUNCH: -0.0 %" },
        { e.bodySlider.get(), ParameterIDs::releaseTime, 0.75f, "BODY: 50.0 %" },
        { e.transientShaperSpeedSlider.get(), ParameterIDs::transientShaperSpeed, 0.0f, "SPEED: 100.0 %" },
        { e.transientShaperSpeedSlider.get(), ParameterIDs::transientShaperSpeed, 1.0f, "SPEED: 0.0 %" },
        { e.transientShaperCharacterSlider.get(), ParameterIDs::transientShaperCharacter, 1.0f, "Character: 33.3 %" },
        { e.driveModAmountSlider.get(), ParameterIDs::driveModAmount, 0.5f, "GAIN MOD: 50.0 %" },
        { e.morphSlider.get(), ParameterIDs::morph, 0.3f, "AMOUNT: 30.0 %" },
        { e.morphModAmountSlider.get(), ParameterIDs::morphModAmount, 0.25f, "MOD: 25.0 %" },
        { e.biasSlider.get(), ParameterIDs::bias, 1.0f, "AMOUNT: 100.0 %" },
        { e.biasModAmountSlider.get(), ParameterIDs::biasModAmount, 0.0f, "MOD: 0.0 %" },
        { e.boostFreqSlider.get(), ParameterIDs::boostFreq, 1000.0f, "FREQ: 1000.0 Hz" },
        { e.boostAmountSlider.get(), ParameterIDs::boostAmount, 6.0f, "GAIN: 6.0 DB" },
        { e.boostAmountSlider.get(), ParameterIDs::boostAmount, -24.0f, "GAIN: -24.0 DB" },
        { e.driveFilterCutSlider.get(), ParameterIDs::driveFilterCut, 20000.0f, "FREQ: 20021.5 Hz" },
        { e.driveFilterCutSlider.get(), ParameterIDs::driveFilterCut, 30.0f, "FREQ: 30.0 Hz" },
        { e.driveFilterResSlider.get(), ParameterIDs::driveFilterRes, 0.5f, "RES: 25.0%" },
        { e.driveFilterMixSlider.get(), ParameterIDs::driveFilterMix, 0.5f, "MIX: 50.0%" },
        { e.toneFilterCutSlider.get(), ParameterIDs::toneFilterCut, 20000.0f, "FREQ: 20021.5 Hz" },
        { e.toneFilterCutModSlider.get(), ParameterIDs::toneFilterCutMod, 0.5f, "MOD: 0.0 %" },
        { e.toneFilterCutModSlider.get(), ParameterIDs::toneFilterCutMod, 0.0f, "MOD: -100.0 %" },
        { e.toneFilterCutModSlider.get(), ParameterIDs::toneFilterCutMod, 1.0f, "MOD: 100.0 %" },
        { e.toneFilterResSlider.get(), ParameterIDs::toneFilterRes, 1.0f, "RES: 100.0%" },
        { e.toneFilterMixSlider.get(), ParameterIDs::toneFilterMix, 0.25f, "MIX: 25.0%" },
        { e.feedbackSlider.get(), ParameterIDs::feedback, 0.25f, "FEED: 25.0 %" },
        { e.mixSlider.get(), ParameterIDs::mix, 0.8f, "MIX: 80.0 %" },
        { e.volumeSlider.get(), ParameterIDs::volume, 1.0f, "VOLUME: 0.0 dB" },
        { e.volumeSlider.get(), ParameterIDs::volume, 0.5f, "VOLUME: -3.0 dB" },
        { e.volumeSlider.get(), ParameterIDs::volume, 0.0f, "VOLUME: -inf dB" },
        { e.driveModelSlider.get(), ParameterIDs::driveModel, 1.0f, "MODEL : TUBE" },
        { e.driveModelSlider.get(), ParameterIDs::driveModel, 0.0f, "MODEL : TRANSISTOR" },
    };

    for (const auto& c : table)
    {
        // Moved by the host (or a preset), the knob shows its text as if turned by hand.
        parameter (c.id).setValueNotifyingHost (parameter (c.id).convertTo0to1 (c.plain) < 0.5f ? 1.0f : 0.0f);
        e.valueDisplay->clearText();
        setPlain (c.id, c.plain);
        EXPECT_EQ (juce::String (c.text), textOf (e.valueDisplay)) << c.id << " " << c.plain;
    }

    setPlain (ParameterIDs::driveFilterCut, 20000.0f);
    processor.oversamplingFactor = 8;
    // Calling the listener directly recomputes the text from the new oversampling factor without
    // changing the parameter.
    e.sliderValueChanged (e.driveFilterCutSlider.get());
    EXPECT_EQ (juce::String ("FREQ: 20005.4 Hz"), textOf (e.valueDisplay));

    // Without a host rate there is no warping, and no "nan".
    processor.setRateAndBufferSizeDetails (0.0, 512);
    e.sliderValueChanged (e.toneFilterCutSlider.get());
    EXPECT_EQ (juce::String ("FREQ: 20000.0 Hz"), textOf (e.valueDisplay));

    // The hint display is not touched by turning.
    EXPECT_TRUE (textOf (e.hintDisplay).isEmpty());
}

// The tube model is set before opening. The first text shown is the drive's, and, matching the
// tube rows of modelCases, the Alt and bypass buttons start disabled.
TEST_F (EditorTest, AfterOpeningTheValueDisplayShowsTheDrive)
{
    setPlain (ParameterIDs::driveModel, 1.0f);
    auto& e = open();
    EXPECT_EQ (juce::String ("GAIN: 0.1 %"), textOf (e.valueDisplay));
    EXPECT_FALSE (e.enablePuncher2Button->isEnabled());
    EXPECT_FALSE (e.bypassDriveButton->isEnabled());
}

//==============================================================================
TEST_F (EditorTest, HoverShowsTooltipAndValueOrState)
{
    auto& e = open();
    Pointer pointer (e);
    // Without a peer no mouse events can be delivered, so the test stops there.
    ASSERT_TRUE (pointer.ready());

    // These make two rows of the table non-default: punch reads 100.0 % and the post filter reads
    // Enabled.
    setPlain (ParameterIDs::attackTime, 1.0f);
    setPlain (ParameterIDs::toneFilterOnOff, 1.0f);

    struct Case
    {
        juce::Component* control;
        const char* hint;
        const char* value;
    };

    const Case table[] {
        { e.punchSlider.get(), "Increases or reduces the punch of the transients", "PUNCH: 100.0 %" },
        { e.driveSlider.get(), "Sets the gain when tweaked, 2x drive plus filtering with Ctrl + Click", "GAIN: 0.1 %" },
        { e.driveModelSlider.get(), "Sets the chosen distorion model Transistor / Tube", "MODEL : TRANSISTOR" },
        { e.sideChainExtButton.get(), "Enables or disables the external sidechain if available",
          "External Sidechain : Off" },
        { e.enablePuncher2Button.get(), "Enables morphing with modified shapers", "Alt Morph : Off" },
        { e.bypassDriveButton.get(), "When active the filter is overdriven and the drive circuit is bypassed",
          "Drive circuit enabled" },
        { e.toneFilterOnOffButton.get(), "Enables or disables the post filter", "Post Filter : Enabled" },
        { e.volumeSlider.get(), "Sets the master volume", "VOLUME: 0.0 dB" },
    };

    for (const auto& c : table)
    {
        // Between cases the pointer goes to (2, 2) on the background, so each moveOnto is a fresh
        // entry into a control and not a move within the previous one.
        pointer.moveTo ({ 2, 2 });
        pointer.moveOnto (*c.control);
        EXPECT_EQ (juce::String (c.hint), textOf (e.hintDisplay)) << c.hint;
        EXPECT_EQ (juce::String (c.value), textOf (e.valueDisplay)) << c.hint;
    }

    // Onto the preset menu or a display: both texts stay.
    pointer.moveOnto (*e.presetBrowser);
    pointer.moveOnto (*e.hintDisplay);
    EXPECT_EQ (juce::String ("Sets the master volume"), textOf (e.hintDisplay));
    EXPECT_EQ (juce::String ("VOLUME: 0.0 dB"), textOf (e.valueDisplay));

    // Onto the background: both empty.
    pointer.moveTo ({ 400, 20 });
    EXPECT_TRUE (textOf (e.hintDisplay).isEmpty());
    EXPECT_TRUE (textOf (e.valueDisplay).isEmpty());

    // A hovered control that is disabled shows nothing.
    setModel (1, false, false);
    settle();
    ASSERT_FALSE (e.enablePuncher2Button->isEnabled());
    pointer.moveOnto (*e.punchSlider);
    pointer.moveOnto (*e.enablePuncher2Button);
    EXPECT_TRUE (textOf (e.hintDisplay).isEmpty());
    EXPECT_TRUE (textOf (e.valueDisplay).isEmpty());

    // Hovering the model switch changes no enabled state.
    pointer.moveOnto (*e.driveModelSlider);
    EXPECT_EQ (juce::String ("MODEL : TUBE"), textOf (e.valueDisplay));
    EXPECT_FALSE (e.bypassDriveButton->isEnabled());
}

//==============================================================================
TEST_F (EditorTest, ControlChangeMessagesShowTheirStates)
{
    auto& e = open();

    struct Case
    {
        juce::ChangeBroadcaster* source;
        const char* id;
        float value;
        const char* text;
    };

    const Case table[] {
        { e.bypassDriveButton.get(), ParameterIDs::bypassDrive, 1.0f, "Drive circuit disabled" },
        { e.bypassDriveButton.get(), ParameterIDs::bypassDrive, 0.0f, "Drive circuit enabled" },
        { e.enablePuncher2Button.get(), ParameterIDs::enablePuncher2, 1.0f, "Alt. Morph : On" },
        { e.enablePuncher2Button.get(), ParameterIDs::enablePuncher2, 0.0f, "Alt. Morph : Off" },
        { e.sideChainExtButton.get(), ParameterIDs::extSideChain, 1.0f, "External Sidechain : On" },
        { e.sideChainExtButton.get(), ParameterIDs::extSideChain, 0.0f, "External Sidechain : Off" },
        { e.toneFilterOnOffButton.get(), ParameterIDs::toneFilterOnOff, 1.0f, "Post Filter : Enabled" },
        { e.toneFilterOnOffButton.get(), ParameterIDs::toneFilterOnOff, 0.0f, "Post Filter : Disabled" },
        { e.driveSlider.get(), ParameterIDs::x2, 1.0f, "x2 drive plus filter" },
        { e.driveSlider.get(), ParameterIDs::x2, 0.0f, "x1 drive, filter disabled" },
    };

    for (const auto& c : table)
    {
        // The parameter is set, and the display cleared, before the message is sent.
        // dispatchPendingMessages delivers the change message synchronously, so the editor's
        // listener writes the state text before the check. The Alt text here has a dot ("Alt.
        // Morph"), while the hover text has none ("Alt Morph").
        setPlain (c.id, c.value);
        e.valueDisplay->clearText();
        c.source->sendChangeMessage();
        c.source->dispatchPendingMessages();
        EXPECT_EQ (juce::String (c.text), textOf (e.valueDisplay)) << c.id << " " << c.value;
    }

    // No "x2" text in the transistor model with the drive circuit bypassed.
    setModel (0, true, true);
    e.valueDisplay->clearText();
    e.driveSlider->sendChangeMessage();
    e.driveSlider->dispatchPendingMessages();
    EXPECT_TRUE (textOf (e.valueDisplay).isEmpty());
}

TEST_F (EditorTest, CtrlClickOnTheMainKnobReportsX2)
{
    // The tube model is set before opening. The click point is the main knob's centre in the
    // editor's coordinates, where the mouse rig works. Each ctrl-click toggles x2: the first turns
    // it on (normalised at least 0.5), and the second reports it off again.
    setPlain (ParameterIDs::driveModel, 1.0f);
    auto& e = open();
    guitest::MouseRig mouse (e);
    ASSERT_TRUE (mouse.ready());

    const auto centre = e.driveSlider->getBounds().getCentre().toFloat();
    mouse.click (centre, juce::ModifierKeys::ctrlModifier);
    ASSERT_TRUE (runUntil ([&] { return textOf (e.valueDisplay) == "x2 drive plus filter"; }))
        << textOf (e.valueDisplay);
    EXPECT_TRUE (parameter (ParameterIDs::x2).getValue() >= 0.5f);

    mouse.click (centre, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (runUntil ([&] { return textOf (e.valueDisplay) == "x1 drive, filter disabled"; }));
}

TEST_F (EditorTest, AboutButtonShowsAndHidesThePageAboveEverything)
{
    auto& e = open();
    // The about page is not a child until the button is first clicked.
    EXPECT_EQ (nullptr, e.aboutScene->getParentComponent());

    // The first click adds the page over the editor's whole area, with the button at a higher
    // child index so it stays drawn above. The second click only hides the page, keeping its
    // parent. The third click shows it again.
    e.showAboutButton->triggerClick();
    settle();
    EXPECT_EQ (&e, e.aboutScene->getParentComponent());
    EXPECT_TRUE (e.aboutScene->isVisible());
    EXPECT_EQ (e.getLocalBounds(), e.aboutScene->getBounds());
    EXPECT_GT (e.getIndexOfChildComponent (e.showAboutButton.get()), e.getIndexOfChildComponent (e.aboutScene.get()));

    e.showAboutButton->triggerClick();
    settle();
    EXPECT_FALSE (e.aboutScene->isVisible());
    EXPECT_EQ (&e, e.aboutScene->getParentComponent());

    e.showAboutButton->triggerClick();
    settle();
    EXPECT_TRUE (e.aboutScene->isVisible());
}

//==============================================================================
TEST_F (EditorTest, ModulationArcsFollowTheDetectorWhilePlayingAndSinkWhenStopped)
{
    auto& e = open();

    struct Case
    {
        float drive, bias, morph, tone;
        float expectDrive, expectBias, expectMorph, expectTone;
    };

    // Each row gives the detector values and the arc positions they must settle at within 2e-3.
    // For example, drive 20 gives 1.0, 5 gives 0.125 and -5 gives -0.125. Bias -0.2, morph -3 and
    // tone -20 all give -1.
    const Case table[] {
        { 20.0f, 0.05f, 0.5f, 5.0f, 1.0f, 0.5f, 0.5f, 0.5f },
        { 5.0f, -0.2f, -3.0f, -20.0f, 0.125f, -1.0f, -1.0f, -1.0f },
        { -5.0f, 0.0f, 0.0f, 0.0f, -0.125f, 0.0f, 0.0f, 0.0f },
    };

    // The editor's own timer takes the steps: its first one moves the arcs.
    runTransport (true);
    // The first movement is left to the editor's real timer, to show that the timer steps the
    // arcs. runUntil waits for any positive drive arc.
    processor.driveModDisplay = 20.0f;
    EXPECT_TRUE (runUntil ([&] { return e.driveSlider->getModulation() > 0.0f; }));

    // Then the test takes them, so that a slow machine's fewer ticks do not count.
    for (const auto& c : table)
    {
        // Each row runs a playing block again, so the transport still reads as playing when the
        // arcs step.
        runTransport (true);
        processor.driveModDisplay = c.drive;
        processor.biasModDisplay = c.bias;
        processor.morphModDisplay = c.morph;
        processor.toneFilterCutModDisplay = c.tone;

        auto near = [] (float a, float b) { return std::abs (a - b) < 2e-3f; };
        auto arrived = [&]
        {
            return near (c.expectDrive, e.driveSlider->getModulation())
                   && near (c.expectBias, e.biasSlider->getModulation())
                   && near (c.expectMorph, e.morphSlider->getModulation())
                   && near (c.expectTone, e.toneFilterCutSlider->getModulation());
        };
        EXPECT_TRUE (stepArcsUntil (e, arrived))
            << e.driveSlider->getModulation() << " " << e.biasSlider->getModulation() << " "
            << e.morphSlider->getModulation() << " " << e.toneFilterCutSlider->getModulation();
    }

    // Stopped: the arcs sink to zero step by step whatever the detector says.
    processor.driveModDisplay = 20.0f;
    processor.biasModDisplay = 1.0f;
    processor.morphModDisplay = 1.0f;
    processor.toneFilterCutModDisplay = 10.0f;
    ASSERT_TRUE (stepArcsUntil (e, [&] { return e.driveSlider->getModulation() > 0.99f; }));

    runTransport (false);
    processor.driveModDisplay = 20.0f;
    // A single step while stopped, even with the detector still at 20, must pull the drive arc
    // below 0.9 without reaching 0.
    e.stepModulationArcs();
    const auto firstStep = e.driveSlider->getModulation();
    EXPECT_LT (firstStep, 0.9f);
    EXPECT_GT (firstStep, 0.0f); // smoothed, not cut
    auto nearRest = [&]
    {
        return e.driveSlider->getModulation() < 1e-3f && e.biasSlider->getModulation() < 1e-3f
               && e.morphSlider->getModulation() < 1e-3f && e.toneFilterCutSlider->getModulation() < 1e-3f;
    };
    // All four arcs must then come to rest below 1e-3 within the default 80 steps.
    EXPECT_TRUE (stepArcsUntil (e, nearRest));
}

//==============================================================================
TEST_F (EditorTest, HintDisplayShowsTheProcessorsPresetMessages)
{
    auto& e = open();
    auto outside = anvelora::test::freshTestFolder ("editor-outside");

    // The processor's own save and load report their failures in the open editor's hint display. A
    // save outside the user folder is refused, and the expected message ends with a space. A
    // missing file yields the not-a-preset message.
    EXPECT_FALSE (processor.savePreset (juce::URL (outside.getChildFile ("Nope"))));
    EXPECT_EQ (juce::String ("Presets can only be saved in the \"User\" preset folder "), textOf (e.hintDisplay));

    EXPECT_FALSE (processor.loadPreset (juce::URL (outside.getChildFile ("missing.xml")), false));
    EXPECT_EQ (juce::String ("This is not an Anvelora Preset File"), textOf (e.hintDisplay));

    // With the editor closed there is nobody to tell, and nothing breaks.
    editor.reset();
    // With the editor closed, the failing load still returns false.
    EXPECT_FALSE (processor.loadPreset (juce::URL (outside.getChildFile ("missing.xml")), false));
}

//==============================================================================
class EditorPresetTest : public EditorTest
{
protected:
    EditorPresetTest()
    {
        // The user folder is emptied and recreated, and the settings point at it before any editor
        // opens, so the preset menu is built from that folder. The destructor closes the editor
        // before deleting the folder.
        userFolder = juce::File (userPresetsPath);
        userFolder.deleteRecursively();
        userFolder.createDirectory();
        PluginSettings().set ("PresetPathUser", userPresetsPath);
    }

    ~EditorPresetTest() override
    {
        editor.reset();
        userFolder.deleteRecursively();
    }

    // The id of the menu item with this text, 0 when there is none.
    int menuIdOf (const juce::String& text)
    {
        auto& menu = presetMenu();
        for (int i = 0; i < menu.getNumItems(); ++i)
            if (menu.getItemText (i) == text)
                return menu.getItemId (i);
        return 0;
    }

    // The name the menu shows, and the name of the preset in force ("" for none).
    juce::String shownPreset() { return presetMenu().getText(); }
    juce::String presetInForce() const
    {
        // The preset file's name without its ending, or an empty string when no preset URL is set.
        return processor.presetURL.isEmpty() ? juce::String()
                                             : processor.presetURL.getLocalFile().getFileNameWithoutExtension();
    }

    bool menuShowsThePresetInForce()
    {
        // Waits until the menu's text equals the preset in force. When no preset is in force, both
        // are empty and it passes.
        return runUntil ([&] { return shownPreset() == presetInForce(); });
    }

    juce::File userFolder;
};

TEST_F (EditorPresetTest, ChoosingAPresetLoadsItAndMakesItCurrent)
{
    auto& e = open();
    // Presets are expected to have menu ids above 2.
    const auto id = menuIdOf ("Tube Glue");
    ASSERT_GT (id, 2);

    e.presetBrowser->setSelectedId (id, true);
    // Selecting in the menu loads the preset asynchronously, so the test waits for the processor's
    // index to become the chosen id. The loaded file must be the factory file, and driveModel must
    // read plain 1 after the load.
    ASSERT_TRUE (runUntil ([&] { return processor.presetIndex == id; }));

    const auto file = juce::File (factoryPresetsPath).getChildFile ("Tube/Tube Glue.xml");
    EXPECT_EQ (file, processor.presetURL.getLocalFile());
    EXPECT_EQ (
        1,
        (int) parameter (ParameterIDs::driveModel).convertFrom0to1 (parameter (ParameterIDs::driveModel).getValue()));
}

TEST_F (EditorPresetTest, AFailedLoadKeepsThePresetInForce)
{
    // The copy is made before opening, so the menu lists "Gone". Deleting the file afterwards
    // makes choosing it fail while it is still in the menu.
    juce::File (factoryPresetsPath)
        .getChildFile ("Tube/Tube Glue.xml")
        .copyFileTo (userFolder.getChildFile ("Gone.xml"));
    auto& e = open();
    const auto id = menuIdOf ("Gone");
    ASSERT_GT (id, 2);

    const auto urlBefore = processor.presetURL;
    const auto indexBefore = processor.presetIndex;
    ASSERT_TRUE (userFolder.getChildFile ("Gone.xml").deleteFile());

    e.presetBrowser->setSelectedId (id, true);
    ASSERT_TRUE (runUntil ([&] { return textOf (e.hintDisplay) == "This is not an Anvelora Preset File"; }));
    // On failure the processor keeps its URL and index, and the menu returns to the preset in
    // force instead of staying on "Gone".
    EXPECT_EQ (urlBefore, processor.presetURL);
    EXPECT_EQ (indexBefore, processor.presetIndex);
    EXPECT_TRUE (menuShowsThePresetInForce()) << shownPreset();
}

TEST_F (EditorPresetTest, InitResetsEveryParameterAndClearsTheMenu)
{
    auto& e = open();
    // Two parameters are moved away from their defaults first, so that Init has something to
    // reset.
    setPlain (ParameterIDs::volume, 0.3f);
    setPlain (ParameterIDs::driveModel, 1.0f);

    e.presetBrowser->setSelectedId (PresetBrowser::initId, true);
    // The test waits for volume to read normalised 1.0. The loop below then checks every parameter
    // against its own default.
    ASSERT_TRUE (runUntil ([&] { return parameter (ParameterIDs::volume).getValue() == 1.0f; }));

    for (auto* p : processor.getParameters())
        EXPECT_EQ (p->getDefaultValue(), p->getValue()) << p->getName (64);

    // After Init no preset is in force, so the menu ends with no selection (id 0).
    EXPECT_TRUE (runUntil ([&] { return presetMenu().getSelectedId() == 0; }));
}

TEST_F (EditorPresetTest, SaveAsWritesIntoTheUserFolderAndSelectsTheNewPreset)
{
    auto& e = open();
    setPlain (ParameterIDs::volume, 0.25f);

    // Names with URL-special characters and spaces survive.
    const juce::String names[] { "Song", "Odd ?#% name", "Mix 1.5" };

    // ".xml" is appended to each name as typed, including "Mix 1.5", whose ".5" is not taken as an
    // ending. The new file becomes the preset in force, its menu id becomes the processor's index,
    // and the menu's selection follows asynchronously.
    for (const auto& name : names)
    {
        ASSERT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile (name))));
        const auto file = userFolder.getChildFile (name + ".xml");
        EXPECT_TRUE (file.existsAsFile()) << name;
        EXPECT_EQ (file, processor.presetURL.getLocalFile()) << name;
        EXPECT_EQ (menuIdOf (name), processor.presetIndex) << name;
        EXPECT_TRUE (runUntil ([&] { return presetMenu().getSelectedId() == processor.presetIndex; })) << name;
    }

    // A typed ".xml" ending is not doubled.
    ASSERT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile ("Typed.xml"))));
    EXPECT_TRUE (userFolder.getChildFile ("Typed.xml").existsAsFile());
    EXPECT_FALSE (userFolder.getChildFile ("Typed.xml.xml").exists());

    // The saved preset loads back what was saved.
    setPlain (ParameterIDs::volume, 1.0f);
    ASSERT_TRUE (processor.loadPreset (juce::URL (userFolder.getChildFile ("Odd ?#% name.xml")), false));
    EXPECT_NEAR (0.25f, parameter (ParameterIDs::volume).getValue(), 1e-6f);
}

TEST_F (EditorPresetTest, SaveAsNeverSilentlyReplacesAPreset)
{
    auto& e = open();
    ASSERT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile ("Keep"))));
    const auto keep = userFolder.getChildFile ("Keep.xml");
    const auto original = keep.loadFileAsString();
    const auto indexBefore = processor.presetIndex;

    int asked = 0;
    bool answer = false;
    // The hook stands in for the replace dialog. It counts each call, checks that it is asked
    // about Keep.xml, and returns the current answer.
    e.confirmReplacePreset = [&] (const juce::File& existing)
    {
        ++asked;
        EXPECT_EQ (keep, existing);
        return answer;
    };

    // Changing the volume makes an overwritten file's content differ from the first save.
    setPlain (ParameterIDs::volume, 0.5f);

    // Typed without ".xml": the dialog did not ask about Keep.xml, so we do.
    EXPECT_FALSE (e.savePresetAs (juce::URL (userFolder.getChildFile ("Keep"))));
    EXPECT_EQ (1, asked);
    EXPECT_EQ (original, keep.loadFileAsString());
    EXPECT_EQ (indexBefore, processor.presetIndex);

    answer = true;
    // Accepting asks once more (two calls in all) and overwrites the file.
    EXPECT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile ("Keep"))));
    EXPECT_EQ (2, asked);
    EXPECT_NE (original, keep.loadFileAsString());

    // Chosen with its ending: the dialog already asked.
    EXPECT_TRUE (e.savePresetAs (juce::URL (keep)));
    EXPECT_EQ (2, asked);
}

TEST_F (EditorPresetTest, CancelledOrRefusedSaveLeavesTheMenuOnThePresetInForce)
{
    auto& e = open();
    const auto indexBefore = processor.presetIndex;
    const auto urlBefore = processor.presetURL;

    // An empty URL stands for a cancelled chooser: nothing is saved, and the menu stays on the
    // preset in force.
    EXPECT_FALSE (e.savePresetAs (juce::URL()));
    EXPECT_TRUE (menuShowsThePresetInForce()) << shownPreset();

    const auto outside = anvelora::test::freshTestFolder ("editor-save-outside");
    // A target outside the user folder is refused. No file is written, the refusal message
    // appears, and the processor's URL and index stay as they were.
    EXPECT_FALSE (e.savePresetAs (juce::URL (outside.getChildFile ("Elsewhere"))));
    EXPECT_FALSE (outside.getChildFile ("Elsewhere.xml").exists());
    EXPECT_EQ (juce::String ("Presets can only be saved in the \"User\" preset folder "), textOf (e.hintDisplay));
    EXPECT_EQ (indexBefore, processor.presetIndex);
    EXPECT_EQ (urlBefore, processor.presetURL);
    EXPECT_TRUE (menuShowsThePresetInForce()) << shownPreset();
}

TEST_F (EditorPresetTest, ChangedUserFolderRebuildsTheMenu)
{
    auto& e = open();
    ASSERT_EQ (0, menuIdOf ("Elsewhere Preset"));

    auto other = anvelora::test::freshTestFolder ("editor-other-user-folder");
    juce::File (factoryPresetsPath)
        .getChildFile ("Tube/Tube Glue.xml")
        .copyFileTo (other.getChildFile ("Elsewhere Preset.xml"));

    // The hook replaces the folder dialog and returns the other folder directly. Switching the
    // user folder rebuilds the menu asynchronously, so "Elsewhere Preset" appears, and resetting
    // the folder removes it again.
    e.aboutScene->chooseFolder = [&] (const juce::String&, const juce::File&) { return juce::URL (other); };
    e.aboutScene->browseUserPresetFolder();
    EXPECT_TRUE (runUntil ([&] { return menuIdOf ("Elsewhere Preset") > 2; }));

    e.aboutScene->resetUserPresetFolder();
    EXPECT_TRUE (runUntil ([&] { return menuIdOf ("Elsewhere Preset") == 0; }));
}

TEST_F (EditorPresetTest, SaveTargetNames)
{
    // The folder is never created here; only the target names are compared.
    const juce::File folder ("/tmp/presets");
    const std::pair<const char*, const char*> table[] {
        { "Song", "Song" },           { "Song.xml", "Song" },   { "Song.XML", "Song" },
        { "Song.live", "Song.live" }, { "Mix 1.5", "Mix 1.5" }, { "a?b#c%d", "a?b#c%d" },
    };

    // The expected names show that presetTargetFor removes a ".xml" ending in either case and
    // keeps any other ending and special characters. For example, "Song.XML" gives "Song" and
    // "Song.live" stays "Song.live".
    for (const auto& [typed, saved] : table)
        EXPECT_EQ (folder.getChildFile (saved),
                   AnveloraAudioProcessorEditor::presetTargetFor (folder.getChildFile (typed)))
            << typed;
}

//==============================================================================
TEST_F (EditorTest, ClosingRestoresJucesDefaultLookAndFeel)
{
    // While the editor is open, the default look-and-feel is an AnveloraLookAndFeel. Closing the
    // editor must leave a default of another type.
    auto& before = juce::LookAndFeel::getDefaultLookAndFeel();
    open();
    EXPECT_NE (&before, &juce::LookAndFeel::getDefaultLookAndFeel());
    EXPECT_NE (nullptr, dynamic_cast<AnveloraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()));
    editor.reset();
    EXPECT_EQ (nullptr, dynamic_cast<AnveloraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()));
}

namespace
{
// The face that text in this font is drawn with, as a style first drawn now
// gets it: JUCE caches faces by name and style, and asks the default
// look-and-feel only for those it has not seen.
juce::String faceOf (const juce::Font& font)
{
    juce::Typeface::clearTypefaceCache();
    return font.getTypefacePtr()->getName();
}

// A depth-first search: each child is checked before its own children are searched, so the first
// TextButton in child order with that text is returned, or nullptr when there is none.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;

        if (auto* found = findButton (*child, text))
            return found;
    }

    return nullptr;
}
} // namespace

TEST_F (EditorTest, ClosingOneOfTwoEditorsLeavesTheOtherItsLook)
{
    struct Case
    {
        const char* what;
        bool closeFirstOpened;
        bool closingMenuOpen;
    };

    const Case cases[] {
        { "the first opened closes", true, false },
        { "the second opened closes", false, false },
        { "the first opened closes with its preset menu open", true, true },
    };

    // A second processor gives a second editor, so two editors can be open at once.
    AnveloraAudioProcessor secondProcessor;
    auto openFor = [] (AnveloraAudioProcessor& p)
    {
        return std::unique_ptr<AnveloraAudioProcessorEditor> (
            dynamic_cast<AnveloraAudioProcessorEditor*> (p.createEditorIfNeeded()));
    };
    auto presetBox = [] (AnveloraAudioProcessorEditor& e) -> juce::ComboBox&
    { return *findChild<juce::ComboBox> (*e.presetBrowser); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case opens both editors afresh and closes the one named by the case.
        auto first = openFor (processor);
        auto second = openFor (secondProcessor);
        ASSERT_TRUE (first != nullptr && second != nullptr);
        auto& closing = c.closeFirstOpened ? first : second;
        auto& staying = c.closeFirstOpened ? second : first;

        if (c.closingMenuOpen)
        {
            // The popup is modal while open, so the test waits until a modal component exists.
            // Closing its editor must also dismiss it, which the later wait on a modal count of 0
            // checks.
            presetBox (*closing).showPopup();
            ASSERT_TRUE (runUntil ([] { return juce::Component::getNumCurrentlyModalComponents() > 0; }));
        }

        closing.reset();
        ASSERT_TRUE (runUntil ([] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));

        // The preset menu draws its headings in a bold style of its font.
        EXPECT_EQ (juce::String ("Roboto Condensed"),
                   faceOf (presetBox (*staying).getLookAndFeel().getPopupMenuFont().boldened()));

        // "Save Preset As" opens JUCE's own dialog, which has no look-and-feel of its own.
        {
            // The dialog is built but never shown. It draws with the default look-and-feel, so its
            // Save button tells whether the remaining editor's look-and-feel is still the default.
            juce::FileBrowserComponent browser (juce::FileBrowserComponent::saveMode
                                                    | juce::FileBrowserComponent::canSelectFiles,
                                                juce::File (userPresetsPath), nullptr, nullptr);
            juce::FileChooserDialogBox dialog ("Save Preset As", {}, browser, false, juce::Colours::black);
            dialog.setSize (600, 400);
            auto* save = findButton (dialog, "Save");
            ASSERT_NE (nullptr, save);
            // A height above 8 keeps the sampled pixel, 4 from the left edge at half height,
            // inside the button plate.
            ASSERT_GT (save->getHeight(), 8);

            // Our flat button plate, not JUCE's outlined one.
            const auto plate = guitest::snapshot (*save);
            EXPECT_TRUE (guitest::looksLike (plate.getPixelAt (4, plate.getHeight() / 2),
                                             juce::Colour ((juce::uint8) 52, (juce::uint8) 52, (juce::uint8) 52), 4));
            EXPECT_EQ (juce::String ("Roboto Condensed"),
                       faceOf (save->getLookAndFeel().getTextButtonFont (*save, save->getHeight())));
        }

        // Once the last editor closes, the default must no longer be an AnveloraLookAndFeel.
        staying.reset();
        EXPECT_EQ (nullptr, dynamic_cast<AnveloraLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()));
    }
}

TEST_F (EditorTest, DrawsAFinishedWindow)
{
    // Also written out for review by eye.
    setModel (0, false, false);
    auto& e = open();
    const auto image = guitest::snapshot (e);
    const auto out = anvelora::test::testOutputFolder ("review").getChildFile ("editor.png");
    // Each image is deleted before being rewritten, so a failed stream never leaves a stale image
    // from an earlier run.
    out.deleteFile();
    if (auto stream = out.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (image, *stream);

    // Two sample points check the painted scene: one near the top edge and one near the lower
    // left.
    EXPECT_TRUE (guitest::looksLike (image.getPixelAt (400, 5), colourDeepTeal, 2));
    EXPECT_TRUE (guitest::looksLike (image.getPixelAt (2, 412), colourNightTeal, 2));

    // The whole window painted at scale 2 (the host grab in the end-to-end
    // tests is cut at the virtual screen's edge).
    const auto doubled = guitest::snapshot (e, 2.0f);
    const auto doubledOut = out.getSiblingFile ("editor-in-process@2x.png");
    doubledOut.deleteFile();
    if (auto stream = doubledOut.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (doubled, *stream);
    // At scale 2 the 836-pixel-wide window becomes 1672 pixels wide.
    EXPECT_EQ (1672, doubled.getWidth());

    // The about page covers all of it but the about button.
    e.showAboutButton->triggerClick();
    settle();
    const auto about = guitest::snapshot (e);
    const auto aboutOut = out.getSiblingFile ("editor-about.png");
    aboutOut.deleteFile();
    if (auto stream = aboutOut.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (about, *stream);
    // With the about page shown, the same top point takes the page's colour.
    EXPECT_TRUE (guitest::looksLike (about.getPixelAt (400, 5), colourInk, 2));
}

//==============================================================================
// The editor in use: real mouse and keyboard input through the window's peer.

TEST_F (EditorTest, ValueTextsShowTheValueJustSetByMouse)
{
    namespace ID = ParameterIDs;
    auto& e = open();
    guitest::MouseRig mouse (e);
    ASSERT_TRUE (mouse.ready());

    // Reads a parameter's plain value. The expected texts are computed from it with one decimal,
    // so each case checks the text against the value the gesture actually set.
    auto plain = [this] (const char* id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); };
    auto centreOf = [] (juce::Component& c) { return c.getBounds().getCentre().toFloat(); };

    // No host rate yet: the cutoffs show their frequency unwarped.
    struct Case
    {
        const char* what;
        juce::Slider* knob;
        const char* id;
        std::function<void (juce::Point<float>)> turn;
        std::function<juce::String (float)> text;
    };

    auto wheel = [&] (juce::Point<float> at) { mouse.wheel (at, -0.25f); };
    // Presses at the knob's centre and drags 15 pixels upward before releasing. The wheel variant
    // turns by -0.25, and a double-click resets the knob.
    auto drag = [&] (juce::Point<float> at)
    {
        mouse.press (at);
        mouse.dragTo (at.translated (0.0f, -15.0f));
        mouse.release();
    };
    auto reset = [&] (juce::Point<float> at) { mouse.doubleClick (at); };
    auto hz = [] (const char* prefix, const char* suffix)
    { return [=] (float v) { return prefix + juce::String (v, 1) + suffix; }; };

    const Case table[] {
        { "wheel", e.boostFreqSlider.get(), ID::boostFreq, wheel, hz ("FREQ: ", " Hz") },
        { "drag", e.boostFreqSlider.get(), ID::boostFreq, drag, hz ("FREQ: ", " Hz") },
        { "double-click", e.boostAmountSlider.get(), ID::boostAmount, reset, hz ("GAIN: ", " DB") },
        { "wheel", e.boostAmountSlider.get(), ID::boostAmount, wheel, hz ("GAIN: ", " DB") },
        { "drag", e.transientShaperCharacterSlider.get(), ID::transientShaperCharacter, drag,
          [] (float v) { return "Character: " + juce::String (v / 3.0f * 100.0f, 1) + " %"; } },
        { "wheel", e.driveFilterCutSlider.get(), ID::driveFilterCut, wheel, hz ("FREQ: ", " Hz") },
        { "wheel", e.toneFilterCutSlider.get(), ID::toneFilterCut, wheel, hz ("FREQ: ", " Hz") },
    };

    // Bypass on with x2 off in model 0 is a modelCases row with the drive-filter knobs enabled;
    // mouse input on a disabled knob would set nothing.
    setPlain (ID::boostAmount, 6.0f); // away from the default, so the reset moves it
    setModel (0, true, false);        // the drive-filter knobs enabled
    settle();
    guitest::snapshot (e);

    for (const auto& c : table)
    {
        const auto before = plain (c.id);
        c.turn (centreOf (*c.knob));
        settle();
        // Each gesture must really change the value, otherwise the text check below would only
        // compare an unchanged text with itself.
        ASSERT_NE (before, plain (c.id)) << c.what << " " << c.id;
        EXPECT_EQ (c.text (plain (c.id)), textOf (e.valueDisplay)) << c.what << " " << c.id;
    }
}

TEST_F (EditorTest, ClosingTheEditorMidDragEndsEveryOpenGesture)
{
    namespace ID = ParameterIDs;

    // The host's window, holding the editor as a DAW's does.
    struct Case
    {
        const char* id;
        // Captureless lambdas convert to plain function pointers. Each one is called only after
        // open(), because every iteration builds a new editor.
        juce::Component* (*knob) (AnveloraAudioProcessorEditor&);
    };

    const Case table[] {
        { ID::volume, [] (AnveloraAudioProcessorEditor& e) -> juce::Component* { return e.volumeSlider.get(); } },
        { ID::drive, [] (AnveloraAudioProcessorEditor& e) -> juce::Component* { return e.driveSlider.get(); } },
    };

    for (const auto& c : table)
    {
        // The editor sits inside a host window, and the mouse rig works on that window. Deleting
        // the editor mid-drag then leaves the window that receives the release intact.
        juce::Component hostWindow;
        hostWindow.setSize (836, 450);
        open();
        hostWindow.addAndMakeVisible (*editor);
        // The recorder counts the gestures begun and ended on the parameter. After the press and
        // drag, exactly one must be open.
        guitest::HostRecorder host (parameter (c.id));

        {
            guitest::MouseRig mouse (hostWindow);
            ASSERT_TRUE (mouse.ready());
            const auto at = c.knob (*editor)->getBounds().getCentre().toFloat();
            mouse.press (at);
            mouse.dragTo (at.translated (0.0f, -30.0f));
            ASSERT_EQ (1, host.openGestures) << c.id;

            editor.reset(); // the host closes the view while the button is held
            mouse.release();
        }

        // After the editor is gone and the button is released, no gesture may stay open, and
        // begins must equal ends.
        EXPECT_EQ (0, host.openGestures) << c.id;
        EXPECT_EQ (host.gestureBegins, host.gestureEnds) << c.id;
    }
}

TEST_F (EditorPresetTest, FirstSaveOnANewMachineWorksInOneStep)
{
    // A new machine: no user preset folder yet.
    userFolder.deleteRecursively();
    auto& e = open();

    // The chooser starts inside the user folder, which exists by then.
    e.createPresetFileChooser();
    EXPECT_TRUE (userFolder.isDirectory());

    ASSERT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile ("First"))));
    EXPECT_TRUE (userFolder.getChildFile ("First.xml").existsAsFile());
    EXPECT_TRUE (menuShowsThePresetInForce());
    EXPECT_EQ (juce::String ("First"), shownPreset());

    // The same through the menu: "Save Preset As", the dialog answers with a name.
    userFolder.deleteRecursively();
    juce::File startedIn;
    bool startFolderExisted = false;
    // The hook replaces the save dialog. It records the folder it was started in and whether that
    // folder existed, then answers with "Second".
    e.chooseSaveTarget = [&] (const juce::File& folder)
    {
        startedIn = folder;
        startFolderExisted = folder.isDirectory();
        return juce::URL (folder.getChildFile ("Second"));
    };

    // Choosing "Save Preset As" from the menu goes through the same hook. After the save, the hint
    // display stays empty and the menu shows the new name.
    e.presetBrowser->setSelectedId (PresetBrowser::saveAsId, true);
    ASSERT_TRUE (runUntil ([&] { return userFolder.getChildFile ("Second.xml").existsAsFile(); }));
    EXPECT_EQ (userFolder, startedIn);
    EXPECT_TRUE (startFolderExisted);
    EXPECT_TRUE (textOf (e.hintDisplay).isEmpty()) << textOf (e.hintDisplay);
    EXPECT_EQ (juce::String ("Second"), shownPreset());
}

TEST_F (EditorPresetTest, EachPresetOutcomeReplacesTheLastMessage)
{
    auto& e = open();
    const auto outside = anvelora::test::freshTestFolder ("editor-message-outside");
    const juce::String refused ("Presets can only be saved in the \"User\" preset folder ");
    const juce::String missing ("This is not an Anvelora Preset File");

    // Each outcome replaces the previous message: a refused save and a failed load each show their
    // message, while a successful save or load leaves the hint empty.
    ASSERT_FALSE (e.savePresetAs (juce::URL (outside.getChildFile ("Elsewhere"))));
    EXPECT_EQ (refused, textOf (e.hintDisplay));

    ASSERT_TRUE (e.savePresetAs (juce::URL (userFolder.getChildFile ("Fine"))));
    EXPECT_EQ (juce::String(), textOf (e.hintDisplay));

    ASSERT_FALSE (processor.loadPreset (juce::URL (outside.getChildFile ("missing.xml")), false));
    EXPECT_EQ (missing, textOf (e.hintDisplay));

    ASSERT_TRUE (processor.loadPreset (juce::URL (userFolder.getChildFile ("Fine.xml")), false));
    EXPECT_EQ (juce::String(), textOf (e.hintDisplay));
}

TEST_F (EditorPresetTest, MenuShowsThePresetInForceAfterRestoreFailureAndInit)
{
    const auto factory = juce::File (factoryPresetsPath);
    factory.getChildFile ("Tube/Tube Glue.xml").copyFileTo (userFolder.getChildFile ("Gone.xml"));
    auto& e = open();
    ASSERT_TRUE (menuShowsThePresetInForce()) << shownPreset();

    // The host restores a project with the editor open; its index is no menu id here.
    {
        // The state comes from another processor with index 500, which is no menu id here. After
        // restoring, the menu must show "Fold Drums" by its file name, not by that index.
        AnveloraAudioProcessor other;
        other.presetURL = juce::URL (factory.getChildFile ("Transistor/Fold Drums.xml"));
        other.presetIndex = 500;
        juce::MemoryBlock state;
        other.getStateInformation (state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    ASSERT_EQ (juce::String ("Fold Drums"), presetInForce());
    EXPECT_TRUE (menuShowsThePresetInForce()) << shownPreset();

    // A failed load leaves the menu on the preset in force.
    const auto gone = menuIdOf ("Gone");
    ASSERT_GT (gone, 2);
    ASSERT_TRUE (userFolder.getChildFile ("Gone.xml").deleteFile());
    // The file behind "Gone" was deleted, so choosing it fails and the menu must return to the
    // preset in force.
    e.presetBrowser->setSelectedId (gone, true);
    ASSERT_TRUE (runUntil ([&] { return textOf (e.hintDisplay) == "This is not an Anvelora Preset File"; }));
    EXPECT_TRUE (menuShowsThePresetInForce()) << shownPreset();

    // After "Init" no preset is in force, also after a refused save.
    e.presetBrowser->setSelectedId (PresetBrowser::initId, true);
    ASSERT_TRUE (runUntil ([&] { return presetMenu().getSelectedId() == 0; }));
    EXPECT_TRUE (presetInForce().isEmpty());
    const auto outside = anvelora::test::freshTestFolder ("editor-init-outside");
    // After Init, a refused save must not select anything, and the menu stays empty.
    EXPECT_FALSE (e.savePresetAs (juce::URL (outside.getChildFile ("Elsewhere"))));
    settle();
    EXPECT_EQ (0, presetMenu().getSelectedId());
    EXPECT_TRUE (shownPreset().isEmpty()) << shownPreset();
}

TEST_F (EditorPresetTest, KeysAfterAnEscapedPopupLoadEveryPresetTheyShow)
{
    auto& e = open();
    guitest::MouseRig mouse (e);
    ASSERT_TRUE (mouse.ready());
    auto* peer = e.getPeer();
    ASSERT_NE (nullptr, peer);

    // The window has the desktop's keyboard focus, as a window manager gives
    // it. Other tests on the same display may take it away meanwhile: then the
    // key reached nothing of ours, and it is pressed again once focused.
    auto focus = [&]
    {
        // Asks the desktop for focus and waits until the peer reports having it.
        peer->grabFocus();
        runUntil ([&] { return peer->isFocused(); });
    };

    auto press = [&] (int keyCode, const std::function<bool()>& arrived)
    {
        // Up to five attempts. Each one takes focus again, sends the key to the peer, and waits
        // through runUntil with a limit of 500 for the expected result, since another window may
        // have taken the focus meanwhile.
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            focus();
            peer->handleKeyPress (juce::KeyPress (keyCode));

            if (runUntil (arrived, 500))
                return true;
        }

        return false;
    };

    // Open the popup with the mouse and close it with Escape, choosing nothing.
    focus();
    // The box's centre in the editor's coordinates, where the mouse rig clicks. The click opens
    // the popup, which makes a modal component.
    const auto box = e.getLocalArea (&presetMenu(), presetMenu().getLocalBounds()).getCentre().toFloat();
    mouse.click (box);
    ASSERT_TRUE (runUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() > 0; }));
    // Escape closes the popup without choosing anything, so the menu must still show the preset in
    // force.
    ASSERT_TRUE (
        press (juce::KeyPress::escapeKey, [] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
    settle();
    const auto first = processor.presetURL;
    ASSERT_TRUE (menuShowsThePresetInForce()) << shownPreset();

    // Each Down key that moves the menu loads what it shows.
    for (int step = 0; step < 2; ++step)
    {
        const auto before = processor.presetURL;
        const auto shownBefore = presetMenu().getSelectedId();

        // Two Down presses. Each must change the selected id, load the preset it shows (the URL
        // changes), and leave the menu text equal to the preset in force.
        if (! presetMenu().hasKeyboardFocus (false))
            presetMenu().grabKeyboardFocus(); // focus lost to another window comes back to the box

        ASSERT_TRUE (press (juce::KeyPress::downKey, [&] { return presetMenu().getSelectedId() != shownBefore; }))
            << "step " << step;
        EXPECT_TRUE (runUntil ([&] { return ! (processor.presetURL == before); })) << "step " << step;
        settle();
        EXPECT_EQ (presetInForce(), shownPreset()) << "step " << step;
    }

    EXPECT_FALSE (processor.presetURL == first);

    // Up from the first preset wraps to the last one: keys never choose an action.
    e.presetBrowser->setSelectedId (PresetBrowser::firstPresetId, true);
    ASSERT_TRUE (runUntil ([&] { return processor.presetIndex == PresetBrowser::firstPresetId; }));
    const auto atFirst = presetMenu().getSelectedId();

    if (! presetMenu().hasKeyboardFocus (false))
        presetMenu().grabKeyboardFocus();

    ASSERT_TRUE (press (juce::KeyPress::upKey, [&] { return presetMenu().getSelectedId() != atFirst; }));
    EXPECT_TRUE (runUntil ([&] { return processor.presetIndex == presetMenu().getSelectedId(); }));
    EXPECT_GT (presetMenu().getSelectedId(), PresetBrowser::initId);
    EXPECT_EQ (presetInForce(), shownPreset());
}

TEST_F (EditorTest, EveryStateAndValueTextFitsTheValueDisplayWhole)
{
    auto& e = open();
    // 96 kHz with 8x oversampling is the setting here for the cutoff texts.
    processor.setRateAndBufferSizeDetails (96000.0, 512);
    processor.oversamplingFactor = 8;

    juce::StringArray texts {
        "External Sidechain : On", "External Sidechain : Off",
        "Alt Morph : On",          "Alt Morph : Off",
        "Alt. Morph : On",         "Alt. Morph : Off",
        "Drive circuit disabled",  "Drive circuit enabled",
        "Post Filter : Enabled",   "Post Filter : Disabled",
        "x2 drive plus filter",    "x1 drive, filter disabled",
        "MODEL : TRANSISTOR",      "MODEL : TUBE",
    };

    // Every knob at both ends of its range and halfway.
    for (auto* child : e.getChildren())
        if (auto* knob = dynamic_cast<juce::Slider*> (child))
            for (const auto proportion : { 0.0, 0.5, 1.0 })
                texts.addIfNotAlreadyThere (
                    e.getValueText (knob, (float) knob->proportionOfLengthToValue (proportion)));

    auto& display = *e.valueDisplay;
    auto& field = display.getTextEditor();
    juce::Array<juce::Image> shown;
    int widest = 0;

    for (const auto& text : texts)
    {
        ASSERT_TRUE (text.isNotEmpty());
        display.showText (text);
        const auto font = field.getFont();
        const auto width = font.getStringWidthFloat (text);

        // As laid out: from the first character to the end of the last, inside the panel.
        const auto start = field.getCaretRectangleForCharIndex (0);
        const auto end = field.getCaretRectangleForCharIndex (text.length());
        EXPECT_GE (start.getX(), field.getBorder().getLeft()) << text;
        EXPECT_LE (end.getX(), field.getWidth() - field.getBorder().getRight())
            << text << " scale " << font.getHorizontalScale();
        EXPECT_GE (font.getHorizontalScale(), CVNDisplay::minimumHorizontalScale) << text;

        // widest starts at 0, so the first non-empty text is always kept. After that, a text is
        // kept only if it was narrowed or is the widest unnarrowed text so far.
        if (font.getHorizontalScale() < 1.0f || width > (float) widest)
        {
            widest = juce::jmax (widest, (int) width);
            shown.add (guitest::snapshot (display, 2.0f));
        }
    }

    // The texts that had to be narrowed (and the widest that did not), stacked for review by eye.
    juce::Image sheet (juce::Image::ARGB, shown.getFirst().getWidth(), shown.getFirst().getHeight() * shown.size(),
                       true);
    {
        juce::Graphics g (sheet);
        for (int i = 0; i < shown.size(); ++i)
            g.drawImageAt (shown[i], 0, i * shown[i].getHeight());
    }
    const auto out = anvelora::test::testOutputFolder ("review").getChildFile ("value-display-longest-texts.png");
    out.deleteFile();
    if (auto stream = out.createOutputStream())
        juce::PNGImageFormat().writeImageToStream (sheet, *stream);
}

TEST_F (EditorTest, NothingRepaintsWhileIdle)
{
    // Counts what our code asks to repaint, not what gets painted: other
    // programs' windows on a shared display expose ours, and JUCE paints that.
    auto& e = open();
    // The window is put on screen so that repaint requests go to a real peer and can be counted.
    Pointer onScreen (e);
    ASSERT_TRUE (onScreen.ready());
    guitest::RepaintRequests requests (e);

    // Playing: the detector moves the arcs, and each step asks for a repaint.
    runTransport (true);
    processor.driveModDisplay = 5.0f;
    processor.morphModDisplay = 0.5f;
    // Each of ten steps while playing, with moving detector values, must ask for at least one
    // repaint.
    for (int step = 0; step < 10; ++step)
    {
        requests.reset();
        e.stepModulationArcs();
        EXPECT_GT (requests.count(), 0) << "step " << step;
    }

    // Stopped: the arcs sink to rest.
    runTransport (false);
    // Stopped, the drive and morph arcs must reach exactly 0.0, not just near it, before the idle
    // check.
    ASSERT_TRUE (stepArcsUntil (
        e, [&] { return e.driveSlider->getModulation() == 0.0f && e.morphSlider->getModulation() == 0.0f; }));
    settle();

    // A second of every timer's ticks at rest, and what they posted: nothing asks to repaint.
    requests.reset();
    // Forty ticks make one second of every timer. settle() then delivers whatever those ticks
    // posted, and none of it may ask for a repaint.
    for (int tick = 0; tick < ticksPerSecond; ++tick)
        tickEveryTimer (e);
    settle();
    EXPECT_EQ (0, requests.count()) << requests.describe();

    // A display repaints when its text changes, not when the same text is shown again.
    e.valueDisplay->showText ("MODEL : TUBE");
    settle();
    EXPECT_GT (requests.count(), 0);
    requests.reset();
    e.valueDisplay->showText ("MODEL : TUBE");
    tickEveryTimer (e);
    settle();
    EXPECT_EQ (0, requests.count()) << requests.describe();
}
