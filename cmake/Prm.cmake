# Build conventions shared by every module.

# Adds every folder below AREA that holds a CMakeLists.txt, outermost first.
function(prm_add_modules area)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/*CMakeLists.txt)
  list(SORT lists)
  foreach(f ${lists})
    get_filename_component(dir ${f} DIRECTORY)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    string(REPLACE "/" "_" bin ${rel})
    add_subdirectory(${dir} ${CMAKE_BINARY_DIR}/modules/${bin})
  endforeach()
endfunction()

# prm_library(NAME [DEPS ...] [EXCLUDE file ...] [PARTS folder ...])
# A static library of every .cpp in the calling folder (not its sub-folders
# other than the PARTS named, which are the library's own insides).
function(prm_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE;PARTS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(part ${A_PARTS})
    file(GLOB partsrcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${part}/*.h)
    list(APPEND srcs ${partsrcs})
  endforeach()
  foreach(x ${A_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# prm_test(NAME SOURCES ... [DEPS ...])
# A GoogleTest executable; every test runs offscreen with its own HOME and XDG folders.
function(prm_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_DEPS} prm_testsupport GTest::gtest GTest::gmock)
  # A modal script left unnamed would end before the window it answers opens.
  target_compile_options(${name} PRIVATE -Werror=unused-result)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # The test main sets QT_QPA_PLATFORM, PRM_SOURCE_DIR and PRM_BINARY_DIR
  # (a list here would lose its separators on the way through discovery).
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600)
endfunction()

# prm_fuzz(NAME SOURCE file [DEPS ...] [CORPUS dir] [RUNS n])
# With PRM_FUZZ a libFuzzer binary whose test replays the seed corpus and then
# runs `n` more inputs (default 20000) from a fixed seed: the same inputs on
# every machine and every run, so a landing never fails on what a fuzzer
# happened to find that day. Open-ended fuzzing is scripts/fuzz. Without
# PRM_FUZZ a plain driver replays the corpus, so the seeds stay regression
# cases in every build.
function(prm_fuzz name)
  cmake_parse_arguments(A "" "SOURCE;CORPUS;RUNS" "DEPS" ${ARGN})
  if(NOT A_CORPUS)
    set(A_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(NOT A_RUNS)
    set(A_RUNS 20000)
  endif()
  if(PRM_FUZZ)
    add_executable(${name} ${A_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${A_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/ReplayMain.cpp)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(PRM_FUZZ)
    # New inputs go to a scratch folder of the build tree, emptied before
    # each run (never into the committed seeds, never carried to the next run).
    add_test(NAME fuzz.${name}
             COMMAND ${CMAKE_COMMAND} -DFUZZER=$<TARGET_FILE:${name}> -DCORPUS=${A_CORPUS}
                     -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/${name}_run -DRUNS=${A_RUNS}
                     -P ${CMAKE_SOURCE_DIR}/cmake/FuzzRun.cmake)
  else()
    add_test(NAME fuzz.${name} COMMAND ${name} ${A_CORPUS})
  endif()
  set_tests_properties(fuzz.${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# prm_bench(NAME [COMMON_MAIN] SOURCES ... [DEPS ...])
# COMMON_MAIN: the benchmark brings no main of its own (bench/BenchMain.cpp).
function(prm_bench name)
  if(NOT PRM_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "COMMON_MAIN" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  if(A_COMMON_MAIN)
    list(APPEND A_SOURCES ${CMAKE_SOURCE_DIR}/bench/BenchMain.cpp)
    list(APPEND A_DEPS Qt6::Widgets)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
