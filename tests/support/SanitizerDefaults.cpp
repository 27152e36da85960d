// Leak reports from the OpenGL driver and the toolkit's font and platform caches (freed
// only at exit, if ever) would drown everything else; address and undefined-behaviour
// checks stay on.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
