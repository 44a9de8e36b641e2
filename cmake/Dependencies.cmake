# Every library the build looks up, for the programs, the tests and the benchmarks, is
# looked up here and nowhere else; all come from Debian's packages (scripts/install-deps
# installs them). A missing one stops configure, but for OSMesa, which only adds a
# benchmark's baseline.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The desktop program: SDL2 for the window, input and sound, Mesa's OpenGL.
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

add_library(glintmaze_deps_desktop INTERFACE)
target_link_libraries(glintmaze_deps_desktop INTERFACE
  PkgConfig::SDL2 OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS})

# The OpenGL headers the desktop's table of entry points is generated from.
set(GL_HEADER_DIR "${OPENGL_INCLUDE_DIR}/GL")
if(NOT EXISTS "${GL_HEADER_DIR}/glext.h")
  set(GL_HEADER_DIR "/usr/include/GL")
endif()
foreach(header glext.h gl.h)
  if(NOT EXISTS "${GL_HEADER_DIR}/${header}")
    message(FATAL_ERROR "OpenGL's ${header} was not found (looked in ${GL_HEADER_DIR})")
  endif()
endforeach()

# The desktop's music on SDL2_mixer and movies decoded with FFmpeg. Neither is linked:
# their libraries (and the ones their decoders pull in) are loaded with dlopen when the
# first music or movie opens, so only their headers are used (platform/desktop).
pkg_check_modules(DESKTOP_MIXER REQUIRED SDL2_mixer)
pkg_check_modules(FFMPEG REQUIRED libavformat libavcodec libavutil libswscale libswresample)

# Shared code: LZO1X (Debian's liblzo2) unpacks container members and serves mode 1 of
# the codec (files); libpng (Debian's 1.6) reads and writes PNG pictures, zlib is its
# compressor (gfx2d).
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET GLOBAL lzo2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)

# The handheld program: sound and music on SDL_mixer 1.2, over the SDL 1.2 that the
# console simulator's window uses (SDL 1.2 and SDL2 share symbol names and cannot both
# live in one program).
pkg_check_modules(HANDHELD_MIXER REQUIRED IMPORTED_TARGET SDL_mixer)
pkg_check_modules(SDL12 REQUIRED IMPORTED_TARGET sdl)

# Xlib: the console simulator's window keeps the X server from resetting under it, and
# the tests' window tool acts as a window manager.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# The tests: GoogleTest and GoogleMock.
if(GLINTMAZE_TESTS)
  find_package(GTest REQUIRED)
endif()

# The benchmarks: Google Benchmark, and Mesa's softpipe through OSMesa as the baseline
# that bench_swr_routines measures the handheld's routines against.
if(GLINTMAZE_BENCH)
  find_package(benchmark REQUIRED)
  find_library(GLINTMAZE_OSMESA_LIBRARY OSMesa)
  find_path(GLINTMAZE_OSMESA_INCLUDE GL/osmesa.h)
  if(NOT GLINTMAZE_OSMESA_LIBRARY OR NOT GLINTMAZE_OSMESA_INCLUDE)
    message(STATUS "OSMesa not found: bench_swr_routines runs without its softpipe baseline")
  endif()
endif()
