// What a project state, a preset file or the VST3 wrapper's private data costs
// to load: a real one, and crafted ones at the reader's bounds in the shapes
// that make JUCE's readers slow (see tests/support/CraftedLoads.h), and far
// past them (refused). The message thread waits for each load, so each should
// take a moment whatever the input. The "names" rows use names that no earlier
// load used, as a session of crafted states would: each goes into JUCE's
// string pool. Run: anvelora_bench --benchmark_filter=Load

#include "Constants.h"
#include "CraftedLoads.h"
#include "JucePrivateData.h"
#include "PluginProcessor.h"
#include "PresetBrowser.h"
#include "PresetXml.h"

#include <benchmark/benchmark.h>

namespace crafted = anvelora::test::crafted;

namespace
{
enum Shape
{
    real,
    referencesAtBound,
    namesAtBound,
    bytesAtBound,
    urlLevelsAtBound,
    urlQueryAtBound,
    urlAnchorAtBound,
    referencesFarPast,
    namesFarPast,
    shapes
};

const char* const shapeNames[] = {
    "real",
    "references at the bound",
    "distinct names at the bound",
    "bytes at the bound",
    "preset URL: levels and bytes at the bounds",
    "preset URL: a query of references at the bounds",
    "preset URL: an anchor of escapes at the bound",
    "2,000,000 references (10 MB)",
    "650,000 distinct names (7.8 MB)",
};

// The document of a shape; `salt` gives the names shapes names not used yet.
juce::String documentOf (Shape shape, int salt)
{
    constexpr int urlBytes = PresetXml::maxPresetUrlBytes;

    switch (shape)
    {
        case referencesAtBound:
            return crafted::withReferences (PresetXml::maxReferences, PresetXml::maxXmlBytes);
        case namesAtBound:
            return crafted::withNames (PresetXml::maxNames, PresetXml::maxXmlBytes, salt);
        case bytesAtBound:
            return crafted::ofSize (PresetXml::maxXmlBytes);
        case urlLevelsAtBound:
            return crafted::withPresetUrl (crafted::presetUrl (PresetXml::maxPresetUrlLevels, urlBytes));
        case urlQueryAtBound:
            return crafted::withPresetUrl (crafted::presetUrlWithQuery (PresetXml::maxReferences, urlBytes));
        case urlAnchorAtBound:
            return crafted::withPresetUrl ("file:///x.xml#" + crafted::run ((urlBytes - 14) / 3, "%41"));
        case referencesFarPast:
            return crafted::withReferences (2000000, 10 * 1000 * 1000);
        case namesFarPast:
            return crafted::withNames (650000, 7800 * 1000, salt);
        case real:
        case shapes:
            break;
    }
    return {};
}

// arg: the shape. Through the processor's restore, as the wrapper calls it.
void BM_StateLoad (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    AnveloraAudioProcessor processor;
    juce::MemoryBlock realState;
    processor.getStateInformation (realState);
    auto blob = shape == real ? realState : crafted::stateBlob (documentOf (shape, 0));
    int salt = 0, accepted = 0;

    for (auto _ : state)
    {
        if (shape == namesAtBound)
        {
            state.PauseTiming();
            blob = crafted::stateBlob (documentOf (shape, ++salt));
            state.ResumeTiming();
        }

        accepted += processor.restoreState (blob.getData(), (int) blob.getSize()) ? 1 : 0;
    }

    state.SetLabel (shapeNames[shape]);
    state.counters["accepted"] = benchmark::Counter (accepted, benchmark::Counter::kAvgIterations);
}

// arg: the shape. A preset file read and applied, as a choice in the menu
// (and every instance's initial preset) does.
void BM_PresetLoad (benchmark::State& state)
{
    const auto shape = (Shape) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    AnveloraAudioProcessor processor;
    const auto folder = juce::File::createTempFile ("anvelora-bench");
    folder.createDirectory();
    const auto file = folder.getChildFile ("preset.xml");
    const auto realPreset = juce::File (ANVELORA_PRESETS_DIR).getChildFile ("Factory/Tube/Tube Warmth_2.xml");
    if (shape != real)
        file.replaceWithText (documentOf (shape, 0));
    int salt = 0, accepted = 0;

    for (auto _ : state)
    {
        if (shape == namesAtBound)
        {
            state.PauseTiming();
            file.replaceWithText (documentOf (shape, ++salt));
            state.ResumeTiming();
        }

        accepted += processor.loadPreset (juce::URL (shape == real ? realPreset : file), false) ? 1 : 0;
    }

    folder.deleteRecursively();
    state.SetLabel (shapeNames[shape]);
    state.counters["accepted"] = benchmark::Counter (accepted, benchmark::Counter::kAvgIterations);
}

// arg: 0 the private data JUCE writes, 1 the most names and bytes within the
// bounds, 2 a million properties (10 MB). Read as the wrapper reads it.
void BM_PrivateDataLoad (benchmark::State& state)
{
    const auto which = state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    int salt = 0, bypassed = 0;

    auto data = which == 0 ? crafted::privateDataAsJuceWrites (true) : crafted::privateData (1000000);

    for (auto _ : state)
    {
        if (which == 1)
        {
            state.PauseTiming();
            data = crafted::privateData (JucePrivateData::maxNames - 1, JucePrivateData::maxBytes, ++salt);
            state.ResumeTiming();
        }

        bypassed += JucePrivateData::readBypass (data.data(), data.size()).value_or (false) ? 1 : 0;
    }

    state.SetLabel (which == 0 ? "JUCE's own" : which == 1 ? "names and bytes at the bounds" : "1,000,000 properties");
    state.counters["read"] = benchmark::Counter (bypassed, benchmark::Counter::kAvgIterations);
}

// arg: the shape of a state's preset URL. The editor's preset menu finds the
// preset the URL names when it opens and after every load; it reads the
// user's preset folders and settings, as the plug-in does.
void BM_PresetShown (benchmark::State& state)
{
    using crafted::presetUrl;
    constexpr int bytes = PresetXml::maxPresetUrlBytes, levels = PresetXml::maxPresetUrlLevels;
    const auto which = state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    AnveloraAudioProcessor processor;
    PresetBrowser browser (processor.presetURL);

    juce::String longestPath; // PATH_MAX, a level for every two bytes
    while (longestPath.getNumBytesAsUTF8() < 4094)
        longestPath << "/a";

    const juce::String urls[] = {
        processor.presetURL.toString (false),
        juce::URL (juce::File (longestPath)).toString (false),
        presetUrl (levels, bytes),
        presetUrl (levels, bytes, "/"),
        presetUrl (levels, bytes, "a%2F"),
        presetUrl (levels, bytes, "/.."),
        "file:///" + juce::String::repeatedString ("%C3%A9", (bytes - 8) / 6),
    };
    const char* const labels[] = {
        "real",           "the longest path", "levels at the bound",           "empty levels",
        "escaped levels", "levels \"..\"",    "one level, every byte escaped",
    };
    const juce::URL url (urls[which]);

    for (auto _ : state)
        browser.showPreset (url);

    state.SetLabel (labels[which]);
}

// The editor's preset menu built anew, as when the editor opens: both preset
// folders listed and each preset file read. Over the repository's factory
// presets, copied into the factory folder for the run when it has none.
void BM_PresetMenuBuilt (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File factory (factoryPresetsPath);
    const bool installed =
        ! factory.isDirectory() && juce::File (ANVELORA_PRESETS_DIR).getChildFile ("Factory").copyDirectoryTo (factory);
    AnveloraAudioProcessor processor;
    PresetBrowser browser (processor.presetURL);

    for (auto _ : state)
        browser.refreshPresetList (true);

    if (installed)
        factory.deleteRecursively();
}
} // namespace

BENCHMARK (BM_PresetMenuBuilt)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetShown)->DenseRange (0, 6)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_StateLoad)->DenseRange (0, shapes - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetLoad)->DenseRange (0, shapes - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PrivateDataLoad)->DenseRange (0, 2)->Unit (benchmark::kMillisecond);
