# fuzz_pdb: arbitrary bytes through the Pdb reader and the ball-model rule.
orbitrax_fuzzer(pdb SOURCES fuzz_pdb.cpp DEPS orbitrax_import)
