// The help window: the program's help document, opened at a topic.
//
// A topic's text is the program's own HTML document; the topic is found in it by the anchor
// named after its context number ("context-4002"). Links inside the document move to their
// anchors (Tab and Enter from the keyboard, Alt+Left and Alt+Right go back and forth), links to
// elsewhere open in the desktop's browser. The title names the program and the topic shown, the
// icon is the program's; Esc and Ctrl+W close the window, and its size is kept for the next run
// in the desktop state file (QtState.h). A file that is not registered shows a line saying so.
#pragma once

#include "platform/win/Resource.h"

#include <QIcon>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QUrl;

class QtHelpWindow : public QWidget {
public:
    QtHelpWindow();

    // program: the name for the title; icon: the program's (or none).
    void ShowTopic(
        const char* fileName, const HelpFile* file, DWORD context, const QString& program, const QIcon& icon);
    // The context number of the topic last shown, for tests.
    DWORD CurrentContext() const { return context; }
    QTextBrowser* Browser() const { return browser; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The topic whose anchor a link names, if any, becomes the one in the title.
    void Followed(const QUrl& link);
    void ShowTitle(const char* topicTitle);

    QTextBrowser* browser;
    const HelpFile* shownFile = nullptr;
    QString programName;
    DWORD context = 0;
    bool documentShown = false;
};
