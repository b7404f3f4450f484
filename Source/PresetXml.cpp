#include "PresetXml.h"

#include "RegularFile.h"
#include "Utf8Text.h"

#include <cstring>

namespace
{
// JUCE's parser recurses once per nesting level, so deeply nested input
// would overflow the stack. Ours is one flat element; allow some slack.
constexpr int maxElementDepth = 32;

// Checks a document before JUCE's XmlDocument reads it. Our writers (JUCE's
// XmlElement, for states and presets) produce a small part of XML: an
// optional <?xml ...?> declaration, elements, attributes in quotes, text, the
// five named entities and numeric character references, ASCII markup. This
// accepts only that part, where JUCE's parser reads every construct one way
// only, so the depth counted here is the depth it builds and every attribute
// written is an attribute read. Everything else is refused rather than
// second-guessed: comments, other processing instructions, CDATA, DOCTYPE,
// other entities and malformed UTF-8, on which JUCE's reader goes its own way
// (a comment opened by "<!-->" runs to a later "-->", a reference such as
// "&#x" eats the closing quote, a stray continuation byte reads as '<' or '"',
// a value without quotes silently ends the attributes). Since it reads what
// JUCE reads, it also counts the names JUCE will pool (all but the one it
// gives text content) and the references it will decode.
class Guard
{
public:
    explicit Guard (const char* text)
        : p (text)
    {
    }

    bool accepts()
    {
        skipSpace();

        if (startsWith ("<?xml") && ! skipDeclaration())
            return false;

        skipSpace();

        bool closed = false;

        // Text of spaces or a declaration alone ends here, at its terminator.
        if (*p != '<' || ! startTag (closed))
            return false;

        for (int depth = closed ? 0 : 1; depth > 0;)
        {
            if (*p == '<' && p[1] == '/')
            {
                if (! endTag())
                    return false;

                --depth;
            }
            else if (*p == '<')
            {
                if (! startTag (closed))
                    return false;

                if (! closed && ++depth > maxElementDepth)
                    return false;
            }
            else if (! (*p == '&' ? reference() : character()))
            {
                return false;
            }
        }

        // JUCE stops at the end of the root element. Ours end there (a preset
        // file with a line end): anything more is a damaged document, such as
        // one whose root element was closed early.
        skipSpace();
        return *p == 0;
    }

    int namesRead() const { return names; }

private:
    const char* p;
    int names = 0;
    int references = 0;

    // Both readers agree on these in every locale; other characters that
    // JUCE's iswspace() may count as space are refused where space may stand.
    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // JUCE's XmlIdentifierChars for ASCII; beyond ASCII its answer depends on
    // the locale, so no name here holds or is followed by such a character.
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == ':' || c == '.';
    }

    static bool isDigit (char c) { return c >= '0' && c <= '9'; }

    static bool isHexDigit (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

    bool startsWith (const char* s) const
    {
        for (int i = 0; s[i] != 0; ++i)
            if (p[i] != s[i])
                return false;

        return true;
    }

    void skipSpace()
    {
        while (isSpace (*p))
            ++p;
    }

    // An element's or attribute's name: JUCE pools each one.
    bool name()
    {
        if (! isNameChar (*p) || ++names > PresetXml::maxNames)
            return false;

        while (isNameChar (*p))
            ++p;

        return true;
    }

    // One well-formed UTF-8 character other than the terminator. JUCE's
    // CharPointer_UTF8 steps over as many bytes as a lead byte announces
    // without looking at them, and decodes overlong forms to ASCII, so only
    // the shortest forms of code points pass.
    bool character()
    {
        // ASCII, nearly all of every document, without the call.
        const auto length = (unsigned char) (*p - 1) < 0x7f ? 1 : Utf8Text::characterLength (p);
        p += length;
        return length > 0;
    }

    // JUCE skips "<?" up to the first "?>" after it.
    bool skipDeclaration()
    {
        p += 5;

        while (! startsWith ("?>"))
            if (! character())
                return false;

        p += 2;
        return true;
    }

    // At '<': a name right after it (JUCE would allow space), then attributes
    // until "/>" or ">".
    bool startTag (bool& closed)
    {
        ++p;

        if (! name())
            return false;

        for (;;)
        {
            skipSpace();

            if (p[0] == '/' && p[1] == '>')
            {
                p += 2;
                closed = true;
                return true;
            }

            if (*p == '>')
            {
                ++p;
                closed = false;
                return true;
            }

            if (! attribute())
                return false;
        }
    }

    // JUCE reads an end tag as anything up to the next '>'; here only a name,
    // which JUCE does not keep.
    bool endTag()
    {
        p += 2;

        if (! isNameChar (*p))
            return false;

        while (isNameChar (*p))
            ++p;

        skipSpace();

        if (*p != '>')
            return false;

        ++p;
        return true;
    }

    // name = "value" or 'value', spaces allowed around '='. Without a quote
    // JUCE stops reading attributes and keeps the element: refused here.
    bool attribute()
    {
        if (! name())
            return false;

        skipSpace();

        if (*p != '=')
            return false;

        ++p;
        skipSpace();

        const auto quote = *p;

        if (quote != '"' && quote != '\'')
            return false;

        ++p;

        while (*p != quote)
            if (! (*p == '&' ? reference() : character()))
                return false;

        ++p;
        return true;
    }

    // The references JUCE's readEntity turns into one character without a
    // DTD, in the forms it reads exactly up to their ';' (it takes at most 8
    // hex or 12 decimal digits, any case, any value). Ours are written by
    // JUCE: lower-case names and code points of real characters. Any other
    // '&' is refused.
    bool reference()
    {
        if (++references > PresetXml::maxReferences)
            return false;

        ++p;

        for (const auto* entity : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWith (entity))
            {
                p += std::strlen (entity);
                return true;
            }
        }

        if (*p != '#')
            return false;

        ++p;
        const bool hex = *p == 'x' || *p == 'X';

        if (hex)
            ++p;

        juce::int64 code = 0;
        int digits = 0;

        for (; hex ? isHexDigit (*p) : isDigit (*p); ++p)
        {
            if (++digits > (hex ? 8 : 12))
                return false;

            code = code * (hex ? 16 : 10) + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p);
        }

        if (digits == 0 || *p != ';' || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++p;
        return true;
    }
};

// Text that ends with a zero: checked as the bytes it is before any String
// holds it, and parsed only once it passed.
PresetXml::Document parseTerminated (const char* bytes)
{
    const auto size = std::strlen (bytes);
    Guard guard (bytes);

    if (size > (size_t) PresetXml::maxXmlBytes || ! guard.accepts())
        return nullptr;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    return PresetXml::Document (juce::XmlDocument::parse (text).release(),
                                PresetXml::DropNames { guard.namesRead() > PresetXml::maxNamesKept });
}

// The bytes up to the first zero or their end, ended with a zero: in place
// when one follows them inside the block, else in a copy.
PresetXml::Document parseWithTerminator (const char* bytes, size_t size, size_t blockSize)
{
    const auto length = ::strnlen (bytes, size);

    if (length < blockSize && bytes[length] == 0)
        return parseTerminated (bytes);

    return parseTerminated (std::string (bytes, length).c_str());
}
} // namespace

namespace PresetXml
{
void DropNames::operator() (juce::XmlElement* element) const
{
    delete element;

    if (collect)
        juce::StringPool::getGlobalPool().garbageCollect();
}

Document parseText (const juce::String& text)
{
    return parseTerminated (text.toRawUTF8());
}

Document parseFile (const std::string& path)
{
    auto bytes = RegularFile::read (path, maxPresetFileBytes);

    if (! bytes.has_value())
        return nullptr;

    bytes->append ("", 1); // the zero that ends the text

    // Some editors begin a UTF-8 file with a byte-order mark; JUCE's own file
    // reader skips it as well.
    const auto* text = static_cast<const char*> (bytes->getData());

    if (bytes->getSize() > 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
        text += 3;

    return parseTerminated (text);
}

Document parseBinary (const void* data, int sizeInBytes)
{
    // The layout of AudioProcessor::copyXmlToBinary: magic, length, UTF-8 text.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return nullptr;

    const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    // A blob shorter than its own header says was cut short: refuse it rather
    // than apply the part that survived.
    if (stringLength <= 0 || stringLength > sizeInBytes - 8)
        return nullptr;

    // The text ends at a zero byte, as the string made from it would; a longer
    // text is refused before anything copies it.
    const auto* text = static_cast<const char*> (data) + 8;

    if (::strnlen (text, (size_t) stringLength) > (size_t) maxXmlBytes)
        return nullptr;

    // JUCE writes the zero after the length it gives.
    return parseWithTerminator (text, (size_t) stringLength, (size_t) sizeInBytes - 8);
}

bool staysReadableWhenWritten (const juce::String& attributeValue)
{
    // What juce::URL writes of a file's path, JUCE's writer writes as it is.
    const auto* text = attributeValue.toRawUTF8();

    if (std::strspn (text, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,$_-.*!'()%/:")
        == std::strlen (text))
        return true;

    // Otherwise counted on JUCE's own writer, which escapes what it must as references.
    juce::XmlElement element ("a");
    element.setAttribute ("v", attributeValue);
    const auto written = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    int references = 0;

    for (auto p = written.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '&')
            ++references;

    return references <= maxReferences;
}

bool presetUrlWithinBounds (const juce::String& url)
{
    const auto* text = url.toRawUTF8();
    const auto length = std::strlen (text);

    if (length > (size_t) maxPresetUrlBytes)
        return false;

    int levels = 0;

    for (const auto* p = text; (p = std::strpbrk (p, "/%")) != nullptr; ++p)
        if (*p == '/' || (p[1] == '2' && (p[2] == 'F' || p[2] == 'f')))
            ++levels;

    return levels <= maxPresetUrlLevels;
}
} // namespace PresetXml
