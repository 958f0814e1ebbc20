# The web build's `trapspeed`: the page (trapspeed.html), its script (trapspeed.js), the module
# (trapspeed.wasm) and the packed assets (trapspeed.data), in the build folder's top.
set(_web ${CMAKE_CURRENT_SOURCE_DIR}/web)
set(_platform_web ${CMAKE_SOURCE_DIR}/src/platform/web)
# The interface's bold font, from Debian's fonts-dejavu-core, where the desktop reads it.
set(TS_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT EXISTS ${TS_WEB_FONT})
  message(FATAL_ERROR "${TS_WEB_FONT} is missing (Debian's fonts-dejavu-core)")
endif()

add_executable(trapspeed web_main.cpp ${_platform_web}/browser_storage.cpp)
target_link_libraries(trapspeed PRIVATE ts_app ts_render ts_sdl_gl_libs)
set_target_properties(trapspeed PROPERTIES SUFFIX ".html"
                                           RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(trapspeed PRIVATE
  -O3
  # WebGL 2 only (OpenGL ES 3.0 and GLSL ES 3.00): the renderer's instancing and shadow map
  # need it; a browser without it is told so.
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -lopenal -lGL
  -sENVIRONMENT=web
  # Emscripten 3.1.6 cannot call its HTML minifier (a list where a string is due); the page is
  # small anyway.
  -sMINIFY_HTML=0
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=[_main,_malloc,_free]"
  "-sEXPORTED_RUNTIME_METHODS=[FS]"
  "SHELL:--shell-file ${_web}/shell.html"
  "SHELL:--pre-js ${_web}/page.pre.js"
  "SHELL:--pre-js ${_platform_web}/browser_storage.pre.js"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${TS_WEB_FONT}@${TS_WEB_FONT}")
set_property(TARGET trapspeed APPEND PROPERTY LINK_DEPENDS
  ${_web}/shell.html ${_web}/page.pre.js ${_platform_web}/browser_storage.pre.js)
# The packed assets follow the assets folder: any change there packs them again.
file(GLOB_RECURSE _ts_assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET trapspeed APPEND PROPERTY LINK_DEPENDS ${_ts_assets})
# The page is also the folder's index, so http://127.0.0.1:8080/ (make serve) opens the game; the
# page loads its script, module and data by relative names, which serve both.
add_custom_command(TARGET trapspeed POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_BINARY_DIR}/trapspeed.html
          ${CMAKE_BINARY_DIR}/index.html)
