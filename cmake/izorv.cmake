# izorv_library(<target> [SHARED] SOURCES ... DEPENDS ...)
# One library per folder; every source file of the folder named explicitly.
function(izorv_library target)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;DEPENDS" ${ARGN})
  if(ARG_SHARED)
    add_library(${target} SHARED ${ARG_SOURCES})
  else()
    add_library(${target} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# izorv_test(<name> SOURCES ... DEPENDS ...): one GoogleTest executable, each test a CTest case.
function(izorv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} izorv_testsupport GTest::gtest GTest::gmock)
  # Tests that open a data file work on copies of the one the build generates.
  target_compile_definitions(${name} PRIVATE
    IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb"
    IZORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(TARGET izorv_datafile)
    add_dependencies(${name} izorv_datafile)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_TIMEOUT 60)
endfunction()

# izorv_folder_library(<target> DEPENDS ...): a library of every .cpp file in the current folder.
function(izorv_folder_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  izorv_library(${target} SOURCES ${_src} DEPENDS ${ARG_DEPENDS})
endfunction()

# izorv_folder_test(<name> DEPENDS ...): one test executable of every .cpp file in the current folder.
function(izorv_folder_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  izorv_test(${name} SOURCES ${_src} DEPENDS ${ARG_DEPENDS})
endfunction()

# The library targets defined in dir and the folders below it.
function(_izorv_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _izorv_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# izorv_layer_check(): the CTest cases of the layer check (cmake/CheckLayers.cmake). The links
# and include directories of every library of the tree are written at configure time as
# "folder|linked or included folder".
function(izorv_layer_check)
  _izorv_collect_targets(${PROJECT_SOURCE_DIR} targets)
  set(lines "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "LIBRARY")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH from ${PROJECT_SOURCE_DIR} ${dir})
    set(deps "")
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${t} LINK_LIBRARIES)
      if(own)
        list(APPEND deps ${own})
      endif()
    endif()
    # Include directories inside the tree (the tree's root itself names no layer).
    set(incs "")
    foreach(prop INTERFACE_INCLUDE_DIRECTORIES INCLUDE_DIRECTORIES)
      if(type STREQUAL "INTERFACE_LIBRARY" AND prop STREQUAL "INCLUDE_DIRECTORIES")
        continue()
      endif()
      get_target_property(values ${t} ${prop})
      if(values)
        list(APPEND incs ${values})
      endif()
    endforeach()
    foreach(inc IN LISTS incs)
      string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" inc "${inc}")
      if(IS_ABSOLUTE "${inc}")
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${inc})
        if(NOT rel STREQUAL "" AND NOT rel MATCHES "^\\.\\.")
          string(APPEND lines "${from}|${rel}\n")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES deps)
    foreach(d IN LISTS deps)
      if(TARGET ${d})
        get_target_property(aliased ${d} ALIASED_TARGET)
        if(aliased)
          set(d ${aliased})
        endif()
        get_target_property(imported ${d} IMPORTED)
        if(NOT imported)
          get_target_property(ddir ${d} SOURCE_DIR)
          file(RELATIVE_PATH to ${PROJECT_SOURCE_DIR} ${ddir})
          string(APPEND lines "${from}|${to}\n")
        endif()
      endif()
    endforeach()
  endforeach()
  set(links ${PROJECT_BINARY_DIR}/layer-links.txt)
  file(WRITE ${links} "${lines}")
  add_test(NAME layers.includes_and_links
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DLINKS_FILE=${links}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
  add_test(NAME layers.check_refuses_upward
           COMMAND ${CMAKE_COMMAND} -DSELF_TEST_DIR=${PROJECT_BINARY_DIR}/layer-check-self-test
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake)
endfunction()

# izorv_format_check(): the CTest case that keeps the tree in its .clang-format layout
# (cmake/CheckFormat.cmake); present where clang-format is installed.
function(izorv_format_check)
  find_program(IZORV_CLANG_FORMAT clang-format)
  if(IZORV_CLANG_FORMAT)
    add_test(NAME format.clang_format
             COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCLANG_FORMAT=${IZORV_CLANG_FORMAT}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckFormat.cmake)
  endif()
endfunction()
