# dock_add_subdirectories(<dir>...)
#   add_subdirectory for each <dir> (relative to the calling folder), which
#   must hold a CMakeLists.txt: a folder that lost it stops the configure step
#   instead of leaving its targets and tests out without a word. A macro, so
#   what a folder sets in PARENT_SCOPE reaches the calling folder.
macro(dock_add_subdirectories)
  foreach(_dock_subdir ${ARGN})
    get_filename_component(_dock_subdir_abs ${_dock_subdir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT EXISTS ${_dock_subdir_abs}/CMakeLists.txt)
      file(RELATIVE_PATH _dock_subdir_abs ${CMAKE_SOURCE_DIR} ${_dock_subdir_abs}/CMakeLists.txt)
      message(FATAL_ERROR "${_dock_subdir_abs} is missing: its folder's targets and tests would not be built")
    endif()
    add_subdirectory(${_dock_subdir})
  endforeach()
endmacro()

# dock_add_module(NAME <Brand> ENTRY <class>
#                 [PROTOCOL <dir>] [HEADERS <header>...]
#                 CORE <dir|file>... [CORE_INCLUDE <dir>...] [CORE_LIBS <lib>...]
#                 [PAGES <dir|file>...] [PAGES_LIBS <lib>...]
#                 [ENTRY_LIBS <lib>...]
#                 TESTS <dir>...)
#
# One product module, from the calling folder (the module's root):
#   PROTOCOL   its protocol folder, configured first.
#   HEADERS    the headers most of its files read, precompiled for its
#              targets and its tests (dock_module_headers).
#   <Brand>Core   static: the CORE folders (their *.cpp, *.h, *.ui, not
#              recursive) and files; CORE_INCLUDE folders and CORE_LIBS are
#              public.
#   <Brand>Pages  static, when PAGES is given: the PAGES folders and files on
#              top of the core, with PAGES_LIBS.
#   The entry class <class>.h/.cpp (and .ui) in the module's root joins the
#   top one of the two (Pages if there is one), with the root as public
#   include folder; the module's tests link that library.
#   Module<Brand> shared: the top library linked whole, exporting the entry
#   class only; Qt5::Widgets and ENTRY_LIBS public.
#   TESTS      the test folders, each with its own CMakeLists.txt.
# All position-independent with hidden symbols. A source of the module that
# is in no part (outside the folders that have a CMakeLists.txt of their own)
# stops the configure step, so a new folder cannot drop out of the build.
function(dock_add_module)
  cmake_parse_arguments(M "" "NAME;ENTRY;PROTOCOL"
    "HEADERS;CORE;CORE_INCLUDE;CORE_LIBS;PAGES;PAGES_LIBS;ENTRY_LIBS;TESTS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  set(core ${M_NAME}Core)
  set(module Module${M_NAME})

  foreach(dir IN LISTS M_TESTS)
    if(NOT EXISTS ${root}/${dir}/CMakeLists.txt)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${root}/${dir}/CMakeLists.txt)
      message(FATAL_ERROR "${rel} is missing: the tests of ${module} in it would not be built")
    endif()
  endforeach()
  if(M_PROTOCOL)
    dock_add_subdirectories(${M_PROTOCOL})
  endif()
  if(M_HEADERS)
    dock_module_headers(${M_NAME} ${M_HEADERS})
  endif()

  foreach(ext h cpp)
    if(NOT EXISTS ${root}/${M_ENTRY}.${ext})
      message(FATAL_ERROR "${module}: the entry class's ${M_ENTRY}.${ext} is not in ${root}")
    endif()
  endforeach()
  set(entry_sources ${root}/${M_ENTRY}.h ${root}/${M_ENTRY}.cpp)
  if(EXISTS ${root}/${M_ENTRY}.ui)
    list(APPEND entry_sources ${root}/${M_ENTRY}.ui)
  endif()

  _dock_module_sources(core_sources ${M_CORE})
  if(M_PAGES)
    _dock_module_sources(pages_sources ${M_PAGES})
    list(APPEND pages_sources ${entry_sources})
    list(REMOVE_DUPLICATES pages_sources)
    list(REMOVE_ITEM core_sources ${entry_sources})
  else()
    list(APPEND core_sources ${entry_sources})
    list(REMOVE_DUPLICATES core_sources)
  endif()
  _dock_module_check_sources(${module} ${core_sources} ${pages_sources})

  list(TRANSFORM M_CORE_INCLUDE PREPEND ${root}/)
  add_library(${core} STATIC ${core_sources})
  if(M_CORE_INCLUDE)
    target_include_directories(${core} PUBLIC ${M_CORE_INCLUDE})
  endif()
  target_link_libraries(${core} PUBLIC ${M_CORE_LIBS} PRIVATE dock_warnings)
  set(top ${core})
  if(M_PAGES)
    set(top ${M_NAME}Pages)
    add_library(${top} STATIC ${pages_sources})
    target_link_libraries(${top} PUBLIC ${core} ${M_PAGES_LIBS} PRIVATE dock_warnings)
  endif()
  target_include_directories(${top} PUBLIC ${root})
  foreach(lib IN ITEMS ${core} ${top})
    dock_hidden_visibility(${lib})
    dock_precompile(${lib})
  endforeach()

  # Only the entry's header is listed: the library is the top one linked
  # whole, and has nothing of its own to compile (or to run moc on).
  add_library(${module} SHARED ${root}/${M_ENTRY}.h)
  dock_hidden_visibility(${module})
  set_target_properties(${module} PROPERTIES
    LINKER_LANGUAGE CXX AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
  target_include_directories(${module} PUBLIC ${root})
  target_link_libraries(${module}
    PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${top}>" dock_warnings
    PUBLIC Qt5::Widgets ${M_ENTRY_LIBS})
  # Platform is built without hidden symbols; keep them inside the module.
  target_link_options(${module} PRIVATE "LINKER:--exclude-libs,libPlatform.a")
  # What the module defines and exports carries one version that all modules
  # share, so the loader binds the module's own references (the vtables and
  # type information of std:: templates above all) to a copy of ours, never
  # to the versioned copy of a system library loaded before it: Qt's web
  # engine exports such vtables built without type information, which the
  # sanitized build's vptr check reads as invalid. Unversioned copies (our
  # other libraries, the host program) still come first as before, so a
  # class keeps one type information across our libraries.
  _dock_module_version_script(version_script)
  target_link_options(${module} PRIVATE "LINKER:--version-script=${version_script}")
  set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${version_script})

  dock_add_subdirectories(${M_TESTS})
endfunction()

# The version script every module library links with (dock_add_module).
function(_dock_module_version_script out)
  set(path ${CMAKE_BINARY_DIR}/cmake/module.version)
  set(content "DOCK_MODULE {\n  global: *;\n};\n")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${path} "${content}")
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

# Files and folders (relative to the module's root) -> their sources.
function(_dock_module_sources out)
  set(sources)
  foreach(item IN LISTS ARGN)
    get_filename_component(abs ${item} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(IS_DIRECTORY ${abs})
      file(GLOB found CONFIGURE_DEPENDS ${abs}/*.cpp ${abs}/*.h ${abs}/*.ui)
      list(APPEND sources ${found})
    elseif(EXISTS ${abs})
      list(APPEND sources ${abs})
    else()
      message(FATAL_ERROR "${item}, named as part of the module in ${CMAKE_CURRENT_SOURCE_DIR}, does not exist")
    endif()
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Every source below the module's root whose nearest CMakeLists.txt is the
# root's must be in one of the module's libraries.
function(_dock_module_check_sources module)
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${root}/*.cpp ${root}/*.h ${root}/*.ui)
  set(strays)
  foreach(file IN LISTS all)
    if(file IN_LIST ARGN)
      continue()
    endif()
    get_filename_component(dir ${file} DIRECTORY)
    while(NOT dir STREQUAL root AND NOT EXISTS ${dir}/CMakeLists.txt)
      get_filename_component(dir ${dir} DIRECTORY)
    endwhile()
    if(dir STREQUAL root)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
      list(APPEND strays ${rel})
    endif()
  endforeach()
  if(strays)
    list(JOIN strays "\n  " names)
    message(FATAL_ERROR "${module}: these sources are in no part of the module; name their folder in CORE or PAGES:\n  ${names}")
  endif()
endfunction()
