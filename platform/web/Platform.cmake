# The browser (scripts/web.sh configures it with emscripten's toolchain): the game, the engine
# and the platform as the desktop builds them, on the SDL backend with the web's sound, in a
# page (WebMain.cpp in place of main.cpp).
#   ZANBOLO_WEB_DEPS    the prefix the libraries were built into (SDL2, SDL2_ttf, FreeType,
#                       HarfBuzz, libjpeg)
#   ZANBOLO_WEB_STORY   the story's dat folder, packed into the page
#   ZANBOLO_WEB_FONT    the font file the page's text is drawn in
#   ZANBOLO_WEB_TABLES  the folder holding Cp932Table.inc (the desktop build's cp932_tables)
#   ZANBOLO_WEB_OUT     where the page's files go
#   ZANBOLO_WEB_OUTSIDE the story's files outside its dat folder, as SOURCE@TARGET (a list)
foreach(var ZANBOLO_WEB_DEPS ZANBOLO_WEB_STORY ZANBOLO_WEB_FONT ZANBOLO_WEB_TABLES ZANBOLO_WEB_OUT)
  if(NOT ${var})
    message(FATAL_ERROR "the browser build needs ${var} (scripts/web.sh gives it)")
  endif()
endforeach()

# No threads: a page gets SharedArrayBuffer only from a server that sends the cross-origin
# isolation headers, which most static hosts do not; the sound's worker carries its commands
# out inline. C++ exceptions as the desktop has them.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The page is downloaded: optimised for size (ASYNCIFY's rewriting of the code grows it by
# about a third).
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-Os -DNDEBUG")

# The libraries, as built into ZANBOLO_WEB_DEPS.
set(web_lib ${ZANBOLO_WEB_DEPS}/lib)
add_library(web_sdl INTERFACE)
target_include_directories(web_sdl INTERFACE ${ZANBOLO_WEB_DEPS}/include ${ZANBOLO_WEB_DEPS}/include/SDL2)
target_link_libraries(web_sdl INTERFACE ${web_lib}/libSDL2.a)
add_library(web_sdl_ttf INTERFACE)
target_link_libraries(web_sdl_ttf INTERFACE web_sdl ${web_lib}/libSDL2_ttf.a ${web_lib}/libharfbuzz.a
                      ${web_lib}/libfreetype.a)
add_library(web_jpeg INTERFACE)
target_include_directories(web_jpeg INTERFACE ${ZANBOLO_WEB_DEPS}/include)
target_link_libraries(web_jpeg INTERFACE ${web_lib}/libjpeg.a)

# No fontconfig in a browser: the page brings its own font.
set(ZANBOLO_MEDIA_LIBS web_sdl_ttf)
set(ZANBOLO_MEDIA_DEFINITIONS ZANBOLO_FONT_FILE="/font.ttf")
# The browser's C library has no CP932: the text is converted through tables.
set(ZANBOLO_PLATFORM_SOURCES platform/formats/cp932/Cp932Table.cpp)
set(ZANBOLO_PLATFORM_INCLUDES ${ZANBOLO_WEB_TABLES})
set(ZANBOLO_PLATFORM_DEFINITIONS ZANBOLO_CP932_TABLE)
set(ZANBOLO_PLATFORM_LIBS web_jpeg)
# The operating system's files, storage and program file: POSIX's.
file(GLOB host_sources CONFIGURE_DEPENDS platform/posix/*.cpp)
list(APPEND ZANBOLO_PLATFORM_SOURCES ${host_sources})

# The SDL system backend serves in the browser as it is (SDL's emscripten video, keys, mouse,
# touch and joysticks), and so does its sound device; its sound backend, its signals and its
# X error handlers do not (FluidSynth, a worker thread, POSIX signals, Xlib: WebStandIns.cpp
# stands in for the last two), nor its voice (a program it starts; the page speaks with the
# browser's own), nor the hooks its tests drive it by.
file(GLOB ZANBOLO_BACKEND_SOURCES CONFIGURE_DEPENDS platform/sdl/*.cpp)
list(FILTER ZANBOLO_BACKEND_SOURCES EXCLUDE REGEX "/(SdlAudio|SongPlayer|SdlSignals|SdlX11|SdlSystemHooks|SdlVoice|OpenJTalk)\\.cpp$")
# The web's own: every file of this folder but the program's main.
file(GLOB web_sources CONFIGURE_DEPENDS platform/web/*.cpp)
list(FILTER web_sources EXCLUDE REGEX "/WebMain\\.cpp$")
list(APPEND ZANBOLO_BACKEND_SOURCES ${web_sources})
set(ZANBOLO_BACKEND_INCLUDES platform/sdl platform/web)
set(ZANBOLO_BACKEND_LIBS web_sdl)

set(ZANBOLO_PROGRAM_SOURCES platform/web/WebMain.cpp)
set(ZANBOLO_PROGRAM_PROPERTIES OUTPUT_NAME zanbolo SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${ZANBOLO_WEB_OUT})
# The game's loop blocks, as the desktop's does; ASYNCIFY lets its waits give the browser its
# turn. The story is packed as it lies in its folder, the font beside it.
set(ZANBOLO_PROGRAM_LINK_OPTIONS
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
foreach(file IN LISTS ZANBOLO_WEB_OUTSIDE)
  list(APPEND ZANBOLO_PROGRAM_LINK_OPTIONS "--preload-file=${file}")
endforeach()
set(ZANBOLO_PROGRAM_LINK_DEPENDS ${ZANBOLO_WEB_FONT})
set(ZANBOLO_HOST_PROGRAMS OFF)
