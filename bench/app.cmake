# bench_app: the main window on the offscreen host: start-up to the first painted picture, one
# drag-preview mouse move and one animation tick, with the 256-atom benchmark model.
orbitrax_bench(bench_app SOURCES bench_app.cpp DEPS orbitrax_app orbitrax_scripted_host orbitrax_qt orbitrax_resources)
