# Compiler warnings of our own code: every target of ours links dock_warnings
# (the helpers below do it for theirs), so the generated protocol and Cython
# sources, which link nothing of it, stay out. DOCK_WARNINGS_AS_ERRORS=ON (as
# CI builds) stops the build on any of them.
option(DOCK_WARNINGS_AS_ERRORS "Stop the build on a compiler warning in our code" OFF)

add_library(dock_warnings INTERFACE)
target_compile_options(dock_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
if(DOCK_WARNINGS_AS_ERRORS)
  target_compile_options(dock_warnings INTERFACE -Werror)
endif()

# dock_check_warnings()
#   Called once at the end of the top folder: stops the configure step when a
#   compiled target of ours does not link dock_warnings. A target that must
#   stay without them (generated code) sets DOCK_NO_WARNINGS.
function(dock_check_warnings)
  set(missing)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
        continue()
      endif()
      get_target_property(exempt ${target} DOCK_NO_WARNINGS)
      get_target_property(libs ${target} LINK_LIBRARIES)
      if(NOT exempt AND NOT "dock_warnings" IN_LIST libs)
        list(APPEND missing ${target})
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing ", " names)
    message(FATAL_ERROR "These targets do not link dock_warnings (cmake/Warnings.cmake): ${names}")
  endif()
endfunction()
