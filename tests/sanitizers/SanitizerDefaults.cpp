// Default options of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
// for the sanitized build (ANVELORA_SANITIZE): linked into every test program and
// the test host, so they hold however the program is started. The runtimes ask
// the program for these at start-up; ASAN_OPTIONS and friends still override them.

#define ANVELORA_SANITIZER_DEFAULTS extern "C" __attribute__ ((visibility ("default"), used))

// Stop at the first error, with a stack that names the source line.
ANVELORA_SANITIZER_DEFAULTS const char* __asan_default_options()
{
    return "abort_on_error=0:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0";
}

ANVELORA_SANITIZER_DEFAULTS const char* __lsan_default_options()
{
    return "suppressions=" ANVELORA_SANITIZER_DIR "/lsan.supp:print_suppressions=0";
}

ANVELORA_SANITIZER_DEFAULTS const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ANVELORA_SANITIZER_DIR "/ubsan.supp";
}
