// The help window. See QtHelpWindow.h for the contract.
#include "platform/qt/QtHelpWindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

QtHelpWindow::QtHelpWindow()
    : QWidget(nullptr, Qt::Window)
    , browser(new QTextBrowser(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    browser->setOpenLinks(true);
    resize(520, 420);
}

namespace {

const HelpTopic* FindTopic(const HelpFile& file, DWORD context)
{
    for (const HelpTopic& t : file.topics) {
        if (t.context == context)
            return &t;
    }
    return file.topics.empty() ? nullptr : &file.topics.front();
}

} // namespace

void QtHelpWindow::ShowTopic(const char* fileName, const HelpFile* file, DWORD topic)
{
    context = topic;
    QString name = QString::fromUtf8(fileName ? fileName : "");
    setWindowTitle(name.isEmpty() ? QStringLiteral("Help") : name);
    if (!file) {
        // Plain text: the name comes from the program, but it is shown as it stands.
        browser->setPlainText(QStringLiteral("The help file %1 could not be found.").arg(name));
    } else if (const HelpTopic* shown = FindTopic(*file, topic)) {
        // The program's help is its own HTML document; each topic may carry the whole document and is
        // found in it by the anchor named after its context, such as "context-4002".
        browser->setHtml(QString::fromUtf8(shown->text));
        browser->scrollToAnchor(QStringLiteral("context-%1").arg(topic, 4, 16, QLatin1Char('0')));
    } else {
        browser->setPlainText(QStringLiteral("The help file %1 has no topic %2.").arg(name).arg(topic));
    }
    show();
    raise();
}
