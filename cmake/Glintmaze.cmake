# Helpers shared by every folder's CMakeLists.txt.

# Our own code builds with every warning as an error.
function(glintmaze_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# glintmaze_unity(<target>): compile the target's files a few at a time as one file.
# Most of a file's compile time goes to the same headers, and compiling them once per
# batch halves a build. Names private to a file (anonymous namespaces) must therefore
# differ between the files of one target.
function(glintmaze_unity target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC takes a type from an anonymous namespace in a file included by the unity
    # file as one of another file's, and warns about every class that uses it.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# The sources of a folder: every .cpp below it, except those in a sub-folder that
# builds a library of its own (has its own CMakeLists.txt).
function(glintmaze_collect_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS "${dir}/*/CMakeLists.txt")
  set(result)
  foreach(src IN LISTS all)
    set(keep TRUE)
    foreach(cm IN LISTS nested)
      get_filename_component(sub "${cm}" DIRECTORY)
      string(FIND "${src}" "${sub}/" pos)
      if(pos EQUAL 0)
        set(keep FALSE)
      endif()
    endforeach()
    if(keep)
      list(APPEND result "${src}")
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# glintmaze_library(<name> [EXCLUDE <file>...] [LIBS <lib>...]): a static library of the
# current folder's sources; includes are written from the repository root.
function(glintmaze_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
  glintmaze_collect_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs "${CMAKE_CURRENT_SOURCE_DIR}/${ex}")
  endforeach()
  if(NOT srcs)
    message(FATAL_ERROR "${name}: no source files in ${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  add_library(${name} STATIC ${srcs})
  glintmaze_unity(${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  glintmaze_warnings(${name})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# glintmaze_whole_runtime(<name> <lib>...): an interface target that links every
# object of the given static libraries, whether or not anything calls it.
function(glintmaze_whole_runtime name)
  add_library(${name} INTERFACE)
  # One link item, so that CMake keeps the archives between the two switches.
  set(item "-Wl,--whole-archive")
  foreach(lib IN LISTS ARGN)
    string(APPEND item ",$<TARGET_FILE:${lib}>")
  endforeach()
  string(APPEND item ",--no-whole-archive")
  target_link_libraries(${name} INTERFACE "${item}" ${ARGN})
  add_dependencies(${name} ${ARGN})
endfunction()

# glintmaze_require_targets(<what> <target>...): stops configure when a target the
# build expects is missing (its folder left out of a list, or a name misspelt), rather
# than linking or testing without it.
function(glintmaze_require_targets what)
  foreach(t IN LISTS ARGN)
    if(NOT TARGET ${t})
      message(FATAL_ERROR "The ${what} ${t} is not defined: is its folder missing from the build?")
    endif()
  endforeach()
endfunction()
