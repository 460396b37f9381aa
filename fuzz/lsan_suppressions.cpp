// Linked into every fuzz target. The font configuration library, which the targets that open
// windows load, keeps its caches until the process ends; LeakSanitizer would report them at
// exit although no code of ours allocated them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
