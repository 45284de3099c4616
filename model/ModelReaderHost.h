// ModelReaderHost: what the model file reader needs of the window that owns the model.
//
// The reader is an operation of the main window and touches exactly these of its members. The main
// window implements this interface; tests use a recording implementation. The reader fixes when and
// with which arguments each is called; what they do belongs to the window.
#pragma once

#include <cstdint>

// The title and style of every message box of the reader: MB_OK | MB_ICONEXCLAMATION.
inline constexpr char ModelMessageCaption[] = "OrbiTrax";
constexpr std::uint16_t ModelMessageStyle = 0x0030;

// The flags of EnableModelCommands: MF_ENABLED and MF_GRAYED.
constexpr std::uint16_t ModelCommandsEnabled = 0;
constexpr std::uint16_t ModelCommandsGrayed = 1;

// The tip shown after a successful read: "Use the mouse to rotate the molecule."
constexpr std::uint16_t RotateTipBit = 1;

class ModelReaderHost {
public:
    virtual ~ModelReaderHost() = default;

    // Sets renderTimeTotal and renderCount to 0; called first by every read.
    virtual void ResetRenderStatistics() = 0;

    // A message box owned by the main window; the reader passes ModelMessageCaption and
    // ModelMessageStyle. text is zero-terminated, at most 255 bytes.
    virtual void ShowMessage(const char* text, const char* caption, std::uint16_t style) = 0;

    // Enables (ModelCommandsEnabled) or grays (ModelCommandsGrayed) the model commands of the main menu.
    virtual void EnableModelCommands(std::uint16_t flag) = 0;

    // Shows the tip with this bit unless the user has switched it off.
    virtual void ShowTip(std::uint16_t bit) = 0;
};
