// What the desktop side keeps between runs: the folder the last file was opened from, the help
// window's size. It lives in a small file of its own, "state.ini" beside the settings file, so
// that the program's settings file keeps exactly its own keys and warnings.
#pragma once

#include <QSize>
#include <QString>

inline constexpr char DesktopStateFile[] = "state.ini";

// Empty when the key is missing.
QString LoadDesktopState(const char* section, const char* key);
// Values with line breaks are not kept (they would end the line of the file).
void SaveDesktopState(const char* section, const char* key, const QString& value);
// An invalid size when missing or not two positive numbers.
QSize LoadDesktopSize(const char* section);
void SaveDesktopSize(const char* section, QSize size);
