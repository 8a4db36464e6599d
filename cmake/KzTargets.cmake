# kz_library(<name> [WIDGETS] SOURCES ... DEPS ...)
# One static library per subsystem; sources are listed explicitly by each subsystem.
#
# Build time: sources are compiled in unity batches (cmake/KzUnity.cmake). A precompiled header
# per target (kz_speed_up below) paid while every source was compiled alone; with a handful of
# batches a target its generation (a Qt Widgets header image of over 300 MB, written and mapped
# again by every batch) costs more than it saves, so it is on only when unity builds are off.
include(${CMAKE_CURRENT_LIST_DIR}/KzUnity.cmake)
if(KZ_UNITY)
  set(kz_pch_default OFF)
else()
  set(kz_pch_default ON)
endif()
option(KZ_PCH "Precompiled headers for every library and test executable" ${kz_pch_default})

# The standard headers most sources include; parsing them once a target instead of once a
# source is most of what a precompiled header saves here.
set(kz_pch_std <algorithm> <atomic> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
               <map> <memory> <mutex> <set> <string> <vector>)

# kz_speed_up(<target> <headers>...): the precompiled header of one target.
function(kz_speed_up name)
  if(KZ_PCH)
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
  kz_unity(${name})
endfunction()

function(kz_library name)
  cmake_parse_arguments(A "WIDGETS" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  # Headers are named "subsystem/Header.h" from Code/: a library's own folder is not on anyone's path.
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/Code)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  set(pch ${kz_pch_std})
  if(A_WIDGETS)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
    list(APPEND pch <QtWidgets>)
  elseif("Qt6::Core" IN_LIST A_DEPS)
    list(APPEND pch <QtCore>)
  endif()
  kz_speed_up(${name} ${pch})
endfunction()

# kz_test(<name> SOURCES ... DEPS ...): one GoogleTest executable, one CTest entry.
function(kz_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Each test source keeps its fixtures file-local inside a namespace of its own so that sources
  # share unity batches; GCC then warns that a test class derives from a file-local fixture, which
  # is exactly what is meant.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  kz_test_speed_up(${name} ${A_DEPS})
endfunction()

# kz_test_speed_up(<target> <deps>...): the test executables' precompiled header: GoogleTest and
# the Qt modules every test links through kz_testmain, plus Qt Test where the target uses it.
function(kz_test_speed_up name)
  # The sanitized build optimises the libraries (their speed is what the tests wait on) but not
  # the test sources themselves, whose GoogleTest macros cost far more to optimise than they gain.
  if(KZ_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  set(pch ${kz_pch_std} <thread> <gtest/gtest.h> <QtWidgets>)
  if("Qt6::Test" IN_LIST ARGN)
    list(APPEND pch <QtTest>)
  endif()
  kz_speed_up(${name} ${pch})
endfunction()

