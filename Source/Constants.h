/*
 * Holds the file names, tooltips, folder paths and colours that the editor, the pages and the
 * settings code share.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include "PathHelpers.h"

// Shared constants of the whole plug-in. They have internal linkage: each
// source file that includes this header builds its own identical copy at load.
namespace
{
const juce::String settingsFileName { "settings.json" };
const juce::String websiteURL { "https://www.corvane.example" };
const juce::String productSlug { "anvelora" };
const juce::String driveKnobTooltip { "Sets the gain when tweaked, 2x drive plus filtering with Ctrl + Click" };
const juce::String driveModelTooltip { "Sets the chosen distorion model Transistor / Tube" };
const juce::String manualFileName { "Corvane Anvelora User Manual.pdf" };

// The presets root sits under the user application data directory, and the factory and user preset
// folders below it are built with joinPath.
const juce::String presetsRootPath {
    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName()
    + "/Corvane/Plugin Presets/Anvelora"
};
const juce::String appDataPath {
    juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getFullPathName() + "/Corvane/Anvelora"
};
// The manual is expected under the user documents directory; the about page checks this path
// before opening it.
const juce::String manualPath { juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName()
                                + "/Corvane/Manuals/Anvelora/" + manualFileName };
const juce::String factoryPresetsPath { joinPath (presetsRootPath, "Presets", "Factory") };
const juce::String userPresetsPath { joinPath (presetsRootPath, "Presets", "User") };
// The settings file lives in the plug-in's own application data folder, apart from the presets.
const juce::String settingsFilePath { joinPath (appDataPath, settingsFileName) };

const juce::Colour colourDarkTeal { (juce::uint8) 30, (juce::uint8) 60, (juce::uint8) 67 };
// Colours are given either as byte components or as ARGB hex strings, and both forms here are
// fully opaque.
const juce::Colour colourLightBlue { juce::Colour::fromString ("FF7FB9D0") };
const juce::Colour colourOrange { (juce::uint8) 255, (juce::uint8) 170, (juce::uint8) 49 };
const juce::Colour colourRed { (juce::uint8) 255, (juce::uint8) 49, (juce::uint8) 78 };
const juce::Colour colourCyan { (juce::uint8) 128, (juce::uint8) 211, (juce::uint8) 232 };
const juce::Colour colourSlate { (juce::uint8) 34, (juce::uint8) 72, (juce::uint8) 88 };
const juce::Colour colourSteel { (juce::uint8) 64, (juce::uint8) 102, (juce::uint8) 118 };
const juce::Colour colourSteel2 { (juce::uint8) 64, (juce::uint8) 102, (juce::uint8) 118 };
const juce::Colour colourDeepTeal { (juce::uint8) 12, (juce::uint8) 53, (juce::uint8) 62 };
const juce::Colour colourNightTeal { (juce::uint8) 9, (juce::uint8) 42, (juce::uint8) 49 };
// colourInk fills the about page and colours its filled buttons' text. colourGreyBlue is the
// filled-button plate, the hollow-button text and the page's heading and folder text.
const juce::Colour colourInk { juce::Colour::fromString ("FF071D22") };
const juce::Colour colourGreyBlue { juce::Colour::fromString ("FF5A8993") };
} // namespace
