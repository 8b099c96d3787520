# Sanitizer builds (scripts/test-sanitizers) compile the common Qt and standard headers once per
# target: they are most of each file's compile time.
set(ORVANE_COMMON_HEADERS
  <QDir> <QFile> <QImage> <QObject> <QPainter> <QString> <QStringList> <QVariant> <QWidget>
  <algorithm> <functional> <map> <memory> <mutex> <string> <thread> <vector>)
function(orvane_precompile target)
  if(ORVANE_PRECOMPILE_HEADERS)
    target_precompile_headers(${target} PRIVATE ${ORVANE_COMMON_HEADERS} ${ARGN})
  endif()
endfunction()

# How long ctest lets one test executable run before it calls it hung, in seconds. Well above
# the hang guard of the tests' own waits for real work (tests/support/HangGuard.h, 10 minutes),
# so that a hung wait reports itself first and a slow or busy machine is never cut short: CI's
# own time limit bounds the run as a whole.
set(ORVANE_TEST_TIMEOUT 3600)

# orvane_library(<target> [DEPS <targets...>])
# One library per source folder, built from every .cpp/.h in the calling folder (recursively).
# Includes are written from src/ ("Platform/MainQueue.h").
function(orvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  orvane_precompile(${target})
endfunction()

# orvane_test(<target> [DEPS <targets...>])
# One GoogleTest executable per tested folder, registered with ctest. The executable's main
# (tests/support) makes an offscreen QApplication and installs the test-safe platform fakes.
function(orvane_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${target} PRIVATE TestSupport TestMain ${ARG_DEPS})
  orvane_precompile(${target} <gtest/gtest.h>)
  add_dependencies(${target} OrvaneBundleResources)
  add_test(NAME ${target} COMMAND ${target})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ORVANE_BUNDLE_DIR=${ORVANE_BUNDLE_DIR}"
    TIMEOUT ${ORVANE_TEST_TIMEOUT})
endfunction()
