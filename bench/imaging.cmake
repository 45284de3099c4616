# bench_imaging: frames of the dense benchmark scene through the fast and the literal rasteriser,
# the shade tables, and a huge sphere that barely touches the picture.
orbitrax_bench(bench_imaging
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_imaging.cpp ${PROJECT_SOURCE_DIR}/tests/imaging/LiteralCanvas.cpp
    DEPS orbitrax_imaging orbitrax_model orbitrax_geometry)
