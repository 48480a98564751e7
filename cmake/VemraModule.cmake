# Adds every direct sub-folder of `parent` that has a CMakeLists.txt.
function(vemra_add_subdirectories parent)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${parent}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      get_filename_component(name "${child}" NAME)
      if(NOT name STREQUAL "support")
        add_subdirectory("${child}")
      endif()
    endif()
  endforeach()
endfunction()

# Warnings for our own targets only.
function(vemra_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# vemra_module(Name SOURCES ... LIBS ...): a static library for one module.
function(vemra_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  vemra_warnings(${name})
endfunction()

# vemra_test(Name SOURCES ... LIBS ...): one GoogleTest executable, discovered by CTest.
function(vemra_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE VemraTestSupport ${ARG_LIBS})
  vemra_warnings(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# vemra_bench(Name SOURCES ... LIBS ... [SMOKE args...]): a Google Benchmark
# executable. In the test build it is also a CTest test (label "bench-smoke")
# that runs it once at a tiny size through scripts/bench-smoke.sh, with the
# SMOKE arguments (e.g. a filter to its smallest arguments).
function(vemra_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;SMOKE" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/bench")
  vemra_warnings(${name})
  if(VEMRA_BUILD_TESTS)
    add_test(NAME ${name}.smoke
             COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/bench-smoke.sh" "$<TARGET_FILE:${name}>" ${ARG_SMOKE})
    set_tests_properties(${name}.smoke PROPERTIES LABELS bench-smoke)
  endif()
endfunction()
