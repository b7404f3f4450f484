#include "PluginSettings.h"

#include "Constants.h"
#include "RegularFile.h"
#include "Utf8Text.h"

namespace
{
// A real settings file holds one path; the cap is far above any of them.
constexpr juce::int64 maxSettingsFileBytes = 1024 * 1024;

// JUCE's JSON parser recurses once per nesting level; ours is one flat object.
constexpr int maxNestingDepth = 32;

bool isHighSurrogate (juce::juce_wchar c)
{
    return c >= 0xd800 && c <= 0xdbff;
}
bool isLowSurrogate (juce::juce_wchar c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

// The value of the four hex digits after "\u" at p, or -1.
int escapedUnit (juce::String::CharPointerType p)
{
    if (*p != '\\' || p[1] != 'u')
        return -1;

    int value = 0;
    p += 2;

    for (int i = 0; i < 4; ++i)
    {
        const auto digit = juce::CharacterFunctions::getHexDigitValue (p.getAndAdvance());

        if (digit < 0)
            return -1;

        value = value * 16 + digit;
    }

    return value;
}

// JUCE writes a character outside the Basic Multilingual Plane as the \u
// escapes of its two UTF-16 units, which its parser then turns into two
// invalid characters and the whole file into nothing. This rewrites each such
// pair (and any lone half, as U+FFFD) into the character itself, which the
// parser reads as it stands, and refuses nesting deep enough to overflow the
// parser's stack. Returns the empty text for a file to be treated as unreadable.
juce::String prepareForParsing (const juce::String& text)
{
    juce::MemoryOutputStream out;
    int depth = 0;
    juce::juce_wchar quote = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        if (quote == 0)
        {
            const auto c = p.getAndAdvance();

            if (c == '{' || c == '[')
            {
                if (++depth > maxNestingDepth)
                    return {};
            }
            else if (c == '}' || c == ']')
            {
                --depth;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }

            out.appendUTF8Char (c);
            continue;
        }

        const auto unit = escapedUnit (p);

        if (unit >= 0 && (isHighSurrogate ((juce::juce_wchar) unit) || isLowSurrogate ((juce::juce_wchar) unit)))
        {
            p += 6;
            const auto low = escapedUnit (p);

            if (isHighSurrogate ((juce::juce_wchar) unit) && low >= 0 && isLowSurrogate ((juce::juce_wchar) low))
            {
                p += 6;
                out.appendUTF8Char (0x10000 + (((juce::juce_wchar) unit - 0xd800) << 10)
                                    + ((juce::juce_wchar) low - 0xdc00));
            }
            else
            {
                out.appendUTF8Char (0xfffd);
            }

            continue;
        }

        const auto c = p.getAndAdvance();
        out.appendUTF8Char (c);

        if (c == '\\' && ! p.isEmpty())
            out.appendUTF8Char (p.getAndAdvance()); // an escaped quotation mark does not end the string
        else if (c == quote)
            quote = 0;
    }

    return out.toUTF8();
}

juce::var readSettings (const juce::File& file)
{
    const auto bytes = RegularFile::read (file, maxSettingsFileBytes);

    // JSON is text. The user folder's path is what matters: bytes that are not
    // text make the file unreadable rather than a path JUCE would misread.
    if (! bytes.has_value() || ! Utf8Text::isText (static_cast<const char*> (bytes->getData()), bytes->getSize()))
        return {};

    return juce::JSON::parse (prepareForParsing (bytes->toString()));
}
} // namespace

juce::File resolveUserPresetFolder (const juce::String& setting)
{
    if (juce::File::isAbsolutePath (setting))
    {
        const juce::File folder (setting);

        if (folder.isDirectory())
            return folder;
    }

    return juce::File (userPresetsPath);
}

juce::File createUserPresetFolder (const juce::String& setting)
{
    // On a new machine the user folder does not exist yet; a chooser started
    // in a missing folder opens one level up and offers its name as the file.
    auto folder = resolveUserPresetFolder (setting);
    folder.createDirectory();
    return folder;
}

PluginSettings::PluginSettings()
    : file (settingsFilePath)
{
    settings = readSettings (file);

    // An existing file is only ever read here, even when it is not a valid
    // object, and also when it is no regular file (a pipe, a device) or too large.
    if (file.existsAsFile())
        return;

    file.create();
    auto* defaults = new juce::DynamicObject();
    defaults->setProperty ("PresetPathUser", userPresetsPath);
    settings = juce::var (defaults);
    write();
}

juce::String PluginSettings::get (const juce::String& key) const
{
    return settings.getProperty (juce::Identifier (key), juce::String()).toString();
}

void PluginSettings::set (const juce::String& key, const juce::String& value)
{
    // A file that held no object (corrupt, null, an array) is replaced by a new
    // object with just this key, so the file is usable again afterwards.
    if (settings.getDynamicObject() == nullptr)
        settings = juce::var (new juce::DynamicObject());

    settings.getDynamicObject()->setProperty (juce::Identifier (key), value);
    write();
}

void PluginSettings::write() const
{
    file.replaceWithText (juce::JSON::toString (settings, false, 15), false, false, "\r\n");
}
