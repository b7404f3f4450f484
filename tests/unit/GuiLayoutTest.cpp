// The embedded scene and its reader.

#include "Layout.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace
{
// Expected caption of one element: the bounds and inner text of its Text child. It is compared
// with both the raw XML and Layout::getTextElements.
struct Caption
{
    int x, y, width, height;
    const char* text;
};

// One expected child of the Scene, listed in file order. tag must equal the element's tag name,
// because the comment test searches backwards for "<" + tag. A caption of nullopt means the
// element must have no child element at all.
struct SceneRow
{
    const char* tag;
    const char* name;
    const char* label;
    const char* tooltip;
    int x, y, width, height;
    std::optional<Caption> caption;
    const char* commentBefore; // section comment right before the element, if any
};

// Built once on first call as a function-local static. The tests pair rows[i] with child i, so the
// order here must follow the file. Eight rows carry a commentBefore and sixteen carry a caption,
// which the counts checked below rely on.
const std::vector<SceneRow>& sceneTable()
{
    static const std::vector<SceneRow> rows {
        { "Knob", "punchSlider", "PUNCH", "Increases or reduces the punch of the transients", 36, 117, 60, 60,
          Caption { 39, 95, 56, 18, "PUNCH" }, "SCULPT" },
        { "Knob", "bodySlider", "BODY", "Increases or reduces the body of the transients", 114, 154, 60, 60,
          Caption { 117, 132, 56, 18, "BODY" }, nullptr },
        { "Knob", "transientShaperSpeedSlider", "SPEED", "Sets the transient shaper responsivness from fast to slow",
          28, 201, 44, 44, Caption { 22, 251, 56, 18, "SPEED" }, nullptr },
        { "Knob", "transientShaperCharacterSlider", "CHARACTER",
          "Changes the responsiveness of the shaper from smooth to steep", 104, 238, 44, 44,
          Caption { 98, 288, 56, 18, "CHARACTER" }, nullptr },
        { "Button", "sideChainExtButton", "SIDECHAIN", "Enables or disables the external sidechain if available", 84,
          196, 22, 22, std::nullopt, nullptr },
        { "Knob", "driveFilterCutSlider", "FREQ", "Sets the cutoff frequency of the drive filter", 244, 58, 44, 44,
          Caption { 243, 248, 56, 18, "FREQ" }, "FILTER" },
        { "Knob", "driveFilterResSlider", "Q", "Sets the resonance of the drive filter", 318, 53, 44, 44,
          Caption { 310, 301, 56, 18, "GAIN" }, nullptr },
        { "Knob", "driveFilterMixSlider", "MIX", "Sets the mix amount of the drive filter", 270, 123, 44, 44,
          std::nullopt, nullptr },
        { "Knob", "boostFreqSlider", "FREQ", "Sets the center frequency of the pre filter", 241, 270, 60, 60,
          std::nullopt, "BOOST" },
        { "Knob", "boostAmountSlider", "GAIN", "Sets the gain of the pre filter", 316, 322, 44, 44, std::nullopt,
          nullptr },
        { "Knob", "driveModAmountSlider", "MOD", "Sets the modulation amount of the gain", 389, 30, 60, 60,
          Caption { 391, 8, 56, 18, "MOD" }, "DRIVE" },
        { "Button", "bypassDriveButton", "", "When active the filter is overdriven and the drive circuit is bypassed",
          288, 14, 22, 22, std::nullopt, nullptr },
        { "Knob", "morphModAmountSlider", "MOD", "Sets the modulation amount of morphing", 478, 53, 44, 44,
          std::nullopt, "MORPH" },
        { "Knob", "morphSlider", "AMOUNT", "Sets internal waveshaper parameters", 537, 91, 60, 60, std::nullopt,
          nullptr },
        { "Button", "enablePuncher2Button", "", "Enables morphing with modified shapers", 540, 56, 22, 22, std::nullopt,
          nullptr },
        { "Knob", "biasModAmountSlider", "MOD", "Sets the modulation amount of the bias", 478, 322, 44, 44,
          Caption { 472, 301, 56, 18, "MOD" }, "BIAS" },
        { "Knob", "biasSlider", "AMOUNT", "Sets the bias of the distortion circuit", 537, 270, 60, 60,
          Caption { 539, 248, 56, 18, "AMOUNT" }, nullptr },
        { "Knob", "toneFilterCutSlider", "FREQ", "Sets the cutoff frequency of the tone filter", 702, 64, 60, 60,
          Caption { 704, 42, 56, 18, "FREQ" }, "PF" },
        { "Knob", "toneFilterResSlider", "Q", "Sets the resonance of the tone filter", 764, 112, 44, 44,
          Caption { 758, 91, 56, 18, "Q" }, nullptr },
        { "Knob", "toneFilterMixSlider", "MIX", "Sets the mix amount of the tone filter", 680, 132, 44, 44,
          Caption { 673, 182, 56, 18, "MIX" }, nullptr },
        { "Knob", "toneFilterCutModSlider", "MOD", "Sets the modulation amount of the tone filter cutoff", 735, 174, 44,
          44, Caption { 729, 224, 56, 18, "MOD" }, nullptr },
        { "Button", "toneFilterOnOffButton", "", "Enables or disables the post filter", 656, 24, 22, 22, std::nullopt,
          nullptr },
        { "Knob", "feedbackSlider", "FEED", "Sets the drive circuit feedback amount", 659, 277, 44, 44,
          Caption { 653, 256, 56, 18, "FEED" }, "MASTER" },
        { "Knob", "mixSlider", "MIX", "Sets the overal mix of the processed sound", 680, 350, 44, 44,
          Caption { 673, 329, 56, 18, "MIX" }, nullptr },
        { "Knob", "volumeSlider", "VOlUME", "Sets the master volume", 738, 301, 60, 60,
          Caption { 740, 368, 56, 18, "VOlUME" }, nullptr },
        { "Button", "showAboutButton", "", "", 809, 13, 22, 22, std::nullopt, nullptr },
    };
    // The reference stays valid for the rest of the program because it refers to the static.
    return rows;
}

// The const char* constructor reads up to the first zero byte, so any stray zero would shorten the
// text that every test sees.
juce::String embeddedText()
{
    return juce::String (BinaryData::Layout_xml);
}

// Returns what() of any std::runtime_error, subclasses included. Any other exception type escapes
// and fails the test. When nothing is thrown the "nothing thrown" sentinel makes an EXPECT_EQ
// against the expected message fail and show why.
template <typename Fn>
std::string thrownMessage (Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }

    return "nothing thrown";
}
} // namespace

TEST (GuiSceneFile, IsAsciiXmlWithItsDeclarationAndSize)
{
    const auto text = embeddedText();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>"));
    EXPECT_EQ (BinaryData::Layout_xmlSize, text.length()); // no byte above 127, no early zero

    // parseXML gives null for text it cannot parse, so the ASSERT stops the test before the
    // pointer is dereferenced.
    const auto scene = juce::parseXML (text);
    ASSERT_NE (nullptr, scene);
    EXPECT_EQ (juce::String ("Scene"), scene->getTagName());
    EXPECT_EQ (juce::String ("main"), scene->getStringAttribute ("name"));
    EXPECT_EQ (836, scene->getIntAttribute ("width"));
    EXPECT_EQ (450, scene->getIntAttribute ("height"));
}

TEST (GuiSceneFile, HoldsEveryElementOfTheSceneInFileOrder)
{
    const auto scene = juce::parseXML (embeddedText());
    ASSERT_NE (nullptr, scene);
    const auto& rows = sceneTable();
    // ASSERT rather than EXPECT because rows[i] below would go out of range if the file had more
    // children than the table.
    ASSERT_EQ ((int) rows.size(), scene->getNumChildElements());

    // getAttributeName is read by index, and the attribute count is ASSERTed equal to this list.
    // Each element must therefore list exactly these seven attributes in this order.
    const juce::StringArray attributeOrder { "name", "label", "tooltip", "x", "y", "width", "height" };

    for (int i = 0; i < scene->getNumChildElements(); ++i)
    {
        const auto& row = rows[(size_t) i];
        const auto* element = scene->getChildElement (i);
        // Adds the element name to the message of any failure inside this iteration.
        SCOPED_TRACE (row.name);

        EXPECT_EQ (juce::String (row.tag), element->getTagName());
        ASSERT_EQ (attributeOrder.size(), element->getNumAttributes());

        for (int a = 0; a < attributeOrder.size(); ++a)
            EXPECT_EQ (juce::String (attributeOrder[a]), element->getAttributeName (a));

        EXPECT_EQ (juce::String (row.name), element->getStringAttribute ("name"));
        EXPECT_EQ (juce::String (row.label), element->getStringAttribute ("label"));
        EXPECT_EQ (juce::String (row.tooltip), element->getStringAttribute ("tooltip"));
        EXPECT_EQ (row.x, element->getIntAttribute ("x"));
        EXPECT_EQ (row.y, element->getIntAttribute ("y"));
        EXPECT_EQ (row.width, element->getIntAttribute ("width"));
        EXPECT_EQ (row.height, element->getIntAttribute ("height"));

        const auto* text = element->getChildByName ("Text");
        // This check is an ASSERT so that text is known to be non-null before the caption block
        // uses it. The child count below also rules out any second child, whatever its tag.
        ASSERT_EQ (row.caption.has_value(), text != nullptr);
        EXPECT_EQ (row.caption.has_value() ? 1 : 0, element->getNumChildElements());

        if (row.caption)
        {
            EXPECT_EQ (row.caption->x, text->getIntAttribute ("x"));
            EXPECT_EQ (row.caption->y, text->getIntAttribute ("y"));
            EXPECT_EQ (row.caption->width, text->getIntAttribute ("width"));
            EXPECT_EQ (row.caption->height, text->getIntAttribute ("height"));
            EXPECT_EQ (juce::String ("centred"), text->getStringAttribute ("justification"));
            // getAllSubText joins the text of all nested nodes, so the caption must hold nothing
            // but its text.
            EXPECT_EQ (juce::String (row.caption->text), text->getAllSubText());
        }
    }
}

// For each row, finds the element's name attribute, steps back to its opening tag, and checks what
// text stands directly before it.
TEST (GuiSceneFile, SectionCommentsStandRightBeforeTheirFirstElement)
{
    const auto text = embeddedText();
    int sections = 0;

    for (const auto& row : sceneTable())
    {
        // The closing quote is part of the pattern, so looking for "mixSlider" cannot match inside
        // name="driveFilterMixSlider". A result of 0 or -1 is impossible for a real element
        // because the XML declaration starts the text.
        const auto elementAt = text.indexOf ("name=\"" + juce::String (row.name) + "\"");
        ASSERT_GT (elementAt, 0) << row.name;
        // lastIndexOf within the text before the name finds the element's own opening tag, not a
        // later one.
        const auto tagAt = text.substring (0, elementAt).lastIndexOf ("<" + juce::String (row.tag));
        // trimEnd drops the newline and indentation, so a comment on the previous line still
        // counts as immediately before the tag.
        const auto before = text.substring (0, tagAt).trimEnd();

        if (row.commentBefore == nullptr)
        {
            EXPECT_FALSE (before.endsWith ("-->")) << row.name;
            continue;
        }

        ++sections;
        EXPECT_TRUE (before.endsWith ("<!-- " + juce::String (row.commentBefore) + " -->")) << row.name;
    }

    // Eight rows in the table name a section.
    EXPECT_EQ (8, sections);

    int comments = 0;
    // Each search restarts one character past the last hit, so every "<!--" is counted once. The
    // total of 8 means no comment exists besides the section ones.
    for (auto at = text.indexOf ("<!--"); at >= 0; at = text.indexOf (at + 1, "<!--"))
        ++comments;
    EXPECT_EQ (8, comments);
}

TEST (GuiLayout, AnswersFromTheEmbeddedScene)
{
    const Layout layout;
    // The default-constructed Layout reads the embedded scene. Its size comes back anchored at
    // 0,0.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 836, 450), layout.getSceneSize());

    for (const auto& row : sceneTable())
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (juce::Rectangle<int> (row.x, row.y, row.width, row.height), layout.getElementBounds (row.name));
        // The static reader, given the XmlElement that findElement returns, must agree with the
        // instance lookup.
        EXPECT_EQ (layout.getElementBounds (row.name), Layout::readElementBounds (*layout.findElement (row.name)));
        EXPECT_EQ (juce::String (row.tooltip), layout.getTooltip (row.name));
    }

    // A spot check written out by hand, so it does not depend on the table being right.
    EXPECT_EQ (juce::Rectangle<int> (738, 301, 60, 60), layout.getElementBounds ("volumeSlider"));
    EXPECT_EQ (juce::String (""), layout.getTooltip ("showAboutButton"));
}

TEST (GuiLayout, CollectsTheCaptionsInFileOrder)
{
    const Layout layout;
    const auto captions = layout.getTextElements();

    std::vector<Caption> expected;
    for (const auto& row : sceneTable())
        if (row.caption)
            expected.push_back (*row.caption);

    // A fixed count, so dropping a caption from both the file and the table together still fails.
    ASSERT_EQ (16u, captions.size());
    ASSERT_EQ (expected.size(), captions.size());

    for (size_t i = 0; i < captions.size(); ++i)
    {
        SCOPED_TRACE (expected[i].text);
        EXPECT_EQ (juce::String (expected[i].text), captions[i].text);
        EXPECT_EQ (expected[i].x, captions[i].x);
        EXPECT_EQ (expected[i].y, captions[i].y);
        EXPECT_EQ (expected[i].width, captions[i].width);
        EXPECT_EQ (expected[i].height, captions[i].height);
        EXPECT_EQ (juce::Justification::centred, captions[i].justification.getFlags());
    }
}

TEST (GuiLayout, UnknownNamesThrowElementNotFound)
{
    const Layout layout;

    // Names that are close but wrong: a different case and an empty string. They show that the
    // lookup is exact and case-sensitive.
    for (const char* name : { "driveSlider", "PunchSlider", "punchslider", "" })
    {
        SCOPED_TRACE (name);
        // Each of the three entry points must throw a runtime_error carrying this exact message.
        EXPECT_EQ ("Element not found", thrownMessage ([&] { layout.findElement (name); }));
        EXPECT_EQ ("Element not found", thrownMessage ([&] { layout.getElementBounds (name); }));
        EXPECT_EQ ("Element not found", thrownMessage ([&] { layout.getTooltip (name); }));
    }
}

TEST (GuiLayout, ElementWithoutCaptionThrowsTextElementNotFound)
{
    const Layout layout;
    // boostFreqSlider has no Text child. punchSlider has one, which shows that the same call
    // succeeds when the caption exists.
    EXPECT_EQ ("Text element not found",
               thrownMessage ([&] { Layout::readTextElement (*layout.findElement ("boostFreqSlider")); }));
    EXPECT_EQ (juce::String ("PUNCH"), Layout::readTextElement (*layout.findElement ("punchSlider")).text);
}

TEST (GuiLayout, MissingValuesHaveTheirDefaults)
{
    // A scene with a width but no height. Element a has only a name and an x, and its Text says
    // left.
    const Layout noHeight ("<Scene name=\"s\" width=\"300\">"
                           "<Knob name=\"a\" x=\"5\"><Text justification=\"left\">A</Text></Knob>"
                           "<Knob name=\"b\" tooltip=\"B\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
                           "</Scene>");
    // One missing dimension gives the whole size as (0, 0, -1, -1), not a partial size that keeps
    // the width of 300.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, -1, -1), noHeight.getSceneSize());
    // Missing element attributes read as 0; here only x = 5 is given.
    EXPECT_EQ (juce::Rectangle<int> (5, 0, 0, 0), noHeight.getElementBounds ("a"));
    EXPECT_EQ (juce::String (""), noHeight.getTooltip ("a"));
    EXPECT_EQ (juce::String ("B"), noHeight.getTooltip ("b"));

    const auto captions = noHeight.getTextElements();
    ASSERT_EQ (1u, captions.size());
    EXPECT_EQ (juce::String ("A"), captions[0].text);
    EXPECT_EQ (juce::Rectangle<int> (0, 0, 0, 0),
               juce::Rectangle<int> (captions[0].x, captions[0].y, captions[0].width, captions[0].height));
    // The caption is still reported as centred, although its justification attribute says left.
    EXPECT_EQ (juce::Justification::centred, captions[0].justification.getFlags());

    const Layout negative ("<Scene width=\"-3\" height=\"20\"/>");
    // A negative width gives the same (0, 0, -1, -1) as a missing one.
    EXPECT_EQ (juce::Rectangle<int> (0, 0, -1, -1), negative.getSceneSize());

    const Layout broken ("this is not xml <");
    // Text that is not XML does not throw at construction. It yields the invalid size and no
    // captions, and lookups throw "Element not found".
    EXPECT_EQ (juce::Rectangle<int> (0, 0, -1, -1), broken.getSceneSize());
    EXPECT_TRUE (broken.getTextElements().empty());
    EXPECT_EQ ("Element not found", thrownMessage ([&] { broken.findElement ("punchSlider"); }));
}
