#pragma once
// The window, graphics and sound libraries (SDL2, OpenGL, OpenAL Soft) are opened the first
// time one of their functions is called, not when the program starts. A headless run or a
// command-line tool never calls them, so it never maps them and their dozens of dependencies
// (X11, Wayland, PulseAudio, ALSA …), which used to be most of the start-up time.
//
// The code calling them is unchanged: it includes the libraries' own headers, and the entry
// points it uses are defined here (sdl_entry_points.cpp, gl_entry_points.cpp,
// openal_entry_points.cpp) as forwarders that look the real function up once and call it.
// The executables link these instead of the libraries.
#include <string>

namespace ts::frontlibs {

enum class Library { Sdl, OpenGl, OpenAl };

// The library's file name as the dynamic loader looks it up ("libSDL2-2.0.so.0", …).
const char* fileName(Library library);

// Opens the library if it is not open yet. False, with the loader's reason in `why` when
// given, when it cannot be opened; asking again tries again.
bool available(Library library, std::string* why = nullptr);

// The library's function `name`, opening the library first. A missing library or function
// ends the program with a message naming both, as the dynamic loader would have at start-up.
void* entry(Library library, const char* name);

}  // namespace ts::frontlibs
