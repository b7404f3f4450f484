// The GUI tests open real windows under a bare X server. JUCE looks up some
// window-manager atoms only if they exist and then uses them unconditionally;
// without a window manager nobody has created them, and the first window
// dies with BadAtom. A desktop always has them, so create them here, at load,
// before JUCE connects. The connection stays open: an X server with no client
// left resets and forgets its atoms.

#include <dlfcn.h>
#include <initializer_list>

namespace
{
struct DesktopAtoms
{
    DesktopAtoms()
    {
        auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);

        if (x11 == nullptr)
            return;

        using OpenDisplay = void* (*) (const char*);
        using InternAtom = unsigned long (*) (void*, const char*, int);
        auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
        auto* internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));

        if (openDisplay == nullptr || internAtom == nullptr)
            return;

        display = openDisplay (nullptr);

        if (display == nullptr)
            return;

        for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                            "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
            internAtom (display, name, 0);

        if (auto* sync = reinterpret_cast<int (*) (void*, int)> (dlsym (x11, "XSync")))
            sync (display, 0);
    }

    // Held here rather than in a local so that the open connection stays
    // reachable and leak checkers do not report it.
    void* display = nullptr;
};

const DesktopAtoms desktopAtoms;
} // namespace
