# bench_frames: a 10,000-atom XYZ trajectory of 1,000 frames (about 270 MB, made at the start):
# the first frame, the next frame, the whole index, memory while stepping, one distance over all
# frames; plain and gzip.
find_package(ZLIB REQUIRED)
orbitrax_bench(bench_frames SOURCES bench_frames.cpp DEPS orbitrax_import ZLIB::ZLIB)
