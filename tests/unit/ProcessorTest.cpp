// The processor's simple answers, bus layouts, quality selection and transport flag.

#include "PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

// Converts a plain value to the parameter's normalised 0..1 form through its own range before
// setting it, so the tests can name quality choices as 0 and 1 and have the host notified as in a
// session.
void setPlain (juce::RangedAudioParameter* p, float plain)
{
    p->setValueNotifyingHost (p->convertTo0to1 (plain));
}

// A play head whose answer is whatever the test stores in position; an empty Optional stands for a
// host that has a play head but reports no position.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Hands back a copy of the stored Optional on every call, so each block sees the same answer.
    juce::Optional<PositionInfo> getPosition() const override { return position; }
    juce::Optional<PositionInfo> position;
};
} // namespace

TEST (Processor, SimpleAnswers)
{
    // A fresh instance with no preparation: these answers must not depend on prepareToPlay.
    AnveloraAudioProcessor p;
    EXPECT_EQ (p.getName(), "Anvelora");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBypassParameter(), nullptr);
}

TEST (Processor, BusesAreInputOutputAndSidechainInStereo)
{
    AnveloraAudioProcessor p;
    // Two input buses, the main input at index 0 and the side-chain at index 1, with one output
    // bus.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    // Every bus defaults to stereo and is enabled, so a host that takes the defaults gets four
    // input and two output channels.
    for (auto* bus : { p.getBus (true, 0), p.getBus (false, 0), p.getBus (true, 1) })
    {
        EXPECT_EQ (bus->getDefaultLayout(), Set::stereo());
        EXPECT_TRUE (bus->isEnabledByDefault());
    }
}

TEST (Processor, BusLayoutSupport)
{
    struct Row
    {
        Set in, out, sidechain;
        bool supported;
    };
    // Main input and output must match and be mono or stereo; the side-chain may be stereo,
    // disabled or 5.1 without changing the answer, while disabled mains or LCR are refused.
    const Row rows[] = {
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::create5point1(), true },
        { Set::mono(), Set::stereo(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), Set::stereo(), false },
        { Set::createLCR(), Set::createLCR(), Set::stereo(), false },
    };
    AnveloraAudioProcessor p;
    for (const auto& row : rows)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The side-chain goes second because it is input bus 1.
        layout.inputBuses = { row.in, row.sidechain };
        layout.outputBuses = { row.out };
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), row.supported)
            << row.in.getDescription() << " -> " << row.out.getDescription() << ", side-chain "
            << row.sidechain.getDescription();
    }
}

TEST (Processor, OversamplingFactorFollowsQualityRateAndMode)
{
    struct Row
    {
        double rate;
        int playback, render;
        bool offline;
        int factor;
    };
    // Traced from the rows: playback quality 1 gives 8 at 44.1, 48 and 88.2 kHz but 4 at 96 kHz
    // and above, and quality 0 gives 4. Offline, the render quality decides instead, so 44.1 kHz
    // with playback 1 and render 0 offline gives 4, while render 1 is ignored in real time.
    const Row rows[] = {
        { 44100, 0, 0, false, 4 }, { 44100, 1, 0, false, 8 }, { 48000, 1, 0, false, 8 },
        { 88200, 1, 0, false, 8 }, { 96000, 1, 0, false, 4 }, { 192000, 1, 1, false, 4 },
        { 44100, 0, 1, true, 8 },  { 44100, 1, 0, true, 4 },  { 48000, 0, 1, false, 4 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, playback " + juce::String (row.playback) + ", render "
                      + juce::String (row.render) + (row.offline ? ", offline" : ", real time"));
        AnveloraAudioProcessor p;
        // Checked on each fresh instance before any preparation, so the starting value does not
        // depend on the row.
        EXPECT_EQ (p.oversamplingFactor.load(), 4) << "after construction";
        setPlain (p.playbackQParam, (float) row.playback);
        setPlain (p.renderQParam, (float) row.render);
        // Quality and mode are set before prepareToPlay, and the factor is read only after it.
        p.setNonRealtime (row.offline);
        p.setRateAndBufferSizeDetails (row.rate, 256);
        p.prepareToPlay (row.rate, 256);
        EXPECT_EQ (p.oversamplingFactor.load(), row.factor);
    }
}

TEST (Processor, TransportFlagFollowsTheLastBlock)
{
    using Position = juce::AudioPlayHead::PositionInfo;
    auto position = [] (bool playing, bool recording, bool looping)
    {
        Position info;
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        info.setIsLooping (looping);
        return juce::Optional<Position> (info);
    };
    struct Row
    {
        const char* name;
        bool hasPlayHead;
        juce::Optional<Position> position;
        int stopped;
    };
    // Looping alone counts as not stopped; only a missing play head, a missing position or a
    // position that neither plays, records nor loops reads as stopped (1).
    const Row rows[] = {
        { "no play head", false, {}, 1 },
        { "no position", true, {}, 1 },
        { "stopped", true, position (false, false, false), 1 },
        { "playing", true, position (true, false, false), 0 },
        { "recording", true, position (false, true, false), 0 },
        { "stopped with loop mode on", true, position (false, false, true), 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AnveloraAudioProcessor p;
        p.prepareToPlay (44100, 64);
        FakePlayHead playHead;
        playHead.position = row.position;
        p.setPlayHead (row.hasPlayHead ? &playHead : nullptr);

        // Reports stopped before any block, whatever the play head would say.
        EXPECT_EQ (p.isTransportStopped(), 1) << "before any block";
        // Four channels cover the stereo main input and the stereo side-chain.
        juce::AudioBuffer<float> buffer (4, 64);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        // The check comes after both processBlock and updateTransportState, so the flag reflects
        // the last block's play head answer.
        p.updateTransportState();
        EXPECT_EQ (p.isTransportStopped(), row.stopped);
        // Detaches the play head before FakePlayHead leaves scope at the end of the iteration, so
        // the processor keeps no pointer to a destroyed object.
        p.setPlayHead (nullptr);
    }
}

// Hosts log a plug-in's standard output: an instance keeps quiet through its
// whole life, quality switches included.
TEST (Processor, WritesNothingOnStandardOutput)
{
    ::testing::internal::CaptureStdout();
    {
        // Construction, preparation, processing, release and destruction all happen inside the
        // capture, so output from any of them would fail the test.
        AnveloraAudioProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, 512);
        p.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> buffer (4, 512);
        buffer.clear();
        juce::MidiBuffer midi;

        // Going from quality 1 to 0 between blocks exercises a quality switch while processing.
        for (const float quality : { 1.0f, 0.0f })
        {
            setPlain (p.playbackQParam, quality);
            p.processBlock (buffer, midi);
        }

        // The closing brace that follows also destroys the instance before the captured text is
        // read.
        p.releaseResources();
    }
    EXPECT_EQ (::testing::internal::GetCapturedStdout(), "");
}
