// anvelora-host: a small command-line VST3 host for tests and demos. It loads a
// VST3 bundle by path the way a DAW does (the bundle's own factory, JUCE's VST3
// hosting on a real message thread), prints what the host sees, sets
// parameters, renders audio to WAV and saves or restores the state.

#include "AudioThreadAllocations.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

namespace
{
// Printed alone for --help, and appended to the messages for unknown options and a missing
// --plugin.
const char* usage = R"(usage: anvelora-host --plugin BUNDLE.vst3 [options]
  --info                     print factory, classes, buses, parameters, latency, tail
  --state-in FILE            restore the state from FILE before anything else
  --set ID=VALUE             set a parameter's normalised value; ID is the host's parameter
                             ID, its name or its index (repeatable)
  --render OUT.wav           render audio to a 32-bit float WAV file
    --in IN.wav              ... from this file, or
    --signal sine|noise|drums  ... from a generated signal (default sine)
    --seconds S              length of a generated signal (default 2)
    --frequency HZ           sine frequency (default 220)
    --level DB               peak level of the generated signal (default -6)
    --sidechain none|copy|signal  side-chain input (default none)
    --rate HZ                sample rate (default 48000, or the input file's)
    --block N | random:MAX[:SEED]  block size, fixed or random 1..MAX (default 512)
    --offline                render in offline (non-real-time) mode
    --write-input IN.wav     also write the input it renders from
    --at S:ACTION            at S seconds into the render, between blocks: "offline" or
                             "realtime" switches the processing mode without preparing
                             again (as hosts do for an export), ID=VALUE sets a parameter
                             (repeatable)
    --bursts                 put bursts of NaN, +-inf and +-3e38 into the input
    --no-sidechain-bus       disable the side-chain bus instead of enabling every bus
    --count-allocations      count heap allocations and frees on the audio thread during
                             process calls and print them, and apart a known allocation
                             inside the bundle made first on that thread
  --state-out FILE           save the state to FILE at the end
  --component-state-out FILE save the plug-in's own VST3 component state (IComponent::getState)
  --print-values             print every parameter's value and text at the end
  --editor-snapshot OUT.png  open the editor in a window, grab it from the X server into a PNG
                             and print its size and how many colours it shows
  --two-editors              open the editors of two instances, close the first and check
                             that the second still repaints and takes a click
    --click X,Y              where to click in the editor (default 667,35)
    --watch ID               the parameter that the click changes (default "PF On/Off")
  --fuzz-states BLOBS        load each state of BLOBS (4-byte little-endian length, then the
                             bytes; the first is the baseline loaded before each of the
                             others) as the plug-in's VST3 component state, then prepare and
                             play a few blocks; prints one line per state
    --fuzz-out FILE          write the component state after each load to FILE (same format)
    --editor-scale S         ... asking the plug-in to draw at content scale S, as a HiDPI host
                             does (VST3 IPlugViewContentScaleSupport; default 1)
  --editor-idle SECONDS      benchmark: run with the editor open and then closed, the transport
                             stopped, for SECONDS each; print the process CPU time of both
)";

// The defaults match the usage text. rate 0 means none was given (render then uses the input
// file's rate or 48000), randomMax 0 means fixed blocks, and editorIdleSeconds 0 skips the idle
// benchmark.
struct Options
{
    juce::String plugin, stateIn, stateOut, render, inFile, writeInput, signal = "sine", sidechain = "none";
    juce::String editorSnapshot, componentStateOut, fuzzStates, fuzzOut, watch = "PF On/Off";
    juce::StringArray sets, actions;
    double editorScale = 1.0, editorIdleSeconds = 0.0;
    int clickX = 667, clickY = 35;
    bool bursts = false, noSidechainBus = false, countAllocations = false, twoEditors = false;
    double seconds = 2.0, frequency = 220.0, levelDb = -6.0, rate = 0.0;
    int block = 512, randomMax = 0;
    unsigned seed = 1;
    bool info = false, offline = false, printValues = false;
};

// std::_Exit ends the process without running destructors or atexit handlers and without flushing
// stdio, so stderr is flushed by hand. Exit code 2 sets failures apart from --help's 0.
// [[noreturn]] is what lets findParameter end without a return.
[[noreturn]] void fail (const juce::String& message)
{
    std::fprintf (stderr, "anvelora-host: %s\n", message.toRawUTF8());
    std::fflush (stderr);
    std::_Exit (2);
}

// Options may come in any order. A repeated single-value option keeps its last value, while --set
// and --at collect every occurrence in command-line order.
Options parse (int argc, char** argv)
{
    Options o;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Consumes the following argument by advancing i, so the outer loop skips it. It fails
        // when the option is last.
        auto next = [&]() -> juce::String
        {
            if (i + 1 >= argc)
                fail ("missing value after " + arg);
            return juce::String (argv[++i]);
        };

        if (arg == "--plugin")
            o.plugin = next();
        else if (arg == "--info")
            o.info = true;
        else if (arg == "--state-in")
            o.stateIn = next();
        else if (arg == "--state-out")
            o.stateOut = next();
        else if (arg == "--component-state-out")
            o.componentStateOut = next();
        else if (arg == "--editor-snapshot")
            o.editorSnapshot = next();
        else if (arg == "--editor-scale")
            o.editorScale = next().getDoubleValue();
        else if (arg == "--editor-idle")
            o.editorIdleSeconds = next().getDoubleValue();
        else if (arg == "--set")
            o.sets.add (next());
        else if (arg == "--render")
            o.render = next();
        else if (arg == "--in")
            o.inFile = next();
        else if (arg == "--write-input")
            o.writeInput = next();
        else if (arg == "--signal")
            o.signal = next();
        else if (arg == "--seconds")
            o.seconds = next().getDoubleValue();
        else if (arg == "--frequency")
            o.frequency = next().getDoubleValue();
        else if (arg == "--level")
            o.levelDb = next().getDoubleValue();
        else if (arg == "--sidechain")
            o.sidechain = next();
        else if (arg == "--rate")
            o.rate = next().getDoubleValue();
        else if (arg == "--offline")
            o.offline = true;
        else if (arg == "--print-values")
            o.printValues = true;
        else if (arg == "--at")
            o.actions.add (next());
        else if (arg == "--bursts")
            o.bursts = true;
        else if (arg == "--no-sidechain-bus")
            o.noSidechainBus = true;
        else if (arg == "--count-allocations")
            o.countAllocations = true;
        else if (arg == "--two-editors")
            o.twoEditors = true;
        else if (arg == "--watch")
            o.watch = next();
        else if (arg == "--fuzz-states")
            o.fuzzStates = next();
        else if (arg == "--fuzz-out")
            o.fuzzOut = next();
        else if (arg == "--click")
        {
            const auto value = next();
            // "--click 10,20" gives 10 and 20. Without a comma, the whole value becomes X and the
            // empty remainder gives Y = 0.
            o.clickX = value.upToFirstOccurrenceOf (",", false, false).getIntValue();
            o.clickY = value.fromFirstOccurrenceOf (",", false, false).getIntValue();
        }
        else if (arg == "--block")
        {
            const auto value = next();
            // "random:64:7" splits into random, 64 and 7, giving randomMax 64 and seed 7. The same
            // seed also drives the noise signal, the drums and the fuzz input.
            if (value.startsWith ("random:"))
            {
                juce::StringArray parts;
                parts.addTokens (value, ":", {});
                o.randomMax = parts[1].getIntValue();
                if (parts.size() > 2)
                    o.seed = (unsigned) parts[2].getLargeIntValue();
                if (o.randomMax < 1)
                    fail ("bad random block size: " + value);
            }
            else
            {
                // getIntValue yields 0 for text that is not a number, so "--block abc" fails here
                // too.
                o.block = value.getIntValue();
                if (o.block < 1)
                    fail ("bad block size: " + value);
            }
        }
        else if (arg == "--help" || arg == "-h")
        {
            std::fputs (usage, stdout);
            std::exit (0);
        }
        else
            fail ("unknown option " + arg + "\n" + usage);
    }

    // Checked only after every argument is read, so --help anywhere still wins.
    if (o.plugin.isEmpty())
        fail (juce::String ("no --plugin given\n") + usage);

    return o;
}

// Prints the 16 bytes as four groups of eight hex digits, then the bytes again as ASCII with '.'
// for unprintable ones. For example, 41 42 43 44 shows as 41424344 and ABCD.
juce::String formatClassId (const Steinberg::TUID cid)
{
    juce::String words, ascii;
    for (int w = 0; w < 4; ++w)
    {
        juce::String word;
        for (int b = 0; b < 4; ++b)
        {
            const auto byte = (juce::uint8) cid[w * 4 + b];
            word << juce::String::toHexString ((int) byte).paddedLeft ('0', 2).toUpperCase();
            ascii << ((byte >= 32 && byte < 127) ? juce::String::charToString ((juce::juce_wchar) byte) : ".");
        }
        words << (w > 0 ? " " : "") << word;
    }
    return words + " (" + ascii + ")";
}

// Reads the factory straight from the bundle's shared object, as a DAW's
// scanner does, to show what JUCE's hosting layer does not expose.
void printFactory (const juce::File& bundle)
{
    // Only the x86_64 Linux layout is looked up: "Foo.vst3" leads to Contents/x86_64-linux/Foo.so.
    const auto so =
        bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
    // RTLD_LOCAL keeps the bundle's symbols out of the global namespace. This handle is separate
    // from the one JUCE opens later and is closed before then.
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        fail ("cannot open " + so.getFullPathName());

    using GetFactory = Steinberg::IPluginFactory* (*) ();
    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    auto entry = reinterpret_cast<ModuleEntry> (dlsym (handle, "ModuleEntry"));
    auto exitFn = reinterpret_cast<ModuleExit> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
    std::printf ("entry points: GetPluginFactory %s, ModuleEntry %s, ModuleExit %s\n", getFactory ? "yes" : "no",
                 entry ? "yes" : "no", exitFn ? "yes" : "no");
    if (getFactory == nullptr)
        fail ("no GetPluginFactory in " + so.getFullPathName());
    // ModuleEntry gets the handle before the factory is asked for, and ModuleExit is paired with
    // it before dlclose.
    if (entry != nullptr)
        entry (handle);

    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo info {};
        factory->getFactoryInfo (&info);
        std::printf ("factory: vendor \"%s\" url \"%s\" email \"%s\" flags %d\n", info.vendor, info.url, info.email,
                     (int) info.flags);

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // If the factory lacks IPluginFactory2, factory2 stays null and each class falls back to
        // the basic PClassInfo. A successful query adds a reference, which is released below.
        factory->queryInterface (Steinberg::IPluginFactory2_iid, reinterpret_cast<void**> (&factory2));

        const auto count = factory->countClasses();
        std::printf ("classes: %d\n", (int) count);
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::PClassInfo2 info2 {};
            if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == Steinberg::kResultOk)
            {
                std::printf ("class %d: name \"%s\" category \"%s\" subcategories \"%s\" version \"%s\" sdk \"%s\" "
                             "cardinality %d id %s\n",
                             (int) i, info2.name, info2.category, info2.subCategories, info2.version, info2.sdkVersion,
                             (int) info2.cardinality, formatClassId (info2.cid).toRawUTF8());
            }
            else
            {
                Steinberg::PClassInfo basic {};
                factory->getClassInfo (i, &basic);
                std::printf ("class %d: name \"%s\" category \"%s\" id %s\n", (int) i, basic.name, basic.category,
                             formatClassId (basic.cid).toRawUTF8());
            }
        }

        if (factory2 != nullptr)
            factory2->release();
        factory->release();
    }

    if (exitFn != nullptr)
        exitFn();
    dlclose (handle);
}

// VST3 parameters report their host-side ID. Any other parameter falls back to its index as text.
juce::String parameterId (juce::AudioProcessorParameter* p)
{
    if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (p))
        return hosted->getParameterID();
    return juce::String (p->getParameterIndex());
}

void printInfo (juce::AudioPluginInstance& plugin, const juce::PluginDescription& description)
{
    std::printf ("plugin: name \"%s\" vendor \"%s\" version \"%s\" category \"%s\" format \"%s\"\n",
                 description.name.toRawUTF8(), description.manufacturerName.toRawUTF8(),
                 description.version.toRawUTF8(), description.category.toRawUTF8(),
                 description.pluginFormatName.toRawUTF8());

    for (const bool isInput : { true, false })
        for (int i = 0; i < plugin.getBusCount (isInput); ++i)
        {
            auto* bus = plugin.getBus (isInput, i);
            // "default" is the channel count of the bus's default layout. "channels" is its
            // current count.
            std::printf ("bus: %s %d \"%s\" channels %d default %d enabled %d\n", isInput ? "input" : "output", i,
                         bus->getName().toRawUTF8(), bus->getNumberOfChannels(), bus->getDefaultLayout().size(),
                         bus->isEnabled() ? 1 : 0);
        }

    std::printf ("latency: %d samples\n", plugin.getLatencySamples());
    std::printf ("tail: %g seconds\n", plugin.getTailLengthSeconds());
    // Only program 0's name is shown.
    std::printf ("programs: %d \"%s\"\n", plugin.getNumPrograms(), plugin.getProgramName (0).toRawUTF8());
    std::printf ("editor: %s\n", plugin.hasEditor() ? "yes" : "no");

    const auto& params = plugin.getParameters();
    std::printf ("parameters: %d\n", params.size());
    for (auto* p : params)
        std::printf ("parameter %d: id \"%s\" name \"%s\" default %.9g value %.9g text \"%s\" automatable %d\n",
                     p->getParameterIndex(), parameterId (p).toRawUTF8(), p->getName (100).toRawUTF8(),
                     (double) p->getDefaultValue(), (double) p->getValue(), p->getText (p->getValue(), 100).toRawUTF8(),
                     p->isAutomatable() ? 1 : 0);
}

void printValues (juce::AudioPluginInstance& plugin)
{
    for (auto* p : plugin.getParameters())
        std::printf ("value %s %.9g \"%s\"\n", parameterId (p).toRawUTF8(), (double) p->getValue(),
                     p->getText (p->getValue(), 100).toRawUTF8());
}

// Tries each parameter in order and returns the first whose ID, name (up to 100 characters) or
// index equals the text. A name that equals another parameter's ID therefore finds whichever comes
// first.
juce::AudioProcessorParameter& findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    for (auto* p : plugin.getParameters())
        if (parameterId (p) == id || p->getName (100) == id || juce::String (p->getParameterIndex()) == id)
            return *p;

    fail ("no parameter " + id);
}

void setParameter (juce::AudioPluginInstance& plugin, const juce::String& assignment)
{
    // Splits at the first '=': "Drive=0.5" sets "Drive" to 0.5. Text without '=' is taken whole as
    // the ID and sets 0.
    auto& p = findParameter (plugin, assignment.upToFirstOccurrenceOf ("=", false, false));
    // The change is bracketed as one gesture, the way a host writes automation.
    p.beginChangeGesture();
    p.setValueNotifyingHost (assignment.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
    p.endChangeGesture();
}

// A generated stereo test signal.
juce::AudioBuffer<float> generate (const Options& o, double rate)
{
    // At least one sample: 2 s at 48000 Hz gives 96000 samples.
    const auto length = juce::jmax (1, (int) std::lround (o.seconds * rate));
    // -6 dB is a gain of about 0.501, applied to a signal whose own peak is 1.
    const auto gain = (float) juce::Decibels::decibelsToGain (o.levelDb);
    juce::AudioBuffer<float> buffer (2, length);
    // Seeded from --block's seed, so noise and drums repeat from run to run.
    std::mt19937 random (o.seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        float left = 0.0f, right = 0.0f;

        if (o.signal == "sine")
            left = right = (float) std::sin (juce::MathConstants<double>::twoPi * o.frequency * t);
        else if (o.signal == "noise")
        {
            left = uniform (random);
            right = uniform (random);
        }
        else if (o.signal == "drums")
        {
            // A kick on every beat at 120 BPM and a snare-like noise burst on the off-beats.
            const double beat = 0.5, pos = std::fmod (t, beat);
            // True in the second half of each one-second pair of beats.
            const bool offBeat = std::fmod (t, 2 * beat) >= beat;
            // The phase's rate is 50 + 180·exp(-30·pos) cycles per second, so each kick sweeps
            // from 230 Hz down towards 50 Hz.
            const double kickPhase =
                juce::MathConstants<double>::twoPi * (50.0 * pos + 6.0 * (1.0 - std::exp (-pos * 30.0)));
            const float kick = (float) (std::sin (kickPhase) * std::exp (-pos * 9.0));
            // Noise samples are drawn only on off-beats, so the random sequence depends on where
            // the off-beats fall.
            const float snare = offBeat ? (float) (0.7 * std::exp (-pos * 25.0)) * uniform (random) : 0.0f;
            left = right = 0.8f * kick + snare;
        }
        else
            fail ("unknown signal " + o.signal);

        buffer.setSample (0, i, gain * left);
        buffer.setSample (1, i, gain * right);
    }

    return buffer;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& rate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        fail ("cannot read " + file.getFullPathName());

    // The buffer is always two channels, whatever the file holds. Lengths are taken as int.
    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    rate = reader->sampleRate;
    return buffer;
}

void writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    // createOutputStream writes after any content already in the file, so the old file is deleted
    // first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream().release());
    if (stream == nullptr)
        fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) buffer.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        fail ("cannot write " + file.getFullPathName());
    // On success the writer owns the stream, so the unique_ptr lets it go. The writer's
    // destructor, at the end of this function, finishes the file.
    stream.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

// Bursts of values that no audio should hold, every 0.3 s for 100 samples.
void addBursts (juce::AudioBuffer<float>& buffer, double rate)
{
    const float values[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 3e38f, -3e38f };
    // At 48000 Hz the period is 14400 samples and the first burst starts at 7200.
    const auto period = (int) (0.3 * rate);

    for (int start = period / 2, n = 0; start < buffer.getNumSamples(); start += period, ++n)
        for (int i = start; i < juce::jmin (start + 100, buffer.getNumSamples()); ++i)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, values[(n + ch) % 5]);
}

// Something the audio thread does between two blocks, at a sample position.
struct Action
{
    int position = 0;
    juce::String what;
};

// "1.5:offline" at 48000 Hz gives position 72000. The split is at the first ':', so "1:Mix=0.5"
// keeps its '='.
std::vector<Action> parseActions (const Options& o, double rate)
{
    std::vector<Action> actions;
    for (const auto& a : o.actions)
    {
        if (! a.containsChar (':'))
            fail ("bad --at " + a);
        actions.push_back ({ (int) std::lround (a.upToFirstOccurrenceOf (":", false, false).getDoubleValue() * rate),
                             a.fromFirstOccurrenceOf (":", false, false) });
    }
    // stable_sort keeps actions at the same position in command-line order.
    std::stable_sort (actions.begin(), actions.end(),
                      [] (const auto& x, const auto& y) { return x.position < y.position; });
    return actions;
}

void render (juce::AudioPluginInstance& plugin, const Options& o)
{
    // The rate comes from --rate if given, else from the input file, else 48000.
    double rate = o.rate > 0 ? o.rate : 48000.0;
    juce::AudioBuffer<float> input;
    if (o.inFile.isNotEmpty())
    {
        double fileRate = 0;
        input = readWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.inFile), fileRate);
        if (o.rate <= 0)
            rate = fileRate;
    }
    else
        input = generate (o, rate);

    if (o.bursts)
        addBursts (input, rate);

    if (o.writeInput.isNotEmpty())
        writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.writeInput), input, rate);

    // The largest block that will ever be passed, given to prepare so no block exceeds it.
    const int maxBlock = o.randomMax > 0 ? o.randomMax : o.block;
    // Every bus is enabled first. With --no-sidechain-bus, input bus 1 (if there is one) is
    // switched off again before preparing.
    plugin.enableAllBuses();
    if (o.noSidechainBus)
    {
        auto layout = plugin.getBusesLayout();
        if (layout.inputBuses.size() > 1)
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
        if (! plugin.setBusesLayout (layout))
            fail ("the plug-in refused to disable its side-chain bus");
    }
    // Set before prepareToPlay so the plug-in prepares in the chosen mode.
    plugin.setNonRealtime (o.offline);
    plugin.setRateAndBufferSizeDetails (rate, maxBlock);
    plugin.prepareToPlay (rate, maxBlock);

    // At least two channels, so the stereo copies below always have room.
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    const int mainIns = plugin.getMainBusNumInputChannels();
    const int sidechainStart = mainIns;
    // Every input channel beyond the main bus's counts as side chain.
    const int sidechainChannels = plugin.getTotalNumInputChannels() - mainIns;
    const auto actions = parseActions (o, rate);

    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (channels, maxBlock);
    juce::MidiBuffer midi;
    std::mt19937 random (o.seed);
    std::uniform_int_distribution<int> sizes (1, maxBlock);
    int processCalls = 0;
    audio_thread_allocations::Counts probe;

    // The blocks run on a thread of their own, as a DAW's audio thread, while
    // this (the message) thread keeps its event loop going.
    auto audioThread = [&]
    {
        if (o.countAllocations)
        {
            // A known allocation inside the bundle, on this thread: re-activating
            // makes the plug-in prepare again (it allocates its buffers anew),
            // while JUCE's host side of reset() allocates nothing. It shows the
            // count sees the bundle's own calls at all.
            audio_thread_allocations::setCounting (true);
            plugin.reset();
            audio_thread_allocations::setCounting (false);
            probe = audio_thread_allocations::counts();
        }

        size_t nextAction = 0;

        for (int pos = 0; pos < input.getNumSamples();)
        {
            // An action applies before the first block that starts at or after its position. With
            // 512-sample blocks, an action at sample 1000 takes effect at 1024.
            for (; nextAction < actions.size() && actions[nextAction].position <= pos; ++nextAction)
            {
                const auto& what = actions[nextAction].what;
                if (what == "offline" || what == "realtime")
                    plugin.setNonRealtime (what == "offline");
                else
                    findParameter (plugin, what.upToFirstOccurrenceOf ("=", false, false))
                        .setValueNotifyingHost (what.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
            }

            // Random sizes run from 1 to maxBlock, and the last block is cut to the samples left.
            const int n = juce::jmin (o.randomMax > 0 ? sizes (random) : o.block, input.getNumSamples() - pos);
            // Keeping the allocation means a block never larger than maxBlock reuses the memory,
            // so resizing does not allocate on this thread.
            block.setSize (channels, n, false, false, true);
            block.clear();

            // At most two main input channels are filled. A mono main bus takes the left channel
            // only.
            for (int ch = 0; ch < juce::jmin (2, mainIns); ++ch)
                block.copyFrom (ch, 0, input, ch, pos, n);

            for (int ch = 0; ch < sidechainChannels; ++ch)
            {
                if (o.sidechain == "copy")
                    block.copyFrom (sidechainStart + ch, 0, input, ch % 2, pos, n);
                else if (o.sidechain == "signal")
                {
                    // A short click train keys the detector independently of the main input.
                    for (int i = 0; i < n; ++i)
                        block.setSample (sidechainStart + ch, i, ((pos + i) % (int) (rate / 4)) < 64 ? 0.9f : 0.0f);
                }
            }

            midi.clear();
            // Counting is on only around processBlock, so the host loop's own buffer work stays
            // out of the count.
            audio_thread_allocations::setCounting (o.countAllocations);
            plugin.processBlock (block, midi);
            audio_thread_allocations::setCounting (false);
            ++processCalls;

            // A mono main output is copied to both channels of the file.
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, pos, block, juce::jmin (ch, plugin.getMainBusNumOutputChannels() - 1), 0, n);

            pos += n;
        }
    };

    if (o.countAllocations)
    {
        // JUCE's hosting code (the test host's, not the plug-in's) sizes its bus
        // pointer lists on its first process call: an empty call here keeps
        // that out of the audio thread's count.
        juce::AudioBuffer<float> empty (channels, 0);
        plugin.processBlock (empty, midi);
    }

    // The message thread dispatches in 5 ms slices until the audio thread sets finished, so
    // messages the plug-in posts during the render are handled as they would be in a DAW.
    std::atomic<bool> finished { false };
    std::thread thread (
        [&]
        {
            audioThread();
            finished = true;
        });
    while (! finished)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    thread.join();

    // Resources are released before the file is written.
    plugin.releaseResources();
    writeWav (juce::File::getCurrentWorkingDirectory().getChildFile (o.render), output, rate);

    // std::abs of NaN is NaN and jmax then keeps the old peak, so NaN never raises the peak. The
    // finite flag reports it instead.
    float peak = 0.0f;
    bool finite = true;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto v = output.getSample (ch, i);
            finite = finite && std::isfinite (v);
            peak = juce::jmax (peak, std::abs (v));
        }

    std::printf ("rendered: %d samples at %g Hz, %s, peak %.6f, %s\n", output.getNumSamples(), rate,
                 o.offline ? "offline" : "real time", (double) peak, finite ? "finite" : "NOT FINITE");

    if (o.countAllocations)
    {
        if (! audio_thread_allocations::available())
            std::printf ("audio thread: allocation counting unavailable\n");
        else
        {
            // The counters are cumulative and include the probe, so the probe's share is
            // subtracted.
            const auto counts = audio_thread_allocations::counts();
            std::printf ("bundle probe: %ld allocations\n", probe.allocations);
            std::printf ("audio thread: %ld allocations, %ld frees in %d process calls\n",
                         counts.allocations - probe.allocations, counts.frees - probe.frees, processCalls);
        }
    }
}

//==============================================================================
// The plug-in's VST3 component, as a DAW stores and restores it.
Steinberg::Vst::IComponent& componentOf (juce::AudioPluginInstance& plugin)
{
    // ExtensionsVisitor calls visitVST3Client only for a VST3 instance. For any other format,
    // component stays null and the call fails.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;

    plugin.getExtensions (visitor);
    if (visitor.component == nullptr)
        fail ("the hosted plug-in has no VST3 component");
    return *visitor.component;
}

juce::MemoryBlock getComponentState (juce::AudioPluginInstance& plugin)
{
    Steinberg::MemoryStream stream;
    if (componentOf (plugin).getState (&stream) != Steinberg::kResultOk)
        fail ("getState failed");
    // The stream's bytes are copied into the returned block.
    return { stream.getData(), (size_t) stream.getSize() };
}

void setComponentState (juce::AudioPluginInstance& plugin, juce::MemoryBlock state)
{
    char none = 0;
    // An empty state still gives the stream a real pointer (to a local byte) with size 0 rather
    // than null.
    Steinberg::MemoryStream stream (state.getSize() > 0 ? state.getData() : &none, (Steinberg::TSize) state.getSize());
    componentOf (plugin).setState (&stream);
}

// Blobs in a file: each a 4-byte little-endian length and then its bytes.
std::vector<juce::MemoryBlock> readBlobs (const juce::File& file)
{
    juce::MemoryBlock all;
    if (! file.loadFileAsData (all))
        fail ("cannot read " + file.getFullPathName());

    std::vector<juce::MemoryBlock> blobs;
    // Bytes 03 00 00 00 61 62 63 make one blob, "abc". One to three trailing bytes after the last
    // blob are ignored, because a length needs four.
    for (size_t pos = 0; pos + 4 <= all.getSize();)
    {
        const auto size = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (all.getData()) + pos);
        // A length that runs past the end of the file fails the whole run.
        if (pos + 4 + size > all.getSize())
            fail ("truncated blob file " + file.getFullPathName());
        blobs.emplace_back (static_cast<const char*> (all.getData()) + pos + 4, size);
        pos += 4 + size;
    }
    return blobs;
}

// Loads every blob after the baseline (the first), each from the baseline, as
// the component state; then prepares and plays a few blocks. One line per
// blob. A hang ends the process by alarm, after the line naming its blob.
void fuzzStates (juce::AudioPluginInstance& plugin, const Options& o)
{
    const auto blobs = readBlobs (juce::File::getCurrentWorkingDirectory().getChildFile (o.fuzzStates));
    if (blobs.empty())
        fail ("no baseline state in " + o.fuzzStates);

    juce::MemoryOutputStream after;
    // writeInt writes little-endian, so the output file has the same format readBlobs reads.
    auto record = [&after] (const juce::MemoryBlock& state)
    {
        after.writeInt ((int) state.getSize());
        after.write (state.getData(), state.getSize());
    };

    // The baseline's state after loading becomes the first record, so the output lines up one to
    // one with the input blobs.
    setComponentState (plugin, blobs[0]);
    record (getComponentState (plugin));

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    plugin.enableAllBuses();
    const int channels = juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels(), 2);
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    std::mt19937 random (o.seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);

    for (size_t i = 1; i < blobs.size(); ++i)
    {
        // Flushed before the alarm is set, so a case that hangs leaves its number as the last
        // line.
        std::printf ("loading %d\n", (int) i);
        std::fflush (stdout);
        // Twenty seconds per case. SIGALRM's default action ends the process, and each call
        // restarts the timer.
        alarm (20);

        // Loading the baseline first makes each case start from the same state rather than from
        // the previous case.
        setComponentState (plugin, blobs[0]);
        setComponentState (plugin, blobs[i]);
        record (getComponentState (plugin));

        // Prepared again for each case, since a loaded state may change what the plug-in needs.
        plugin.setRateAndBufferSizeDetails (rate, blockSize);
        plugin.prepareToPlay (rate, blockSize);
        bool finite = true;

        for (int n = 0; n < 6; ++n)
        {
            for (int ch = 0; ch < channels; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    block.setSample (ch, s, uniform (random));

            midi.clear();
            plugin.processBlock (block, midi);

            // Only the first two channels are checked, across all six blocks.
            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < blockSize; ++s)
                    finite = finite && std::isfinite (block.getSample (ch, s));
        }

        plugin.releaseResources();
        std::printf ("case %d: %s\n", (int) i, finite ? "finite" : "NOT FINITE");
    }

    alarm (0);

    if (o.fuzzOut.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.fuzzOut);
        if (! file.replaceWithData (after.getData(), after.getDataSize()))
            fail ("cannot write " + o.fuzzOut);
    }

    std::printf ("fuzzed: %d states\n", (int) blobs.size() - 1);
}

// Returning 0 ignores every X error instead of letting Xlib's default handler end the process.
int xErrorHandler (Display*, XErrorEvent*)
{
    return 0;
}

// Reads a window's pixels (its children included) as the X server shows them.
juce::Image grabWindow (::Window window, int width, int height)
{
    // Opens a display connection of its own, separate from JUCE's, and closes it before returning.
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        fail ("no X display for the editor snapshot");

    XSync (display, False);
    juce::Image image;

    // Only what lies on the screen can be read (a window at scale 2 may be
    // larger than a small virtual screen).
    XWindowAttributes root {};
    XGetWindowAttributes (display, DefaultRootWindow (display), &root);
    width = juce::jmin (width, root.width);
    height = juce::jmin (height, root.height);

    // Reads from the window's own origin. Each pixel is split assuming red in bits 16–23, green in
    // 8–15 and blue in 0–7, so 0x336699 becomes (0x33, 0x66, 0x99). If the grab fails, an invalid
    // image is returned.
    if (auto* grabbed = XGetImage (display, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        image = juce::Image (juce::Image::RGB, width, height, false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto p = XGetPixel (grabbed, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                     (juce::uint8) (p & 0xff)));
            }

        XDestroyImage (grabbed);
    }

    XCloseDisplay (display);
    return image;
}

// Counts distinct ARGB values. dominantShare is the largest count divided by the pixel count: 900
// of 1000 pixels in one colour gives 0.9. An invalid image gives 0 colours and share 1, without
// dividing by zero.
int countColours (const juce::Image& image, float& dominantShare)
{
    std::map<juce::uint32, int> counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];

    int largest = 0;
    for (const auto& entry : counts)
        largest = juce::jmax (largest, entry.second);

    dominantShare = image.isValid() ? (float) largest / (float) (image.getWidth() * image.getHeight()) : 1.0f;
    return (int) counts.size();
}

// How long the editor checks wait for a paint or a click to show: a safety
// net only, long enough for a loaded machine's late timer ticks and paints
// (only a failing check waits it out).
constexpr int showLimitMs = 15000;

// Runs the message loop until the condition holds or the limit has passed.
bool waitFor (const std::function<bool()>& condition)
{
    // Dispatches for 20 ms before each check, so the condition is first tested after at least one
    // slice of the message loop. It gives up after showLimitMs.
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) showLimitMs;
         juce::Time::getMillisecondCounter() < end;)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        if (condition())
            return true;
    }
    return false;
}

// Opens the editor as a DAW does (a window of the host holding the plug-in's
// own window), grabs it and closes it again while it is still on screen.
void snapshotEditor (juce::AudioPluginInstance& plugin, const juce::String& path, float scale)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        fail ("the plug-in made no editor");

    // The hosted view's content scale: the plug-in draws at it and its
    // window grows by it, as in a host on a HiDPI screen.
    if (scale != 1.0f)
        editor->setScaleFactor (scale);

    // The window sits at the screen's origin, so grabWindow's clip to the root window's size keeps
    // its top left part.
    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);

    juce::Image image;
    float dominantShare = 1.0f;
    int colours = 0;

    // The plug-in paints in its own window once the message loop runs.
    waitFor (
        [&]
        {
            if (auto* peer = editor->getPeer())
                image = grabWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), editor->getWidth(),
                                    editor->getHeight());
            colours = countColours (image, dominantShare);
            // Waits until no colour covers more than 90% of the pixels. If the limit passes first,
            // the last grab is written anyway.
            return dominantShare <= 0.9f;
        });

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    file.deleteFile();
    std::unique_ptr<juce::FileOutputStream> stream (file.createOutputStream());
    // Fails if no grab ever succeeded or the PNG cannot be written.
    if (! image.isValid() || stream == nullptr || ! juce::PNGImageFormat().writeImageToStream (image, *stream))
        fail ("cannot write " + path);

    std::printf ("editor: %dx%d colours %d dominant %.3f\n", editor->getWidth(), editor->getHeight(), colours,
                 (double) dominantShare);

    // The editor is closed while its window is still on screen, and the loop then runs once to
    // handle the close.
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

//==============================================================================
std::unique_ptr<juce::AudioProcessorEditor> openEditor (juce::AudioPluginInstance& plugin, int x, int y)
{
    // The same opening as snapshotEditor, without the content scale, at a given screen position.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        fail ("the plug-in made no editor");

    editor->setTopLeftPosition (x, y);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    return editor;
}

juce::Image grabEditor (juce::AudioProcessorEditor& editor)
{
    if (auto* peer = editor.getPeer())
        return grabWindow ((::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), editor.getWidth(),
                           editor.getHeight());
    return {};
}

// Invalid images, or images of different sizes, count as different, so a failed grab on either
// side reads as a change.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

// A real left click at a point of the screen, through the X server's test extension.
void clickAt (juce::Point<int> point)
{
    auto* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (display == nullptr || ! XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor))
        fail ("no X display with the XTEST extension");

    // Screen -1 means the current screen. Button 1 is pressed and then released at the pointer's
    // new place, and XSync sends all three events before the connection closes.
    XTestFakeMotionEvent (display, -1, point.x, point.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

// Keeps other windows on the display (parallel tests) from covering the editor.
void raise (juce::AudioProcessorEditor& editor)
{
    // Raised through a display connection of its own.
    if (auto* peer = editor.getPeer())
        if (auto* display = XOpenDisplay (nullptr))
        {
            XRaiseWindow (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle());
            XSync (display, False);
            XCloseDisplay (display);
        }
}

// Opens the editors of two instances (a DAW shares its run loop between
// them), closes the first and checks that the second still repaints and
// still takes a click.
void twoEditors (juce::AudioPluginInstance& first, juce::AudioPluginInstance& second, const Options& o)
{
    // Below and right of where the other tests put their windows; the second,
    // the one checked, overlaps the first, and is raised whenever it is looked at.
    auto firstEditor = openEditor (first, 440, 460);
    // 110 pixels below the first, so the two windows overlap.
    auto secondEditor = openEditor (second, 440, 570);
    auto& watched = findParameter (second, o.watch);
    // The repaint check changes "Drive", so the plug-in must have a parameter by that name, ID or
    // index.
    auto& drive = findParameter (second, "Drive");

    auto painted = [] (juce::AudioProcessorEditor& editor)
    {
        float dominant = 1.0f;
        raise (editor);
        countColours (grabEditor (editor), dominant);
        return dominant < 0.9f;
    };
    // C++ leaves the order of argument evaluation open, so either editor may be waited for first.
    std::printf ("editors: %s %s\n", waitFor ([&] { return painted (*firstEditor); }) ? "painted" : "blank",
                 waitFor ([&] { return painted (*secondEditor); }) ? "painted" : "blank");

    auto clickChanges = [&]
    {
        // Compares the watched parameter's value before and after a real click at --click,
        // measured from the second editor's top left corner.
        const auto before = watched.getValue();
        raise (*secondEditor);
        clickAt (secondEditor->getScreenPosition() + juce::Point<int> (o.clickX, o.clickY));
        return waitFor ([&] { return watched.getValue() != before; });
    };

    auto repaints = [&]
    {
        raise (*secondEditor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        const auto before = grabEditor (*secondEditor);
        // Flips Drive across 0.5 (below goes to 0.9, otherwise to 0.1) so the value always changes
        // and the editor has something to redraw.
        drive.setValueNotifyingHost (drive.getValue() < 0.5f ? 0.9f : 0.1f);
        return waitFor ([&] { return ! sameImage (before, grabEditor (*secondEditor)); });
    };

    // The repaint and click checks may also run in either order.
    std::printf ("both open: repaint %s, click %s\n", repaints() ? "yes" : "no",
                 clickChanges() ? "changed" : "unchanged");

    firstEditor.reset();
    // The first editor gets 100 ms of message loop to finish closing before the second is checked
    // again.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    std::printf ("first closed: repaint %s, click %s\n", repaints() ? "yes" : "no",
                 clickChanges() ? "changed" : "unchanged");
    std::fflush (stdout);

    // The editor is closed while its instance still exists. run deletes the second instance
    // afterwards.
    secondEditor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Process CPU time (user + system) in seconds.
double cpuSeconds()
{
    // For example, 1.5 s of user time and 0.25 s of system time give 1.75.
    rusage self {};
    getrusage (RUSAGE_SELF, &self);
    return (double) self.ru_utime.tv_sec + (double) self.ru_utime.tv_usec * 1e-6 + (double) self.ru_stime.tv_sec
           + (double) self.ru_stime.tv_usec * 1e-6;
}

// What an idle session costs: the message loop runs with the transport
// stopped and no audio, first with the editor open, then with it closed.
// A measurement, not a check: the machine may be busy with other work.
void measureEditorIdle (juce::AudioPluginInstance& plugin, double seconds)
{
    auto idleFor = [seconds]
    {
        const auto wallStart = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = cpuSeconds();
        juce::MessageManager::getInstance()->runDispatchLoopUntil ((int) (seconds * 1000.0));
        const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        // A percentage of one core: 0.5 s of CPU over 10 s of wall time gives 5%. It can go above
        // 100 when several threads are busy.
        return 100.0 * (cpuSeconds() - cpuStart) / wall;
    };

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
        fail ("the plug-in made no editor");

    editor->setTopLeftPosition (0, 0);
    editor->setVisible (true);
    editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500); // first paints, settling
    // Measured only after the 500 ms settling slice above.
    const auto open = idleFor();
    editor.reset();
    // A 200 ms slice lets the close finish before the closed measurement starts.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    const auto closed = idleFor();

    std::printf ("idle: editor open %.2f%% CPU, editor closed %.2f%% CPU (%.1f s each)\n", open, closed, seconds);
}

int run (const Options& o)
{
    // Relative paths are taken from the working directory. An absolute path is used as it stands.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (o.plugin);
    if (! bundle.exists())
        fail ("no such bundle " + bundle.getFullPathName());

    // The factory is printed through a dlopen of its own before JUCE loads the bundle.
    if (o.info)
        printFactory (bundle);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // When the bundle holds several classes, only the first description found is used.
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        fail ("no VST3 plug-in found in " + bundle.getFullPathName());

    juce::String error;
    // Created with the rate and largest block that a render would use.
    auto plugin = format.createInstanceFromDescription (*found[0], o.rate > 0 ? o.rate : 48000.0,
                                                        o.randomMax > 0 ? o.randomMax : o.block, error);
    if (plugin == nullptr)
        fail ("cannot create the plug-in: " + error);

    // The steps run in a fixed order: restore state, apply --set, print info, render, save the
    // states, print values, fuzz, then the editor tasks. A --set therefore overrides the restored
    // state, and the saved state reflects the render.
    if (o.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (o.stateIn).loadFileAsData (state))
            fail ("cannot read " + o.stateIn);
        // The size is passed as int.
        plugin->setStateInformation (state.getData(), (int) state.getSize());
    }

    for (const auto& assignment : o.sets)
        setParameter (*plugin, assignment);

    if (o.info)
        printInfo (*plugin, *found[0]);

    if (o.render.isNotEmpty())
        render (*plugin, o);

    if (o.stateOut.isNotEmpty())
    {
        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        if (! juce::File::getCurrentWorkingDirectory()
                  .getChildFile (o.stateOut)
                  .replaceWithData (state.getData(), state.getSize()))
            fail ("cannot write " + o.stateOut);
        std::printf ("state: %d bytes\n", (int) state.getSize());
    }

    if (o.componentStateOut.isNotEmpty())
    {
        const auto state = getComponentState (*plugin);
        if (! juce::File::getCurrentWorkingDirectory()
                  .getChildFile (o.componentStateOut)
                  .replaceWithData (state.getData(), state.getSize()))
            fail ("cannot write " + o.componentStateOut);
    }

    if (o.printValues)
        printValues (*plugin);

    if (o.fuzzStates.isNotEmpty())
        fuzzStates (*plugin, o);

    if (o.editorSnapshot.isNotEmpty())
        snapshotEditor (*plugin, o.editorSnapshot, (float) o.editorScale);

    if (o.editorIdleSeconds > 0.0)
        measureEditorIdle (*plugin, o.editorIdleSeconds);

    if (o.twoEditors)
    {
        // The second instance always starts at 48000 Hz with 512-sample blocks, whatever the
        // options say.
        auto second = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
        if (second == nullptr)
            fail ("cannot create a second instance: " + error);
        twoEditors (*plugin, *second, o);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        second.reset();
    }

    // Let any pending messages from the plug-in run before it goes.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // The instance is deleted here, inside main's JUCE initialiser scope, so the message manager
    // still exists.
    plugin.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Arguments are parsed before any X or JUCE set-up, so a bad option fails without touching the
    // display.
    const auto options = parse (argc, argv);

    // A console program gets no X11 set-up of its own; JUCE windows need both.
    XInitThreads();
    // Installed for the whole process, so X errors from JUCE, the plug-in and this tool are all
    // ignored.
    XSetErrorHandler (xErrorHandler);

    int result = 0;
    {
        // run happens inside the GUI initialiser's scope, so the message manager exists for the
        // whole run. stdout is flushed before JUCE shuts down.
        juce::ScopedJuceInitialiser_GUI juce;
        result = run (options);
        std::fflush (stdout);
    }
    return result;
}
