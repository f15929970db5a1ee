# The save of a device's maintenance records against the same statements run bare (bench_maintenance).
add_executable(bench_maintenance MaintenanceBench.cpp)
target_link_libraries(bench_maintenance PRIVATE izmaintenance benchmark::benchmark PkgConfig::SQLITE3)
target_include_directories(bench_maintenance PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_maintenance PRIVATE IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb")
add_dependencies(bench_maintenance izorv_datafile)
