// The viewer's persisted settings ("ORBITRAX.INI") and the "For Your Interest" tips.
//
// LoadSettings reads every key once, in a fixed order, with a warning for each bad value, which is
// then replaced by the key's default; SaveSettings writes them all back. A missing file, section or
// key is no error: the default holds. Between the two the values live in ViewerSettings and the
// window's lineOn flag.
//
// A file that is there but cannot be read (no permission, an I/O error, not a regular file) is no
// missing file: LoadSettings warns once, every value takes its default for this run, and
// SaveSettings leaves that file alone. SaveSettings writes all keys in one replacement of the
// file, so the file always holds one whole set of values, and LoadSettings first removes what
// interrupted saves left beside it.
//
// Sections and keys, in reading and writing order:
//   SURFACE    AMBIENT 0..255 (128), REFLECT 0..255 (255), SPECULAR 0..255 (0), HIGHLIGHT 0..16 (16)
//   LIGHT      X, Y, Z: any value, clamped to 16 bits (1, 1, 1)
//   BACKGROUND RGB "rr gg bb" in hexadecimal, each 0..FF ("00 00 00"); SOLID 0..16 (0)
//   GENERAL    FYI 0..32768 as an unsigned 16-bit value (0); LINEON 0..1 (0)
//
// Numbers are read as wide integers with saturation, never wrapped: a value of a ranged key that
// fits neither signed nor unsigned 16 bits is out of range. Inside that span the value is taken as
// 16 bits, signed for every key but FYI (so FYI=-32768 reads as 32768 and is accepted). A light
// direction of (0, 0, 0) is kept as read; the shader treats it as having no direction.
//
// Messages go through SettingsMessages, so that the window shows message boxes and the
// command-line renderer prints them.
#pragma once

#include "imaging/Lighting.h"
#include "platform/win/Types.h"

#include <cstdint>

// The lighting fields (the SURFACE and LIGHT sections and RGB) come from Lighting, so that the
// settings can be handed to Scene::ApplyLighting as they are.
struct ViewerSettings : Lighting {
    std::int16_t solid = 0; // the index the picture is cleared to
    std::uint16_t fyi = 0; // bits of the tips switched off
    // Not stored: the file could not be read at start, and this run must not replace it.
    bool leaveFileAlone = false;
};

// Where warnings and tips are shown.
struct SettingsMessages {
    virtual ~SettingsMessages();
    // A bad value: one of the warning texts below, shown with the title "INI file error", the
    // exclamation icon, an OK button and no owner window.
    virtual void Warn(const char* text) = 0;
    // A tip, its text already followed by the cancel hint, shown with the title "For Your Interest",
    // the information icon, OK and Cancel and no owner window. True when the answer was Cancel.
    virtual bool AskTip(const char* text) = 0;
};

// Message boxes through the window system, as the viewer shows them.
SettingsMessages& MessageBoxSettingsMessages();

inline constexpr const char SettingsFileName[] = "ORBITRAX.INI";
inline constexpr const char SettingsWarningTitle[] = "INI file error";
inline constexpr const char TipTitle[] = "For Your Interest";
inline constexpr const char TipCancelHint[] = "\n\nCANCEL to stop this message appearing again.";

inline constexpr const char AmbientWarning[] = "AMBIENT value invalid.\nReset to 128.";
inline constexpr const char ReflectWarning[] = "REFLECT value invalid.\nReset to 255.";
inline constexpr const char SpecularWarning[] = "SPECULAR value invalid.\nReset to 0.";
inline constexpr const char HighlightWarning[] = "HIGHLIGHT value invalid.\nReset to 16.";
inline constexpr const char RgbWarning[] = "RGB value invalid.\nReset to 00 00 00.";
inline constexpr const char SolidWarning[] = "SOLID value invalid.\nReset to 0.";
inline constexpr const char FyiWarning[] = "FYI value invalid.\nReset to 0.";
// The typo is the program's own text.
inline constexpr const char LineOnWarning[] = "LINEON value invalud.\nReset to 0.";
inline constexpr const char UnreadableFileWarning[]
    = "ORBITRAX.INI unreadable.\nDefaults used; changes not saved.";

struct FyiTip {
    std::uint16_t bit;
    const char* text;
};

inline constexpr std::uint16_t TipRotate = 1; // after a model file with lines was read
inline constexpr std::uint16_t TipSpin = 2; // when Animate starts
inline constexpr std::uint16_t TipLight = 4; // when the Surface dialog opens

// Rows of {bit, text}, ended by a row with bit 0.
extern const FyiTip FyiTips[4];

// Fills every field of settings, and lineOn, from the file.
void LoadSettings(
    ViewerSettings& settings, std::int16_t& lineOn, const char* file, SettingsMessages& messages);
// Writes every stored field in one replacement of the file, unless settings.leaveFileAlone;
// errors in writing are not reported (the file is then as it was).
void SaveSettings(const ViewerSettings& settings, std::int16_t lineOn, const char* file);

// Shows the tip with that bit unless fyi already has it; sets the bit when the answer is Cancel.
void ShowTip(std::uint16_t bit, std::uint16_t& fyi, SettingsMessages& messages);
void ShowTip(std::uint16_t bit, std::uint16_t& fyi);
