# fuzz_settings: arbitrary bytes as the settings file, through the reader and a write-back.
orbitrax_fuzzer(settings SOURCES fuzz_settings.cpp DEPS orbitrax_settings)
