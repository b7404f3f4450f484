// The GUI tests share one X display with other programs, whose windows come
// and go while ours ask about them (JUCE asks which window has the focus and
// whose parent it is): an X error about such a window ends nothing.

#include "TestDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

TEST (GuiSharedDisplay, AnErrorAboutAnotherClientsVanishedWindowIsCountedAndIgnored)
{
    auto* ours = XOpenDisplay (nullptr);
    auto* theirs = XOpenDisplay (nullptr);
    ASSERT_NE (ours, nullptr);
    ASSERT_NE (theirs, nullptr);

    // Another client's window, gone before we ask about it.
    const auto gone = XCreateSimpleWindow (theirs, DefaultRootWindow (theirs), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow (theirs, gone);
    XSync (theirs, False);

    const auto before = anvelora::test::xErrorCounts();
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    EXPECT_EQ (0, XQueryTree (ours, gone, &root, &parent, &children, &count));
    XSync (ours, False);
    const auto after = anvelora::test::xErrorCounts();

    EXPECT_EQ (before.others + 1, after.others);
    EXPECT_EQ (before.own, after.own);

    XCloseDisplay (theirs);
    XCloseDisplay (ours);
}
