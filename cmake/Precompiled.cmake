# Precompiled headers: the Qt, standard library and test framework headers
# that most files read, and each module's generated protocol headers (over a
# megabyte each), parsed once per target instead of once per file.
#
# dock_module_headers(<module> <header>...)
#   Names a module's heavy headers for everything below the calling folder.
# dock_precompile(<target> [HEADERS <header>...])
#   Precompiles the common list, the module's headers and HEADERS for <target>.
# dock_precompile_test(<target>)
#   A test of a module: all tests of one module are compiled with the same
#   flags, so they share one precompiled header (the first test's).
# -DDOCK_PRECOMPILE=OFF builds without them, which shows a file that compiles
# only thanks to a header it does not include itself.
option(DOCK_PRECOMPILE "Precompile the headers most files read" ON)

set(DOCK_PCH_COMMON
  <memory> <functional> <string> <vector> <map> <chrono> <mutex> <optional> <expected>
  <QObject> <QString> <QStringList> <QList> <QMap> <QSet> <QByteArray> <QVariant>
  <QPointer> <QUrl> <QDir> <QFile> <QFileInfo> <QTimer> <QDateTime> <QMutex> <QThread>
  <QJsonObject> <QJsonArray> <QJsonDocument> <QFutureWatcher> <QThreadPool>
  <QWidget> <QDialog> <QLabel> <QToolButton> <QPushButton> <QLineEdit> <QCheckBox>
  <QApplication> <QBoxLayout> <QStackedWidget> <QListWidget> <QTableWidget> <QHeaderView>
  <QPainter> <QEvent>)

set(DOCK_PCH_TESTS <gtest/gtest.h> <QTest> <QSignalSpy> <QTemporaryDir>)

function(dock_precompile target)
  cmake_parse_arguments(P "" "" "HEADERS" ${ARGN})
  if(NOT DOCK_PRECOMPILE)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${DOCK_PCH_COMMON} ${DOCK_MODULE_PCH} ${P_HEADERS})
endfunction()

macro(dock_module_headers module)
  set(DOCK_MODULE_PCH_OWNER ${module})
  set(DOCK_MODULE_PCH ${ARGN})
endmacro()

function(dock_precompile_test target)
  if(NOT DOCK_PRECOMPILE OR NOT DOCK_MODULE_PCH_OWNER)
    return()
  endif()
  get_property(donor GLOBAL PROPERTY DOCK_TEST_PCH_${DOCK_MODULE_PCH_OWNER})
  if(donor)
    target_precompile_headers(${target} REUSE_FROM ${donor})
  else()
    dock_precompile(${target} HEADERS ${DOCK_PCH_TESTS})
    set_property(GLOBAL PROPERTY DOCK_TEST_PCH_${DOCK_MODULE_PCH_OWNER} ${target})
  endif()
endfunction()
