# bench_model: reading a full model file (256 atoms, 256 lines), from memory and from disk.
orbitrax_bench(bench_model SOURCES bench_model.cpp DEPS orbitrax_model)
