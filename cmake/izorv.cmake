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
