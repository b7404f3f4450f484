// The whole plug-in's cost through processBlock, stereo, as "x real time" and
// as % of one core, from the CPU time of the processing thread (wall-clock
// time reads high while other work shares the machine). Run: scripts/bench.sh
// (or anvelora_bench --benchmark_filter=Plugin).

#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>

namespace
{
// The repository's copy of the initial preset, found from the build tree (or
// the checkout the binary was built from), so that the numbers do not depend
// on what is installed in the user's folder.
juce::File initialPresetFile()
{
    const char* relative = "Factory/Tube/Tube Warmth_2.xml";
    auto dir = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    for (int up = 0; up < 4; ++up, dir = dir.getParentDirectory())
    {
        const auto file = dir.getChildFile ("presets").getChildFile (relative);

        if (file.existsAsFile())
            return file;
    }

    return juce::File (ANVELORA_PRESETS_DIR).getChildFile (relative);
}

void setPlain (AnveloraAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

// The settings measured: the initial preset; "x2" with the post filter; and
// the tube model with "x2", the post filter and feedback 0.5 (the per-sample
// recursion).
enum Setting
{
    initial = 0,
    x2PostFilter = 1,
    tubeFeedback = 2,
    // The transistor model with "x2" and the post filter; and with "Alt." and
    // feedback 0.5 as well.
    transistorX2 = 3,
    transistorFeedback = 4
};

const char* settingName (int setting)
{
    switch (setting)
    {
        case x2PostFilter:
            return "x2 + post filter";
        case tubeFeedback:
            return "tube, x2, post filter, feedback 0.5";
        case transistorX2:
            return "transistor, x2 + post filter";
        case transistorFeedback:
            return "transistor, Alt., x2, post filter, feedback 0.5";
        default:
            return "initial preset";
    }
}

// args: sample rate, playback quality, block size, setting.
void BM_Plugin (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const int quality = static_cast<int> (state.range (1));
    const int blockSize = static_cast<int> (state.range (2));
    const int setting = static_cast<int> (state.range (3));

    juce::ScopedJuceInitialiser_GUI juce;
    AnveloraAudioProcessor processor;

    // Without the preset every setting would silently measure other sounds.
    if (const auto preset = initialPresetFile(); preset.existsAsFile())
    {
        processor.loadPreset (juce::URL (preset), false);
    }
    else
    {
        state.SkipWithError ("the initial preset was not found");
        return;
    }

    namespace ID = ParameterIDs;
    setPlain (processor, ID::playbackQ, static_cast<float> (quality));

    if (setting != initial)
    {
        setPlain (processor, ID::x2, 1.0f);
        setPlain (processor, ID::toneFilterOnOff, 1.0f);
        setPlain (processor, ID::toneFilterCut, 3000.0f);
        setPlain (processor, ID::toneFilterRes, 0.5f);
    }

    if (setting == tubeFeedback)
    {
        setPlain (processor, ID::driveModel, 1.0f);
        setPlain (processor, ID::feedback, 0.5f);
    }

    if (setting == transistorX2 || setting == transistorFeedback)
        setPlain (processor, ID::driveModel, 0.0f);

    if (setting == transistorFeedback)
    {
        setPlain (processor, ID::enablePuncher2, 1.0f);
        setPlain (processor, ID::feedback, 0.5f);
    }

    processor.setNonRealtime (false);
    processor.setRateAndBufferSizeDetails (rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    // One second of a sine with noise, looped.
    const int length = static_cast<int> (rate);
    juce::AudioBuffer<float> input (2, length);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> noise (-0.05f, 0.05f);

    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < 2; ++ch)
            input.setSample (ch, i,
                             0.4f * std::sin (6.2831853f * 220.0f * static_cast<float> (i) / static_cast<float> (rate))
                                 + noise (random));

    juce::AudioBuffer<float> block (4, blockSize);
    block.clear();
    juce::MidiBuffer midi;
    int position = 0;
    std::int64_t samples = 0;
    const double start = threadCpuSeconds();

    for (auto _ : state)
    {
        if (position + blockSize > length)
            position = 0;

        block.copyFrom (0, 0, input, 0, position, blockSize);
        block.copyFrom (1, 0, input, 1, position, blockSize);
        processor.processBlock (block, midi);
        benchmark::DoNotOptimize (block.getReadPointer (0));
        position += blockSize;
        samples += blockSize;
    }

    const double elapsed = threadCpuSeconds() - start;
    const double audioSeconds = static_cast<double> (samples) / rate;
    state.counters["x_real_time"] = audioSeconds / elapsed;
    state.counters["core_pct"] = 100.0 * elapsed / audioSeconds;
    state.SetLabel (juce::String (rate / 1000.0, 1).toStdString() + " kHz, " + (quality == 1 ? "HQ" : "4x") + ", block "
                    + std::to_string (blockSize) + ", " + settingName (setting) + ", factor "
                    + std::to_string (processor.oversamplingFactor.load()));
}

void pluginArguments (benchmark::internal::Benchmark* b)
{
    for (const int setting : { initial, x2PostFilter, tubeFeedback, transistorX2, transistorFeedback })
        for (const int rate : { 44100, 48000, 96000 })
            for (const int quality : { 0, 1 })
                for (const int block : { 32, 128, 512 })
                    b->Args ({ rate, quality, block, setting });
}

BENCHMARK (BM_Plugin)
    ->Apply (pluginArguments)
    ->ArgNames ({ "rate", "hq", "block", "setting" })
    ->Unit (benchmark::kMicrosecond);
} // namespace
