# The tree's C++ sources keep the project's .clang-format layout.
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
# Fails naming the files whose layout differs; `clang-format -i` on them mends it.
if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "CheckFormat.cmake needs -DSOURCE_DIR=<tree> and -DCLANG_FORMAT=<program>")
endif()

set(files "")
foreach(top IN ITEMS platform Moduly controls app server tests bench)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.h")
  list(APPEND files ${found})
endforeach()
list(SORT files)

# One run over every file; clang-format names each place whose layout differs.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
                WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
list(LENGTH files total)
if(NOT rc EQUAL 0)
  string(REGEX MATCHALL "[^\n]*: error: code should be clang-formatted" places "${err}")
  set(bad "")
  foreach(p IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted$" "" f "${p}")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    list(APPEND bad ${rel})
  endforeach()
  list(REMOVE_DUPLICATES bad)
  list(JOIN bad "\n  " listed)
  message(FATAL_ERROR "Layout differs from .clang-format in:\n  ${listed}\nRun clang-format -i on them.")
endif()
message(STATUS "${total} source files keep the .clang-format layout")
