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
} // namespace anvelora::test
