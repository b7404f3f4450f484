// What an instance costs before it processes anything: resident memory and
// creation time per instance (N instances created side by side, as a session
// loads them), and the work of a quality switch (updateQuality, which the
// audio thread runs when the playback quality changes). CPU times are of this
// thread, so other work on the machine does not inflate them.
// Run: anvelora_bench --benchmark_filter=Instance

#include "ParameterLayout.h"
#include "PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace
{
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

double residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE));
}

// arg: number of instances.
void BM_Instances (benchmark::State& state)
{
    const int count = static_cast<int> (state.range (0));
    juce::ScopedJuceInitialiser_GUI juce;

    // One instance first, so that what every instance shares (JUCE's
    // singletons, FFTW's tables) is not counted per instance.
    auto warmUp = std::make_unique<AnveloraAudioProcessor>();

    double perInstanceBytes = 0.0, perInstanceSeconds = 0.0, switchSeconds = 0.0;

    for (auto _ : state)
    {
        std::vector<std::unique_ptr<AnveloraAudioProcessor>> instances;
        instances.reserve (static_cast<std::size_t> (count));
        const double rssBefore = residentBytes();
        const double cpuBefore = threadCpuSeconds();

        for (int i = 0; i < count; ++i)
        {
            instances.push_back (std::make_unique<AnveloraAudioProcessor>());
            instances.back()->setRateAndBufferSizeDetails (48000.0, 512);
            instances.back()->prepareToPlay (48000.0, 512);
        }

        perInstanceSeconds = (threadCpuSeconds() - cpuBefore) / count;
        perInstanceBytes = (residentBytes() - rssBefore) / count;

        // Quality switches back and forth on one prepared instance.
        auto& processor = *instances.front();
        auto* quality = processor.apvts.getParameter (ParameterIDs::playbackQ);
        constexpr int switches = 40;
        const double switchStart = threadCpuSeconds();

        for (int i = 0; i < switches; ++i)
        {
            quality->setValueNotifyingHost (i % 2 == 0 ? 1.0f : 0.0f);
            processor.updateQuality();
        }

        switchSeconds = (threadCpuSeconds() - switchStart) / switches;
        benchmark::DoNotOptimize (instances.data());
    }

    state.counters["rss_MiB_per_instance"] = perInstanceBytes / (1024.0 * 1024.0);
    state.counters["create_ms_per_instance"] = 1000.0 * perInstanceSeconds;
    state.counters["quality_switch_us"] = 1e6 * switchSeconds;
}
} // namespace

BENCHMARK (BM_Instances)->Arg (16)->Iterations (1)->Unit (benchmark::kMillisecond);
