#pragma once

#include <string>

namespace anvelora::test
{
// Under CTest the GUI tests get the X display of the Xvfb that the fixture
// gui_display started, through the file named by ANVELORA_TEST_DISPLAY_FILE:
// this sets DISPLAY from it (or clears DISPLAY when the file says there is
// none). Without that variable DISPLAY stays as it is. Call it first in main.
void adoptTestDisplay();

// Whether an X display can be opened now.
bool haveDisplay();

// The one line a test that needs a display prints when it skips.
std::string noDisplayMessage();

// Xlib's own handlers end the process at the first X error. The test programs
// share one display, and the windows of the other programs on it come and go
// at any moment: JUCE asks about them (which window has the focus, whose
// parent it is) and gets BadWindow when one has just gone. So, as JUCE does in
// an application and a host does for its plug-ins, errors are counted and the
// program goes on; those about resources of another client are a fact of
// sharing the display, the rest are this program's own (see reportXErrors).
// A lost connection ends the program at once with a message and status 1,
// without the static destructors that would talk to the dead display.
// Does nothing where libX11 cannot be loaded.
void installXErrorHandlers();

// The X errors seen so far: about resources of other clients, and the rest.
struct XErrorCounts
{
    int others = 0;
    int own = 0;
};
XErrorCounts xErrorCounts();

// Prints how many X errors were seen, and what each error of this program's
// own was; returns the number of the latter.
int reportXErrors();
} // namespace anvelora::test
