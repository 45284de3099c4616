# fuzz_model: arbitrary bytes as the text of a model file, through the reader and the camera.
orbitrax_fuzzer(model SOURCES fuzz_model.cpp DEPS orbitrax_model)
