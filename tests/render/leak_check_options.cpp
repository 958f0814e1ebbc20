// Sanitizer builds: the GL driver frees its allocations after it has been unloaded at
// exit, so the leak checker reports them against an unknown module. They are not ours;
// leak checking is off for this binary only (the other test binaries keep it).
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
