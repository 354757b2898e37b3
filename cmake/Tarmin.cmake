# Shared helpers for the project's targets.

# clang (the fuzz build) warns of a missing override where the class marks others, and of an
# unused constant; the everyday gcc builds ask the same of every class and every file, so that
# what only the fuzz build compiles cannot break it unseen.
set(TARMIN_WARNINGS -Wall -Wextra -Werror -Wsuggest-override
  $<$<CXX_COMPILER_ID:GNU>:-Wunused-const-variable=1>)

# Precompiled headers, one per layer: what most units of the layer include, built once per
# build folder and reused by every target of the layer (tarmin_assign_pch). A unit that parses
# QtGui or QtWidgets again costs more than loading the wider header does.
set(TARMIN_PCH_GUI_HEADERS
  <QtCore/QString> <QtCore/QByteArray> <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <QtCore/QSet>
  <QtCore/QStringList> <QtCore/QStringView> <QtCore/QVariant> <QtCore/QObject> <QtCore/QPointer>
  <QtCore/QIODevice> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QSaveFile> <QtCore/QBuffer> <QtCore/QDir>
  <QtCore/QTextStream> <QtCore/QDateTime> <QtCore/QTimer> <QtCore/QCoreApplication>
  <QtCore/QRect> <QtCore/QPoint> <QtCore/QSize>
  <QtGui/QImage> <QtGui/QColor> <QtGui/QPalette> <QtGui/QPainter> <QtGui/QPainterPath> <QtGui/QPolygon>
  <QtGui/QTransform> <QtGui/QBrush> <QtGui/QPen> <QtGui/QFont> <QtGui/QFontMetrics> <QtGui/QRawFont>
  <QtGui/QPageSize> <QtGui/QPdfWriter> <QtGui/QPicture>
  <vector> <string> <memory> <functional> <algorithm> <cstdint> <cstring> <array> <optional>)
set(TARMIN_PCH_WIDGETS_HEADERS ${TARMIN_PCH_GUI_HEADERS}
  <QtGui/QKeyEvent> <QtGui/QMouseEvent> <QtGui/QAction> <QtGui/QPixmap>
  <QtWidgets/QApplication> <QtWidgets/QWidget> <QtWidgets/QDialog> <QtWidgets/QMainWindow>
  <QtWidgets/QPushButton> <QtWidgets/QLineEdit> <QtWidgets/QLabel> <QtWidgets/QGroupBox>
  <QtWidgets/QCheckBox> <QtWidgets/QRadioButton> <QtWidgets/QComboBox> <QtWidgets/QSpinBox>
  <QtWidgets/QVBoxLayout> <QtWidgets/QHBoxLayout> <QtWidgets/QGridLayout> <QtWidgets/QStyle>
  <QtWidgets/QTableWidget> <QtWidgets/QTreeWidget> <QtWidgets/QListWidget> <QtWidgets/QHeaderView>
  <QtWidgets/QPlainTextEdit> <QtWidgets/QScrollBar> <QtWidgets/QProgressBar> <QtWidgets/QToolButton>
  <QtWidgets/QTabWidget> <QtWidgets/QMessageBox>)
# The tests add their own: every test includes GoogleTest, and most of them a temporary folder.
set(TARMIN_PCH_TEST_EXTRA_HEADERS
  <QtCore/QTemporaryDir> <QtCore/QElapsedTimer> <QtCore/QProcessEnvironment> <gtest/gtest.h>)

# tarmin_pch_target(NAME HEADERS... LIBS libs...): a library that only carries a precompiled
# header; LIBS give it the include paths and definitions that the targets reusing it have.
function(tarmin_pch_target name)
  cmake_parse_arguments(A "" "" "HEADERS;LIBS" ${ARGN})
  if(TARMIN_PCH)
    # Written only when it changes, so that configuring again rebuilds nothing.
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp CONTENT "// carries a shared precompiled header\n")
    add_library(${name} STATIC ${CMAKE_CURRENT_BINARY_DIR}/${name}.cpp)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
    target_precompile_headers(${name} PRIVATE ${A_HEADERS})
  endif()
endfunction()

# A target of ours that reuses a layer's precompiled header; KIND is "test" for GoogleTest
# programs, otherwise the layer follows from the links (tarmin_assign_pch).
function(tarmin_pch_user target kind)
  set_property(GLOBAL APPEND PROPERTY TARMIN_PCH_USERS "${target}|${kind}")
endfunction()

# Whether a target reaches QtWidgets through its own links or those of our libraries below it
# (Qt's own targets are not followed: QtPrintSupport brings QtWidgets, but no header of it; nor is
# the tests' main, whose QApplication every test links).
function(tarmin_links_widgets target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL "Qt6::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(t STREQUAL target)
      get_target_property(links ${t} LINK_LIBRARIES)
    elseif(TARGET ${t} AND t MATCHES "^tarmin_" AND NOT t STREQUAL "tarmin_test_main")
      get_target_property(links ${t} INTERFACE_LINK_LIBRARIES)
    else()
      continue()
    endif()
    foreach(l ${links})
      if(l AND NOT l MATCHES "\\$<")
        list(APPEND queue ${l})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Every target of ours reuses the precompiled header of its layer: targets that reach QtWidgets
# the widgets one, the others (headless) the QtGui one; tests the same with GoogleTest added.
# Called once, when every target exists.
function(tarmin_assign_pch)
  if(NOT TARMIN_PCH)
    return()
  endif()
  get_property(users GLOBAL PROPERTY TARMIN_PCH_USERS)
  foreach(entry ${users})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 kind)
    tarmin_links_widgets(${target} widgets)
    if(widgets)
      set(pch tarmin_pch_widgets)
    else()
      set(pch tarmin_pch_gui)
    endif()
    if(kind STREQUAL "test")
      string(REPLACE "tarmin_pch_" "tarmin_pch_test_" pch ${pch})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${pch})
  endforeach()
endfunction()

# With TARMIN_UNITY (on by default) a library compiles its files in batches of eight, at about a
# third of the CPU time: every unit loads the precompiled header and parses our own headers
# again, which costs more than most files' own code, and the report libraries are half of every
# cold build. A helper of a library's anonymous namespace therefore has a name of its own in
# that library (a shared one goes into a header), since the members of a batch shift whenever a
# file is added. Test programs compile the same way, so the same holds for their files: a helper
# or fixture of a test file has a name of its own in its program, a shared one lives in
# tests/support or the folder's support header, and no test file says `using namespace` at file
# scope for a namespace that could hide a name of the next file of its batch.
function(tarmin_unity target)
  if(TARMIN_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # A batch includes each file as a header would be: gcc then takes a class that uses a type
    # of the file's anonymous namespace for one that leaks it, which it is not. clang has no
    # such warning and refuses the option (the fuzz build).
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# moc runs only for targets with a class that needs it: every other target would compile an empty
# mocs_compilation.cpp, which costs a load of the precompiled header for nothing. moc looks at
# the listed files and at the header beside each source, so those are read here. The check runs
# at configure time, which scripts/test.sh does on every build; after adding the first Q_OBJECT
# to a target, configure again.
function(tarmin_automoc target)
  get_target_property(sources ${target} SOURCES)
  set(files "")
  foreach(f ${sources})
    get_filename_component(f ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND files ${f})
    if(f MATCHES "\\.cpp$")
      string(REGEX REPLACE "\\.cpp$" ".h" header ${f})
      list(APPEND files ${header})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  foreach(f ${files})
    if(EXISTS ${f} AND NOT IS_DIRECTORY ${f})
      file(STRINGS ${f} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
      if(hits)
        return()
      endif()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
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
  tarmin_pch_user(${name} layer)
  tarmin_unity(${name})
  tarmin_automoc(${name})
endfunction()

# tarmin_executable(NAME SOURCES... [LIBS libs...])
function(tarmin_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  tarmin_pch_user(${name} layer)
  tarmin_automoc(${name})
endfunction()

# tarmin_test(NAME SOURCES... LIBS libs... LABELS labels... [TIMEOUT s] [COST s])
# One GoogleTest program; every test in it runs under ctest with the given labels. COST is what
# the program takes, in seconds of one core under the sanitizers, when that is more than a
# minute: ctest starts the costly ones first, so that none of them runs alone at the end of a
# run on two cores (a fresh clone has no timings of its own for ctest to go by).
function(tarmin_test name)
  cmake_parse_arguments(A "" "TIMEOUT;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES} ${A_UNPARSED_ARGUMENTS})
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} tarmin_test_main GTest::gtest GTest::gmock)
  tarmin_pch_user(${name} test)
  tarmin_unity(${name})
  tarmin_automoc(${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TARMIN_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;TARMIN_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  if(A_COST)
    set_tests_properties(${name} PROPERTIES COST ${A_COST})
  endif()
endfunction()

# tarmin_test_runs(TEST TARGETS...): the test starts these built programs (or loads the plugin),
# so they are made before the test links. Under Ninja only its link waits for them
# (add_dependencies would hold back the compiling of its files until the whole tool is linked);
# the other generators know no rule that makes another target's file, so there the test waits
# for the targets themselves.
function(tarmin_test_runs test)
  foreach(target ${ARGN})
    if(CMAKE_GENERATOR MATCHES "Ninja")
      set_property(TARGET ${test} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${target}>)
    else()
      add_dependencies(${test} ${target})
    endif()
  endforeach()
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
  tarmin_pch_user(${name} layer)
  tarmin_automoc(${name})
  if(NOT A_CORPUS)
    set(A_CORPUS ${PROJECT_SOURCE_DIR}/tests/data/fuzz/${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY TARMIN_FUZZERS "${name} ${A_CORPUS}")
  if(TARMIN_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(${name} PRIVATE tarmin_fuzz_replay)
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
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/bench)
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

# tarmin_module_host(PROGRAM WHOLE libraries...): PROGRAM carries every object of these
# libraries, used by it or not, and exports its symbols: the modules it opens (common/
# programmodule.h, tarmin_program_module) take them from it, so that one copy of each registry
# and setting serves the program and its modules.
function(tarmin_module_host program)
  cmake_parse_arguments(A "" "" "WHOLE" ${ARGN})
  set(archives "")
  foreach(lib ${A_WHOLE})
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  set_target_properties(${program} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${program} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  target_link_libraries(${program} PRIVATE ${A_WHOLE} ${CMAKE_DL_LIBS})
endfunction()

# tarmin_program_module(NAME PROGRAM program [WHOLE] [BIND_LOCALLY] SOURCES... ARCHIVES libraries...
#                       LIBS libs...)
# A module that PROGRAM opens when a command needs it, built into the program's folder: its
# sources with what they use of the ARCHIVES libraries (our code is compiled position
# independent, as Qt asks), linking LIBS; with WHOLE, every object of the ARCHIVES, for a module
# that the modules opened after it take them from. What else it uses it takes from the program
# (tarmin_module_host), so none of its libraries may be one the program carries.
# With BIND_LOCALLY its references to what it defines itself are bound when it is linked, save
# for the data that must stay one copy in the process, which cmake/SharedDataList.cmake lists
# from its objects before each link. Looked up at each start instead, one by one through every
# library loaded before the module, a large module's thousands of type descriptions (every
# lambda kept in a std::function has one) cost a command of it as much as the loader's floor.
function(tarmin_program_module name)
  cmake_parse_arguments(A "WHOLE;BIND_LOCALLY" "PROGRAM" "SOURCES;ARCHIVES;LIBS" ${ARGN})
  add_library(${name} MODULE ${A_SOURCES})
  set(archives "")
  target_compile_options(${name} PRIVATE ${TARMIN_WARNINGS})
  # The libraries' include paths and definitions without linking them the usual way, which
  # would bring in the program's libraries below them a second time.
  foreach(lib ${A_ARCHIVES})
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
    list(APPEND archives $<TARGET_FILE:${lib}>)
  endforeach()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tools)
  if(A_WHOLE)
    target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive ${A_LIBS})
  else()
    target_link_libraries(${name} PRIVATE -Wl,--start-group ${archives} -Wl,--end-group ${A_LIBS})
  endif()
  add_dependencies(${name} ${A_ARCHIVES})
  if(A_BIND_LOCALLY)
    set(shared_data ${CMAKE_CURRENT_BINARY_DIR}/${name}.shared-data)
    add_custom_command(TARGET ${name} PRE_LINK
      COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUTPUT=${shared_data} "-DINPUTS=$<TARGET_OBJECTS:${name}>;${archives}"
              -P ${PROJECT_SOURCE_DIR}/cmake/SharedDataList.cmake
      VERBATIM)
    target_link_options(${name} PRIVATE "LINKER:--dynamic-list=${shared_data}")
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "lib" LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:${A_PROGRAM}>)
  tarmin_automoc(${name})
  add_dependencies(${A_PROGRAM} ${name})
endfunction()

# tarmin_report_library(NAME SOURCES... LIBS libs...): a library of the report engine. Besides
# being a tarmin_library it is listed for tarmin-report, whose modules carry every report library.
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
