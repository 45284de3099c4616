# Picking on a 100,000-atom structure and the labels' cost in a repaint, at 1920 x 1080.
orbitrax_bench(bench_pick SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_pick.cpp DEPS orbitrax_render)
