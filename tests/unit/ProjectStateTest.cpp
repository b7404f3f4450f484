// The project state that hosts keep in their projects.

#include "Constants.h"
#include "CraftedLoads.h"
#include "HostileXml.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "PresetXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
juce::MemoryBlock stateOf (AnveloraAudioProcessor& p)
{
    // The exact bytes a host would store for this instance.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

std::unique_ptr<juce::XmlElement> xmlStateOf (AnveloraAudioProcessor& p)
{
    const auto block = stateOf (p);
    // Returns null when the block is not an XML state blob, so callers that dereference it rely on
    // the state being valid.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

juce::MemoryBlock blobFrom (const juce::XmlElement& element)
{
    juce::MemoryBlock block;
    // Wraps the element in the same binary header that the processor's own state uses.
    juce::AudioProcessor::copyXmlToBinary (element, block);
    return block;
}

void restore (AnveloraAudioProcessor& p, const juce::XmlElement& element)
{
    const auto block = blobFrom (element);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

juce::File initialPresetFile()
{
    // The preset file a fresh instance is expected to have loaded and to point its presetURL at.
    return juce::File (factoryPresetsPath).getChildFile ("Tube").getChildFile ("Tube Warmth_2.xml");
}

// Everything the state holds, for before/after comparisons.
juce::String snapshot (AnveloraAudioProcessor& p)
{
    // Comparing text catches changes to any attribute at once, including the version, preset index
    // and URL.
    return xmlStateOf (p)->toString();
}

// A state blob holding these bytes as its text, whatever they are.
juce::MemoryBlock blobOfText (const juce::String& text)
{
    // Builds the blob by hand so that the text need not be well-formed XML; the header is the same
    // magic value and length field found at the start of the blobs from stateOf.
    const auto* bytes = text.toRawUTF8();
    // The length counts bytes up to the first zero byte, and the field written next adds one for
    // the terminating zero.
    const auto length = std::strlen (bytes);
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) length + 1);
    out.write (bytes, length);
    out.writeByte (0);
    return block;
}

// A state with every parameter away from its value in `target`, as text.
juce::String stateTextDifferingFrom (AnveloraAudioProcessor& target)
{
    // For each parameter, a normalised target below 0.5 gets 0.875 and one at or above it gets
    // 0.125, so every value lands at least 0.375 away; a target of 0.3, for example, becomes
    // 0.875.
    AnveloraAudioProcessor source;
    for (auto* param : source.getParameters())
    {
        const auto old = target.getParameters()[param->getParameterIndex()]->getValue();
        param->setValueNotifyingHost (old < 0.5f ? 0.875f : 0.125f);
    }
    // The preset index is offset by one so that it differs too, and an accepted load would show in
    // it.
    source.presetIndex = target.presetIndex + 1;
    const auto blob = stateOf (source);
    // Skips the 8-byte header and drops the terminating zero (8 + 1 = 9 bytes), leaving only the
    // XML text.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
}

// Loading the state text leaves p's state as `before`; p is set back to it.
void expectRefused (AnveloraAudioProcessor& p, const juce::String& text, const juce::MemoryBlock& before,
                    const juce::String& what)
{
    // A refused load must leave the saved bytes identical, not merely equivalent values.
    const auto blob = blobOfText (text);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_TRUE (stateOf (p) == before) << what;
    // Restores p even when the load was wrongly accepted, so one failing case cannot change the
    // starting point of the next.
    p.setStateInformation (before.getData(), (int) before.getSize());
}
} // namespace

TEST (ProjectState, FreshInstanceHoldsVersionPresetAndThirtyParametersInOrder)
{
    AnveloraAudioProcessor p;
    const auto xml = xmlStateOf (p);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "ANVELORAV1SETTINGS");
    EXPECT_EQ (xml->getNumChildElements(), 0);
    // 33 attributes: version, preset index and preset URL, then one for each of the 30 parameters,
    // with no child elements.
    ASSERT_EQ (xml->getNumAttributes(), 33);

    EXPECT_EQ (xml->getAttributeName (0), "PluginVersion");
    EXPECT_EQ (xml->getAttributeValue (0), "1.1.1");
    EXPECT_EQ (xml->getAttributeName (1), "presetIndex");
    EXPECT_EQ (xml->getAttributeValue (1), "7");
    EXPECT_EQ (xml->getAttributeName (2), "presetURL");
    EXPECT_EQ (juce::URL (xml->getAttributeValue (2)).getLocalFile(), initialPresetFile());
    EXPECT_TRUE (xml->getAttributeValue (2).startsWith ("file://"));

    // The initial preset has been applied: every value is the file's.
    const auto preset = juce::XmlDocument::parse (initialPresetFile());
    ASSERT_NE (preset, nullptr);
    // Parameter attributes start at index 3 and follow parameterTable order exactly, and their
    // values must equal the initial preset file's.
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i + 3), parameterTable[i].id);
        EXPECT_FLOAT_EQ ((float) xml->getAttributeValue (i + 3).getDoubleValue(),
                         (float) preset->getDoubleAttribute (parameterTable[i].id))
            << parameterTable[i].id;
    }
}

TEST (ProjectState, ValuesAreWrittenAsJuceWritesDoubles)
{
    AnveloraAudioProcessor p;
    // mixParam takes the float 0.8f, and the double written for it, 0.800000011920929, is that
    // float's exact value rather than 0.8.
    p.mixParam->setValueNotifyingHost (0.8f);
    p.volumeParam->setValueNotifyingHost (1.0f);
    p.attackTimeParam->setValueNotifyingHost (0.5f);
    const auto xml = xmlStateOf (p);
    EXPECT_EQ (xml->getStringAttribute (ParameterIDs::mix), "0.800000011920929");
    EXPECT_EQ (xml->getStringAttribute (ParameterIDs::volume), "1.0");
    EXPECT_EQ (xml->getStringAttribute (ParameterIDs::attackTime), "0.5");
}

TEST (ProjectState, RoundTripRestoresEveryParameterAndThePreset)
{
    AnveloraAudioProcessor source;
    std::mt19937 random (7);
    // A fixed seed makes the random values, and any failure, the same on every run.
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (unit (random));
    source.presetIndex = 123;
    // A path with a space, '#' and '?' checks that URL escaping survives saving and loading.
    source.presetURL = juce::URL (juce::File ("/tmp/some folder/My #1 preset?.xml"));

    AnveloraAudioProcessor target;
    const auto block = stateOf (source);
    target.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (target.presetIndex, 123);
    EXPECT_EQ (target.presetURL.getLocalFile(), source.presetURL.getLocalFile());
    // Values are compared exactly, so the round trip must not lose any float precision.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (target.getParameters()[i]->getValue(), source.getParameters()[i]->getValue())
            << parameterTable[i].id;
}

TEST (ProjectState, RestoreRules)
{
    struct Row
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::function<void (AnveloraAudioProcessor&)> check;
    };
    // Attribute values are stored normalised: 900 is capped to 500 while a negative index is
    // accepted, non-numeric text reads as 0, and 1.7 and -4 are clamped to 1 and 0.
    const Row rows[] = {
        { "index above 500 is capped", [] (auto& x) { x.setAttribute ("presetIndex", 900); },
          [] (auto& p) { EXPECT_EQ (p.presetIndex, 500); } },
        { "negative index is taken", [] (auto& x) { x.setAttribute ("presetIndex", -3); },
          [] (auto& p) { EXPECT_EQ (p.presetIndex, -3); } },
        { "missing index keeps the current", [] (auto& x) { x.removeAttribute ("presetIndex"); },
          [] (auto& p) { EXPECT_EQ (p.presetIndex, 42); } },
        { "missing URL falls back to the initial preset", [] (auto& x) { x.removeAttribute ("presetURL"); },
          [] (auto& p) { EXPECT_EQ (p.presetURL.toString (false), p.defaultPresetURL.toString (false)); } },
        { "URL of a missing file is stored as it is",
          [] (auto& x) { x.setAttribute ("presetURL", "file:///nowhere/at%20all.xml"); },
          [] (auto& p) { EXPECT_EQ (p.presetURL.toString (false), "file:///nowhere/at%20all.xml"); } },
        { "other version restores all the same",
          [] (auto& x)
          {
              x.setAttribute ("PluginVersion", "0.9");
              x.setAttribute (ParameterIDs::drive, 0.25);
          },
          [] (auto& p) { EXPECT_FLOAT_EQ (p.driveParam->getValue(), 0.25f); } },
        { "cutoff 1.0 means 20 kHz", [] (auto& x) { x.setAttribute (ParameterIDs::driveFilterCut, "1.0"); },
          [] (auto& p)
          { EXPECT_FLOAT_EQ (dynamic_cast<juce::AudioParameterFloat*> (p.driveFilterCutParam)->get(), 20000.0f); } },
        { "missing parameter keeps its value", [] (auto& x) { x.removeAttribute (ParameterIDs::bias); },
          [] (auto& p) { EXPECT_FLOAT_EQ (p.biasParam->getValue(), 0.3f); } },
        { "text that is no number reads as 0", [] (auto& x) { x.setAttribute (ParameterIDs::mix, "loud"); },
          [] (auto& p) { EXPECT_FLOAT_EQ (p.mixParam->getValue(), 0.0f); } },
        { "out of range is clamped",
          [] (auto& x)
          {
              x.setAttribute (ParameterIDs::volume, "1.7");
              x.setAttribute (ParameterIDs::feedback, "-4");
          },
          [] (auto& p)
          {
              EXPECT_FLOAT_EQ (p.volumeParam->getValue(), 1.0f);
              EXPECT_FLOAT_EQ (p.feedbackParam->getValue(), 0.0f);
          } },
        { "non-finite numbers keep the value",
          [] (auto& x)
          {
              x.setAttribute (ParameterIDs::bias, "1e999");
              x.setAttribute (ParameterIDs::morph, "-1e999");
              x.setAttribute (ParameterIDs::mix, "nan");
          },
          [] (auto& p)
          {
              // Only the range is checked, because the non-finite texts must neither push a value
              // outside 0..1 nor make the load fail.
              for (auto* param : p.getParameters())
                  EXPECT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f);
          } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AnveloraAudioProcessor p;
        // Set before the XML is taken, so 0.3 is what a row that removes the bias attribute
        // expects to survive.
        p.biasParam->setValueNotifyingHost (0.3f);
        auto xml = xmlStateOf (p);
        // Set after taking the XML, so the state carries the fresh index while the processor holds
        // 42; only the row that removes the attribute can observe 42.
        p.presetIndex = 42;
        row.edit (*xml);
        restore (p, *xml);
        row.check (p);
    }
}

TEST (ProjectState, ForeignDataChangesNothing)
{
    AnveloraAudioProcessor p;
    p.driveParam->setValueNotifyingHost (0.4f);
    p.presetIndex = 11;
    const auto before = snapshot (p);

    // A well-formed state under another root tag must be ignored even though its attribute names
    // match.
    juce::XmlElement otherRoot ("SOMEOTHERPLUGIN");
    otherRoot.setAttribute (ParameterIDs::drive, 0.9);
    otherRoot.setAttribute ("presetIndex", 1);

    juce::MemoryBlock withDoctype;
    {
        // An entity declared in a DOCTYPE would supply the drive value; the whole blob must be
        // refused rather than expanded.
        const juce::String text = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"0.9\">]>"
                                  "<ANVELORAV1SETTINGS driveParam=\"&a;\" presetIndex=\"1\"/>";
        juce::MemoryOutputStream out (withDoctype, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
    }

    // Nesting deep enough to overflow the parser's stack.
    juce::MemoryBlock deeplyNested;
    {
        juce::String text = "<ANVELORAV1SETTINGS driveParam=\"0.9\">";
        // 200000 unclosed elements after the root.
        text << juce::String::repeatedString ("<a>", 200000);
        juce::MemoryOutputStream out (deeplyNested, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
    }

    // The list starts with an empty blob and with bytes that have no state header.
    const std::vector<juce::MemoryBlock> blobs = {
        {},
        juce::MemoryBlock ("garbage", 7),
        blobFrom (otherRoot),
        withDoctype,
        deeplyNested,
        juce::MemoryBlock ("\x56\x43\x32\x21\xff\xff\xff\x7f<ANV", 13),
    };
    for (const auto& blob : blobs)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (snapshot (p), before);
    }
    // A null pointer with zero size must also be harmless.
    p.setStateInformation (nullptr, 0);
    EXPECT_EQ (snapshot (p), before);
}

// A state cut short must not half-load: JUCE's parser would take an element
// that stops after any attribute and apply what survived.
TEST (ProjectState, StateCutShortChangesNothing)
{
    AnveloraAudioProcessor source;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    for (auto* param : source.getParameters())
        param->setValueNotifyingHost (unit (random));
    source.presetIndex = 99;
    const auto full = stateOf (source);
    // The text without its 8-byte header and terminating zero; it must end in "/>" for the cut
    // positions below to make sense.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (full.getData()) + 8, (int) full.getSize() - 9);
    ASSERT_TRUE (text.endsWith ("/>"));

    // Blob sizes: just past a piece of text, or past the value of an attribute.
    auto past = [&] (const juce::String& piece) { return (size_t) (8 + text.indexOf (piece) + piece.length()); };
    // Returns the blob size that ends just after the closing quote of the named attribute's value,
    // with 8 added for the header.
    auto pastValueOf = [&] (const juce::String& name)
    {
        const auto start = text.indexOf (name + "=\"") + name.length() + 2;
        return (size_t) (8 + text.indexOfChar (start, '"') + 1);
    };
    struct Cut
    {
        const char* name;
        size_t size;
    };
    const Cut cuts[] = {
        { "inside the header", 6 },
        { "header only", 8 },
        { "inside the tag name", past ("<ANVELORA") },
        { "after the version", pastValueOf ("PluginVersion") },
        { "after the preset index", pastValueOf ("presetIndex") },
        { "inside the preset URL", past ("presetURL=\"file://") },
        { "after the preset URL", pastValueOf ("presetURL") },
        { "after a parameter", pastValueOf (ParameterIDs::drive) },
        { "inside a parameter value", pastValueOf (ParameterIDs::volume) - 3 },
        { "after the last parameter", pastValueOf (ParameterIDs::renderQ) },
        { "before the closing >", full.getSize() - 2 },
    };

    for (const auto& cut : cuts)
    {
        SCOPED_TRACE (cut.name);
        // Each cut must be shorter than the full text without its zero byte, so something of the
        // XML is really missing.
        ASSERT_LT (cut.size, full.getSize() - 1);
        juce::MemoryBlock blob (full.getData(), cut.size);

        AnveloraAudioProcessor target;
        target.driveParam->setValueNotifyingHost (0.123f);
        target.presetIndex = 4;
        const auto before = snapshot (target);

        // As the host hands it back, and with a length field that matches the cut.
        target.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (snapshot (target), before);

        // The length field is rewritten to the cut size, little-endian as
        // MemoryOutputStream::writeInt wrote it, so the state is refused even when header and data
        // agree.
        if (blob.getSize() > 8)
        {
            const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (blob.getSize() - 8));
            blob.copyFrom (&length, 4, 4);
            target.setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ (snapshot (target), before);
        }
    }

    // Complete text without its terminating zero byte is a whole state.
    AnveloraAudioProcessor target;
    // Dropping only the final zero byte must still load everything, matching the source byte for
    // byte.
    target.setStateInformation (full.getData(), (int) full.getSize() - 1);
    EXPECT_EQ (snapshot (target), snapshot (source));
}

// Thousands of random and mutated blobs: never a crash, never a change from
// data that is not our state, never a value outside 0..1.
TEST (ProjectState, FuzzedBlobs)
{
    AnveloraAudioProcessor p;
    const auto valid = stateOf (p);
    // A fixed seed keeps the 3000 rounds reproducible, and "round" in the messages identifies the
    // failing blob.
    std::mt19937 random (2024);
    auto byte = [&] { return (char) std::uniform_int_distribution<int> (0, 255) (random); };
    auto upTo = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n) (random); };

    for (int round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock blob;
        switch (round % 4)
        {
            case 0: // random bytes, sometimes behind a valid header
            {
                blob.setSize (upTo (300));
                for (size_t i = 0; i < blob.getSize(); ++i)
                    blob[i] = byte();
                // round % 8 == 0 only happens within case 0, so every other random blob starts
                // with the valid header and reaches the XML parser rather than failing on its
                // header.
                if (round % 8 == 0 && blob.getSize() >= 8)
                    blob.copyFrom (valid.getData(), 0, 8);
                break;
            }
            case 1: // flipped bytes
                blob = valid;
                // upTo (8) yields 0..8, so one to nine bytes are overwritten, possibly at the same
                // position twice.
                for (size_t n = 1 + upTo (8); n > 0; --n)
                    blob[upTo (blob.getSize() - 1)] = byte();
                break;
            case 2: // truncated
                blob = valid;
                // upTo includes the full size, so a round may leave the blob whole.
                blob.setSize (upTo (valid.getSize()));
                break;
            default: // absurd attribute values
            {
                auto xml = juce::AudioProcessor::getXmlFromBinary (valid.getData(), (int) valid.getSize());
                const char* texts[] = {
                    "1e308", "-1e308", "1e999",      "nan",         "inf",   "-inf",     "0x10",
                    "",      " ",      "9999999999", "-2147483649", "1.5.5", "\xc3\xa9", "0.5e-400"
                };
                for (int k = 0; k < 5; ++k)
                    xml->setAttribute (xml->getAttributeName ((int) upTo (32)), texts[upTo (13)]);
                blob = blobFrom (*xml);
                break;
            }
        }

        const auto before = snapshot (p);
        // The blob is parsed independently first: only a blob that parses with the right root tag
        // may change anything at all.
        const auto parsed = PresetXml::parseBinary (blob.getData(), (int) blob.getSize());
        p.setStateInformation (blob.getData(), (int) blob.getSize());

        if (parsed == nullptr || ! parsed->hasTagName ("ANVELORAV1SETTINGS"))
        {
            ASSERT_EQ (snapshot (p), before) << "round " << round;
        }

        // Whatever was accepted, values stay within 0..1 and the index stays within the 500 cap.
        for (auto* param : p.getParameters())
            ASSERT_TRUE (param->getValue() >= 0.0f && param->getValue() <= 1.0f) << "round " << round;
        ASSERT_LE (p.presetIndex, 500);
    }
}

// Crafted nesting that JUCE's parser would follow until its stack overflows.
TEST (ProjectState, CraftedNestingChangesNothing)
{
    AnveloraAudioProcessor p;
    p.driveParam->setValueNotifyingHost (0.4f);
    const auto before = stateOf (p);

    // Every shape at every level count; expectRefused resets p after each, so the cases are
    // independent.
    for (const auto& shape : anvelora::test::hostile::nestingShapes())
    {
        for (const auto levels : anvelora::test::hostile::nestingLevels)
        {
            expectRefused (p, shape.make (levels), before,
                           juce::String (shape.name) + ", " + juce::String (levels) + " levels");
        }
    }
}

// A state whose attributes JUCE's parser would read only in part is refused
// whole: no parameter, preset index or URL changes.
TEST (ProjectState, StateWithDamagedAttributesChangesNothing)
{
    AnveloraAudioProcessor p;
    p.presetIndex = 3;
    const auto text = stateTextDifferingFrom (p);
    const auto before = stateOf (p);

    // The undamaged text is loaded into a separate instance to prove that it changes all 30
    // parameters, so a refusal below cannot pass merely because nothing would have changed.
    const auto whole = blobOfText (text);
    AnveloraAudioProcessor check;
    check.setStateInformation (whole.getData(), (int) whole.getSize());
    for (int i = 0; i < 30; ++i)
        ASSERT_NE (check.getParameters()[i]->getValue(), p.getParameters()[i]->getValue()) << "fixture";

    for (const auto& damage : anvelora::test::hostile::attributeDamages())
    {
        // Each damage is applied at the drive attribute of the same text.
        expectRefused (p, damage.apply (text, ParameterIDs::drive), before, damage.name);
    }
}

// A number that JUCE's readers would overflow on is refused with its state;
// the exponents and indices that states hold still read.
TEST (ProjectState, NumbersJuceWouldOverflowOnChangeNothing)
{
    AnveloraAudioProcessor p;
    p.presetIndex = 3;
    const auto text = stateTextDifferingFrom (p);
    const auto before = stateOf (p);
    using anvelora::test::hostile::replaceAttribute;

    for (const auto& overflow : anvelora::test::hostile::numberOverflows())
    {
        // Overflows aimed at a parameter go into drive; the others go into the preset index.
        const auto attribute = overflow.inParameter ? juce::String (ParameterIDs::drive) : juce::String ("presetIndex");
        expectRefused (p, replaceAttribute (text, attribute, "=\"" + juce::String (overflow.value) + "\""), before,
                       overflow.name);
    }

    // Long runs of zeros must still read: 2.5e-0000001 is 2.5 × 10^-1 = 0.25, and 000000000012 is
    // 12.
    const auto shortExponents = replaceAttribute (replaceAttribute (text, ParameterIDs::drive, "=\"2.5e-0000001\""),
                                                  "presetIndex", "=\"000000000012\"");
    const auto blob = blobOfText (shortExponents);
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (p.driveParam->getValue(), 0.25f);
    EXPECT_EQ (p.presetIndex, 12);
}

// Copies of a real state, each damaged at one place, load whole or not at all:
// a refused copy leaves the state byte-identical, an accepted one changes
// every parameter but at most the one whose attribute the damage hit.
TEST (ProjectState, DamagedCopiesLoadWholeOrNotAtAll)
{
    AnveloraAudioProcessor p;
    const auto before = stateOf (p);
    std::vector<float> valuesBefore;
    for (auto* param : p.getParameters())
        valuesBefore.push_back (param->getValue());
    const auto text = stateTextDifferingFrom (p);
    const std::string bytes = text.toStdString();

    // Builds the blob from std::string so that embedded zero bytes and invalid UTF-8 reach the
    // processor unchanged, with a length field counting the terminating zero.
    auto load = [&p] (const std::string& stateText)
    {
        juce::MemoryBlock blob;
        {
            juce::MemoryOutputStream out (blob, false);
            out.writeInt (0x21324356);
            out.writeInt ((int) stateText.size() + 1);
            out.write (stateText.data(), stateText.size());
            out.writeByte (0);
        }
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    };
    auto unchangedParameters = [&]
    {
        int count = 0;
        for (int i = 0; i < 30; ++i)
            count += p.getParameters()[i]->getValue() == valuesBefore[(size_t) i] ? 1 : 0;
        return count;
    };

    load (bytes);
    // The undamaged copy changes all 30, so a count of at most one below means the state was
    // applied whole.
    ASSERT_EQ (unchangedParameters(), 0) << "fixture";
    // Returns p to its starting state before the rounds begin.
    p.setStateInformation (before.getData(), (int) before.getSize());

    std::mt19937 random (15);
    auto upTo = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n) (random); };
    const char* const insertions[] = { "<!--", "-->", "<!-->", "<?",  "?>",   "<?xml ",   "&",    "&amp",
                                       "&#x",  "&#",  ";",     "\"",  "'",    "<",        ">",    "/>",
                                       "</a>", "<a>", "=",     " x=", "\xa2", "\xc0\xa2", "\xe9", "\0" };

    int refused = 0, accepted = 0;
    for (int round = 0; round < 12000; ++round)
    {
        auto damaged = bytes;
        switch (round % 4)
        {
            case 0:
                // upTo (size - 1) keeps the copy at least one byte shorter than the full text.
                damaged.resize (upTo (bytes.size() - 1));
                break;
            case 1:
                // The new byte can equal the old one, so some copies are undamaged.
                damaged[upTo (bytes.size() - 1)] = (char) upTo (255);
                break;
            default:
            {
                const auto* insertion = insertions[upTo (std::size (insertions) - 1)];
                // std::max makes the "\0" insertion add one zero byte, since strlen gives 0 for
                // it; the position may be at the very end.
                damaged.insert (upTo (bytes.size()), insertion, std::max<size_t> (1, std::strlen (insertion)));
                break;
            }
        }

        load (damaged);
        const auto after = stateOf (p);

        // A byte-identical state means the copy was refused whole.
        if (after == before)
        {
            ++refused;
            continue;
        }

        ++accepted;
        // An accepted copy may leave unchanged only the one parameter whose attribute the damage
        // hit.
        ASSERT_LE (unchangedParameters(), 1) << "round " << round << " applied in part: " << damaged;
        // Restoring the starting state, and confirming it, keeps each round independent of the
        // previous one.
        p.setStateInformation (before.getData(), (int) before.getSize());
        ASSERT_TRUE (stateOf (p) == before);
    }

    std::printf ("%d damaged states: %d refused whole, %d applied whole\n", refused + accepted, refused, accepted);
    // Both outcomes must occur over 1000 times in 12000 rounds, so both the refusal and the
    // acceptance paths are exercised.
    EXPECT_GT (refused, 1000);
    EXPECT_GT (accepted, 1000);
}

// JUCE's readers are quadratic in some counts (see CraftedLoads.h): a state
// past the bounds on its text's bytes, names or references changes nothing,
// and the wrapper learns that it was refused; one at the bounds loads.
TEST (ProjectState, StatesPastTheReadersBoundsChangeNothing)
{
    AnveloraAudioProcessor p;
    p.driveParam->setValueNotifyingHost (0.4f);
    const auto before = stateOf (p);

    for (const auto& row : anvelora::test::crafted::documentsAroundTheBounds())
    {
        SCOPED_TRACE (row.name);
        const auto blob = blobOfText (row.text);
        // restoreState reports acceptance, letting the test check what the wrapper learns as well
        // as the resulting state.
        EXPECT_EQ (p.restoreState (blob.getData(), (int) blob.getSize()), row.accepted);

        if (row.accepted)
            EXPECT_FLOAT_EQ (p.driveParam->getValue(), 0.75f);
        else
            EXPECT_TRUE (stateOf (p) == before);

        // Resets between rows so that an accepted row does not shift the starting point of the
        // next.
        p.setStateInformation (before.getData(), (int) before.getSize());
    }
}

// The preset URL is the one text a state carries into the next one. It is no
// longer than the URL of the longest path and has no more levels (JUCE turns
// it into a file level by level, copying the text each time), and it loads
// only when JUCE writes it back (escaping characters as references) within
// the bounds: what loads, saved again, loads again.
TEST (ProjectState, PresetUrlsWithinTheirBoundsLoadAndLoadAgainWhenSaved)
{
    using namespace anvelora::test::crafted;
    // A two-byte UTF-8 character, escaped in a URL as six bytes.
    const juce::String twoByteCharacter (juce::CharPointer_UTF8 ("\xc3\xa9"));
    constexpr int refs = PresetXml::maxReferences, bytes = PresetXml::maxPresetUrlBytes,
                  levels = PresetXml::maxPresetUrlLevels;

    // The longest path a preset can have (PATH_MAX), every byte escaped in its URL.
    juce::String longestPath;
    // Segments of 100 two-byte characters plus a slash are 201 bytes, so 20 segments give 4020
    // bytes; a slash makes 4021, and 74 'x' characters bring the path to exactly 4095.
    while (longestPath.getNumBytesAsUTF8() < 4095 - 200)
        longestPath << "/" << juce::String::repeatedString (twoByteCharacter, 100);
    longestPath << "/";
    longestPath << run (4095 - (int) longestPath.getNumBytesAsUTF8(), "x");
    ASSERT_EQ (longestPath.getNumBytesAsUTF8(), 4095u);

    struct Row
    {
        const char* name;
        juce::String url; // as XML attribute text
        bool accepted;
    };
    // Bounds are checked with one past each limit: an escaped "%2F" and an empty level still count
    // as levels, and a ">" or two-byte character is refused at one more than the reference bound.
    const Row rows[] = {
        { "the URL of the longest path", juce::URL (juce::File (longestPath)).toString (false), true },
        { "bytes at the bound", presetUrl (10, bytes), true },
        { "a byte past", presetUrl (10, bytes + 1), false },
        { "levels at the bound", presetUrl (levels, bytes), true },
        { "a level past", presetUrl (levels + 1, bytes), false },
        { "an escaped level past", presetUrl (levels + 1, bytes, "a%2F"), false },
        { "an empty level past", presetUrl (levels + 1, bytes, "/"), false },
        { "a query of references at the bound", presetUrlWithQuery (refs, bytes), true },
        { "characters written as references, at the bound", "file:///" + run (refs, "&gt;"), true },
        { "one more", "file:///" + run (refs + 1, ">"), false },
        { "characters beyond ASCII, at the bound", "file:///" + juce::String::repeatedString (twoByteCharacter, refs),
          true },
        { "one more beyond ASCII", "file:///" + juce::String::repeatedString (twoByteCharacter, refs + 1), false },
    };

    AnveloraAudioProcessor p;
    p.driveParam->setValueNotifyingHost (0.4f);
    const auto before = stateOf (p);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto blob = blobOfText (withPresetUrl (row.url));
        // Each document must parse, so any refusal comes from the bounds and not from broken XML.
        ASSERT_NE (PresetXml::parseBinary (blob.getData(), (int) blob.getSize()), nullptr) << "fixture";
        EXPECT_EQ (p.restoreState (blob.getData(), (int) blob.getSize()), row.accepted);

        if (row.accepted)
        {
            // What loads is saved, loaded into a fresh instance, and must save back to the same
            // bytes.
            const auto saved = stateOf (p);
            AnveloraAudioProcessor reopened;
            EXPECT_TRUE (reopened.restoreState (saved.getData(), (int) saved.getSize()));
            EXPECT_TRUE (stateOf (reopened) == saved);
        }
        else
        {
            // A refused URL leaves the whole state, values included, unchanged.
            EXPECT_TRUE (stateOf (p) == before);
        }

        p.setStateInformation (before.getData(), (int) before.getSize());
    }
}

// A preset URL whose escapes decode to bytes that are not text (an overlong
// form, a lone continuation byte, Latin-1) names a file by those bytes: the
// state loads its values, and the URL is kept and saved back as it was.
TEST (ProjectState, PresetUrlsOfAnyBytesLoad)
{
    using namespace anvelora::test::crafted;

    for (const auto& row : presetUrlsOfOutsideBytes())
    {
        SCOPED_TRACE (row.name);
        AnveloraAudioProcessor p;
        p.driveParam->setValueNotifyingHost (0.4f);
        const auto blob = blobOfText (withPresetUrl (row.url));
        EXPECT_TRUE (p.restoreState (blob.getData(), (int) blob.getSize()));
        // The values load even though the URL's bytes are not valid text.
        EXPECT_FLOAT_EQ (p.driveParam->getValue(), 0.75f);
        EXPECT_EQ (p.presetURL.toString (false), row.url);

        const auto saved = stateOf (p);
        // The saved state is parsed again to check that the URL text is written back character for
        // character.
        const auto element = PresetXml::parseBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (element, nullptr);
        EXPECT_EQ (element->getStringAttribute ("presetURL"), row.url);
    }
}
