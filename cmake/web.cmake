# The browser build: the runtime, the game and the app's web front door compiled to WebAssembly
# and linked into one page (index.html, index.js, index.wasm, index.data) with the game's data.
#
#   emcmake cmake -S . -B build/web -DTAVLORIN_WEB_DEPS=<deps>/prefix -DTAVLORIN_WEB_DATA=build/data
#
# scripts/web/build.sh does all of it; SDL2 and SDL2_mixer come from scripts/web/deps.sh, because
# emscripten's own SDL2 port is fetched from the internet at link time.

set(TAVLORIN_WEB_DEPS "" CACHE PATH "SDL2 and SDL2_mixer built for the web (scripts/web/deps.sh DIR: DIR/prefix)")
set(TAVLORIN_WEB_DATA "" CACHE PATH "The game's data folder, made by the native build's asset generator")
if(NOT IS_DIRECTORY "${TAVLORIN_WEB_DEPS}/lib/cmake/SDL2" OR NOT IS_DIRECTORY "${TAVLORIN_WEB_DEPS}/lib/cmake/SDL2_mixer")
  message(FATAL_ERROR "TAVLORIN_WEB_DEPS='${TAVLORIN_WEB_DEPS}' holds no SDL2 and SDL2_mixer: run scripts/web/deps.sh")
endif()
if(NOT IS_DIRECTORY "${TAVLORIN_WEB_DATA}")
  message(FATAL_ERROR "TAVLORIN_WEB_DATA='${TAVLORIN_WEB_DATA}' is not a folder: build the native game first (it makes build/data)")
endif()

# Their package files, not the ones emscripten ships (which point at its port).
set(SDL2_DIR "${TAVLORIN_WEB_DEPS}/lib/cmake/SDL2")
set(SDL2_mixer_DIR "${TAVLORIN_WEB_DEPS}/lib/cmake/SDL2_mixer")
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)

# -O2 rather than CMake's -O3 for Release; exceptions are caught (the game's loaders rely on it).
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_compile_options(-fexceptions
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/src/runtime/platform/web_charconv.hpp>")

file(GLOB_RECURSE RUNTIME_SOURCES CONFIGURE_DEPENDS src/runtime/*.cpp)
# The page draws on its canvas (gl_context.cpp); the offscreen SDL and EGL paths are not part of it.
list(FILTER RUNTIME_SOURCES EXCLUDE REGEX "/src/runtime/gfx/gl_offscreen\\.cpp$")
add_library(tavlorin_runtime STATIC ${RUNTIME_SOURCES})
target_include_directories(tavlorin_runtime PUBLIC src /usr/include/stb)
target_link_libraries(tavlorin_runtime PUBLIC SDL2_mixer::SDL2_mixer-static SDL2::SDL2-static)

# Ogg Vorbis through Debian's libogg and libvorbis sources (fetched by scripts/web/deps.sh beside
# SDL's), compiled here: the page decodes with the same libvorbisfile as the desktop.
set(vorbis_src "${TAVLORIN_WEB_DEPS}/../src")
if(EXISTS "${vorbis_src}/vorbis/lib/vorbisfile.c" AND EXISTS "${vorbis_src}/ogg/src/framing.c")
  set(ogg_types "${CMAKE_BINARY_DIR}/ogg-types")
  file(WRITE "${ogg_types}/ogg/config_types.h" [=[
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
]=])
  set(vorbis_files ${vorbis_src}/ogg/src/bitwise.c ${vorbis_src}/ogg/src/framing.c)
  foreach(f analysis bitrate block codebook envelope floor0 floor1 info lookup lpc lsp mapping0 mdct psy
            registry res0 sharedbook smallft synthesis vorbisfile window)
    list(APPEND vorbis_files ${vorbis_src}/vorbis/lib/${f}.c)
  endforeach()
  add_library(tavlorin_vorbisfile STATIC ${vorbis_files})
  # Third-party code: its own warnings are not ours to fix.
  target_compile_options(tavlorin_vorbisfile PRIVATE -w)
  target_include_directories(tavlorin_vorbisfile PRIVATE ${vorbis_src}/vorbis/lib
                             PUBLIC ${ogg_types} ${vorbis_src}/ogg/include ${vorbis_src}/vorbis/include)
  target_link_libraries(tavlorin_runtime PUBLIC tavlorin_vorbisfile)
  target_compile_definitions(tavlorin_runtime PUBLIC TAVLORIN_HAVE_VORBISFILE=1)
else()
  message(WARNING "no libogg/libvorbis sources in ${vorbis_src} (scripts/web/deps.sh fetches them): the page decodes Ogg with stb_vorbis")
endif()

file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS src/game/*.cpp)
add_library(tavlorin_game STATIC ${GAME_SOURCES})
target_link_libraries(tavlorin_game PUBLIC tavlorin_runtime)

# The app without its desktop front door and loops: src/app/web_main.cpp is the page's, and runs
# the page's own loop.
file(GLOB_RECURSE APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX "/src/app/(main|windowed_loop|headless_loop|renderers)\\.cpp$")
add_executable(tavlorin_web ${APP_SOURCES})
target_link_libraries(tavlorin_web PRIVATE tavlorin_game)
set_target_properties(tavlorin_web PROPERTIES OUTPUT_NAME index SUFFIX ".html")

# Settings that hold `$` names or quoted lists go through a response file: CMake and the shell
# would mangle them on the command line. SDL's Web Audio code calls these two library functions.
set(TAVLORIN_WEB_RSP "${CMAKE_BINARY_DIR}/web_link.rsp")
file(WRITE "${TAVLORIN_WEB_RSP}" [=[
'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=["$autoResumeAudioContext","$dynCall"]'
'-sEXPORTED_RUNTIME_METHODS=["ccall","cwrap","UTF8ToString","FS","IDBFS","addRunDependency","removeRunDependency"]'
]=])

set(web_dir "${CMAKE_SOURCE_DIR}/web")

# The songs' music is most of the data: it stays out of the page's data file and is fetched when
# its song is first chosen (web/pre.js), from songs/NAME.ogg beside the page, so that the menu
# shows after a few megabytes. These are the music files of the songs with a room: each song's own
# sound and its charted part.
set(TAVLORIN_WEB_SONG_SOUNDS seperti_bintang indonesia_pusaka diujung_jalan mervon_mimpi_indah ini_cinta
    seperti_bintang_charted indonesia_pusaka_charted diujung_jalan_charted mervon_mimpi_indah_charted
    ini_cinta_charted)
set(song_excludes "")
set(song_copies "")
foreach(sound ${TAVLORIN_WEB_SONG_SOUNDS})
  list(APPEND song_excludes "--exclude-file=${TAVLORIN_WEB_DATA}/sounds/${sound}.ogg")
  list(APPEND song_copies "${CMAKE_BINARY_DIR}/songs/${sound}.ogg")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/songs/${sound}.ogg"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/songs"
    COMMAND ${CMAKE_COMMAND} -E copy "${TAVLORIN_WEB_DATA}/sounds/${sound}.ogg" "${CMAKE_BINARY_DIR}/songs/${sound}.ogg"
    DEPENDS "${TAVLORIN_WEB_DATA}/sounds/${sound}.ogg")
endforeach()
add_custom_target(tavlorin_web_songs ALL DEPENDS ${song_copies})
target_link_options(tavlorin_web PRIVATE
  -fexceptions
  "@${TAVLORIN_WEB_RSP}"
  -sENVIRONMENT=web
  -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMINIFY_HTML=0
  -lidbfs.js
  "--shell-file=${web_dir}/shell.html"
  "--pre-js=${web_dir}/pre.js"
  "--preload-file=${TAVLORIN_WEB_DATA}@/data"
  "--exclude-file=${TAVLORIN_WEB_DATA}/stamp"
  ${song_excludes})
set_property(TARGET tavlorin_web APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/shell.html" "${web_dir}/pre.js" "${TAVLORIN_WEB_RSP}")
# The page is linked again whenever the data changes.
file(GLOB_RECURSE TAVLORIN_WEB_DATA_FILES CONFIGURE_DEPENDS "${TAVLORIN_WEB_DATA}/*")
set_property(TARGET tavlorin_web APPEND PROPERTY LINK_DEPENDS ${TAVLORIN_WEB_DATA_FILES})
