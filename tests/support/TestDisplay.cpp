/*
 * Sets DISPLAY from the file named by ANVELORA_TEST_DISPLAY_FILE, checks whether an X display can
 * be opened, and replaces Xlib's error handlers with ones that count errors instead of ending the
 * process. libX11 is reached only through dlopen and dlsym, so these functions build into programs
 * that do not link X11; when the library or a symbol is missing they return false or do nothing.
 * onXError sorts each error into another client's or this program's own and keeps descriptions of
 * the first 20 own ones, under the lock that xErrorCounts and reportXErrors also take.
 */
#include "TestDisplay.h"

// First: Xlibint.h defines min and max as macros, which the C++ headers below
// must not see. It gives the client's resource ID range.
#include <X11/Xlibint.h>
#undef min
#undef max

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <mutex>
#include <vector>

namespace anvelora::test
{
void adoptTestDisplay()
{
    const char* file = std::getenv ("ANVELORA_TEST_DISPLAY_FILE");

    if (file == nullptr)
        return;

    std::string display;
    std::ifstream in (file);
    // Only the first line counts; a missing or unreadable file leaves display empty, which clears
    // DISPLAY.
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
    // The display is opened only to see that it can be, then closed at once; a missing symbol
    // counts as no display.
    void* display = openDisplay != nullptr && closeDisplay != nullptr ? openDisplay (name) : nullptr;

    if (display != nullptr)
        closeDisplay (display);

    return display != nullptr;
}

std::string noDisplayMessage()
{
    return "needs an X display: set DISPLAY, or install Xvfb (scripts/setup.sh) and run it through ctest";
}

namespace
{
struct XErrors
{
    // Guards others, own and firstOwn, which the handler writes and xErrorCounts and reportXErrors
    // read.
    std::mutex lock;
    int others = 0, own = 0;
    std::vector<std::string> firstOwn; // described

    using ErrorText = int (*) (Display*, int, char*, int);
    using DatabaseText = int (*) (Display*, const char*, const char*, const char*, char*, int);
    // Both stay null until installXErrorHandlers finds them; describe then prints "?" in their
    // place.
    ErrorText errorText = nullptr;
    DatabaseText databaseText = nullptr;
};

// Never destroyed: errors may still come in while static objects go.
XErrors& xErrors()
{
    static auto* errors = new XErrors();
    return *errors;
}

// Errors whose resource ID names a window, pixmap, font, ... that may belong to any client.
bool namesAResource (int code)
{
    switch (code)
    {
        case BadWindow:
        case BadPixmap:
        case BadCursor:
        case BadFont:
        case BadDrawable:
        case BadColor:
        case BadGC:
            return true;
        default:
            return false;
    }
}

std::string describe (Display* display, const XErrorEvent& event)
{
    const auto& errors = xErrors();
    char error[128] = "?", request[128] = "?";

    if (errors.errorText != nullptr)
        errors.errorText (display, event.error_code, error, sizeof (error));

    if (errors.databaseText != nullptr)
        errors.databaseText (display, "XRequest", std::to_string (event.request_code).c_str(), "?", request,
                             sizeof (request));

    char line[400];
    // The two texts are cut to 127 bytes each, so the line with its numbers fits in 400; snprintf
    // would cut a longer one.
    std::snprintf (line, sizeof (line), "%s in request %s (%d.%d) about 0x%lx", error, request, event.request_code,
                   event.minor_code, event.resourceid);
    return line;
}

int onXError (Display* display, XErrorEvent* event)
{
    const auto* client = reinterpret_cast<const _XDisplay*> (display);
    // An ID this client made equals resource_base once the bits of resource_mask are cleared. With
    // base 0x01200000 and mask 0x001fffff, ID 0x01200045 clears to the base and counts as own,
    // while ID 0x00e00010 clears to 0x00e00000 and counts as another's. Error codes outside
    // namesAResource always count as own.
    const bool othersResource =
        namesAResource (event->error_code) && (event->resourceid & ~client->resource_mask) != client->resource_base;
    auto& errors = xErrors();
    const std::lock_guard<std::mutex> hold (errors.lock);

    if (othersResource)
        ++errors.others;
    else if (++errors.own <= 20)
        errors.firstOwn.push_back (describe (display, *event));

    // Xlib ignores the return value; returning at all is what lets the program go on.
    return 0;
}

int onXIOError (Display* display)
{
    // Flushed by hand because _Exit skips the flush that a normal exit does.
    std::fflush (stdout);
    std::fprintf (stderr, "lost the connection to X display %s\n", DisplayString (display));
    std::_Exit (1);
}
} // namespace

void installXErrorHandlers()
{
    // The same libX11 that JUCE loads: its handlers are global to the process.
    auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

    if (x11 == nullptr)
        return;

    using SetErrorHandler = XErrorHandler (*) (XErrorHandler);
    using SetIOErrorHandler = XIOErrorHandler (*) (XIOErrorHandler);
    auto* setErrorHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler"));
    auto* setIOErrorHandler = reinterpret_cast<SetIOErrorHandler> (dlsym (x11, "XSetIOErrorHandler"));

    if (setErrorHandler == nullptr || setIOErrorHandler == nullptr)
        return;

    auto& errors = xErrors();
    errors.errorText = reinterpret_cast<XErrors::ErrorText> (dlsym (x11, "XGetErrorText"));
    errors.databaseText = reinterpret_cast<XErrors::DatabaseText> (dlsym (x11, "XGetErrorDatabaseText"));
    // Set after the text lookups, so the first error can already be described.
    setErrorHandler (onXError);
    setIOErrorHandler (onXIOError);
}

XErrorCounts xErrorCounts()
{
    auto& errors = xErrors();
    const std::lock_guard<std::mutex> hold (errors.lock);
    return { errors.others, errors.own };
}

int reportXErrors()
{
    auto& errors = xErrors();
    const std::lock_guard<std::mutex> hold (errors.lock);

    if (errors.others > 0)
        std::printf ("X errors about other clients' resources, ignored: %d\n", errors.others);

    if (errors.own > 0)
        std::printf ("X errors of this program: %d%s\n", errors.own, errors.own > 20 ? ", the first 20:" : "");

    for (const auto& line : errors.firstOwn)
        std::printf ("  %s\n", line.c_str());

    // Errors about other clients never reach the result; main turns a nonzero count into a failed
    // run.
    return errors.own;
}
} // namespace anvelora::test
