// The file-open dialog: Qt's own (non-native) file dialog inside the window layer's hook dialog.
//
// Existing files only, filtered by the request's patterns (Qt matches them without regard to
// case), starting in the request's directory, no default extension. The dialog's labels, file
// name field, lists and buttons are made child windows of the hook dialog, so that the hook
// gets WM_CTLCOLOR for them and its frames land on the dialog around them. Qt's history and
// last directory go to the host's throwaway settings, so nothing persists.
#pragma once

#include "platform/win/Host.h"

class QtHost;

FileDialogAnswer RunQtFileDialog(QtHost& host, const FileDialogRequest& request);
// The Qt name filter for one of the record's filters: the description, followed by the patterns
// in parentheses unless the description already ends with them (compared without regard to case).
std::string QtNameFilter(const FileDialogFilter& filter);
