# Bullet as the target Bullet::Bullet.
#
# Optimised builds compile Debian's own source package of the release Debian installed here
# (fetched once into .cache/ by scripts/debian-sources.sh) into one static library: its three
# libraries' one-file sources (Bullet ships btLinearMathAll.cpp and its two siblings), single
# precision as Debian's. Linked in, Bullet costs the dynamic loader nothing at each start: its
# three shared libraries were half of a one-frame run's instructions, in symbol lookups.
#
# Where the source cannot be had (no network, no deb-src access, no dpkg-source), the build
# says so once and links Debian's shared libraries, as do the debug, sanitizer and fuzz builds
# (their own flags would apply to Bullet too, and its optimised shared build is what they test
# against). -DTS_STATIC_BULLET=OFF asks for the shared libraries; -DTS_BULLET_SOURCE=DIR names
# an unpacked source tree to use instead of fetching.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

set(_ts_bullet_static_default OFF)
if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$" AND NOT TS_FUZZ
   AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(_ts_bullet_static_default ON)
endif()
option(TS_STATIC_BULLET "Build Bullet from Debian's source package and link it statically"
       ${_ts_bullet_static_default})
set(TS_BULLET_SOURCE "" CACHE PATH
    "Bullet's unpacked source tree (fetched when empty; \"none\" once fetching failed)")

if(TS_STATIC_BULLET AND NOT TS_BULLET_SOURCE STREQUAL "none"
   AND NOT EXISTS "${TS_BULLET_SOURCE}/src/btBulletDynamicsAll.cpp")
  # The release of the shared library Debian installed: the two builds differ in linking only.
  string(REGEX MATCH "^[0-9]+\\.[0-9]+" _ts_bullet_release "${BULLET_VERSION}")
  execute_process(
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/debian-sources.sh" "bullet=${_ts_bullet_release}"
    OUTPUT_VARIABLE _ts_bullet_tree
    ERROR_VARIABLE _ts_bullet_error
    RESULT_VARIABLE _ts_bullet_result
    # A network that hangs rather than refuses: give up and build all the same.
    TIMEOUT 300
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(_ts_bullet_result EQUAL 0 AND EXISTS "${_ts_bullet_tree}/src/btBulletDynamicsAll.cpp")
    set(TS_BULLET_SOURCE "${_ts_bullet_tree}" CACHE PATH "Bullet's unpacked source tree" FORCE)
  else()
    string(STRIP "${_ts_bullet_error}" _ts_bullet_error)
    string(REGEX REPLACE "\n" "\n    " _ts_bullet_error "${_ts_bullet_error}")
    # Said once: the build folder keeps the answer ("none") until asked again with
    # -DTS_BULLET_SOURCE= (empty).
    message(WARNING
      "Bullet's source package could not be fetched, so the game links Debian's shared Bullet "
      "libraries (the same release; it starts a few milliseconds slower):\n    "
      "${_ts_bullet_error}")
    set(TS_BULLET_SOURCE "none" CACHE PATH "Bullet's unpacked source tree" FORCE)
  endif()
endif()

if(TS_STATIC_BULLET AND EXISTS "${TS_BULLET_SOURCE}/src/btBulletDynamicsAll.cpp")
  set(_src "${TS_BULLET_SOURCE}/src")
  add_library(ts_bullet STATIC "${_src}/btLinearMathAll.cpp" "${_src}/btBulletCollisionAll.cpp"
                               "${_src}/btBulletDynamicsAll.cpp")
  target_include_directories(ts_bullet SYSTEM PUBLIC "${_src}")
  # Someone else's code: no warnings of ours, and line tables only (enough for a profile).
  target_compile_options(ts_bullet PRIVATE -w $<$<CONFIG:RelWithDebInfo>:-g1>)
  add_library(Bullet::Bullet ALIAS ts_bullet)
else()
  add_library(Bullet::Bullet INTERFACE IMPORTED)
  set_target_properties(Bullet::Bullet PROPERTIES INTERFACE_LINK_LIBRARIES PkgConfig::BULLET)
endif()
