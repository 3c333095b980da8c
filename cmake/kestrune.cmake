# Helpers shared by every folder's CMakeLists.txt.
find_package(PkgConfig REQUIRED)

# ks_library(NAME [DEPS ...] [PRIVATE_DEPS ...]): a static library of the .cpp files of the
# calling folder. Headers are included from src/ as "folder/name.h".
function(ks_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# ks_add_subdirectories(): adds every direct subfolder that has a CMakeLists.txt, in name order,
# so a new folder joins the build by adding its own CMakeLists.txt only.
function(ks_add_subdirectories)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# ks_test(NAME [SERIAL] [DEPS ...]): one GoogleTest program of the .cpp files of the calling
# folder, registered with CTest. SERIAL tests run alone: they measure real-time output (sound
# written by the audio backend as it plays) that a loaded machine would shift.
function(ks_test name)
  cmake_parse_arguments(ARG "SERIAL" "" "DEPS" ${ARGN})
  set(serial)
  if(ARG_SERIAL)
    set(serial RUN_SERIAL TRUE)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  # The sanitizers slow the program about threefold, and the end-to-end runs with it.
  set(timeout 300)
  if(CMAKE_BUILD_TYPE MATCHES "^(Sanitize|Tsan)$")
    set(timeout 900)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                       DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} ${serial})
endfunction()

# ks_fuzz_target(NAME SOURCE DEPS ...): a libFuzzer target, built only with KS_FUZZ under clang.
# Its seed corpus is the folder "corpus" beside the source.
function(ks_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT KS_FUZZ)
    return()
  endif()
  add_executable(${name} ${source})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined
                         -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_property(GLOBAL APPEND PROPERTY KS_FUZZ_TARGETS
               "${name}|${CMAKE_CURRENT_SOURCE_DIR}/corpus")
endfunction()

# Writes the list of fuzz targets that scripts/run-fuzz reads and adds the target fuzz_all.
function(ks_write_fuzz_list)
  get_property(targets GLOBAL PROPERTY KS_FUZZ_TARGETS)
  set(text "")
  set(names)
  foreach(t ${targets})
    string(APPEND text "${t}\n")
    string(REPLACE "|" ";" parts "${t}")
    list(GET parts 0 name)
    list(APPEND names ${name})
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz_targets.txt "${text}")
  add_custom_target(fuzz_all DEPENDS ${names})
endfunction()
