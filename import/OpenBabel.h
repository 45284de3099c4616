// The Open Babel bridge: converts a file of a format the readers here do not know into an SD file
// by running Open Babel's `obabel` program.
//
// Open Babel is GPL software and an optional extra: it is run as a separate program, never
// linked. The program is looked for in the PATH's absolute folders and started with posix_spawn
// and an argument array (no shell): obabel <absolute input path> -osdf -l 1. The absolute path
// keeps a name beginning with '-' from being taken for an option; Open Babel picks the input
// format from the name's extension. Its standard input is the null device; its standard output
// is the converted text, its standard error the text shown when it fails. It runs in a process
// group of its own, killed when it takes longer than the time limit or writes more than the
// output limit.
#pragma once

#include "import/Structure.h"

#include <atomic>
#include <cstddef>

struct ConversionLimits {
    int milliseconds = 30'000;
    std::size_t outputBytes = std::size_t { 256 } << 20;
    // Set from another thread to stop the conversion within about 0.1 s (ConversionOutcome::Cancelled).
    const std::atomic<bool>* cancel = nullptr;
};

enum class ConversionOutcome {
    Converted, // output holds what obabel wrote
    NotInstalled, // no obabel on the PATH
    Failed, // error holds why: obabel's own error text, or the limit it passed
    Cancelled, // the caller's cancel flag was set; the program was stopped
};

struct ConversionError {
    char text[200] = {};
};

ConversionOutcome ConvertWithOpenBabel(
    const char* path, const ConversionLimits& limits, GrowableArray<char>& output, ConversionError& error);

// The limits ConvertWithOpenBabel uses when called by the structure file reader (tests shorten
// them).
ConversionLimits& StructureConversionLimits();
