// gzip-compressed files, through zlib.
#pragma once

#include "import/Structure.h"

#include <atomic>
#include <string_view>

// The gzip magic number 1f 8b opens the data.
bool IsGzip(std::string_view data);

// Inflates every gzip member of data into text (replacing what it held). False, with the problem
// said, for a damaged or cut-off stream, or when the text would pass limit bytes (which stops
// compressed bombs early) or memory runs out; also, with the problem "cancelled", when cancel is
// set (from another thread).
[[nodiscard]] bool Gunzip(std::string_view data, std::size_t limit, GrowableArray<char>& text,
    ReadProblem& problem, const std::atomic<bool>* cancel = nullptr);
