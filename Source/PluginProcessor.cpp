/*
 * Hosts the plug-in's parameters, buses and transport tracking. The constructor binds each
 * parameter-table row's member pointer to its parameter and caches the parameters that have IDs.
 * It then starts the transport timer, prepares at 44.1 kHz with 512-sample blocks and loads the
 * initial preset. processBlock records the play head and a packed set of transport bits on the
 * audio thread, and the message-thread timer turns these into transportStopped.
 */
#include "PluginProcessor.h"

#include "ParameterLayout.h"
#include "PluginEditor.h"

AnveloraAudioProcessor::AnveloraAudioProcessor (FastExp::InstructionSet instructions)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "state", createParameterLayout()),
      instructionSet (instructions)
{
    // The layout made each parameter from the same row, so its type is the
    // row's kind: the chain relies on that when it reads plain values.
    for (const auto& row : parameterTable)
    {
        // A pointer-to-member assignment: row.member names the Param field that receives this
        // parameter.
        this->*row.member = apvts.getParameter (row.id);

        // readChainParameters picks the cast from the snapshot field, not the kind.
        jassert (row.snapshot.value == nullptr || row.range.kind == ParameterRow::Kind::floating);
        jassert (row.snapshot.on == nullptr || row.range.kind == ParameterRow::Kind::boolean);
    }

    // Parameters without an ID are not cached.
    for (auto* parameter : getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            parametersWithID.push_back (withID);

    // The transport counts as stopped until a block reports it running and the timer has read that
    // report.
    transportStopped = 1;
    // At 15 Hz the transport state is re-read about every 67 ms.
    startTimerHz ((int) timerRateHz);
    prepareToPlay (44100.0, 512);
    loadInitialPreset();
}

AnveloraAudioProcessor::~AnveloraAudioProcessor()
{
    stopTimer();
}

const juce::String AnveloraAudioProcessor::getName() const
{
    return "Anvelora";
}
double AnveloraAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}
bool AnveloraAudioProcessor::acceptsMidi() const
{
    return false;
}
bool AnveloraAudioProcessor::producesMidi() const
{
    return false;
}
bool AnveloraAudioProcessor::isMidiEffect() const
{
    return false;
}
bool AnveloraAudioProcessor::hasEditor() const
{
    return true;
}

juce::AudioProcessorEditor* AnveloraAudioProcessor::createEditor()
{
    return new AnveloraAudioProcessorEditor (*this);
}

int AnveloraAudioProcessor::getNumPrograms()
{
    return 1;
}
int AnveloraAudioProcessor::getCurrentProgram()
{
    return 0;
}
void AnveloraAudioProcessor::setCurrentProgram (int) {}

// Hosts publish the one program in a program list, and a list entry without a
// name fails VST3 validation.
const juce::String AnveloraAudioProcessor::getProgramName (int)
{
    return "Default";
}
void AnveloraAudioProcessor::changeProgramName (int, const juce::String&) {}

void AnveloraAudioProcessor::changeListenerCallback (juce::ChangeBroadcaster*) {}
void AnveloraAudioProcessor::parameterChanged (const juce::String&, float) {}

bool AnveloraAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    // The main input must match the output, be enabled and have at most two channels, so
    // mono-to-mono and stereo-to-stereo are accepted; the sidechain bus is not checked here.
    return in == layouts.getMainOutputChannelSet() && ! in.isDisabled() && in.size() <= 2;
}

// prepareToPlay, updateQuality, reset, releaseResources and processChannels: SignalChain.cpp.

void AnveloraAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    auto* hostPlayHead = getPlayHead();
    // Stored for every block, null included, so a host that drops its play head makes the timer
    // report the transport as stopped.
    currentPlayHead = hostPlayHead;

    if (hostPlayHead != nullptr)
    {
        int bits = 0;

        if (const auto position = hostPlayHead->getPosition())
        {
            bits |= hasPosition;
            bits |= position->getIsPlaying() ? isPlaying : 0;
            bits |= position->getIsRecording() ? isRecording : 0;
            bits |= position->getIsLooping() ? isLooping : 0;
        }

        // Published as a single store, so the timer never reads a mix of two blocks' flags.
        positionInfo = bits;
    }

    processChannels (buffer, midi);
}

void AnveloraAudioProcessor::timerCallback()
{
    updateTransportState();
}

void AnveloraAudioProcessor::updateTransportState()
{
    const auto bits = positionInfo.load();
    // Running needs a play head, a position and at least one of playing, recording or looping:
    // bits = 1 (position only) counts as stopped.
    const bool running = currentPlayHead.load() != nullptr && (bits & hasPosition) != 0
                         && (bits & (isPlaying | isRecording | isLooping)) != 0;
    transportStopped = running ? 0 : 1;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AnveloraAudioProcessor();
}
