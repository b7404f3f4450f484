#pragma once

#include <cstddef>
#include <optional>

// JUCE's VST3 wrapper keeps its own part of a project state after ours: a
// ValueTree of "private data" that holds the wrapper's Bypass. Our patched
// wrapper reads it through readBypass, which hands it to
// ValueTree::readFromData only when it is sound.
//
// That reader trusts every count and recurses once per level, so a crafted
// trailer could exhaust the stack, the memory or the time; and it is quadratic
// in the properties of a tree (each is looked up among those read) and in the
// names (each goes into JUCE's global sorted string pool). JUCE writes one
// tree with one property, Bypass: 29 bytes. What is larger or holds more names
// than the bounds below, with a wide margin over that, is refused whole.
namespace JucePrivateData
{
inline constexpr std::size_t maxBytes = 4096;
// Tree types and property names, together.
inline constexpr int maxNames = 64;

// The Bypass the data holds (off when it holds none, as JUCE reads it), or
// nothing unless the bytes are one tree as ValueTree::readFromStream reads it,
// within the bounds: no read past the end, no count larger than the bytes
// left, no nesting deeper than 32 levels, nothing the reader only asserts on
// (negative counts, empty names) and nothing after the tree. Names the reader
// put into JUCE's string pool beyond JUCE's own two are dropped again, so
// that one load does not slow down the next.
std::optional<bool> readBypass (const void* data, std::size_t size);
} // namespace JucePrivateData
