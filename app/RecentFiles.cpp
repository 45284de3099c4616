// The files opened last. See RecentFiles.h.
#include "app/RecentFiles.h"

#include "platform/win/Profile.h"

#include <algorithm>
#include <string>

namespace {

std::string KeyName(std::size_t index) { return "File" + std::to_string(index + 1); }

// The file reads blanks around a value as no part of it, and a line break would end the line.
bool FitsOneLine(const std::string& path)
{
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos && path.front() != ' '
        && path.front() != '\t' && path.back() != ' ' && path.back() != '\t';
}

} // namespace

void RecentFiles::Load(const char* file)
{
    paths.clear();
    std::vector<char> buffer(4096);
    for (std::size_t i = 0; i < RecentFileCount; ++i) {
        const int length = GetPrivateProfileString(
            RecentSection, KeyName(i).c_str(), "", buffer.data(), static_cast<int>(buffer.size()), file);
        std::string path(buffer.data(), static_cast<std::size_t>(length));
        if (FitsOneLine(path) && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(std::move(path));
    }
}

bool RecentFiles::Add(const std::string& path, const char* file)
{
    if (!FitsOneLine(path))
        return true;
    paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    paths.insert(paths.begin(), path);
    if (paths.size() > RecentFileCount)
        paths.resize(RecentFileCount);
    return Save(file);
}

bool RecentFiles::Save(const char* file) const
{
    ProfileBatch batch;
    for (std::size_t i = 0; i < RecentFileCount; ++i) {
        // A slot past the end is removed, so that a shorter list leaves no old names behind.
        if (!batch.Add(RecentSection, KeyName(i).c_str(), i < paths.size() ? paths[i].c_str() : nullptr))
            return false;
    }
    return batch.Commit(file) != FALSE;
}

std::string RecentFiles::MenuText(std::size_t index, const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string text(1, '&');
    text += std::to_string(index + 1);
    text += ' ';
    for (const char c : name) {
        if (c == '&')
            text += '&';
        text += c;
    }
    return text;
}
