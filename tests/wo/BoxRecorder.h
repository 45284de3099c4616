// A host that answers message boxes with IDOK and keeps what each one said, and a fixture that
// installs it and leaves the platform's fault switches as it found them.
#pragma once

#include "platform/win/Faults.h"
#include "platform/win/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct Box {
    std::string text;
    std::string title;
    UINT flags = 0;
    bool hasOwner = false;

    friend bool operator==(const Box&, const Box&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Box& box)
    {
        return out << '"' << box.text << "\" / \"" << box.title << "\" flags 0x" << std::hex << box.flags
                   << std::dec << (box.hasOwner ? " owned" : "");
    }
};

class BoxRecorder : public Host {
public:
    int MessageBox(HWND owner, const char* text, const char* title, UINT flags) override
    {
        boxes.push_back(Box { text ? text : "", title ? title : "", flags, static_cast<bool>(owner) });
        return 1; // IDOK
    }
    std::vector<Box> boxes;
};

class WOTest : public ::testing::Test {
protected:
    void SetUp() override { SetHost(&recorder); }
    void TearDown() override
    {
        SetHost(nullptr);
        ResetFaults();
    }
    std::vector<Box>& boxes() { return recorder.boxes; }

    BoxRecorder recorder;
};

// Icons of the library's boxes, each with the OK button only (MB_OK is 0).
constexpr UINT InformationBox = 0x0040;
constexpr UINT ExclamationBox = 0x0030;
