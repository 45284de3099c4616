# fuzz_frames: arbitrary bytes as a multi-frame file through the frame index and frame reader.
orbitrax_fuzzer(frames SOURCES fuzz_frames.cpp DEPS orbitrax_import)
