// The texts of the structure file reader's message boxes (title "OrbiTrax", exclamation icon, as
// the model file reader's). The file is named without its folders; a reader's problem text
// (Structure.h) says what is wrong.
#pragma once

#include <cstdint>

inline constexpr char StructureLineMessage[] = "%s, line %d:\n%s.";
inline constexpr char StructureFileMessage[] = "%s:\n%s.";
inline constexpr char FileTooLargeMessage[] = "%s:\nthe file is larger than %d MB.";
inline constexpr char NeedsOpenBabelMessage[]
    = "%s:\nthis format needs Open Babel (Debian package openbabel), which is not installed.";
inline constexpr char OpenBabelFailedMessage[] = "%s:\nOpen Babel could not convert it: %s";
// A note, not an error (MB_OK | MB_ICONINFORMATION), after a file whose other atoms were read.
constexpr std::uint16_t StructureNoteStyle = 0x0040;
inline constexpr char LeftOutAtomMessage[]
    = "%s:\n%d atom names no element (a dummy atom such as * or Du) and was left out.";
inline constexpr char LeftOutAtomsMessage[]
    = "%s:\n%d atoms name no element (dummy atoms such as * or Du) and were left out.";
inline constexpr char OpenBabelOutputMessage[] = "%s, Open Babel's output, line %d:\n%s.";
