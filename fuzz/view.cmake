# fuzz_view: arbitrary bytes as a view file, through the reader and a write-back.
orbitrax_fuzzer(view SOURCES fuzz_view.cpp DEPS orbitrax_document)
