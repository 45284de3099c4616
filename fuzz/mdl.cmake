# fuzz_mdl: arbitrary bytes through the Mdl reader and the ball-model rule.
orbitrax_fuzzer(mdl SOURCES fuzz_mdl.cpp DEPS orbitrax_import)
