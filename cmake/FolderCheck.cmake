# Every folder of the source tree that holds code is built: a folder with its own
# CMakeLists.txt that no list adds, or with sources that no target compiles, stops
# configure instead of being left out without a word (its tests would never run).

# glintmaze_leave_out(<folder>): a folder that this configuration leaves out on purpose
# (its option is off, or the compiler cannot build it); the check passes over it.
function(glintmaze_leave_out folder)
  set_property(GLOBAL APPEND PROPERTY GLINTMAZE_LEFT_OUT_FOLDERS "${folder}")
endfunction()

# Notes every folder CMake has read below `dir`, and every folder that holds a source
# of one of their targets.
function(glintmaze_note_built_folders dir)
  set_property(GLOBAL APPEND PROPERTY GLINTMAZE_READ_FOLDERS "${dir}")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    if(NOT sources)
      continue()
    endif()
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(source MATCHES "^\\$<")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${base}" NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(GET path PARENT_PATH folder)
      set_property(GLOBAL APPEND PROPERTY GLINTMAZE_BUILT_FOLDERS "${folder}")
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirectories)
    glintmaze_note_built_folders("${sub}")
  endforeach()
endfunction()

# Appends to GLINTMAZE_UNBUILT_FOLDERS each folder at or below `dir` that the build does
# not see. Build folders (a CMake cache or CMake's own files in them) and hidden
# folders are not source folders.
function(glintmaze_find_unbuilt_folders dir)
  get_property(left_out GLOBAL PROPERTY GLINTMAZE_LEFT_OUT_FOLDERS)
  get_property(read GLOBAL PROPERTY GLINTMAZE_READ_FOLDERS)
  get_property(built GLOBAL PROPERTY GLINTMAZE_BUILT_FOLDERS)
  if(dir IN_LIST left_out OR dir STREQUAL CMAKE_BINARY_DIR OR EXISTS "${dir}/CMakeCache.txt"
     OR IS_DIRECTORY "${dir}/CMakeFiles")
    return()
  endif()
  file(RELATIVE_PATH name "${PROJECT_SOURCE_DIR}" "${dir}")
  if(EXISTS "${dir}/CMakeLists.txt" AND NOT dir IN_LIST read)
    set_property(GLOBAL APPEND PROPERTY GLINTMAZE_UNBUILT_FOLDERS
                 "${name}: its CMakeLists.txt is added by no list")
  endif()
  file(GLOB sources LIST_DIRECTORIES false "${dir}/*.c" "${dir}/*.cc" "${dir}/*.cpp" "${dir}/*.cxx")
  if(sources AND NOT dir IN_LIST built)
    set_property(GLOBAL APPEND PROPERTY GLINTMAZE_UNBUILT_FOLDERS
                 "${name}: its sources are compiled by no target")
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${dir}/*")
  foreach(entry IN LISTS entries)
    cmake_path(GET entry FILENAME entry_name)
    if(IS_DIRECTORY "${entry}" AND NOT entry_name MATCHES "^\\.")
      glintmaze_find_unbuilt_folders("${entry}")
    endif()
  endforeach()
endfunction()

# glintmaze_require_every_folder_built(): call once, after every folder is added.
function(glintmaze_require_every_folder_built)
  glintmaze_note_built_folders("${PROJECT_SOURCE_DIR}")
  glintmaze_find_unbuilt_folders("${PROJECT_SOURCE_DIR}")
  get_property(unbuilt GLOBAL PROPERTY GLINTMAZE_UNBUILT_FOLDERS)
  if(unbuilt)
    list(JOIN unbuilt "\n  " lines)
    message(FATAL_ERROR "Source folders that the build does not see:\n  ${lines}\n"
            "Add each to the list that builds its kind (GLINTMAZE_FOLDERS in CMakeLists.txt, "
            "GLINTMAZE_TEST_FOLDERS in tests/CMakeLists.txt), or remove it.")
  endif()
endfunction()
