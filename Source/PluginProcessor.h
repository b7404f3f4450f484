#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "DrivePath.h"
#include "DriveStage.h"
#include "PresetMessage.h"
#include "Filters.h"
#include "Resamplers.h"
#include "StateRestore.h"
#include "TransientShaper.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

class AnveloraAudioProcessor : public juce::AudioProcessor,
                               public StateRestore,
                               private juce::Timer,
                               public juce::ChangeListener,
                               public juce::AudioProcessorValueTreeState::Listener
{
public:
    // The drive stage uses the wider instruction sets given here: the
    // processor's own, or for a test SSE2 alone (the same sound).
    explicit AnveloraAudioProcessor (FastExp::InstructionSet instructions = FastExp::InstructionSet::native());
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
    bool restoreState (const void* data, int sizeInBytes) override;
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

    // The outcome of the last preset save or load, for an open editor to show.
    PresetMessage presetMessage;

    // Told (asynchronously) when a restored state names another preset, so an
    // open editor's menu can follow.
    juce::ChangeBroadcaster presetInForceChanged;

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

    // Posts the outcome of a preset action (message thread only).
    void showHint (const juce::String& message);
    void repaintEditor();

    std::unique_ptr<juce::XmlElement> createPresetElement() const;
    // Whether JUCE's number readers take every value of a state or preset
    // without overflowing; one they would misread is refused whole.
    bool numbersReadable (const juce::XmlElement& element) const;
    void applyParameters (const juce::XmlElement& element);

    // Every parameter, in the host's order, as the states and presets name them:
    // looked up once, since states are written and read often.
    std::vector<juce::AudioProcessorParameterWithID*> parametersWithID;

    int resamplerTaps = 9;
    float timerRateHz = 15.0f;
    int currentPlaybackQuality = 0;
    int requestedPlaybackQuality = 1;
    // currentPlaybackQuality while the render quality is in force (offline).
    static constexpr int renderQualityInForce = -1;

    // Signal chain state (SignalChain.cpp).
    template <typename Block, typename... Args>
    static std::vector<std::unique_ptr<Block>> makeChannelBlocks (Args... args)
    {
        std::vector<std::unique_ptr<Block>> blocks;

        for (int ch = 0; ch < 2; ++ch)
            blocks.push_back (std::make_unique<Block> (args...));

        return blocks;
    }

    DriveStage::ChainParameters readChainParameters() const;
    double chainSampleRate() const;
    void prepareChannel (int ch);
    bool processSubBlock (int ch, float* audio, const float* detector, int length, float rampOrigin, float blockLength,
                          const DriveStage::ChainParameters& p);
    void runDriveStage (int ch, float* samples, int length, float rampOrigin, float blockLength,
                        const DriveStage::ChainParameters& p);
    void clearChannel (int ch, const DriveStage::ChainParameters& p);
    // processSubBlock in its parts, so that both channels can share the
    // drive stage (runDriveStagePair).
    bool enterSubBlock (int ch, float* audio, const float* detector, int length);
    bool leaveSubBlock (int ch, float* audio, int length, const DriveStage::ChainParameters& p);
    void decimateSubBlock (int ch, int length);
    void decimateSubBlockPair (int length);
    bool finishSubBlock (int ch, float* audio, int length, const DriveStage::ChainParameters& p);
    void runDriveStagePair (float* left, float* right, int length, float rampOrigin, float blockLength,
                            const DriveStage::ChainParameters& p);
    // The right channel's detector gains of a block run in pairs, summed for
    // the editor after the left channel's, as when the channels run in turn.
    static constexpr int maxPairedSubBlocks = 128;
    std::array<float, maxPairedSubBlocks> pairedRightGains {};
    std::array<bool, 2> channelClearedThisBlock {};

    std::vector<std::unique_ptr<BiquadFilter>> outputHighPassA = makeChannelBlocks<BiquadFilter> (44100.0f, 2);
    std::vector<std::unique_ptr<BiquadFilter>> outputHighPassB = makeChannelBlocks<BiquadFilter> (44100.0f, 2);
    std::vector<std::unique_ptr<PeakFilter>> boostFilters = makeChannelBlocks<PeakFilter>();
    // Built for the chain's sub-blocks at the highest factor, and decimating
    // directly: no FFT convolution is made for a path the chain never runs.
    std::vector<std::unique_ptr<Upsampler>> upsamplers = makeChannelBlocks<Upsampler> (8, 9, 32, true);
    std::vector<std::unique_ptr<Downsampler>> downsamplers =
        makeChannelBlocks<Downsampler> (8, 9, 32, true, Downsampler::Path::direct);
    std::vector<std::unique_ptr<SallenKeyFilter>> driveFilters = makeChannelBlocks<SallenKeyFilter> (44100.0f);
    std::vector<std::unique_ptr<SallenKeyFilter>> postFilters = makeChannelBlocks<SallenKeyFilter> (44100.0f);
    std::vector<std::unique_ptr<BiquadFilter>> driveHighPass = makeChannelBlocks<BiquadFilter> (44100.0f, 2);
    std::vector<std::unique_ptr<TransientShaper>> transientShapers = makeChannelBlocks<TransientShaper>();

    // One sub-block of 32 host-rate samples at the highest factor, 8.
    static constexpr int oversampledCapacity = 32 * 8;
    std::vector<std::unique_ptr<float[]>> oversampledBuffers = std::vector<std::unique_ptr<float[]>> (2);

    int subBlockSize = 32;
    std::vector<std::vector<float>> inputFifo = std::vector<std::vector<float>> (2, std::vector<float> (32, 0.0f));
    std::vector<std::vector<float>> outputBlock = std::vector<std::vector<float>> (2, std::vector<float> (32, 0.0f));
    std::vector<std::vector<float>> detectorFifo = std::vector<std::vector<float>> (2, std::vector<float> (32, 0.0f));

    DriveStage::Ramps ramps;
    DriveStage::ParameterRamp outputGain { 1.0f, 1.0f };
    float modulatedToneFilterCut = 30.0f;
    float lastOutput[2] = { 0.0f, 0.0f };

    // Each channel's values per host-rate sample for a run of the drive
    // stage. Kept here so that a run does not construct them afresh: it sets
    // every value its switches read.
    DriveStage::FrameValues frameValues[2][DriveStage::maxFrames];

    // Given at construction; each run of the drive stage passes it down.
    const FastExp::InstructionSet instructionSet;

    // Set by updateQuality for the audio thread.
    int activeFactor = 4;
    float hostRate = 44100.0f;
    float oversampledRate = 176400.0f;
    // Highest cutoff the Sallen-Key filters get: they turn unstable near
    // half the oversampled rate.
    float cutoffCeiling = 22050.0f;
    double preparedSampleRate = 44100.0;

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
