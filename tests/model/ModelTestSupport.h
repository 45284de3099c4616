// Shared by the model tests: a recording ModelReaderHost and a model in a block of its own.
#pragma once

#include "model/ModelFileReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Records every call of the reader, in order: "reset", "message", "enable", "gray", "tip 1".
class RecordingHost final : public ModelReaderHost {
public:
    void ResetRenderStatistics() override { events.push_back("reset"); }
    void ShowMessage(const char* text, const char* caption, std::uint16_t style) override
    {
        events.push_back("message");
        message = text;
        messageCaption = caption;
        messageStyle = style;
    }
    void EnableModelCommands(std::uint16_t flag) override
    {
        events.push_back(flag == ModelCommandsEnabled ? "enable"
                : flag == ModelCommandsGrayed         ? "gray"
                                                      : "flag?");
    }
    void ShowTip(std::uint16_t bit) override { events.push_back("tip " + std::to_string(bit)); }

    std::vector<std::string> events;
    std::string message;
    std::string messageCaption;
    std::uint16_t messageStyle = 0;
};

// The block is filled with a sentinel first, so that a reader relying on unset memory shows.
constexpr unsigned char BlockSentinel = 0x55;

struct ModelInBlock {
    ModelInBlock() { block.fill(BlockSentinel); }

    alignas(16) std::array<unsigned char, ModelBlockSize> block;
    MoleculeModel model { block.data() };
    RecordingHost host;

    std::int16_t Read(std::string_view text) { return ReadModelText(text, model, host); }
};

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// "ATOM place x y z radius colour" and a line end.
inline std::string Atom(
    int place, const char* x, const char* y, const char* z, const char* radius, const char* colour)
{
    return std::string("ATOM ") + std::to_string(place) + " " + x + " " + y + " " + z + " " + radius + " "
        + colour + "\n";
}
