#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class AnveloraAudioProcessor : public juce::AudioProcessor,
                               private juce::Timer,
                               public juce::ChangeListener,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    AnveloraAudioProcessor();
    ~AnveloraAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    void updateQuality();
    void updateTransportState();
    int isTransportStopped() const { return transportStopped.load(); }

    // Project state and preset files.
    bool savePreset (const juce::URL& target);
    bool loadPreset (const juce::URL& url, bool isInitialPreset);
    void resetParametersToDefault();
    void loadInitialPreset();

    int presetIndex = 3;
    juce::URL presetURL { juce::String() };
    juce::URL defaultPresetURL;

    juce::AudioProcessorValueTreeState apvts;

    std::atomic<int> transportStopped { 1 };

    juce::RangedAudioParameter* attackTimeParam = nullptr;
    juce::RangedAudioParameter* releaseTimeParam = nullptr;
    juce::RangedAudioParameter* transientShaperSpeedParam = nullptr;
    juce::RangedAudioParameter* transientShaperCharacterParam = nullptr;
    juce::RangedAudioParameter* driveParam = nullptr;
    juce::RangedAudioParameter* driveModAmountParam = nullptr;
    juce::RangedAudioParameter* x2Param = nullptr;
    juce::RangedAudioParameter* morphParam = nullptr;
    juce::RangedAudioParameter* morphModAmountParam = nullptr;
    juce::RangedAudioParameter* biasParam = nullptr;
    juce::RangedAudioParameter* biasModAmountParam = nullptr;
    juce::RangedAudioParameter* boostFreqParam = nullptr;
    juce::RangedAudioParameter* boostAmountParam = nullptr;
    juce::RangedAudioParameter* mixParam = nullptr;
    juce::RangedAudioParameter* volumeParam = nullptr;
    juce::RangedAudioParameter* feedbackParam = nullptr;
    juce::RangedAudioParameter* driveFilterCutParam = nullptr;
    juce::RangedAudioParameter* driveFilterResParam = nullptr;
    juce::RangedAudioParameter* driveFilterMixParam = nullptr;
    juce::RangedAudioParameter* bypassDriveParam = nullptr;
    juce::RangedAudioParameter* toneFilterCutParam = nullptr;
    juce::RangedAudioParameter* toneFilterCutModParam = nullptr;
    juce::RangedAudioParameter* toneFilterResParam = nullptr;
    juce::RangedAudioParameter* toneFilterMixParam = nullptr;
    juce::RangedAudioParameter* toneFilterOnOffParam = nullptr;
    juce::RangedAudioParameter* driveModelParam = nullptr;
    juce::RangedAudioParameter* extSideChainParam = nullptr;
    juce::RangedAudioParameter* enablePuncher2Param = nullptr;
    juce::RangedAudioParameter* playbackQParam = nullptr;
    juce::RangedAudioParameter* renderQParam = nullptr;

    // The last block's modulation amounts, read by the editor.
    std::atomic<float> driveModDisplay { 0.0f };
    std::atomic<float> morphModDisplay { 0.0f };
    std::atomic<float> biasModDisplay { 0.0f };
    std::atomic<float> toneFilterCutModDisplay { 0.0f };

    std::atomic<int> oversamplingFactor { 8 };

private:
    void timerCallback() override;
    void processChannels (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    // Shows a message in the open editor's hint display, if there is one.
    void showHint (const juce::String& message);
    void repaintEditor();

    std::unique_ptr<juce::XmlElement> createPresetElement() const;
    void applyParameters (const juce::XmlElement& element);

    int resamplerTaps = 9;
    float timerRateHz = 15.0f;
    int currentPlaybackQuality = 0;
    int requestedPlaybackQuality = 1;

    // The last block's transport, published as one value so the timer reads a
    // consistent set: bit 0 a position was given, bits 1-3 playing, recording, looping.
    enum TransportBits
    {
        hasPosition = 1,
        isPlaying = 2,
        isRecording = 4,
        isLooping = 8
    };
    std::atomic<juce::AudioPlayHead*> currentPlayHead { nullptr };
    std::atomic<int> positionInfo { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnveloraAudioProcessor)
};
