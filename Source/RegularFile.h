#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// Presets and the settings file are read from folders the user (or a shared
// project, or another program) controls. Opening a named pipe blocks until a
// writer appears, and a device such as /dev/zero never ends, so only regular
// files are opened, and never more than a cap is read.
namespace RegularFile
{
// True when the path names a regular file, following symbolic links. A path
// is given as its bytes, which need not be text.
bool exists (const std::string& path);

// The whole content of a regular file of at most maxBytes bytes; nothing when
// the path is not a regular file, cannot be read or holds more.
std::optional<juce::MemoryBlock> read (const std::string& path, juce::int64 maxBytes);
std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes);
} // namespace RegularFile
