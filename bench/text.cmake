# bench_text: labels on 500 atoms at 1920 x 1080, from the cache and from nothing.
orbitrax_bench(bench_text SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_text.cpp DEPS orbitrax_imaging)
