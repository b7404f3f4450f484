#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
class ScopedDescriptor
{
public:
    explicit ScopedDescriptor (int d)
        : descriptor (d)
    {
    }
    ~ScopedDescriptor()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    ScopedDescriptor (const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator= (const ScopedDescriptor&) = delete;

    int get() const { return descriptor; }

private:
    int descriptor;
};
} // namespace

namespace RegularFile
{
bool exists (const std::string& path)
{
    struct stat info
    {
    };
    return ! path.empty() && ::stat (path.c_str(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> read (const std::string& path, juce::int64 maxBytes)
{
    if (maxBytes < 0 || ! exists (path))
        return std::nullopt;

    // The path may have been swapped for a pipe since the check: open without
    // blocking and look at what was actually opened.
    const ScopedDescriptor in (::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info
    {
    };

    if (in.get() < 0 || ::fstat (in.get(), &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size > maxBytes)
        return std::nullopt;

    // Sized for what fstat saw, plus one byte: a file that grew since is read
    // on, but never more than one byte past the cap, which refuses it.
    const auto limit = (size_t) maxBytes + 1;
    juce::MemoryBlock bytes ((size_t) info.st_size + 1);
    size_t total = 0;

    for (;;)
    {
        if (total == bytes.getSize())
        {
            if (total == limit)
                break;

            bytes.setSize (juce::jmin (limit, 2 * total));
        }

        const auto got = ::read (in.get(), static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return std::nullopt;

        if (got == 0)
            break;

        total += (size_t) got;
    }

    if ((juce::int64) total > maxBytes)
        return std::nullopt;

    bytes.setSize (total);
    return bytes;
}

std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes)
{
    return read (file.getFullPathName().toStdString(), maxBytes);
}
} // namespace RegularFile
