#include "JucePrivateData.h"

#include "Utf8Text.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <cstring>

namespace
{
// Walks the data as ValueTree::readFromStream and var::readFromStream will.
class Walk
{
public:
    Walk (const char* start, std::size_t size)
        : pos (start),
          end (start + size)
    {
    }

    bool wholeTree() { return readTree (0) && pos == end; }

    int namesRead() const { return names; }

private:
    static constexpr int maxDepth = 32;
    const char* pos;
    const char* const end;
    int names = 0;

    std::size_t left() const { return static_cast<std::size_t> (end - pos); }

    bool skip (std::int64_t numBytes)
    {
        if (numBytes < 0 || static_cast<std::uint64_t> (numBytes) > left())
            return false;

        pos += numBytes;
        return true;
    }

    // InputStream::readCompressedInt. Every count is of things of at least
    // one byte each, so none can exceed what is left.
    bool readCount (std::int64_t& count)
    {
        if (left() == 0)
            return false;

        const auto sizeByte = static_cast<std::uint8_t> (*pos++);
        const auto numBytes = static_cast<std::size_t> (sizeByte & 0x7f);

        if (numBytes > 4 || numBytes > left())
            return false;

        std::uint32_t bits = 0;

        for (std::size_t i = 0; i < numBytes; ++i)
            bits |= static_cast<std::uint32_t> (static_cast<std::uint8_t> (pos[i])) << (8 * i);

        pos += numBytes;
        count = static_cast<std::int32_t> (bits);

        if ((sizeByte & 0x80) != 0)
            count = -count;

        return count >= 0 && static_cast<std::uint64_t> (count) <= left();
    }

    // InputStream::readString, which ends at a zero byte or at the end. The
    // reader makes an Identifier of it: a name in the string pool.
    bool readName()
    {
        const auto* zero = static_cast<const char*> (std::memchr (pos, 0, left()));

        if (zero == nullptr || zero == pos || ++names > JucePrivateData::maxNames
            || ! Utf8Text::isText (pos, static_cast<std::size_t> (zero - pos)))
            return false;

        pos = zero + 1;
        return true;
    }

    bool readVar (int depth)
    {
        std::int64_t numBytes = 0;

        if (! readCount (numBytes))
            return false;

        if (numBytes == 0)
            return true;

        switch (static_cast<std::uint8_t> (*pos++))
        {
            case 1:
                return skip (4); // int
            case 2:
            case 3:
                return true; // bool
            case 4:
            case 6:
                return skip (8); // double, int64
            case 7:              // array: its elements follow, whatever numBytes says
            {
                std::int64_t numElements = 0;

                if (depth >= maxDepth || ! readCount (numElements))
                    return false;

                for (std::int64_t i = 0; i < numElements; ++i)
                    if (! readVar (depth + 1))
                        return false;

                return true;
            }
            case 5: // string: a String of the bytes up to a zero
                return numBytes - 1 <= static_cast<std::int64_t> (left())
                       && Utf8Text::isText (pos, ::strnlen (pos, static_cast<std::size_t> (numBytes - 1)))
                       && skip (numBytes - 1);
            default:
                return skip (numBytes - 1); // binary, others skipped
        }
    }

    bool readTree (int depth)
    {
        std::int64_t numProperties = 0, numChildren = 0;

        if (depth > maxDepth || ! readName() || ! readCount (numProperties))
            return false;

        for (std::int64_t i = 0; i < numProperties; ++i)
            if (! readName() || ! readVar (depth + 1))
                return false;

        if (! readCount (numChildren))
            return false;

        for (std::int64_t i = 0; i < numChildren; ++i)
            if (! readTree (depth + 1))
                return false;

        return true;
    }
};
} // namespace

namespace JucePrivateData
{
std::optional<bool> readBypass (const void* data, std::size_t size)
{
    if (data == nullptr || size > maxBytes)
        return std::nullopt;

    Walk walk (static_cast<const char*> (data), size);

    if (! walk.wholeTree())
        return std::nullopt;

    const auto bypass = static_cast<bool> (juce::ValueTree::readFromData (data, size).getProperty ("Bypass", false));

    // JUCE's own two names come back at every load anyway.
    if (walk.namesRead() > 2)
        juce::StringPool::getGlobalPool().garbageCollect();

    return bypass;
}
} // namespace JucePrivateData
