# orbitrax-render start to PNG, and a frame and a repaint in process, for a 256-atom model.
orbitrax_bench(bench_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_render.cpp DEPS orbitrax_render)
target_compile_definitions(bench_render PRIVATE ORBITRAX_RENDER_TOOL="$<TARGET_FILE:orbitrax-render>")
add_dependencies(bench_render orbitrax-render)
