// Damaged and hostile project states given to the built bundle through the
// VST3 component's setState, as a DAW loads a project: thousands of blobs made
// from a real state by a seeded generator, loaded in host processes. No crash
// and no hang; a state the plug-in refuses leaves it as it was, and one it
// accepts leaves it as the same state leaves the processor in this process;
// after every load the plug-in prepares and plays finite audio. Then crafted
// JUCEPrivateData trailers, the wrapper's own part of the state: one that JUCE
// could not read safely is ignored whole, and a state the plug-in refuses does
// not switch Bypass either.

#include "CraftedLoads.h"
#include "HostRunner.h"
#include "JucePrivateData.h"
#include "PluginProcessor.h"
#include "PresetXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>

using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
using Blob = std::string;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty blob.
Blob readFile (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

// Writes each blob as a 4-byte little-endian length followed by its bytes. The host is given this
// file through --fuzz-states, and readBlobs reads back the same layout.
void writeBlobs (const std::string& path, const std::vector<const Blob*>& blobs)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    for (const auto* blob : blobs)
    {
        const auto size = (std::uint32_t) blob->size();
        // The bytes are written out one by one, so the layout does not depend on the machine's
        // byte order. For example, size 300 (0x12C) is written as 2C 01 00 00.
        const char length[] { (char) (size & 0xff), (char) ((size >> 8) & 0xff), (char) ((size >> 16) & 0xff),
                              (char) (size >> 24) };
        out.write (length, 4);
        out.write (blob->data(), (std::streamsize) blob->size());
    }
}

// The reverse of writeBlobs. The length is copied in native byte order, which matches writeBlobs
// on a little-endian machine. A last length that runs past the end is cut short by substr and ends
// the loop.
std::vector<Blob> readBlobs (const std::string& path)
{
    const auto all = readFile (path);
    std::vector<Blob> blobs;
    for (size_t pos = 0; pos + 4 <= all.size();)
    {
        std::uint32_t size = 0;
        std::memcpy (&size, all.data() + pos, 4);
        blobs.push_back (all.substr (pos + 4, size));
        pos += 4 + size;
    }
    return blobs;
}

// JUCE's wrapper appends a trailer to the processor's state: a zero word, its
// private data, the data's size and "JUCEPrivateData". It hands the processor
// what comes before; a trailer whose size does not fit counts as none.
Blob processorPart (const Blob& blob)
{
    // The layout read here: processor state, an 8-byte zero word, the private data, its 8-byte
    // size, then the 15-byte id. The two words make up the 16 below.
    const std::string id = "JUCEPrivateData";
    // A blob shorter than 31 bytes, or one that does not end in the id, is all processor state.
    if (blob.size() < id.size() + 16 || blob.compare (blob.size() - id.size(), id.size(), id) != 0)
        return blob;

    std::uint64_t size = 0;
    std::memcpy (&size, blob.data() + blob.size() - id.size() - 8, 8);
    // The size must fit in what is left after the id and both words. For a 100-byte blob, 100 - 15
    // - 16 = 69, so any size up to 69 is accepted.
    if (size > blob.size() - id.size() - 16)
        return blob;
    // For a 100-byte blob whose size field is 20, this keeps the first 49 bytes.
    return blob.substr (0, blob.size() - id.size() - 16 - (size_t) size);
}

// Null unless the bytes parse as binary XML with PresetXml::rootTag as the root. The tests use
// this as their measure of whether a state is accepted.
PresetXml::Document parse (const Blob& processorState)
{
    auto element = PresetXml::parseBinary (processorState.data(), (int) processorState.size());
    return element != nullptr && element->hasTagName (PresetXml::rootTag) ? std::move (element) : nullptr;
}

// A state's attributes, without the preset file's path (it names each HOME).
std::map<std::string, std::string> attributes (const Blob& processorState)
{
    // A state that does not parse gives an empty map.
    std::map<std::string, std::string> result;
    if (auto element = parse (processorState))
        for (int i = 0; i < element->getNumAttributes(); ++i)
            if (element->getAttributeName (i) != "presetURL")
                result[element->getAttributeName (i).toStdString()] = element->getAttributeValue (i).toStdString();
    return result;
}

// The attributes in which two states differ, for a failure message.
std::string differences (const std::map<std::string, std::string>& host,
                         const std::map<std::string, std::string>& expected)
{
    // The union of both maps' names, so an attribute missing on one side shows as "(none)".
    std::set<std::string> names;
    for (const auto* m : { &host, &expected })
        for (const auto& entry : *m)
            names.insert (entry.first);

    std::string text;
    for (const auto& name : names)
    {
        const auto h = host.find (name), e = expected.find (name);
        const auto hostValue = h == host.end() ? std::string ("(none)") : h->second;
        const auto expectedValue = e == expected.end() ? std::string ("(none)") : e->second;
        // Values are cut to 40 characters, so a 10 MB attribute does not flood the failure
        // message.
        if (hostValue != expectedValue)
            text += " " + name + ": " + hostValue.substr (0, 40) + " instead of " + expectedValue.substr (0, 40) + ";";
    }
    return text;
}

//==============================================================================
// The mutations. Each makes a blob from the real state (and the baseline).
struct Sources
{
    // state has every parameter away from its default; baseline is the default state.
    Blob state, baseline;
};

using Random = std::mt19937;

size_t pick (Random& random, size_t count)
{
    // Uniform over 0..count-1.
    return std::uniform_int_distribution<size_t> (0, count - 1) (random);
}

// The XML text of a state's processor part and what follows it.
struct Split
{
    std::string text, trailer;
};

// The processor part is a 4-byte tag, a 4-byte text length in native byte order, the XML text,
// then whatever follows. For example, a length of 500 gives text at bytes 8–507 and the trailer
// from byte 508 on.
Split split (const Blob& blob)
{
    std::uint32_t length = 0;
    std::memcpy (&length, blob.data() + 4, 4);
    return { blob.substr (8, length), blob.substr (8 + length) };
}

// Writes the same tag and a fresh length, so a text whose size has changed still gets a matching
// header.
Blob join (const std::string& text, const std::string& trailer)
{
    Blob blob = "VC2!";
    const auto length = (std::uint32_t) text.size();
    blob.append (reinterpret_cast<const char*> (&length), 4);
    return blob + text + trailer;
}

// Replacement attribute values: non-numbers, values that overflow, empty and blank text, entity
// text, a value that closes the attribute and tag, and a value of 70,000 characters.
const std::vector<std::string> absurdValues { "nan",
                                              "-nan",
                                              "inf",
                                              "-inf",
                                              "1e999",
                                              "-1e999",
                                              "1e-999",
                                              "3e38",
                                              "-3e38",
                                              "1e308",
                                              "",
                                              " ",
                                              "0x10",
                                              "1,5",
                                              "999999999999999999999999",
                                              "-2147483649",
                                              "2147483648",
                                              "-0",
                                              "true",
                                              "\xff\xfe",
                                              "&amp;&lt;",
                                              "&#0;",
                                              "&#xD800;",
                                              "\xf0\x9f\x8e\xb8",
                                              "0.5\"/><x y=\"",
                                              std::string (70000, '7') };

// Every mutation draws from the one shared generator, so the order of this list and of the calls
// fixes which blobs a seed gives.
const std::vector<std::pair<const char*, std::function<Blob (const Sources&, Random&)>>> mutations {
    { "byte flips",
      [] (const Sources& s, Random& r)
      {
          // Between one and four bytes are XORed with a mask of 1..255. The mask is never zero, so
          // each flip changes its byte, though a position may be picked again.
          auto blob = s.state;
          for (size_t n = 1 + pick (r, 4); n > 0; --n)
              blob[pick (r, blob.size())] ^= (char) (1 + pick (r, 255));
          return blob;
      } },
    { "truncation", [] (const Sources& s, Random& r) { return s.state.substr (0, pick (r, s.state.size())); } },
    { "splice",
      [] (const Sources& s, Random& r)
      {
          // Joins a prefix of the state to a suffix of either the state or the baseline, so
          // lengths and fields end up misaligned.
          const auto& second = pick (r, 2) == 0 ? s.state : s.baseline;
          return s.state.substr (0, pick (r, s.state.size())) + second.substr (pick (r, second.size()));
      } },
    { "absurd attribute value",
      [] (const Sources& s, Random& r)
      {
          // Finds every name="value" pair in the XML text and replaces one value. join then
          // rewrites the length header, so only that value is damaged.
          auto [text, trailer] = split (s.state);
          static const std::regex attribute ("\\w+=\"([^\"]*)\"");
          std::vector<std::pair<size_t, size_t>> values;
          for (std::sregex_iterator it (text.begin(), text.end(), attribute), end; it != end; ++it)
              values.emplace_back ((size_t) it->position (1), (size_t) it->length (1));
          const auto [at, length] = values[pick (r, values.size())];
          return join (text.replace (at, length, absurdValues[pick (r, absurdValues.size())]), trailer);
      } },
    { "JUCEPrivateData size field",
      [] (const Sources& s, Random& r)
      {
          // Overwrites the trailer's 8-byte size field. blob.size() - 31 is the largest size
          // processorPart accepts, and blob.size() - 30 is one past it.
          auto blob = s.state;
          const std::uint64_t sizes[] { ~0ull,
                                        1ull << 63,
                                        blob.size(),
                                        blob.size() - 30,
                                        blob.size() - 31,
                                        blob.size() + 1,
                                        1ull << 32,
                                        0,
                                        (std::uint64_t) r() << 20 | r() };
          const auto size = sizes[pick (r, std::size (sizes))];
          // The size field sits just before the 15-byte id.
          std::memcpy (blob.data() + blob.size() - 15 - 8, &size, 8);
          return blob;
      } },
    { "length header",
      [] (const Sources& s, Random& r)
      {
          // Overwrites the 4-byte text length at offset 4 with values around the true length,
          // extremes, and a random one.
          auto blob = s.state;
          const std::uint32_t textLength = (std::uint32_t) split (blob).text.size();
          const std::uint32_t lengths[] { 0,
                                          0xffffffffu,
                                          0x7fffffffu,
                                          0x80000000u,
                                          textLength + 1,
                                          textLength - 1,
                                          textLength / 2,
                                          (std::uint32_t) blob.size() * 3,
                                          (std::uint32_t) r() };
          const auto length = lengths[pick (r, std::size (lengths))];
          std::memcpy (blob.data() + 4, &length, 4);
          return blob;
      } },
    { "inserted bytes",
      [] (const Sources& s, Random& r)
      {
          // Inserts 1 to 16 random bytes at any position, including the very end (size + 1
          // choices).
          Blob bytes;
          for (size_t n = 1 + pick (r, 16); n > 0; --n)
              bytes += (char) r();
          return Blob (s.state).insert (pick (r, s.state.size() + 1), bytes);
      } },
};

struct Case
{
    std::string kind;
    Blob blob;
};

// The fixed seed makes the cases the same on every run. There are perKind rounds of all seven
// mutations in turn, then three fixed cases. With 430 rounds that gives 3010 + 3 = 3013 cases.
std::vector<Case> makeCases (const Sources& sources, int perKind)
{
    Random random (20261213);
    std::vector<Case> cases;
    for (int i = 0; i < perKind; ++i)
        for (const auto& [kind, make] : mutations)
            cases.push_back ({ kind, make (sources, random) });

    cases.push_back ({ "empty", {} });

    // 10 MiB of random bytes, drawn from the same generator after the mutations.
    Blob noise (10 * 1024 * 1024, '\0');
    for (auto& c : noise)
        c = (char) random();
    cases.push_back ({ "10 MB of noise", noise });

    auto [text, trailer] = split (sources.state);
    // The 11 skips past presetURL=" so that 10 MiB of 'a' goes into the value. This needs the
    // source text to have that attribute.
    text.insert (text.find ("presetURL=\"") + 11, std::string (10 * 1024 * 1024, 'a'));
    cases.push_back ({ "10 MB attribute", join (text, trailer) });
    return cases;
}

//==============================================================================
struct Outcome
{
    bool crashed = false;
    std::string output;
    // Filled only when the host run did not crash.
    std::vector<Blob> after; // [0] after the baseline alone, then one per case
};

// The input file holds the baseline first, then cases [from, to). A run counts as crashed when the
// exit code is not zero or there is not exactly one "fuzzed: " summary line.
Outcome runBatch (const Sources& sources, const std::vector<Case>& cases, size_t from, size_t to)
{
    const auto in = workPath ("fuzz-in.blobs"), out = workPath ("fuzz-out.blobs");
    std::vector<const Blob*> blobs { &sources.baseline };
    for (auto i = from; i < to; ++i)
        blobs.push_back (&cases[i].blob);
    writeBlobs (in, blobs);
    // Removes the output of an earlier batch, so stale states cannot be read as this batch's.
    std::remove (out.c_str());

    const auto host = runHost ({ "--fuzz-states", in, "--fuzz-out", out });
    Outcome outcome;
    outcome.output = host.output;
    outcome.crashed = host.exitCode != 0 || host.linesStartingWith ("fuzzed: ").size() != 1;
    if (! outcome.crashed)
        outcome.after = readBlobs (out);
    return outcome;
}

// The index (from 1) of the blob the host was loading when it stopped.
size_t lastLoading (const std::string& output)
{
    // Stays 0 when no "loading" line appears, which check then rejects through its range
    // assertions.
    size_t last = 0;
    std::istringstream lines (output);
    for (std::string line; std::getline (lines, line);)
        if (line.rfind ("loading ", 0) == 0)
            last = (size_t) std::stoul (line.substr (8));
    return last;
}

class StateFuzz : public ::testing::Test
{
protected:
    // On a crash it reports the case that was being loaded, then runs the cases before and after
    // it as two new batches. One crashing case therefore does not hide results for the rest, at
    // the cost of extra host runs.
    void check (const Sources& sources, const std::vector<Case>& cases, size_t from, size_t to)
    {
        if (from >= to)
            return;

        const auto outcome = runBatch (sources, cases, from, to);

        if (outcome.crashed)
        {
            // For example, from 2000 with last loading 37 gives case 2036.
            const auto failed = from + lastLoading (outcome.output) - 1;
            // If the host stopped before its first case, lastLoading gives 0, so failed would be
            // from - 1 and this assertion stops the test.
            ASSERT_GE (failed, from) << outcome.output.substr (0, 2000);
            ASSERT_LT (failed, to) << outcome.output.substr (0, 2000);
            ADD_FAILURE() << "the host crashed or hung loading case " << failed << " (" << cases[failed].kind << ", "
                          << cases[failed].blob.size() << " bytes)";
            ++crashes;
            check (sources, cases, from, failed);
            check (sources, cases, failed + 1, to);
            return;
        }

        // One state after the baseline, plus one after each case.
        ASSERT_EQ (outcome.after.size(), to - from + 1);
        const auto baselineAfter = processorPart (outcome.after[0]);
        ASSERT_NE (parse (baselineAfter), nullptr);

        for (auto i = from; i < to; ++i)
        {
            const auto& c = cases[i];
            const auto hostState = processorPart (outcome.after[i - from + 1]);
            const auto part = processorPart (c.blob);
            const auto line = "case " + std::to_string (i - from + 1) + ": ";

            EXPECT_NE (outcome.output.find (line + "finite\n"), std::string::npos)
                << "case " << i << " (" << c.kind << ") played non-finite audio after loading";

            // Refused means the processor part does not parse here. The host's whole blob, trailer
            // included, must then equal the state it had after the baseline.
            if (parse (part) == nullptr)
            {
                ++refused;
                // The whole component state, the wrapper's own bypass included.
                EXPECT_TRUE (outcome.after[i - from + 1] == outcome.after[0])
                    << "refused case " << i << " (" << c.kind
                    << ") changed the state:" << differences (attributes (hostState), attributes (baselineAfter));
                continue;
            }

            ++accepted;
            // Loading the baseline state first keeps earlier cases from carrying over into the
            // reference. The case's processor part is then applied, and the reference's attributes
            // are compared with the host's.
            reference.setStateInformation (baselineAfter.data(), (int) baselineAfter.size());
            reference.setStateInformation (part.data(), (int) part.size());
            juce::MemoryBlock expected;
            reference.getStateInformation (expected);
            const auto hostAttributes = attributes (hostState);
            const auto expectedAttributes =
                attributes (Blob (static_cast<const char*> (expected.getData()), expected.getSize()));
            EXPECT_TRUE (hostAttributes == expectedAttributes)
                << "accepted case " << i << " (" << c.kind << ") loaded differently through the VST3 interface:"
                << differences (hostAttributes, expectedAttributes);
        }
    }

    // One processor, reused across all cases and batches. It is reset to the baseline before each
    // accepted case.
    AnveloraAudioProcessor reference;
    int crashes = 0, refused = 0, accepted = 0;
};

TEST_F (StateFuzz, MutatedStatesThroughTheVst3InterfaceNeverCrashHangOrHalfLoad)
{
    // The real state: every parameter away from its default.
    std::vector<std::string> args { "--component-state-out", workPath ("fuzz-source.state") };
    for (int i = 0; i < 30; ++i)
    {
        args.push_back ("--set");
        // Parameter i (by index) is set to 0.9 - 0.027 i. For example, i = 0 gives 0.9 and i = 29
        // gives 0.117, so each value is distinct and a swapped attribute shows.
        args.push_back (std::to_string (i) + "=" + std::to_string (0.9 - 0.027 * i));
    }
    ASSERT_EQ (runHost (args).exitCode, 0);
    // Without any sets the host writes the default state.
    ASSERT_EQ (runHost ({ "--component-state-out", workPath ("fuzz-baseline.state") }).exitCode, 0);

    const Sources sources { readFile (workPath ("fuzz-source.state")), readFile (workPath ("fuzz-baseline.state")) };
    ASSERT_NE (parse (processorPart (sources.state)), nullptr);
    // The source must carry a trailer, or the trailer mutations would damage the XML instead.
    ASSERT_NE (processorPart (sources.state).size(), sources.state.size()) << "no JUCEPrivateData trailer";

    // The 3013 cases go in batches of 1000, so there are four host runs unless a crash splits a
    // batch.
    const auto cases = makeCases (sources, 430);
    constexpr size_t batch = 1000;
    for (size_t from = 0; from < cases.size(); from += batch)
        check (sources, cases, from, std::min (cases.size(), from + batch));

    EXPECT_EQ (crashes, 0);
    // The generator reaches both outcomes often.
    EXPECT_GT (refused, 300);
    EXPECT_GT (accepted, 300);
    std::printf ("%d cases: %d accepted, %d refused, %d crashes or hangs\n", (int) cases.size(), accepted, refused,
                 crashes);
}

//==============================================================================
// JUCE's private data, the trailer's content, laid out byte by byte as
// ValueTree::writeToStream does, so that its counts and nesting can lie.
using anvelora::test::crafted::count;
using anvelora::test::crafted::name;

// Concatenates part the given number of times, reserving the total size first.
Blob repeated (const Blob& part, int times)
{
    Blob bytes;
    bytes.reserve (part.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        bytes += part;
    return bytes;
}

// The root name and the Bypass property used to build the crafted rows.
const Blob privateRoot = name ("JUCEPrivateData");
const Blob bypassOn = name ("Bypass") + count (1) + '\x02';
// Marker bytes written before the crafted value of property x.
constexpr char stringMarker = 5, arrayMarker = 7, binaryMarker = 8;

// What the wrapper writes for Bypass on.
Blob writtenBypassOn()
{
    return anvelora::test::crafted::privateDataAsJuceWrites (true);
}

// Builds exactly the layout processorPart takes apart: state, eight zero bytes, the data, its
// 8-byte size, then the id.
Blob withTrailer (const Blob& processorState, const Blob& privateData)
{
    const auto size = (std::uint64_t) privateData.size();
    return processorState + Blob (8, '\0') + privateData + Blob (reinterpret_cast<const char*> (&size), 8)
           + "JUCEPrivateData";
}

// The Bypass in the trailer of a state the wrapper wrote.
bool bypassOf (const Blob& state)
{
    // Takes the bytes between the zero word and the size field, reads them as a ValueTree, and
    // returns Bypass, or false when that property is missing.
    const auto part = processorPart (state);
    const auto data = state.substr (part.size() + 8, state.size() - part.size() - 8 - 8 - 15);
    return (bool) juce::ValueTree::readFromData (data.data(), data.size()).getProperty ("Bypass", false);
}

TEST (StateTrailer, CraftedTrailersAndRefusedStatesLeaveBypassAlone)
{
    std::vector<std::string> args { "--component-state-out", workPath ("trailer-source.state") };
    for (int i = 0; i < 30; ++i)
        for (const auto& a : { std::string ("--set"), std::to_string (i) + "=" + std::to_string (0.85 - 0.025 * i) })
            args.push_back (a);
    ASSERT_EQ (runHost (args).exitCode, 0);
    ASSERT_EQ (runHost ({ "--component-state-out", workPath ("trailer-baseline.state") }).exitCode, 0);
    // Both are reduced to their processor parts, so each row attaches its own trailer to them.
    const auto source = processorPart (readFile (workPath ("trailer-source.state")));
    const auto baselineState = readFile (workPath ("trailer-baseline.state"));
    const auto baseline = processorPart (baselineState);
    ASSERT_NE (baseline.size(), baselineState.size()) << "no JUCEPrivateData trailer";
    // The baseline must have Bypass off, so a row that turns it on shows in the result.
    ASSERT_FALSE (bypassOf (baselineState));
    ASSERT_NE (parse (source), nullptr);
    ASSERT_NE (parse (baseline), nullptr);
    // The two states must differ, so a row that should keep source can be told apart from one that
    // falls back to baseline.
    ASSERT_TRUE (attributes (source) != attributes (baseline));

    using anvelora::test::crafted::privateData;
    // Wraps XML text in the tag and length header, with a single zero byte as what follows.
    const auto stateText = [] (const juce::String& text) { return join (text.toStdString(), std::string (1, '\0')); };
    auto brokenLength = source;
    const std::uint32_t length = 0x7fffffff;
    // A length header of 0x7fffffff over source's real text.
    std::memcpy (brokenLength.data() + 4, &length, 4);

    // Each bad trailer starts with Bypass on, so a partly read one shows.
    const auto arrayOf = [] (std::int64_t elements)
    { return privateRoot + count (2) + bypassOn + name ("x") + count (1) + arrayMarker + count (elements); };
    const auto sizedBeyondTheEnd = [] (char marker, std::int64_t size)
    { return privateRoot + count (2) + bypassOn + name ("x") + count (size) + marker + "abc" + count (0); };

    // expectedState refers to source or to baseline. expectedBypass is true only for rows whose
    // trailer must be read.
    struct Row
    {
        const char* shape;
        Blob blob;
        const Blob& expectedState;
        bool expectedBypass;
    };
    const std::vector<Row> rows {
        { "a valid trailer", withTrailer (source, writtenBypassOn()), source, true },
        { "50,000 nested children",
          withTrailer (source, privateRoot + count (1) + bypassOn + count (1)
                                   + repeated (name ("c") + count (0) + count (1), 49999) + name ("c") + count (0)
                                   + count (0)),
          source, false },
        { "arrays nested 100,000 deep in the Bypass value",
          withTrailer (source, privateRoot + count (1) + name ("Bypass")
                                   + repeated (count (1) + arrayMarker + count (1), 100000) + count (0) + count (0)),
          source, false },
        { "property count 2^31-1", withTrailer (source, privateRoot + count (0x7fffffff) + bypassOn), source, false },
        { "child count 2^31-1", withTrailer (source, privateRoot + count (1) + bypassOn + count (0x7fffffff)), source,
          false },
        { "array count 1e8", withTrailer (source, arrayOf (100000000)), source, false },
        { "array count 2^31-1", withTrailer (source, arrayOf (0x7fffffff)), source, false },
        { "string size beyond the end", withTrailer (source, sizedBeyondTheEnd (stringMarker, 1000000)), source,
          false },
        { "binary size beyond the end", withTrailer (source, sizedBeyondTheEnd (binaryMarker, 0x7fffffff)), source,
          false },
        // JUCE's reader is quadratic in properties and names: past the bounds on
        // the trailer's bytes and names it is not read, at them it is.
        { "a trailer of names and bytes at the bounds",
          withTrailer (source, privateData (JucePrivateData::maxNames - 1, JucePrivateData::maxBytes)), source, true },
        { "a name past", withTrailer (source, privateData (JucePrivateData::maxNames, JucePrivateData::maxBytes)),
          source, false },
        { "a byte past", withTrailer (source, privateData (2, JucePrivateData::maxBytes + 1)), source, false },
        { "1,000,000 properties (10 MB)", withTrailer (source, privateData (1000000)), source, false },
        { "nothing but a valid trailer", withTrailer ({}, writtenBypassOn()), baseline, false },
        { "a broken length header and a valid trailer", withTrailer (brokenLength, writtenBypassOn()), baseline,
          false },
        { "a state past the bound on its text and a valid trailer",
          withTrailer (stateText (anvelora::test::crafted::ofSize (PresetXml::maxXmlBytes + 1)), writtenBypassOn()),
          baseline, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.shape);
        const auto in = workPath ("trailer-in.blobs"), out = workPath ("trailer-out.blobs");
        // The baseline comes first, so a row that falls back to baseline shows the state the host
        // already had.
        writeBlobs (in, { &baselineState, &row.blob });
        std::remove (out.c_str());

        // The host loads the baseline, then the row's blob, and plays.
        const auto host = runHost ({ "--fuzz-states", in, "--fuzz-out", out });
        // Finished means a zero exit code and exactly one "fuzzed: " summary line, the same test
        // runBatch uses.
        const bool finished = host.exitCode == 0 && host.linesStartingWith ("fuzzed: ").size() == 1;
        EXPECT_TRUE (finished) << "the host crashed or hung (" << row.blob.size() << " bytes)\n"
                               << host.output.substr (0, 1000);
        if (! finished)
            continue;

        EXPECT_NE (host.output.find ("case 1: finite\n"), std::string::npos);
        const auto after = readBlobs (out);
        ASSERT_EQ (after.size(), 2u);
        EXPECT_TRUE (attributes (processorPart (after[1])) == attributes (row.expectedState))
            << differences (attributes (processorPart (after[1])), attributes (row.expectedState));
        // The state the host wrote must still carry a trailer, or bypassOf would read the wrong
        // bytes.
        ASSERT_NE (processorPart (after[1]).size(), after[1].size()) << "no JUCEPrivateData trailer";
        EXPECT_EQ (bypassOf (after[1]), row.expectedBypass);
    }
}
} // namespace
