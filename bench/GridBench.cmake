# The grid control's speed and memory over 100,000 device records (bench_grid).
add_executable(bench_grid GridBench.cpp)
target_link_libraries(bench_grid PRIVATE TambAdoFlgEdit benchmark::benchmark PkgConfig::SQLITE3)
target_include_directories(bench_grid PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_grid PRIVATE IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb")
add_dependencies(bench_grid izorv_datafile)
