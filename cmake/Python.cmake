# Python extension modules for the DCC applications, compiled with Debian's
# cython3 for Debian's python3 (/usr/bin/python3), and their pytest suites.
set(DOCK_PYTHON /usr/bin/python3)
find_program(DOCK_CYTHON cython3 REQUIRED)
execute_process(COMMAND ${DOCK_PYTHON} -c "import sysconfig;print(sysconfig.get_paths()['include'])"
  OUTPUT_VARIABLE DOCK_PYTHON_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${DOCK_PYTHON} -c "import sysconfig;print(sysconfig.get_config_var('EXT_SUFFIX'))"
  OUTPUT_VARIABLE DOCK_PYTHON_EXT_SUFFIX OUTPUT_STRIP_TRAILING_WHITESPACE)
set(DOCK_PYTHON_OUT ${CMAKE_BINARY_DIR}/python)

# dock_add_cython_module(NAME <dotted.module.name> SOURCE <file.py>)
# Builds ${DOCK_PYTHON_OUT}/<package path>/<module><EXT_SUFFIX>.
function(dock_add_cython_module)
  cmake_parse_arguments(M "" "NAME;SOURCE" "" ${ARGN})
  string(REPLACE "." "_" target "py_${M_NAME}")
  string(REPLACE "." "/" relpath "${M_NAME}")
  get_filename_component(pkgdir "${relpath}" DIRECTORY)
  get_filename_component(modname "${relpath}" NAME)
  set(csrc ${CMAKE_CURRENT_BINARY_DIR}/${target}.c)
  get_filename_component(abs_src ${M_SOURCE} ABSOLUTE)
  # Named relative to the checkout: Cython writes the name into the C file,
  # which then compiles alike in every clone (and hits the compiler cache).
  file(RELATIVE_PATH rel_src ${CMAKE_SOURCE_DIR} ${abs_src})
  add_custom_command(
    OUTPUT ${csrc}
    COMMAND ${DOCK_CYTHON} -3 --directive language_level=3 --module-name ${M_NAME}
      -o ${csrc} ${rel_src}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${abs_src}
    COMMENT "Cython ${M_NAME}"
    VERBATIM)
  add_library(${target} MODULE ${csrc})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${modname} SUFFIX "${DOCK_PYTHON_EXT_SUFFIX}"
    LIBRARY_OUTPUT_DIRECTORY ${DOCK_PYTHON_OUT}/${pkgdir}
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    C_VISIBILITY_PRESET hidden
    DOCK_NO_SANITIZE ON
    DOCK_NO_WARNINGS ON)
  target_include_directories(${target} PRIVATE ${DOCK_PYTHON_INCLUDE})
  target_compile_options(${target} PRIVATE -w)
endfunction()

# dock_add_pytest(NAME <ctest name> DIR <tests folder> [ENV VAR=value ...])
# Runs pytest with the compiled modules first on the import path, with private
# roots (TMPDIR and HOME included) made by Testing/Main/run-isolated. pytest's
# "no tests collected" (exit 5) fails the test, since it means a broken setup.
function(dock_add_pytest)
  cmake_parse_arguments(T "" "NAME;DIR" "ENV" ${ARGN})
  get_filename_component(abs_dir ${T_DIR} ABSOLUTE)
  add_test(NAME ${T_NAME}
    COMMAND ${CMAKE_SOURCE_DIR}/Testing/Main/run-isolated
      ${DOCK_PYTHON} -m pytest -q -p no:cacheprovider ${abs_dir})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT 600
    ENVIRONMENT "PYTHONPATH=${DOCK_PYTHON_OUT};PYTHONDONTWRITEBYTECODE=1;DOCK_TEST_BINARY_DIR=${CMAKE_BINARY_DIR};DOCK_SOURCE_DIR=${CMAKE_SOURCE_DIR};${T_ENV}")
endfunction()
