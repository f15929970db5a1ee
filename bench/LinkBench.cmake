# The server link over loopback with TLS against bare copies between two data files (bench_link).
add_executable(bench_link LinkBench.cpp)
target_link_libraries(bench_link PRIVATE izserverlink izserver benchmark::benchmark PkgConfig::SQLITE3 Qt6::Widgets
                      Qt6::WebSockets)
target_include_directories(bench_link PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_link PRIVATE IZORV_SUPPLIED_DATAFILE="${PROJECT_BINARY_DIR}/bin/iZorv.mdb"
                           IZORV_SERVER_BINARY="$<TARGET_FILE:izorv-server>"
                           IZORV_LOAD_CLIENT_BINARY="$<TARGET_FILE:link_load_client>")
add_dependencies(bench_link izorv_datafile izorv-server link_load_client)
