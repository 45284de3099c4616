# bench_selection: selection expressions, "within" among them, over a million atoms.
orbitrax_bench(bench_selection SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_selection.cpp
    DEPS orbitrax_selection orbitrax_import)
