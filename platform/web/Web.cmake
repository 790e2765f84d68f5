# The browser build (scripts/web.sh configures it with emscripten's toolchain): the game,
# the engine and the platform as the desktop builds them, on the web backend.
#   ZANBOLO_WEB_DEPS    the prefix the libraries were built into (SDL2, SDL2_ttf, FreeType,
#                       libjpeg)
#   ZANBOLO_WEB_STORY   the story's dat folder, packed into the page
#   ZANBOLO_WEB_FONT    the font file the page's text is drawn in
#   ZANBOLO_WEB_TABLES  the folder holding Cp932Table.inc (make-cp932-table's output)
#   ZANBOLO_WEB_OUT     where the page's files go
foreach(var ZANBOLO_WEB_DEPS ZANBOLO_WEB_STORY ZANBOLO_WEB_FONT ZANBOLO_WEB_TABLES ZANBOLO_WEB_OUT)
  if(NOT ${var})
    message(FATAL_ERROR "the browser build needs ${var} (scripts/web.sh gives it)")
  endif()
endforeach()

# No threads: a page gets SharedArrayBuffer only from a server that sends the cross-origin
# isolation headers, which most static hosts do not. C++ exceptions as the desktop has them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The page is downloaded: optimised for size (ASYNCIFY's rewriting of the code grows it by
# about a third).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")

set(WEB_INCLUDE ${ZANBOLO_WEB_DEPS}/include ${ZANBOLO_WEB_DEPS}/include/SDL2)
set(WEB_LIB ${ZANBOLO_WEB_DEPS}/lib)

file(GLOB PLATFORM_SOURCES CONFIGURE_DEPENDS platform/*.cpp platform/formats/*.cpp)
file(GLOB MEDIA_SOURCES CONFIGURE_DEPENDS platform/media/*.cpp)
file(GLOB ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
file(GLOB GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
file(GLOB MIX_SOURCES CONFIGURE_DEPENDS platform/mix/*.cpp)
# The SDL system backend serves in the browser as it is (SDL's emscripten video, keys, mouse,
# touch and joysticks), and so does its sound device; its sound backend, its signals and its
# X error handlers do not (FluidSynth, a worker thread, POSIX signals, Xlib: WebStandIns.cpp
# stands in for the last two), nor its voice (a program it starts; the page speaks with the
# browser's own), nor the hooks its tests drive it by.
file(GLOB SDL_SOURCES CONFIGURE_DEPENDS platform/sdl/*.cpp)
list(FILTER SDL_SOURCES EXCLUDE REGEX "/(SdlAudio|SongPlayer|SdlSignals|SdlX11|SdlSystemHooks|SdlVoice|OpenJTalk)\\.cpp$")
set(WEB_SOURCES platform/web/WebSystem.cpp platform/web/WebAudio.cpp platform/web/WebReadable.cpp
                platform/web/WebStandIns.cpp)

add_library(platform_media STATIC ${MEDIA_SOURCES})
target_include_directories(platform_media PUBLIC platform/media PRIVATE ${WEB_INCLUDE})
# No fontconfig in a browser: the page brings its own font.
target_compile_definitions(platform_media PRIVATE ZANBOLO_FONT_FILE="/font.ttf")

add_library(platform_tell STATIC platform/tell/Tell.cpp)
target_include_directories(platform_tell PUBLIC platform/tell)

add_library(platform STATIC ${PLATFORM_SOURCES} platform/web/Cp932Table.cpp)
target_include_directories(platform PUBLIC platform/include platform/formats PRIVATE platform/web ${ZANBOLO_WEB_TABLES} ${WEB_INCLUDE})
# The browser's C library has no CP932.
target_compile_definitions(platform PRIVATE ZANBOLO_CP932_TABLE)
target_link_libraries(platform PUBLIC platform_tell PRIVATE platform_media)

# The mix and the sound's worker, as the desktop has them (the worker carries commands out
# inline: no threads).
add_library(platform_mix STATIC ${MIX_SOURCES})
target_include_directories(platform_mix PUBLIC platform/mix)
target_link_libraries(platform_mix PRIVATE platform_tell)

add_library(platform_web STATIC ${SDL_SOURCES} ${WEB_SOURCES})
target_include_directories(platform_web PUBLIC platform/sdl platform/web PRIVATE ${WEB_INCLUDE})
target_link_libraries(platform_web PUBLIC platform PRIVATE platform_mix)

add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC engine)
target_link_libraries(engine PRIVATE platform)

add_library(game STATIC ${GAME_SOURCES})
target_include_directories(game PUBLIC game)
target_link_libraries(game PRIVATE engine platform)

# The replay tool's game event lines, which the page prints when asked (its tests follow the
# game by them).
add_executable(zanbolo platform/web/WebMain.cpp tools/replay/GameEvents.cpp tools/replay/EventWriter.cpp)
target_include_directories(zanbolo PRIVATE tools/replay platform/headless)
set_target_properties(zanbolo PROPERTIES OUTPUT_NAME zanbolo SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${ZANBOLO_WEB_OUT})
target_link_libraries(zanbolo PRIVATE game engine platform_web
  ${WEB_LIB}/libSDL2_ttf.a ${WEB_LIB}/libharfbuzz.a ${WEB_LIB}/libfreetype.a ${WEB_LIB}/libjpeg.a ${WEB_LIB}/libSDL2.a)
# The game's loop blocks, as the desktop's does; ASYNCIFY lets its waits give the browser its
# turn. The story is packed as it lies in its folder, the font beside it.
target_link_options(zanbolo PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  -sALLOW_MEMORY_GROWTH=1
  # The story's pictures are uncompressed bitmaps: the package holds them LZ4-compressed.
  -sLZ4=1
  -sMODULARIZE=1 -sEXPORT_NAME=createZanbolo -sINVOKE_RUN=0 -sEXIT_RUNTIME=1
  -sENVIRONMENT=web -sEXPORTED_RUNTIME_METHODS=callMain,FS,IDBFS
  # link.rsp: SDL's emscripten sound calls its callback through dynCall, which emscripten
  # leaves out unless asked (a "$" no build tool passes on as it is); and FreeType's, HarfBuzz's,
  # SDL_ttf's and libjpeg's functions are left out of ASYNCIFY's rewriting (some 200 KB): none
  # of them ever waits or calls anything that does. SDL's are not: SDL_Delay sleeps.
  "@${CMAKE_SOURCE_DIR}/platform/web/link.rsp"
  -lidbfs.js
  "--preload-file=${ZANBOLO_WEB_STORY}@/story/dat"
  "--preload-file=${ZANBOLO_WEB_FONT}@/font.ttf")
set_property(TARGET zanbolo APPEND PROPERTY LINK_DEPENDS ${ZANBOLO_WEB_FONT})
