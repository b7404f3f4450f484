#pragma once

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace anvelora::test
{
// Flushes denormals (as the chain does while it processes) or not, for its
// lifetime: a failing assertion in between leaves the next test's mode alone.
struct DenormalMode
{
    explicit DenormalMode (bool flush)
    {
#if defined(__SSE2__)
        if (flush)
            _mm_setcsr (saved | 0x8040u);
#else
        (void) flush;
#endif
    }

    ~DenormalMode()
    {
#if defined(__SSE2__)
        _mm_setcsr (saved);
#endif
    }

    DenormalMode (const DenormalMode&) = delete;
    DenormalMode& operator= (const DenormalMode&) = delete;

#if defined(__SSE2__)
    const unsigned int saved = _mm_getcsr();
#endif
};
} // namespace anvelora::test
