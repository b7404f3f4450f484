#include "TestDisplay.h"

#include <cstdlib>
#include <dlfcn.h>
#include <fstream>

namespace anvelora::test
{
void adoptTestDisplay()
{
    const char* file = std::getenv ("ANVELORA_TEST_DISPLAY_FILE");

    if (file == nullptr)
        return;

    std::string display;
    std::ifstream in (file);
    std::getline (in, display);

    if (display.empty())
        unsetenv ("DISPLAY");
    else
        setenv ("DISPLAY", display.c_str(), 1);
}

bool haveDisplay()
{
    const char* name = std::getenv ("DISPLAY");

    if (name == nullptr || *name == 0)
        return false;

    // Looked up at run time: the test programs without JUCE do not link X11.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return false;

    auto* openDisplay = reinterpret_cast<void* (*) (const char*)> (dlsym (x11, "XOpenDisplay"));
    auto* closeDisplay = reinterpret_cast<int (*) (void*)> (dlsym (x11, "XCloseDisplay"));
    void* display = openDisplay != nullptr && closeDisplay != nullptr ? openDisplay (name) : nullptr;

    if (display != nullptr)
        closeDisplay (display);

    return display != nullptr;
}

std::string noDisplayMessage()
{
    return "needs an X display: set DISPLAY, or install Xvfb (scripts/setup.sh) and run it through ctest";
}
} // namespace anvelora::test
