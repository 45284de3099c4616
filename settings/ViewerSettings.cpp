#include "settings/ViewerSettings.h"

#include "platform/win/Profile.h"
#include "platform/win/User.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>

const FyiTip FyiTips[4] = {
    { TipRotate, "Use the mouse to rotate the molecule." },
    { TipSpin, "Use the mouse to change the direction that the molecule is rotating." },
    { TipLight,
        "Check on the preview sphere in the Surface dialog box to change the direction of the light.\n"
        "Left - Place light infront of sphere.\nRight - Place light behind sphere." },
    { 0, nullptr },
};

SettingsMessages::~SettingsMessages() = default;

namespace {

constexpr char SurfaceSection[] = "SURFACE";
constexpr char LightSection[] = "LIGHT";
constexpr char BackgroundSection[] = "BACKGROUND";
constexpr char GeneralSection[] = "GENERAL";
constexpr char DefaultRgb[] = "00 00 00";

// The RGB string is read into 80 characters: at most 79 are scanned.
constexpr int RgbBufferSize = 80;

struct RangedKey {
    const char* section;
    const char* key;
    std::int16_t defaultValue;
    std::int32_t lowest;
    std::int32_t highest;
    const char* warning;
    bool isUnsigned; // FYI: the 16-bit value is taken as unsigned before the range test
};

constexpr RangedKey Ambient { SurfaceSection, "AMBIENT", 128, 0, 255, AmbientWarning, false };
constexpr RangedKey Reflect { SurfaceSection, "REFLECT", 255, 0, 255, ReflectWarning, false };
constexpr RangedKey Specular { SurfaceSection, "SPECULAR", 0, 0, 255, SpecularWarning, false };
constexpr RangedKey Highlight { SurfaceSection, "HIGHLIGHT", 16, 0, 16, HighlightWarning, false };
constexpr RangedKey Solid { BackgroundSection, "SOLID", 0, 0, 16, SolidWarning, false };
constexpr RangedKey Fyi { GeneralSection, "FYI", 0, 0, 32768, FyiWarning, true };
constexpr RangedKey LineOn { GeneralSection, "LINEON", 0, 0, 1, LineOnWarning, false };

// The key's value as 16 bits (unsigned for FYI, so returned in a wider type), or the default
// after a warning. The file value is read whole: a value outside -32768..65535 cannot be a 16-bit
// value of either sign, and is out of range instead of wrapping into range (65664 is not 128).
std::int32_t ReadRanged(const RangedKey& key, const char* file, SettingsMessages& messages)
{
    const std::int32_t read = GetPrivateProfileLong(key.section, key.key, key.defaultValue, file);
    bool inRange = read >= std::numeric_limits<std::int16_t>::min()
        && read <= std::numeric_limits<std::uint16_t>::max();
    std::int32_t value = 0;
    if (inRange) {
        const auto bits = static_cast<std::uint16_t>(read);
        value = key.isUnsigned ? static_cast<std::int32_t>(bits) : static_cast<std::int16_t>(bits);
        inRange = value >= key.lowest && value <= key.highest;
    }
    if (!inRange) {
        messages.Warn(key.warning);
        return key.defaultValue;
    }
    return value;
}

std::int16_t ReadLight(const char* key, const char* file)
{
    const std::int32_t read = GetPrivateProfileLong(LightSection, key, 1, file);
    if (read < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (read > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(read);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One "%x" conversion at text: blanks, an optional sign, an optional 0x, hex digits. Returns false
// when no number starts there (the scan stops; this and later values count as 0). The value
// saturates instead of wrapping; a negative number other than 0 is a huge unsigned value, as
// "%x" would store it, and so out of range.
bool ScanHex(const char*& text, std::uint32_t& value)
{
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0)
        p += 2;
    if (HexDigit(*p) < 0)
        return false;
    std::uint32_t magnitude = 0;
    for (; HexDigit(*p) >= 0; ++p) {
        if (magnitude <= 0xFFFFFFu)
            magnitude = magnitude * 16 + static_cast<std::uint32_t>(HexDigit(*p));
        else
            magnitude = std::numeric_limits<std::uint32_t>::max();
    }
    value = (negative && magnitude != 0) ? std::numeric_limits<std::uint32_t>::max() : magnitude;
    text = p;
    return true;
}

COLORREF ReadBackground(const char* file, SettingsMessages& messages)
{
    char text[RgbBufferSize] = {};
    GetPrivateProfileString(BackgroundSection, "RGB", DefaultRgb, text, RgbBufferSize, file);
    std::uint32_t components[3] = {};
    const char* p = text;
    for (std::uint32_t& component : components) {
        if (!ScanHex(p, component))
            break;
    }
    for (const std::uint32_t component : components) {
        if (component > 0xFF) {
            messages.Warn(RgbWarning);
            return RGB(0, 0, 0);
        }
    }
    return RGB(
        static_cast<BYTE>(components[0]), static_cast<BYTE>(components[1]), static_cast<BYTE>(components[2]));
}

void AddNumber(ProfileBatch& batch, const char* section, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    batch.Add(section, key, text);
}

struct BoxMessages final : SettingsMessages {
    void Warn(const char* text) override
    {
        MessageBox(HWND(), text, SettingsWarningTitle, MB_ICONEXCLAMATION | MB_OK);
    }
    bool AskTip(const char* text) override
    {
        return MessageBox(HWND(), text, TipTitle, MB_ICONINFORMATION | MB_OKCANCEL) == IDCANCEL;
    }
};

} // namespace

SettingsMessages& MessageBoxSettingsMessages()
{
    static BoxMessages boxes;
    return boxes;
}

void LoadSettings(
    ViewerSettings& settings, std::int16_t& lineOn, const char* file, SettingsMessages& messages)
{
    RemoveStaleProfileTemporaries(file);
    // Every key from one reading: another viewer may be replacing the file meanwhile.
    const ProfileSnapshot reading(file);
    if (GetProfileState(file) == ProfileState::Unreadable) {
        // The user's values are in there: say so once, run on the defaults, and keep the file.
        messages.Warn(UnreadableFileWarning);
        settings = ViewerSettings();
        settings.leaveFileAlone = true;
        lineOn = LineOn.defaultValue;
        return;
    }
    settings.leaveFileAlone = false;
    settings.ambient = static_cast<std::int16_t>(ReadRanged(Ambient, file, messages));
    settings.reflect = static_cast<std::int16_t>(ReadRanged(Reflect, file, messages));
    settings.specular = static_cast<std::int16_t>(ReadRanged(Specular, file, messages));
    settings.highlight = static_cast<std::int16_t>(ReadRanged(Highlight, file, messages));
    settings.lightX = ReadLight("X", file);
    settings.lightY = ReadLight("Y", file);
    settings.lightZ = ReadLight("Z", file);
    settings.background = ReadBackground(file, messages);
    settings.solid = static_cast<std::int16_t>(ReadRanged(Solid, file, messages));
    settings.fyi = static_cast<std::uint16_t>(ReadRanged(Fyi, file, messages));
    lineOn = static_cast<std::int16_t>(ReadRanged(LineOn, file, messages));
}

void SaveSettings(const ViewerSettings& settings, std::int16_t lineOn, const char* file)
{
    if (settings.leaveFileAlone)
        return;
    // One batch, so that the file changes once: a kill or a second viewer saving at the same time
    // never leaves some keys of one set and some of another.
    ProfileBatch batch;
    AddNumber(batch, SurfaceSection, "AMBIENT", settings.ambient);
    AddNumber(batch, SurfaceSection, "REFLECT", settings.reflect);
    AddNumber(batch, SurfaceSection, "SPECULAR", settings.specular);
    AddNumber(batch, SurfaceSection, "HIGHLIGHT", settings.highlight);
    AddNumber(batch, LightSection, "X", settings.lightX);
    AddNumber(batch, LightSection, "Y", settings.lightY);
    AddNumber(batch, LightSection, "Z", settings.lightZ);
    char rgb[32];
    std::snprintf(rgb, sizeof rgb, "%X %X %X", static_cast<unsigned>(GetRValue(settings.background)),
        static_cast<unsigned>(GetGValue(settings.background)),
        static_cast<unsigned>(GetBValue(settings.background)));
    batch.Add(BackgroundSection, "RGB", rgb);
    AddNumber(batch, BackgroundSection, "SOLID", settings.solid);
    // Written signed, so that files written before stay byte for byte the same: 32768 becomes
    // -32768, which reads back as 32768.
    AddNumber(batch, GeneralSection, "FYI", static_cast<std::int16_t>(settings.fyi));
    AddNumber(batch, GeneralSection, "LINEON", lineOn);
    // Errors in writing are not reported: a failed replacement leaves the old file whole.
    static_cast<void>(batch.Commit(file));
}

void ShowTip(std::uint16_t bit, std::uint16_t& fyi, SettingsMessages& messages)
{
    if ((fyi & bit) != 0)
        return;
    for (const FyiTip* tip = FyiTips; tip->bit != 0; ++tip) {
        if (tip->bit != bit)
            continue;
        char text[512];
        std::snprintf(text, sizeof text, "%s%s", tip->text, TipCancelHint);
        if (messages.AskTip(text))
            fyi = static_cast<std::uint16_t>(fyi | bit);
    }
}

void ShowTip(std::uint16_t bit, std::uint16_t& fyi) { ShowTip(bit, fyi, MessageBoxSettingsMessages()); }
