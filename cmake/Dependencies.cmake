# Libraries from Debian's packages (scripts/install-deps installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)

add_library(glintmaze_deps_desktop INTERFACE)
target_link_libraries(glintmaze_deps_desktop INTERFACE
  PkgConfig::SDL2 OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS})
pkg_check_modules(X11 IMPORTED_TARGET x11)
