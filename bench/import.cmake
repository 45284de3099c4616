# bench_import: reading 10000- and 100000-atom PDB files joined by distance, a frame of a
# 10000-atom structure at 1920 x 1080, and a drag-preview move over it in the viewer's window.
orbitrax_bench(bench_import SOURCES bench_import.cpp DEPS orbitrax_import orbitrax_app orbitrax_scripted_host orbitrax_qt orbitrax_resources)
