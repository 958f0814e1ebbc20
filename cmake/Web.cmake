# The web build: emscripten's compilers (scripts/web-build.sh configures with emcmake), the
# libraries from Debian's sources (WebDependencies.cmake), and what every file is compiled with.
#
# Exceptions are caught as on the desktop (a JSON reader's refusal, a number that does not
# parse): emscripten turns catching off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
include(WebDependencies)

# What the web build's libc++ 13 lacks of C++20 (src/platform/web/compat/).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/src/platform/web/compat)
# clang 14 finds the coroutine types of that <coroutine> where libc++ 13 keeps them and says it
# will stop doing so in LLVM 15; by then emscripten's libc++ has its own <coroutine>.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_compile_options(
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/src/platform/web/compat/libcxx_compat.h>")
# OpenAL Soft's extension headers name the calling convention of their function types; emscripten's
# al.h has none to give.
add_compile_definitions(AL_APIENTRY= ALC_APIENTRY=)
