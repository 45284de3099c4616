# bench_movie: frames through the document and orbitrax-render: the step to the next frame at
# 1920 x 1080 of a 10,000-atom trajectory of 1,000 frames (about 270 MB, made at the start), a
# distance over all its frames, and a 72-picture spin GIF of a protein fragment.
orbitrax_bench(bench_movie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_movie.cpp DEPS orbitrax_render)
target_compile_definitions(bench_movie PRIVATE ORBITRAX_RENDER_TOOL="$<TARGET_FILE:orbitrax-render>")
add_dependencies(bench_movie orbitrax-render)
