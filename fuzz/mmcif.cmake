# fuzz_mmcif: arbitrary bytes through the mmCIF reader and the ball-model rule.
orbitrax_fuzzer(mmcif SOURCES fuzz_mmcif.cpp DEPS orbitrax_import)
