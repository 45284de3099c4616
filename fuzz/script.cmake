# fuzz_script: arbitrary bytes as a script, through the reader (nothing is run).
orbitrax_fuzzer(script SOURCES fuzz_script.cpp DEPS orbitrax_script)
