// What the desktop side keeps between runs. See QtState.h.
#include "platform/qt/QtState.h"

#include "platform/win/Profile.h"

#include <QByteArray>
#include <vector>

QString LoadDesktopState(const char* section, const char* key)
{
    std::vector<char> buffer(4096);
    int length = GetPrivateProfileString(
        section, key, "", buffer.data(), static_cast<int>(buffer.size()), DesktopStateFile);
    return QString::fromUtf8(buffer.data(), length);
}

void SaveDesktopState(const char* section, const char* key, const QString& value)
{
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return;
    // An unchanged value is not written again. A missing key reads as empty, so saving an empty
    // value under it writes nothing either.
    if (LoadDesktopState(section, key) == value)
        return;
    // Losing this is harmless: the dialog then starts in the current folder.
    (void)WritePrivateProfileString(section, key, value.toUtf8().constData(), DesktopStateFile);
}

QSize LoadDesktopSize(const char* section)
{
    bool wide = false;
    bool high = false;
    int width = LoadDesktopState(section, "Width").toInt(&wide);
    int height = LoadDesktopState(section, "Height").toInt(&high);
    // toInt clears its flag for empty or non-numeric text, so a missing key fails here; "0" or
    // "-5" parses but is refused by the range test.
    if (!wide || !high || width <= 0 || height <= 0)
        return QSize();
    return QSize(width, height);
}

void SaveDesktopSize(const char* section, QSize size)
{
    // Refuses what LoadDesktopSize would not accept back, such as 0 by 300 or a default QSize.
    if (!size.isValid() || size.isEmpty())
        return;
    if (LoadDesktopSize(section) == size)
        return;
    // Both numbers go into one batch and are committed together, as one is of no use without the
    // other.
    ProfileBatch batch;
    batch.Add(section, "Width", QByteArray::number(size.width()).constData());
    batch.Add(section, "Height", QByteArray::number(size.height()).constData());
    (void)batch.Commit(DesktopStateFile);
}
