# cmake -DNM=nm -DOUTPUT=file -DINPUTS="objects;archives" -P SharedDataList.cmake
# Writes the linker's dynamic list of a module bound locally (tarmin_bind_locally): the data
# that must stay one copy in the process whoever defines it. Those are the vague-linkage
# objects, which every unit that uses them defines: statics of inline and template functions and
# their guards, static members of class templates, inline variables, the per-thread ones among
# them. gcc marks them unique ("u"), clang weak ("V"). Type descriptions (typeinfo, their names,
# vtables: "_ZT") are left out: a copy of them per module is sound, as the C++ runtime compares
# them by name, and binding them locally is what spares the lookups; so are the exception
# tables' own hidden references ("DW.ref.").
if(NOT NM OR NOT OUTPUT)
  message(FATAL_ERROR "SharedDataList.cmake needs NM and OUTPUT")
endif()
execute_process(COMMAND ${NM} -P --defined-only ${INPUTS}
                OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on the module's inputs: ${errors}")
endif()
# nm -P prints "name type value size" a line; an archive's members are headed "archive[member]:".
string(REGEX MATCHALL "(^|\n)[^ \n]+ [uV]" shared "${symbols}")
set(names "")
foreach(entry ${shared})
  string(REGEX REPLACE "^\n?([^ ]+) .$" "\\1" name "${entry}")
  if(NOT name MATCHES "^(_ZT|DW\\.ref\\.)")
    list(APPEND names "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "{\n")
foreach(name ${names})
  string(APPEND text "  \"${name}\";\n")
endforeach()
string(APPEND text "};\n")
file(WRITE "${OUTPUT}" "${text}")
