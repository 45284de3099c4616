// What the main window does beyond the classic menus: files dropped on it, and Save Picture. See
// TMoleculeWindow.h.
#include "app/TMoleculeWindow.h"

#include "dialogs/DialogLook.h"
#include "platform/owl/TApplication.h"
#include "platform/win/Commdlg.h"
#include "platform/win/Shell.h"
#include "render/OutputFile.h"
#include "render/PictureFile.h"

#include <cstdio>
#include <string>
#include <strings.h>

// A drop is a choice of a file made without the dialog: the first name goes the way of a name
// the dialog gives, through the same buffer, so a name too long for it gets the same box. While
// the molecule spins, the new one goes on spinning, as after Open.
void TMoleculeWindow::WMDropFiles(TMessage& message)
{
    const HDROP drop = DropFromWParam(message.WParam);
    std::string name;
    if (DragQueryFile(drop, DropFileCount, nullptr, 0) > 0) {
        name.resize(DragQueryFile(drop, 0, nullptr, 0));
        name.resize(DragQueryFile(drop, 0, name.data(), static_cast<UINT>(name.size() + 1)));
    }
    DragFinish(drop);
    if (name.empty())
        return;
    if (name.size() + 1 > OpenFileBufferSize) {
        char text[64];
        std::snprintf(
            text, sizeof text, OpenDialogErrorFormat, static_cast<unsigned long>(FNERR_BUFFERTOOSMALL));
        MessageBox(HWindow, text, OpenDialogErrorTitle, MB_ICONHAND);
        return;
    }
    if (IsScriptFile(name.c_str()))
        RunScriptFile(name.c_str());
    else
        OpenFile(name.c_str());
}

namespace {

bool EndsWith(const std::string& name, const char* extension)
{
    const std::size_t length = std::char_traits<char>::length(extension);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, extension) == 0;
}

} // namespace

// The client area as Paint leaves it, through the writer orbitrax-render uses, into a temporary
// file that replaces the chosen one only when it is whole: a failed write keeps the earlier file.
void TMoleculeWindow::CMSavePicture(TMessage&)
{
    char fileName[OpenFileBufferSize] = {};
    const std::string suggested = SuggestedPictureName(modelFile, savePictureFilter == 2 ? "bmp" : "png");
    if (suggested.size() < sizeof fileName)
        suggested.copy(fileName, suggested.size());
    OPENFILENAME record;
    record.lpstrFilter = SavePictureFilter;
    record.nFilterIndex = savePictureFilter;
    record.lpstrFile = fileName;
    record.nMaxFile = OpenFileBufferSize;
    record.lpstrTitle = SavePictureTitle;
    record.Flags = SavePictureFlags;
    record.lpstrDefExt = "png";
    if (!RunFileDialog(record, true))
        return;

    std::string path = fileName;
    // The writer takes "-" for standard output; here it is a file of that name.
    if (path == "-")
        path = "./-";
    const ImageFormat format = EndsWith(path, ".bmp") ? ImageFormat::Bmp
        : EndsWith(path, ".png")                      ? ImageFormat::Png
        : record.nFilterIndex == 2                    ? ImageFormat::Bmp
                                                      : ImageFormat::Png;
    // A BMP has no alpha: only a PNG gets the transparent background its filter asks for.
    const bool transparent = format == ImageFormat::Png && record.nFilterIndex == TransparentPngFilter;
    // The next dialog offers the format written now.
    savePictureFilter = format == ImageFormat::Bmp ? 2 : (transparent ? TransparentPngFilter : 1);
    RECT client {};
    GetClientRect(HWindow, &client);
    std::string reason;
    OutputFile output;
    bool written = output.Open(path, reason);
    if (written) {
        const ImageWrite result = WriteClientPicture(
            output.Stream(), scene, client.right, client.bottom, format, reason, transparent);
        if (result == ImageWrite::NoMemory)
            reason = "not enough memory";
        written = result == ImageWrite::Done && output.Commit(reason);
    }
    if (!written) {
        // The whole path: the folder is as likely to be the trouble as the name.
        std::string text(path.size() + reason.size() + sizeof SavePictureFailedFormat, '\0');
        text.resize(static_cast<std::size_t>(
            std::snprintf(text.data(), text.size(), SavePictureFailedFormat, path.c_str(), reason.c_str())));
        MessageBox(HWindow, text.c_str(), SavePictureFailedTitle, MB_ICONHAND);
        return;
    }
    SavedFileWritten(path.c_str());
}

std::string SuggestedPictureName(const std::string& modelPath, const char* extension)
{
    const std::size_t slash = modelPath.rfind('/');
    std::string name = modelPath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (EndsWith(name, ".gz"))
        name.resize(name.size() - 3);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (name.empty())
        return name;
    return name + "." + extension;
}
