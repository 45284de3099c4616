# fuzz_text: arbitrary bytes as a label, rendered through FreeType and drawn partly off the edges.
orbitrax_fuzzer(text SOURCES fuzz_text.cpp DEPS orbitrax_imaging)
