# bench_styles: Spacefill, Ball and Stick and Sticks frames at 1920 x 1080 of cluster256 on one
# thread and of a 100,000-atom structure on every core.
orbitrax_bench(bench_styles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_styles.cpp DEPS orbitrax_render)
target_compile_definitions(bench_styles PRIVATE ORBITRAX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
