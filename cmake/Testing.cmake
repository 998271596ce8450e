# dock_add_gtest(NAME <target> SOURCES ... [LIBS ...] [DISPLAY] [FIXTURES ...] [LABELS ...]
#                [ENVIRONMENT <one VAR=value>] [SERIAL])
#
# Builds a GoogleTest executable with the shared test main (QApplication, glog,
# private temp roots) and registers every test case as its own CTest test, so
# each case runs in a fresh process with fresh roots. DISPLAY runs the binary
# under an X server of its own (Testing/Display/xvfb-exec) for tests that need
# a real display (WebEngine, the tray). SERIAL runs its cases alone
# (RUN_SERIAL), for tests whose figures are times that a loaded machine moves.
include(GoogleTest)

function(dock_add_gtest)
  cmake_parse_arguments(T "DISPLAY;SERIAL" "NAME;TIMEOUT;ENVIRONMENT" "SOURCES;LIBS;FIXTURES;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE TestKitMain ${T_LIBS} dock_warnings)
  dock_precompile_test(${T_NAME})
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${DOCK_TEST_DIR}
    BUILD_RPATH "${DOCK_APP_DIR};${CMAKE_BINARY_DIR}/lib")
  if(T_DISPLAY)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/Testing/Display/xvfb-exec")
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # The build's folders (DOCK_TEST_BINARY_DIR, DOCK_APP_DIR, DOCK_SOURCE_DIR,
  # MOTO_STATE_FILE) are set by the test main itself: gtest_discover_tests
  # splits a multi-variable ENVIRONMENT property apart. Keep each property
  # below to a single value for the same reason.
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_FIXTURES)
    # Several fixtures are one list value: its ";" is escaped deep enough
    # for every step of the discovery that takes the properties apart.
    string(REPEAT "\\" 8 list_escape)
    string(REPLACE ";" "${list_escape};" fixtures "${T_FIXTURES}")
    list(APPEND props FIXTURES_REQUIRED "${fixtures}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
  if(T_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()
