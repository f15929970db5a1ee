# The service orders against bare SQLite (bench_orders).
add_executable(bench_orders OrdersBench.cpp)
target_link_libraries(bench_orders PRIVATE izorders benchmark::benchmark PkgConfig::SQLITE3 Qt6::Widgets)
target_include_directories(bench_orders PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_orders PRIVATE IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb")
add_dependencies(bench_orders izorv_datafile)
