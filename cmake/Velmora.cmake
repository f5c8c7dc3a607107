# Helpers shared by the libraries, programs and tests.

# A logic library: every .cpp of the listed folders (relative to the caller).
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/pch.h)
endfunction()

# A test program made of every .cpp of the caller's folder; its cases are
# discovered when ctest runs, so a GUI test's main() sets its own platform.
# OWN_MAIN: widget tests; their main() (tests/support/GuiTestMain.cpp) makes
# the application object, so gtest_main is not linked.
# NETDLL: end-to-end tests; the transport library is built first and the test
# knows where it is (NETDLL_PATH) and where the shipped default files are
# (VELMORA_DIST_FILES_DIR).
function(velmora_test name)
  cmake_parse_arguments(ARG "OWN_MAIN;NETDLL" "" "LIBS;SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_OWN_MAIN)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/GuiTestMain.cpp)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Widgets GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # Programs that host the browser engine (see the file for why).
  if("vm_web" IN_LIST ARG_LIBS OR "vm_pages" IN_LIST ARG_LIBS)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/BrowserHostSanitizer.cpp)
  endif()
  if(ARG_NETDLL)
    add_dependencies(${name} NetDLL)
    target_compile_definitions(${name} PRIVATE NETDLL_PATH="$<TARGET_FILE:NetDLL>"
                               VELMORA_DIST_FILES_DIR="${CMAKE_SOURCE_DIR}/dist-files")
  endif()
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src/pch.h)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()
