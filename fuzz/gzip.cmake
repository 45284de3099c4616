# fuzz_gzip: arbitrary bytes as a gzip-compressed file through the structure file reader.
orbitrax_fuzzer(gzip SOURCES fuzz_gzip.cpp DEPS orbitrax_import)
