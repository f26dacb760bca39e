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

# The threaded build (scripts/web/build.sh makes it beside the other, from DEPS/prefix-threads):
# everything compiled with -pthread, and SDL's Web Audio driver mixing on SDL's own audio thread
# where the page allows it. index.html starts it on a cross-origin isolated page with AudioWorklet.
option(TAVLORIN_WEB_THREADS "Build the threaded page (index-mt.*), against scripts/web/deps.sh's prefix-threads" OFF)
if(TAVLORIN_WEB_THREADS)
  add_compile_options(-pthread)
endif()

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
if(TAVLORIN_WEB_THREADS)
  set_target_properties(tavlorin_web PROPERTIES OUTPUT_NAME index-mt SUFFIX ".html")
else()
  set_target_properties(tavlorin_web PROPERTIES OUTPUT_NAME index SUFFIX ".html")
endif()

# Settings that hold `$` names or quoted lists go through a response file: CMake and the shell
# would mangle them on the command line. SDL's Web Audio code calls these two library functions.
set(TAVLORIN_WEB_RSP "${CMAKE_BINARY_DIR}/web_link.rsp")
file(WRITE "${TAVLORIN_WEB_RSP}" [=[
'-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=["$autoResumeAudioContext","$dynCall"]'
'-sEXPORTED_RUNTIME_METHODS=["ccall","cwrap","UTF8ToString","FS","IDBFS","addRunDependency","removeRunDependency"]'
]=])

set(web_dir "${CMAKE_SOURCE_DIR}/web")

# What the menu does not need stays out of the page's data file and is fetched when it is first
# needed (web/pre.js), from songs/ beside the page, so that the menu shows after a few megabytes:
# each of the five songs' sounds (its music, and every other sound file whose name begins with the
# music's name and "_", such as its stems), fetched when the song is chosen; and the sounds that
# only the chart recording rooms play, fetched when one of them starts. The groups go into the page
# as a table (songs_files.js); the files are copied beside it.
set(TAVLORIN_WEB_SONG_SOUNDS seperti_bintang indonesia_pusaka diujung_jalan mervon_mimpi_indah ini_cinta)
set(TAVLORIN_WEB_RECORDING_SOUNDS garuda_pancasila buka_dikit_joss rock_bagimu_negri satu_nusa flame sound_kotak ostren_lagi)
file(GLOB data_sound_files CONFIGURE_DEPENDS RELATIVE "${TAVLORIN_WEB_DATA}/sounds"
     "${TAVLORIN_WEB_DATA}/sounds/*.ogg" "${TAVLORIN_WEB_DATA}/sounds/*.wav")
set(song_excludes "")
set(song_copies "")
set(songs_table "")
foreach(group ${TAVLORIN_WEB_SONG_SOUNDS} recording)
  if(group STREQUAL "recording")
    set(group_sounds ${TAVLORIN_WEB_RECORDING_SOUNDS})
  else()
    set(group_sounds ${group})
  endif()
  set(group_files "")
  foreach(file ${data_sound_files})
    string(REGEX REPLACE "\\.(ogg|wav)$" "" base "${file}")
    foreach(sound ${group_sounds})
      if(base STREQUAL sound OR base MATCHES "^${sound}_")
        list(APPEND group_files "${file}")
      endif()
    endforeach()
  endforeach()
  if(NOT group_files)
    message(FATAL_ERROR "the game's data has no sound file for '${group}' in ${TAVLORIN_WEB_DATA}/sounds")
  endif()
  set(names "")
  foreach(file ${group_files})
    list(APPEND song_excludes "--exclude-file=${TAVLORIN_WEB_DATA}/sounds/${file}")
    list(APPEND song_copies "${CMAKE_BINARY_DIR}/songs/${file}")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/songs/${file}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/songs"
      COMMAND ${CMAKE_COMMAND} -E copy "${TAVLORIN_WEB_DATA}/sounds/${file}" "${CMAKE_BINARY_DIR}/songs/${file}"
      DEPENDS "${TAVLORIN_WEB_DATA}/sounds/${file}")
    string(APPEND names "\"${file}\",")
  endforeach()
  string(APPEND songs_table "  \"${group}\": [${names}],\n")
endforeach()
set(songs_files_js "${CMAKE_BINARY_DIR}/songs_files.js")
file(WRITE "${songs_files_js}.tmp" "// Made by cmake/web.cmake: the sound files fetched when first needed, by song (and the recording rooms').\nModule.tavlorinSongFiles = {\n${songs_table}};\n")
file(COPY_FILE "${songs_files_js}.tmp" "${songs_files_js}" ONLY_IF_DIFFERENT)
file(REMOVE "${songs_files_js}.tmp")
add_custom_target(tavlorin_web_songs ALL DEPENDS ${song_copies})
# The atlas of the letters beyond the game's fonts, fetched from fonts/ beside the page when a text
# first needs it (web/pre.js).
set(glyph_copies "")
foreach(file fallback.txt fallback.png)
  if(EXISTS "${TAVLORIN_WEB_DATA}/fonts/${file}")
    list(APPEND glyph_copies "${CMAKE_BINARY_DIR}/fonts/${file}")
    add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/fonts/${file}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/fonts"
      COMMAND ${CMAKE_COMMAND} -E copy "${TAVLORIN_WEB_DATA}/fonts/${file}" "${CMAKE_BINARY_DIR}/fonts/${file}"
      DEPENDS "${TAVLORIN_WEB_DATA}/fonts/${file}")
  else()
    message(WARNING "the game's data has no fonts/${file} (an asset generator without FreeType): the page draws the letters beyond its fonts as boxes")
  endif()
endforeach()
add_custom_target(tavlorin_web_glyphs ALL DEPENDS ${glyph_copies})
target_link_options(tavlorin_web PRIVATE
  -fexceptions
  "@${TAVLORIN_WEB_RSP}"
  -sMIN_WEBGL_VERSION=2
  -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sMINIFY_HTML=0
  -lidbfs.js
  "--shell-file=${web_dir}/shell.html"
  "--pre-js=${songs_files_js}"
  "--pre-js=${web_dir}/sound_worklet.js"
  "--pre-js=${web_dir}/pre.js"
  "--preload-file=${TAVLORIN_WEB_DATA}@/data"
  "--exclude-file=${TAVLORIN_WEB_DATA}/stamp"
  # The atlas of the characters beyond the game's fonts is fetched when a text first needs it.
  "--exclude-file=${TAVLORIN_WEB_DATA}/fonts/fallback.txt"
  "--exclude-file=${TAVLORIN_WEB_DATA}/fonts/fallback.png"
  ${song_excludes})
if(TAVLORIN_WEB_THREADS)
  # Two workers made before main(): SDL's audio thread starts at once when the game opens its
  # sound (a worker made later would wait for this thread to give way). The heap still grows, as
  # the page's songs need; JavaScript's reads of it are checked for growth, which costs a little.
  target_link_options(tavlorin_web PRIVATE -pthread -sENVIRONMENT=web,worker -sPTHREAD_POOL_SIZE=2
                      -Wno-pthreads-mem-growth)
else()
  target_link_options(tavlorin_web PRIVATE -sENVIRONMENT=web)
endif()
set_property(TARGET tavlorin_web APPEND PROPERTY LINK_DEPENDS
  "${web_dir}/shell.html" "${web_dir}/pre.js" "${web_dir}/sound_worklet.js" "${songs_files_js}" "${TAVLORIN_WEB_RSP}")
# The page is linked again whenever the data changes.
file(GLOB_RECURSE TAVLORIN_WEB_DATA_FILES CONFIGURE_DEPENDS "${TAVLORIN_WEB_DATA}/*")
set_property(TARGET tavlorin_web APPEND PROPERTY LINK_DEPENDS ${TAVLORIN_WEB_DATA_FILES})
