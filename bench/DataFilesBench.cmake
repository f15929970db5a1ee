# The backup and the import of data files against their bare forms.
add_executable(bench_datafiles ${CMAKE_CURRENT_SOURCE_DIR}/DataFilesBench.cpp)
target_link_libraries(bench_datafiles PRIVATE izdatafiles benchmark::benchmark PkgConfig::SQLITE3 Qt6::Core)
target_include_directories(bench_datafiles PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_datafiles PRIVATE IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb")
add_dependencies(bench_datafiles izorv_datafile)
