# fuzz_selection: arbitrary bytes as a selection expression, parsed and evaluated.
orbitrax_fuzzer(selection SOURCES fuzz_selection.cpp DEPS orbitrax_selection orbitrax_import)
