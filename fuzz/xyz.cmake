# fuzz_xyz: arbitrary bytes through the Xyz reader and the ball-model rule.
orbitrax_fuzzer(xyz SOURCES fuzz_xyz.cpp DEPS orbitrax_import)
