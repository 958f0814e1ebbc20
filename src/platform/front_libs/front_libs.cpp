#include "platform/front_libs/front_libs.h"

#ifdef __EMSCRIPTEN__

// In the browser the libraries are linked in and the page's script provides what they call:
// there is nothing to open, and no forwarders exist to ask for an entry point.
namespace ts::frontlibs {

const char* fileName(Library library) {
    switch (library) {
        case Library::Sdl:
            return "SDL2 (linked in)";
        case Library::OpenGl:
            return "WebGL (linked in)";
        case Library::OpenAl:
            return "OpenAL (linked in)";
    }
    return "";
}

bool available(Library, std::string*) {
    return true;
}

void* entry(Library, const char*) {
    return nullptr;
}

}  // namespace ts::frontlibs

#else

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace ts::frontlibs {

namespace {

// The loader's handles are process-wide, as the libraries themselves are once mapped; a
// library that opened stays open until the program ends.
struct Handles {
    std::mutex lock;
    void* handle[3] = {nullptr, nullptr, nullptr};
};

Handles& handles() {
    static Handles h;
    return h;
}

void* open(Library library, std::string* why) {
    Handles& h = handles();
    const std::lock_guard<std::mutex> guard(h.lock);
    void*& slot = h.handle[static_cast<int>(library)];
    if (!slot) {
        // RTLD_GLOBAL: SDL and the GL drivers look further GL entry points up by name.
        slot = ::dlopen(fileName(library), RTLD_NOW | RTLD_GLOBAL);
        if (!slot && why) {
            const char* e = ::dlerror();
            *why = e ? e : "unknown error";
        }
    }
    return slot;
}

[[noreturn]] void fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

const char* fileName(Library library) {
    switch (library) {
        case Library::Sdl:
            return "libSDL2-2.0.so.0";
        case Library::OpenGl:
            return "libOpenGL.so.0";
        case Library::OpenAl:
            return "libopenal.so.1";
    }
    return "";
}

bool available(Library library, std::string* why) {
    return open(library, why) != nullptr;
}

void* entry(Library library, const char* name) {
    std::string why;
    void* handle = open(library, &why);
    if (!handle) fail(("cannot open " + std::string(fileName(library)) + ": " + why).c_str());
    void* f = ::dlsym(handle, name);
    if (!f) fail(("cannot find " + std::string(name) + " in " + fileName(library)).c_str());
    return f;
}

}  // namespace ts::frontlibs

#endif  // __EMSCRIPTEN__
