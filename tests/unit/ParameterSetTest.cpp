// The thirty parameters as the host and the signal chain see them.

#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "ParameterTree.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace
{
struct ExpectedParameter
{
    const char* id;
    const char* name;
    float start, end, defaultPlain;
};

// What hosts, states and presets rely on, written out here rather than taken
// from the plug-in's table so that a changed ID or range is caught. Plain
// ranges and defaults; the cutoffs' 22050 Hz default lies above their range on purpose.
const ExpectedParameter table[] = {
    { "attackTime", "Punch", 0, 1, 0.5f },
    { "releaseTime", "Body", 0, 1, 0.5f },
    { "transientShaperSpeedParam", "Speed", 0, 1, 0.5f },
    { "transientShaperCharacterParam", "Character", 0, 3, 1 },
    { "extSideChainParam", "Ext. Sidechain", 0, 1, 0 },
    { "boostFreqParam", "Boost Frequency", 60, 12000, 12000 },
    { "boostAmountParam", "Boost Amount", -24, 24, 0.25f },
    { "driveParam", "Drive", 0, 1, 0.001f },
    { "driveModAmountParam", "Drive Mod. Amount", 0, 1, 0.5f },
    { "x2", "x2", 0, 1, 0 },
    { "driveModelParam", "Drive Model", 0, 1, 0 },
    { "driveFilterCutParam", "Drive Filter Cutoff", 30, 20000, 22050 },
    { "driveFilterResParam", "Drive Filter Q", 0.01f, 1, 0.01f },
    { "driveFilterMixParam", "Drive Filter Mix", 0, 1, 0.5f },
    { "bypassDriveParam", "Bypass Drive Circuit", 0, 1, 0 },
    { "morphParam", "Morph Amount", 0, 1, 0 },
    { "morphModAmountParam", "Morph Mod. Amount", 0, 1, 0.5f },
    { "enablePuncher2Param", "Alt.", 0, 1, 0 },
    { "biasParam", "Bias", 0, 1, 0 },
    { "biasModAmountParam", "Bias Mod. Amount", 0, 1, 0.5f },
    { "toneFilterCutParam", "PF Cutoff Freq", 30, 20000, 22050 },
    { "toneFilterCutModParam", "PF Cutoff Mod. Amount", 0, 1, 0.5f },
    { "toneFilterResParam", "PF Q", 0.01f, 1, 0.01f },
    { "toneFilterMixParam", "PF Mix", 0, 1, 0.5f },
    { "toneFilterOnOffParam", "PF On/Off", 0, 1, 0 },
    { "feedbackParam", "Feedback", 0, 1, 0 },
    { "mixParam", "Mix", 0, 1, 0.8f },
    { "volumeParam", "Volume", 0, 1, 1 },
    { "playbackQParam", "--Playback Quality--", 0, 1, 0 },
    { "renderQParam", "--RenderQuality--", 0, 1, 0 },
};

using anvelora::test::ParameterTree;

// Reads a parameter's plain value by trying AudioParameterFloat, then AudioParameterInt, then
// AudioParameterBool. The last cast is by reference, so a parameter of any other type throws
// std::bad_cast and fails the test instead of yielding a wrong number. A bool reads as 1 or 0,
// which compares with the table's 0 and 1 defaults.
float plainOf (juce::RangedAudioParameter& p)
{
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&p))
        return f->get();
    if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&p))
        return (float) i->get();
    return dynamic_cast<juce::AudioParameterBool&> (p).get() ? 1.0f : 0.0f;
}
} // namespace

// Index i of the host's parameter list must match row i of the table, so host order is checked
// along with IDs, names, ranges and defaults. The last check also ties row i of the plug-in's own
// parameterTable to the same ID.
TEST (ParameterSet, HostOrderIdsNamesRangesAndDefaults)
{
    ParameterTree tree;
    const auto& params = tree.getParameters();
    // Asserted rather than expected, because the loop below indexes params[0] to params[29] and
    // would read past the end of a shorter list.
    ASSERT_EQ (params.size(), 30);

    for (int i = 0; i < 30; ++i)
    {
        SCOPED_TRACE (table[i].id);
        // A reference dynamic_cast throws if a host parameter is not a RangedAudioParameter, so
        // this fails loudly instead of touching a null pointer.
        auto& p = dynamic_cast<juce::RangedAudioParameter&> (*params[i]);
        EXPECT_EQ (p.getParameterID(), table[i].id);
        EXPECT_EQ (p.getName (100), table[i].name);
        EXPECT_EQ (p.getVersionHint(), 1);
        EXPECT_EQ (p.getLabel(), "");
        EXPECT_TRUE (p.isAutomatable());
        EXPECT_FLOAT_EQ (p.getNormalisableRange().start, table[i].start);
        EXPECT_FLOAT_EQ (p.getNormalisableRange().end, table[i].end);
        // On a fresh tree this reads the construction value. For the two cutoffs that is 22050,
        // which lies above their end of 20000.
        EXPECT_FLOAT_EQ (plainOf (p), table[i].defaultPlain);
        // The lookup by ID must return this very object, so the ID map and the host order name the
        // same parameters.
        EXPECT_EQ (&p, tree.apvts.getParameter (table[i].id));
        EXPECT_STREQ (parameterTable[i].id, table[i].id);
    }
}

// A skew of 1 maps normalised values linearly, and an interval of 0 means no stepping. For
// example, boostAmount's 0.01 step is what rounds 3.456 to 3.46 in SettingNormalisedValues.
TEST (ParameterSet, SkewsAndSteps)
{
    ParameterTree tree;
    struct
    {
        const char* id;
        float skew, step;
    } rows[] = {
        { ParameterIDs::boostFreq, 0.2f, 0.0f },
        { ParameterIDs::drive, 0.7f, 0.0f },
        { ParameterIDs::driveFilterCut, 0.25f, 0.0f },
        { ParameterIDs::toneFilterCut, 0.25f, 0.0f },
        { ParameterIDs::boostAmount, 1.0f, 0.01f },
        { ParameterIDs::driveModel, 1.0f, 1.0f },
        { ParameterIDs::mix, 1.0f, 0.0f },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto& range = tree.apvts.getParameter (row.id)->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        EXPECT_FLOAT_EQ (range.interval, row.step);
        // The skew is measured from the range's start, not around its midpoint.
        EXPECT_FALSE (range.symmetricSkew);
    }
}

// The cutoffs keep 22050 as their plain value at construction, while their normalised value and
// default read 1. Writing that default back stores the range's end, so "as constructed" and "reset
// to default" differ by 2050 Hz.
TEST (ParameterSet, CutoffsReadTheirOutOfRangeDefaultUntilFirstSet)
{
    ParameterTree tree;
    for (const char* id : { ParameterIDs::driveFilterCut, ParameterIDs::toneFilterCut })
    {
        SCOPED_TRACE (id);
        auto* ranged = tree.apvts.getParameter (id);
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (ranged);
        EXPECT_FLOAT_EQ (p->get(), 22050.0f);
        EXPECT_FLOAT_EQ (ranged->getValue(), 1.0f);
        EXPECT_FLOAT_EQ (ranged->getDefaultValue(), 1.0f);

        // The normalised value 1.0 converts to the range end, 20000, which replaces the
        // out-of-range 22050.
        ranged->setValueNotifyingHost (ranged->getDefaultValue());
        EXPECT_FLOAT_EQ (p->get(), 20000.0f);
    }
}

// Worked example for boostAmount, with range -24 to 24: 3.456 converts to (3.456 + 24) / 48 ≈
// 0.572. Setting that value snaps to the 0.01 step, giving 3.46 within 1e-5.
TEST (ParameterSet, SettingNormalisedValues)
{
    ParameterTree tree;
    auto* boost = dynamic_cast<juce::AudioParameterFloat*> (tree.apvts.getParameter (ParameterIDs::boostAmount));
    boost->setValueNotifyingHost (boost->convertTo0to1 (3.456f));
    EXPECT_NEAR (boost->get(), 3.46f, 1e-5f);

    auto* model = dynamic_cast<juce::AudioParameterInt*> (tree.apvts.getParameter (ParameterIDs::driveModel));
    // For an integer range of 0 to 1, the normalised value 1.0 maps to 1. The same holds for
    // playbackQ below.
    model->setValueNotifyingHost (1.0f);
    EXPECT_EQ (model->get(), 1);

    auto* quality = dynamic_cast<juce::AudioParameterInt*> (tree.apvts.getParameter (ParameterIDs::playbackQ));
    quality->setValueNotifyingHost (1.0f);
    EXPECT_EQ (quality->get(), 1);

    // Out-of-range normalised values store the range's end.
    for (const char* id :
         { ParameterIDs::drive, ParameterIDs::boostFreq, ParameterIDs::driveFilterCut, ParameterIDs::boostAmount })
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (tree.apvts.getParameter (id));
        // The normalised value 1.7 is beyond 1. The stored plain value must be exactly the range
        // end: 12000 for boostFreq and 20000 for driveFilterCut.
        p->setValueNotifyingHost (1.7f);
        EXPECT_FLOAT_EQ (p->get(), p->range.end) << id;
    }
}

// Each named pointer member of the processor must be the same object that the host sees at that
// index, in the table's order.
TEST (ParameterSet, ProcessorPointersFollowTheTable)
{
    AnveloraAudioProcessor processor;
    const juce::RangedAudioParameter* pointers[] = {
        processor.attackTimeParam,
        processor.releaseTimeParam,
        processor.transientShaperSpeedParam,
        processor.transientShaperCharacterParam,
        processor.extSideChainParam,
        processor.boostFreqParam,
        processor.boostAmountParam,
        processor.driveParam,
        processor.driveModAmountParam,
        processor.x2Param,
        processor.driveModelParam,
        processor.driveFilterCutParam,
        processor.driveFilterResParam,
        processor.driveFilterMixParam,
        processor.bypassDriveParam,
        processor.morphParam,
        processor.morphModAmountParam,
        processor.enablePuncher2Param,
        processor.biasParam,
        processor.biasModAmountParam,
        processor.toneFilterCutParam,
        processor.toneFilterCutModParam,
        processor.toneFilterResParam,
        processor.toneFilterMixParam,
        processor.toneFilterOnOffParam,
        processor.feedbackParam,
        processor.mixParam,
        processor.volumeParam,
        processor.playbackQParam,
        processor.renderQParam,
    };
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (pointers[i], processor.getParameters()[i]) << table[i].id;
}

// Each parameterTable row names a pointer member of the processor. Each such member must be filled
// and must agree with the apvts lookup by the row's ID.
TEST (ParameterSet, ProcessorPointersAreFilledFromTheTable)
{
    AnveloraAudioProcessor processor;
    std::set<juce::RangedAudioParameter* const*> members;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        EXPECT_NE (processor.*row.member, nullptr);
        EXPECT_EQ (processor.*row.member, processor.apvts.getParameter (row.id));
        // This stores the member's own address, not the parameter it points to, so the set shrinks
        // only when two rows name the same member. The size check below relies on that.
        members.insert (&(processor.*row.member));
    }

    EXPECT_EQ (members.size(), std::size (parameterTable)) << "two rows name the same pointer member";
}

// The chain reads plain values through a static_cast to the type its snapshot
// field implies (float: AudioParameterFloat, on: AudioParameterBool), and the
// row's kind must make that very type.
TEST (ParameterSet, EachRowsKindMakesTheTypeItsSnapshotFieldIsReadAs)
{
    AnveloraAudioProcessor processor;
    using Kind = ParameterRow::Kind;

    for (const auto& row : parameterTable)
    {
        SCOPED_TRACE (row.id);
        const auto* parameter = processor.*row.member;

        // Only one of the three casts can succeed, and each kind is paired with its cast both
        // ways. For example, a floating row that made an AudioParameterInt fails both the first
        // and the third check.
        EXPECT_EQ (row.range.kind == Kind::floating,
                   dynamic_cast<const juce::AudioParameterFloat*> (parameter) != nullptr);
        EXPECT_EQ (row.range.kind == Kind::boolean,
                   dynamic_cast<const juce::AudioParameterBool*> (parameter) != nullptr);
        EXPECT_EQ (row.range.kind == Kind::integer,
                   dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr);

        // A row feeds at most one snapshot field: value for floats, on for bools, or neither.
        EXPECT_FALSE (row.snapshot.value != nullptr && row.snapshot.on != nullptr);
        EXPECT_TRUE (row.snapshot.value == nullptr || row.range.kind == Kind::floating);
        EXPECT_TRUE (row.snapshot.on == nullptr || row.range.kind == Kind::boolean);
    }
}
