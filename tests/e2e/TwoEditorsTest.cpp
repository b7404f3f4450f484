// Two instances in one host with both editors open, as in a DAW project:
// closing one editor must leave the other working. The host shares its run
// loop between the views; the plug-in used to drop it for every view at once.

#include "HostRunner.h"

#include <gtest/gtest.h>

using anvelora::e2e::PrivateDisplay;
using anvelora::e2e::runHost;

TEST (TwoEditorsInHost, ClosingOneLeavesTheOtherRepaintingAndTakingClicks)
{
    // Its own X server: the click goes to a screen point, and the repaint
    // checks compare screen grabs.
    const PrivateDisplay display;
    if (! display.started())
        GTEST_SKIP() << "needs Xvfb";

    // The click lands on the "PF On/Off" switch of the second editor.
    const auto host = runHost ({ "--two-editors", "--click", "667,35", "--watch", "PF On/Off" }, display.displayName());
    ASSERT_EQ (host.exitCode, 0) << host.output;

    const auto lines = [&] (const std::string& prefix)
    {
        const auto found = host.linesStartingWith (prefix);
        return found.size() == 1 ? found[0] : host.output;
    };

    EXPECT_EQ (lines ("editors: "), "editors: painted painted");
    // With both open, a repaint and a click show the checks can see them at all.
    EXPECT_EQ (lines ("both open: "), "both open: repaint yes, click changed");
    EXPECT_EQ (lines ("first closed: "), "first closed: repaint yes, click changed");
}
