# bench_large: structures of 1,000,002 and 10,000,002 atoms (generated XYZ files of waters): reading
# with distance bonds, a frame at 1920 x 1080, a drag-preview move in the viewer's window, and
# orbitrax-render from process start to the first picture.
orbitrax_bench(bench_large SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_large.cpp
    DEPS orbitrax_import orbitrax_app orbitrax_scripted_host orbitrax_qt orbitrax_resources)
target_compile_definitions(bench_large PRIVATE ORBITRAX_RENDER_TOOL="$<TARGET_FILE:orbitrax-render>")
add_dependencies(bench_large orbitrax-render)
