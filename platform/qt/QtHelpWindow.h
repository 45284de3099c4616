// The help window: the program's help document, opened at a topic.
//
// The document is the registered help file (Resource.h): every topic in order, each with its
// title, its text shown as plain text, and an anchor named after its context number. A file that
// is not registered shows a line saying so.
#pragma once

#include "platform/win/Resource.h"

#include <QWidget>

class QTextBrowser;

class QtHelpWindow : public QWidget {
public:
    QtHelpWindow();

    void ShowTopic(const char* fileName, const HelpFile* file, DWORD context);
    // The context number of the topic last shown, for tests.
    DWORD CurrentContext() const { return context; }
    QTextBrowser* Browser() const { return browser; }

private:
    QTextBrowser* browser;
    DWORD context = 0;
};
