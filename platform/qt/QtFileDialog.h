// The file dialogs: Qt's own (non-native) file dialog inside the window layer's hook dialog.
//
// To open, existing files only; to save, any name, starting with the request's (the window layer
// asks before a file is replaced). Filtered by the request's patterns (Qt matches them without regard to
// case), no default extension. It opens at a size that suits the screen and can be resized; the
// name column takes the width the other columns leave. It starts in the request's directory
// when the record names one, else where the last file was opened from or saved to (apart; kept in
// the desktop state file, QtState.h), else in the current directory. The dialog's labels, file name field,
// lists and buttons are made child windows of the hook dialog, so that the hook gets WM_CTLCOLOR for them and
// its frames land on the dialog around them. Qt's own history goes to the host's throwaway settings.
#pragma once

#include "platform/win/Host.h"

class QtHost;

FileDialogAnswer RunQtFileDialog(QtHost& host, const FileDialogRequest& request);
// The file a save dialog gave was written: the next save dialog starts in its folder. Until then
// a chosen name to save to is not remembered.
void RememberSavedFolder(const std::string& path);
// The Qt name filter for one of the record's filters: the description, followed by the patterns
// in parentheses unless the description already ends with them (compared without regard to case).
std::string QtNameFilter(const FileDialogFilter& filter);
