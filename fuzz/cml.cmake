# fuzz_cml: arbitrary bytes through the Cml reader and the ball-model rule.
orbitrax_fuzzer(cml SOURCES fuzz_cml.cpp DEPS orbitrax_import)
