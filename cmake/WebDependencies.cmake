# The web build's third-party libraries, as the same imported targets Dependencies.cmake gives
# the desktop build, so the layers' CMakeLists.txt link them alike. scripts/web-deps.sh fetches
# Debian's source packages, builds Bullet and makes SQLite's amalgamation, and writes the file
# TS_WEB_DEPS names; SDL2, Dear ImGui, SQLite and stb are compiled here from those sources.
if(NOT TS_WEB_DEPS OR NOT EXISTS "${TS_WEB_DEPS}")
  message(FATAL_ERROR "the web build needs -DTS_WEB_DEPS=FILE from scripts/web-deps.sh (make web)")
endif()
include("${TS_WEB_DEPS}")

# Third-party code is compiled with its own warnings off: they are not ours to fix.
function(ts_third_party target)
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
endfunction()

# Header-only libraries from their Debian -dev packages (their folders only, never the
# machine's /usr/include, which holds the native C library's headers).
foreach(name nlohmann_json::nlohmann_json glm::glm CLI11::CLI11)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${TS_WEB_HEADERS_DIR}")
endforeach()
add_library(Threads::Threads INTERFACE IMPORTED)

# stb: Debian's libstb.a is a native library; the same headers, with their implementations
# compiled once here (Debian's Dear ImGui takes stb's rect packer and font rasteriser too).
set(_ts_stb_source "${CMAKE_BINARY_DIR}/web/stb_implementations.c")
file(WRITE "${_ts_stb_source}.in" "// Written by cmake/WebDependencies.cmake.\n"
  "#define STB_IMAGE_IMPLEMENTATION\n#include <stb/stb_image.h>\n"
  "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n"
  "#define STB_RECT_PACK_IMPLEMENTATION\n#include <stb/stb_rect_pack.h>\n"
  "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb/stb_truetype.h>\n")
configure_file("${_ts_stb_source}.in" "${_ts_stb_source}" COPYONLY)
add_library(ts_web_stb STATIC "${_ts_stb_source}")
target_include_directories(ts_web_stb SYSTEM PUBLIC "${TS_WEB_HEADERS_DIR}" "${TS_WEB_HEADERS_DIR}/stb")
ts_third_party(ts_web_stb)

# SQLite: the amalgamation, for one thread (the web build has no threads), without loadable
# extensions (no dynamic loading in a browser) and without WAL: the page copies the database
# file into the browser's storage after each commit, so every commit must land in that one file
# (the store's request for WAL then keeps the rollback journal).
add_library(ts_web_sqlite STATIC "${TS_WEB_SQLITE_DIR}/sqlite3.c")
target_compile_definitions(ts_web_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION
                                                 SQLITE_OMIT_WAL
                                                 SQLITE_DEFAULT_MEMSTATUS=0 SQLITE_DQS=0)
target_include_directories(ts_web_sqlite SYSTEM PUBLIC "${TS_WEB_SQLITE_DIR}")
ts_third_party(ts_web_sqlite)
add_library(SQLite::SQLite3 ALIAS ts_web_sqlite)

# Bullet: built by scripts/web-deps.sh with Bullet's own CMake (single precision, as Debian's).
add_library(Bullet::Bullet INTERFACE IMPORTED)
set_target_properties(Bullet::Bullet PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${TS_WEB_BULLET_DIR}/include/bullet"
  INTERFACE_LINK_LIBRARIES
    "${TS_WEB_BULLET_DIR}/lib/libBulletDynamics.a;${TS_WEB_BULLET_DIR}/lib/libBulletCollision.a;${TS_WEB_BULLET_DIR}/lib/libLinearMath.a")

# SDL2: its sources with SDL's own configuration for emscripten (SDL_config_emscripten.h), as
# emscripten's SDL2 port builds it: the core, and the emscripten video, events, audio, joystick,
# filesystem and timer drivers. SDL's CMake would spend minutes on configure checks whose answers
# that header already holds. The virtual joystick is added for the scripts' `pad`.
set(_sdl "${TS_WEB_SDL2_DIR}/src")
file(GLOB _ts_sdl_sources
  ${_sdl}/*.c ${_sdl}/atomic/*.c ${_sdl}/audio/*.c ${_sdl}/audio/emscripten/*.c
  ${_sdl}/audio/dummy/*.c ${_sdl}/audio/disk/*.c ${_sdl}/cpuinfo/*.c ${_sdl}/dynapi/*.c
  ${_sdl}/events/*.c ${_sdl}/file/*.c ${_sdl}/filesystem/emscripten/*.c ${_sdl}/haptic/*.c
  ${_sdl}/haptic/dummy/*.c ${_sdl}/joystick/*.c ${_sdl}/joystick/emscripten/*.c
  ${_sdl}/joystick/virtual/*.c ${_sdl}/loadso/dlopen/*.c ${_sdl}/locale/*.c
  ${_sdl}/locale/emscripten/*.c ${_sdl}/misc/*.c ${_sdl}/misc/emscripten/*.c ${_sdl}/power/*.c
  ${_sdl}/power/emscripten/*.c ${_sdl}/sensor/*.c ${_sdl}/sensor/dummy/*.c ${_sdl}/stdlib/*.c
  ${_sdl}/thread/*.c ${_sdl}/thread/generic/*.c ${_sdl}/timer/*.c ${_sdl}/timer/unix/*.c
  ${_sdl}/video/*.c ${_sdl}/video/emscripten/*.c ${_sdl}/video/dummy/*.c
  ${_sdl}/video/yuv2rgb/*.c ${_sdl}/render/*.c ${_sdl}/render/software/*.c
  ${_sdl}/render/opengles2/*.c)
add_library(ts_web_sdl2 STATIC ${_ts_sdl_sources})
target_include_directories(ts_web_sdl2 PRIVATE "${TS_WEB_SDL2_DIR}/include" "${_sdl}")
target_compile_definitions(ts_web_sdl2 PRIVATE SDL_JOYSTICK_VIRTUAL=1)
ts_third_party(ts_web_sdl2)
# The game includes <SDL2/SDL.h>, as from Debian's libsdl2-dev.
file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web/include")
file(CREATE_LINK "${TS_WEB_SDL2_DIR}/include" "${CMAKE_BINARY_DIR}/web/include/SDL2" SYMBOLIC)
target_include_directories(ts_web_sdl2 SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/web/include"
                                                     "${TS_WEB_SDL2_DIR}/include")
add_library(SDL2::SDL2 ALIAS ts_web_sdl2)

# Dear ImGui as Debian's -dev package builds it (stb's rect packer and font rasteriser from stb's
# own headers), its OpenGL backend for OpenGL ES 3 (WebGL 2).
set(_imgui "${TS_WEB_IMGUI_DIR}")
add_library(ts_web_imgui STATIC
  ${_imgui}/imgui.cpp ${_imgui}/imgui_draw.cpp ${_imgui}/imgui_tables.cpp
  ${_imgui}/imgui_widgets.cpp ${_imgui}/backends/imgui_impl_sdl.cpp
  ${_imgui}/backends/imgui_impl_opengl3.cpp)
target_compile_definitions(ts_web_imgui PUBLIC IMGUI_IMPL_OPENGL_ES3
  PRIVATE IMGUI_DISABLE_STB_RECT_PACK_IMPLEMENTATION
          "IMGUI_STB_RECT_PACK_FILENAME=<stb/stb_rect_pack.h>"
          IMGUI_DISABLE_STB_TRUETYPE_IMPLEMENTATION
          "IMGUI_STB_TRUETYPE_FILENAME=<stb/stb_truetype.h>")
target_include_directories(ts_web_imgui SYSTEM PUBLIC "${_imgui}")
target_link_libraries(ts_web_imgui PUBLIC ts_web_sdl2 ts_web_stb)
ts_third_party(ts_web_imgui)
add_library(PkgConfig::IMGUI ALIAS ts_web_imgui)

# WebGL and emscripten's OpenAL come with emscripten itself: their headers are on its include
# path and the libraries are named at link time (src/app/CMakeLists.txt).
set(OPENGL_INCLUDE_DIR "")
set(OPENAL_INCLUDE_DIRS "")
