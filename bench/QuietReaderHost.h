// A model reader host for benchmarks: it counts the reader's messages and does nothing else, so
// a benchmark can read a model file without a window and still tell when the file was refused.
#pragma once

#include "model/ModelReaderHost.h"

#include <cstdint>

class QuietReaderHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { }
    void ShowMessage(const char*, const char*, std::uint16_t) override { ++messages; }
    void EnableModelCommands(std::uint16_t) override { }
    void ShowTip(std::uint16_t) override { }
    int messages = 0;
};
