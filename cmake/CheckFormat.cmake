# The tree's C++ sources keep the project's .clang-format layout.
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<program> -P CheckFormat.cmake
# Fails naming the files whose layout differs; `clang-format -i` on them mends it.
if(NOT SOURCE_DIR OR NOT CLANG_FORMAT)
  message(FATAL_ERROR "CheckFormat.cmake needs -DSOURCE_DIR=<tree> and -DCLANG_FORMAT=<program>")
endif()

set(files "")
foreach(top IN ITEMS platform Moduly controls app tests bench)
  file(GLOB_RECURSE found LIST_DIRECTORIES false "${SOURCE_DIR}/${top}/*.cpp" "${SOURCE_DIR}/${top}/*.h")
  list(APPEND files ${found})
endforeach()
list(SORT files)

set(bad "")
foreach(f IN LISTS files)
  execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${f}
                  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
    list(APPEND bad ${rel})
  endif()
endforeach()

list(LENGTH files total)
if(bad)
  list(JOIN bad "\n  " listed)
  message(FATAL_ERROR "Layout differs from .clang-format in:\n  ${listed}\nRun clang-format -i on them.")
endif()
message(STATUS "${total} source files keep the .clang-format layout")
