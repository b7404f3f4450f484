// Opens the bundle's editor in the test host, as a DAW opens it in a window of
// its own, and checks what the X server shows.

#include "HostRunner.h"
#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

using anvelora::e2e::runHost;
using anvelora::e2e::workPath;

namespace
{
// Width and height from a PNG file's header chunk; 0, 0 when it is no PNG.
std::pair<int, int> pngSize (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const unsigned char signature[] { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (bytes.size() < 24 || ! std::equal (std::begin (signature), std::end (signature), bytes.begin())
        || std::string (bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return { 0, 0 };

    auto be32 = [&] (size_t at)
    { return (int) ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]); };
    return { be32 (16), be32 (20) };
}
} // namespace

TEST (EditorInHost, OpensAtItsSizeAndShowsTheFinishedWindow)
{
    if (! anvelora::test::haveDisplay())
        GTEST_SKIP() << anvelora::test::noDisplayMessage();

    const auto png = workPath ("editor-snapshot.png");
    std::remove (png.c_str());

    const auto result = runHost ({ "--editor-snapshot", png });
    ASSERT_EQ (0, result.exitCode) << result.output;

    const auto lines = result.linesStartingWith ("editor: ");
    ASSERT_EQ (1u, lines.size()) << result.output;

    int width = 0, height = 0, colours = 0;
    double dominant = 1.0;
    ASSERT_EQ (4, std::sscanf (lines[0].c_str(), "editor: %dx%d colours %d dominant %lf", &width, &height, &colours,
                               &dominant))
        << lines[0];

    EXPECT_EQ (836, width);
    EXPECT_EQ (450, height);
    EXPECT_EQ (std::make_pair (836, 450), pngSize (png));

    // Not blank: artwork, arcs and text give thousands of colours, and no
    // single colour covers nearly everything.
    EXPECT_GT (colours, 500);
    EXPECT_LT (dominant, 0.9);
}
