// Linked into every program of a VARNEX_SANITIZE build: the sanitizers' settings and the
// suppression files, so that a test run by hand, ctest and the simulator it starts all behave
// as in CI without any environment of their own. A variable set outside still wins, option by
// option (the runtime reads these first, then ASAN_OPTIONS, UBSAN_OPTIONS, LSAN_OPTIONS).

extern "C" {

// Stop at the first finding, and report leaks at exit.
const char* __asan_default_options() { return "abort_on_error=0:detect_leaks=1:halt_on_error=1"; }

const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:suppressions=" VARNEX_UBSAN_SUPPRESSIONS;
}

const char* __lsan_default_options() { return "suppressions=" VARNEX_LSAN_SUPPRESSIONS; }

}
