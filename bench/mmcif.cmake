# bench_mmcif: a generated 1,000,000-atom mmCIF water box: the reader alone on the text in memory,
# the whole file read (recognition, reading, distance bonds, ball model), and the file read from
# the page cache with nothing done, the limit. bench/mmcif_compare.sh sets them beside cat, gemmi
# and Open Babel on the same file. An ensemble of 100 models as mmCIF and as PDB: the models as frames.
orbitrax_bench(bench_mmcif SOURCES bench_mmcif.cpp DEPS orbitrax_import orbitrax_document)
