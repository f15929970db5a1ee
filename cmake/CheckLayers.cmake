# The layer check: no source of a layer includes a header of a layer above it, and no
# library links or names as an include directory one above it (DESIGN order: platform/vbrt < platform/* < Moduly/Library <
# controls/inputbox < controls/grid < app/core < app/*).
#
#   cmake -DSOURCE_DIR=<tree> [-DLINKS_FILE=<file>] -P CheckLayers.cmake
#       fails naming every include (file:line) and every link that reaches upward.
#       LINKS_FILE holds "folder|folder of a linked library or of an include directory"
#       lines written at configure time.
#   cmake -DSELF_TEST_DIR=<scratch folder> -P CheckLayers.cmake
#       builds a small tree with one upward include and one upward link in the scratch
#       folder and fails unless the check refuses both.
cmake_minimum_required(VERSION 3.25)

# The rank of a path relative to the tree; -1 outside the layered folders.
function(_layer_rank path out)
  set(r -1)
  if(path MATCHES "^platform/vbrt/")
    set(r 0)
  elseif(path MATCHES "^platform/")
    set(r 1)
  elseif(path MATCHES "^Moduly/Library/")
    set(r 2)
  elseif(path MATCHES "^controls/inputbox/")
    set(r 3)
  elseif(path MATCHES "^controls/grid/")
    set(r 4)
  elseif(path MATCHES "^app/core/")
    set(r 5)
  elseif(path MATCHES "^app/")
    set(r 6)
  endif()
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# Appends the upward includes and links of the tree to the variable named by out.
function(_layer_faults tree links_file out)
  set(faults "")
  file(GLOB_RECURSE sources RELATIVE ${tree}
       ${tree}/platform/*.h ${tree}/platform/*.cpp ${tree}/Moduly/*.h ${tree}/Moduly/*.cpp
       ${tree}/controls/*.h ${tree}/controls/*.cpp ${tree}/app/*.h ${tree}/app/*.cpp)
  foreach(src IN LISTS sources)
    _layer_rank("${src}" own)
    if(own LESS 0)
      continue()
    endif()
    file(STRINGS ${tree}/${src} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      _layer_rank("${header}" target)
      if(target GREATER own)
        list(APPEND faults "${src} includes ${header}")
      endif()
    endforeach()
  endforeach()
  if(links_file AND EXISTS ${links_file})
    file(STRINGS ${links_file} links)
    foreach(link IN LISTS links)
      string(REPLACE "|" ";" pair "${link}")
      list(GET pair 0 from)
      list(GET pair 1 to)
      _layer_rank("${from}/" own)
      _layer_rank("${to}/" target)
      if(own GREATER_EQUAL 0 AND target GREATER own)
        list(APPEND faults "the library of ${from} links or includes ${to}")
      endif()
    endforeach()
  endif()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
  set(tree ${SELF_TEST_DIR}/tree)
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/platform/db/Good.h "#include \"platform/vbrt/Variant.h\"\n")
  file(WRITE ${tree}/app/core/Good.cpp "#include \"controls/grid/Grid.h\"\n#include \"app/core/Good.h\"\n")
  file(WRITE ${tree}/platform/db/Upward.cpp "#include <QString>\n  #  include \"app/core/Locks.h\"\n")
  file(WRITE ${tree}/links.txt "app/shell|app/core\ncontrols/inputbox|app/core\n")
  _layer_faults(${tree} ${tree}/links.txt faults)
  set(expected "platform/db/Upward.cpp includes app/core/Locks.h;the library of controls/inputbox links or includes app/core")
  if(NOT faults STREQUAL expected)
    message(FATAL_ERROR "the layer check found:\n  ${faults}\ninstead of:\n  ${expected}")
  endif()
  message(STATUS "the layer check refuses an upward include and an upward link")
  return()
endif()

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers.cmake needs -DSOURCE_DIR=<source tree>")
endif()
_layer_faults(${SOURCE_DIR} "${LINKS_FILE}" faults)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "reaches a layer above its own:\n  ${text}")
endif()
message(STATUS "every include and link stays within its layer or below")
