# Compiler, output folders and build speed settings shared by every target.
set(CMAKE_CXX_STANDARD 23)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()
# Keep debug info small: the generated protocol code is large.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# The application folder: every brand's host and launcher, the module libraries
# and the external resource file land here, and find each other through $ORIGIN.
set(DOCK_APP_DIR ${CMAKE_BINARY_DIR}/app)
set(DOCK_TEST_DIR ${CMAKE_BINARY_DIR}/tests)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${DOCK_APP_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${DOCK_APP_DIR})
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTOUIC ON)
set(CMAKE_AUTORCC ON)

# Warnings: cmake/Warnings.cmake (dock_warnings), on our own targets only.

# Debug info and __FILE__ name the sources relative to the checkout, so two
# clones in different folders compile to the same objects and the compiler
# cache can hand one clone's work to the other.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

# dock_path_definitions(<target> SOURCES <file>... DEFINITIONS <NAME="path">...)
# Definitions that hold absolute paths of this build go to the files that use
# them only: on the whole target they would put the checkout's folder on every
# compile line of it, and no other clone could reuse those compiled files.
function(dock_path_definitions target)
  cmake_parse_arguments(P "" "" "SOURCES;DEFINITIONS" ${ARGN})
  set_property(SOURCE ${P_SOURCES} TARGET_DIRECTORY ${target}
    APPEND PROPERTY COMPILE_DEFINITIONS ${P_DEFINITIONS})
endfunction()

# Product modules and protocol libraries export only their entry points.
function(dock_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    POSITION_INDEPENDENT_CODE ON)
endfunction()
