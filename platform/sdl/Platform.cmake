# The desktop: the real window and sound on SDL2 and FluidSynth (platform/sdl), the
# story found from the command line and the program's own place (main.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
# The window's X errors are handled by the game itself (platform/sdl/SdlX11.cpp).
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)

set(ZANBOLO_MEDIA_LIBS PkgConfig::SDL2 PkgConfig::SDL2_TTF PkgConfig::FONTCONFIG)
set(ZANBOLO_PLATFORM_LIBS JPEG::JPEG)
# The operating system's files, storage and program file: POSIX's.
file(GLOB host_sources CONFIGURE_DEPENDS platform/posix/*.cpp)
list(APPEND ZANBOLO_PLATFORM_SOURCES ${host_sources})
# The sound's worker runs on a thread of its own.
set(ZANBOLO_MIX_LIBS Threads::Threads)

file(GLOB ZANBOLO_BACKEND_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
set(ZANBOLO_BACKEND_INCLUDES ${CMAKE_CURRENT_LIST_DIR})
set(ZANBOLO_BACKEND_LIBS PkgConfig::SDL2 PkgConfig::FLUIDSYNTH PkgConfig::X11
    ${CMAKE_DL_LIBS})
# The SoundFont the game plays its music with unless SDL_SOUNDFONTS names another: the one
# its package depends on (timgm6mb-soundfont), the one the web page is built with.
set(ZANBOLO_SOUNDFONT "/usr/share/sounds/sf2/TimGM6mb.sf2" CACHE FILEPATH "The game's General MIDI SoundFont")
set(ZANBOLO_BACKEND_DEFINITIONS ZANBOLO_SOUNDFONT="${ZANBOLO_SOUNDFONT}")

set(ZANBOLO_PROGRAM_SOURCES main.cpp)
set(ZANBOLO_HOST_PROGRAMS ON)
