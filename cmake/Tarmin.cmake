# Shared helpers for the project's targets.

set(TARMIN_WARNINGS -Wall -Wextra -Werror)

# Headers every target precompiles (QtCore and the standard library only, so that headless
# targets can use it too).
set(TARMIN_PCH_HEADERS
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QMap>
  <QtCore/QStringList> <QtCore/QVariant> <QtCore/QObject> <QtCore/QFile> <QtCore/QDir>
  <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QCoreApplication>
  <vector> <string> <memory> <functional> <algorithm> <cstdint> <cstring> <array> <optional>)

# One precompiled header for every target (QtCore and the standard library only). Built once;
# the others reuse it, which keeps each build folder gigabytes smaller than a copy per target.
function(tarmin_pch_target)
  if(TARMIN_PCH AND NOT TARGET tarmin_pch)
    file(WRITE ${CMAKE_BINARY_DIR}/tarmin_pch.cpp "// carries the shared precompiled header\n")
    add_library(tarmin_pch STATIC ${CMAKE_BINARY_DIR}/tarmin_pch.cpp)
    target_link_libraries(tarmin_pch PUBLIC Qt6::Core)
    target_compile_options(tarmin_pch PRIVATE ${TARMIN_WARNINGS})
    target_precompile_headers(tarmin_pch PRIVATE ${TARMIN_PCH_HEADERS})
  endif()
endfunction()

# tarmin_library(NAME SOURCES... [LIBS libs...] [QT components...])
# A static library of our own code, warnings as errors, its folder on the include path
# relative to src/ (so a header is included as "link/tsprintm.h"). Libraries are headless
# unless their name ends in _forms or _ui (tests/layers checks it).
function(tarmin_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY TARMIN_LIBRARIES ${name})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  if(TARMIN_PCH)
    target_precompile_headers(${name} REUSE_FROM tarmin_pch)
  endif()
endfunction()

# tarmin_executable(NAME SOURCES... [LIBS libs...])
function(tarmin_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(TARMIN_PCH)
    target_precompile_headers(${name} REUSE_FROM tarmin_pch)
  endif()
endfunction()

# tarmin_test(NAME SOURCES... LIBS libs... LABELS labels... [TIMEOUT s])
# One GoogleTest program; every test in it runs under ctest with the given labels.
function(tarmin_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} tarmin_test_main GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TARMIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                              TARMIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(TARMIN_PCH)
    target_precompile_headers(${name} REUSE_FROM tarmin_pch)
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARMIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TARMIN_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()

# tarmin_fuzzer(NAME SOURCE LIBS libs... [CORPUS dir])
# With TARMIN_FUZZ (clang) a libFuzzer program; otherwise the same entry point linked with a
# driver that replays the seed corpus, registered as a test so that every build checks it.
function(tarmin_fuzzer name)
  cmake_parse_arguments(A "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(TARMIN_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE tarmin_fuzz_replay)
    if(NOT A_CORPUS)
      set(A_CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
    endif()
    add_test(NAME ${name}_replay COMMAND ${name} ${A_CORPUS})
    set_tests_properties(${name}_replay PROPERTIES LABELS "fuzz" TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# tarmin_bench(NAME SOURCES... LIBS libs...): a Google Benchmark program bench_NAME in bin/,
# run by scripts/bench.sh.
function(tarmin_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(bench_${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  target_compile_definitions(bench_${name} PRIVATE TARMIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                                   TARMIN_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
endfunction()

# tarmin_label_tests(AREA LIBS libs...)
# One test program per label in the current folder: test_<label>_*.cpp becomes
# test_<AREA>_<label> with the labels AREA and <label>.
function(tarmin_label_tests area)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  set(libs ${A_LIBS})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  set(labels "")
  foreach(f ${tests})
    get_filename_component(n ${f} NAME_WE)
    string(REGEX REPLACE "^test_([a-z0-9]+)_.*$" "\\1" label ${n})
    list(APPEND labels ${label})
  endforeach()
  list(REMOVE_DUPLICATES labels)
  foreach(label ${labels})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_${label}_*.cpp)
    tarmin_test(test_${area}_${label} SOURCES ${srcs} LIBS ${libs} LABELS ${area} ${label})
  endforeach()
endfunction()

# tarmin_command_tool(TARGET OUTPUT_NAME LIBS libs...)
# A developer tool made of subcommands: every cmd_<name>.cpp of the current folder is the
# subcommand <name> (underscores read as dashes) and defines
#   int cmd_<name>(const QStringList &args, QTextStream &out, QTextStream &err);
#   extern const char cmd_<name>_help[] = "one-line usage";
# The command table is generated from the file names, so a new command is one new file.
function(tarmin_command_tool target output)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB commands CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cmd_*.cpp)
  list(SORT commands)
  set(TOOL_DECLS "")
  set(TOOL_ROWS "")
  foreach(f ${commands})
    get_filename_component(fn ${f} NAME_WE)
    string(REGEX REPLACE "^cmd_" "" name ${fn})
    string(REPLACE "_" "-" dashed ${name})
    string(APPEND TOOL_DECLS "int ${fn}(const QStringList &args, QTextStream &out, QTextStream &err);\nextern const char ${fn}_help[];\n")
    string(APPEND TOOL_ROWS "    {\"${dashed}\", &${fn}, ${fn}_help},\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/commandtable.inc
       CONTENT "// Generated from the cmd_*.cpp files of ${CMAKE_CURRENT_SOURCE_DIR}.\n#include \"common/toolcommand.h\"\n@TOOL_DECLS@\nconst ToolCommand kToolCommands[] = {\n@TOOL_ROWS@    {nullptr, nullptr, nullptr}};\n"
       @ONLY)
  tarmin_executable(${target} SOURCES ${sources} ${PROJECT_SOURCE_DIR}/tools/common/toolmain.cpp
                    LIBS ${A_LIBS} Qt6::Core)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()

# tarmin_report_library(NAME SOURCES... LIBS libs...): a library of the report engine. Besides
# being a tarmin_library it is listed for tarmin-report, which links every report library.
function(tarmin_report_library name)
  tarmin_library(${name} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY TARMIN_REPORT_LIBS ${name})
endfunction()

# Every target of the directory and the directories below it.
function(tarmin_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tarmin_collect_targets(${sub} sub_targets)
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The build states its layers outright. A folder, library or test of ours that goes missing or
# is renamed fails here, at configure time, instead of being skipped: no CMakeLists.txt may make
# our own folders or libraries optional (if(EXISTS ...), if(TARGET ...),
# $<TARGET_NAME_IF_EXISTS:...>), and every tarmin_* name a target links must be a target.
# Called once, at the end of the top-level CMakeLists.txt.
function(tarmin_check_layers)
  file(GLOB_RECURSE lists ${PROJECT_SOURCE_DIR}/src/CMakeLists.txt ${PROJECT_SOURCE_DIR}/tests/CMakeLists.txt
       ${PROJECT_SOURCE_DIR}/tools/CMakeLists.txt ${PROJECT_SOURCE_DIR}/fuzz/CMakeLists.txt ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
  list(APPEND lists ${PROJECT_SOURCE_DIR}/CMakeLists.txt)
  set(found "")
  foreach(f ${lists})
    file(STRINGS ${f} lines REGEX "if *\\( *(NOT +)?(EXISTS|TARGET) |TARGET_NAME_IF_EXISTS")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${f})
      string(STRIP "${line}" line)
      string(APPEND found "\n  ${rel}: ${line}")
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "Our own folders and libraries are never optional; name them outright "
                        "(add_subdirectory, LIBS) so that a missing one fails here:${found}")
  endif()

  tarmin_collect_targets(${PROJECT_SOURCE_DIR} targets)
  get_property(ours GLOBAL PROPERTY TARMIN_LIBRARIES)
  set(missing "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(links "")
    else()
      get_target_property(links ${t} LINK_LIBRARIES)
    endif()
    foreach(l ${links})
      if(l MATCHES "^tarmin_" AND NOT TARGET ${l})
        string(APPEND missing "\n  ${t} links ${l}")
      endif()
      if(l STREQUAL "Qt6::Widgets" AND t IN_LIST ours AND NOT t MATCHES "_(forms|ui)$")
        string(APPEND missing "\n  ${t} is headless but links Qt6::Widgets")
      endif()
    endforeach()
  endforeach()
  if(missing)
    message(FATAL_ERROR "Links that break the layers:${missing}")
  endif()
endfunction()
