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

void QtHelpWindow::ShowTopic(const char* fileName, const HelpFile* file, DWORD topic)
{
    context = topic;
    QString name = QString::fromLatin1(fileName ? fileName : "");
    setWindowTitle(name.isEmpty() ? QStringLiteral("Help") : name);
    if (!file) {
        // Plain text: the name comes from the program, but it is shown as it stands.
        browser->setPlainText(QStringLiteral("The help file %1 could not be found.").arg(name));
    } else {
        QString html;
        for (const HelpTopic& t : file->topics) {
            html += QStringLiteral("<h2><a name=\"context-%1\">%2</a></h2>")
                        .arg(t.context)
                        .arg(QString::fromLatin1(t.title).toHtmlEscaped());
            QString text = QString::fromLatin1(t.text).toHtmlEscaped();
            text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            html += QStringLiteral("<p>") + text + QStringLiteral("</p>");
        }
        browser->setHtml(html);
        browser->scrollToAnchor(QStringLiteral("context-%1").arg(topic));
    }
    show();
    raise();
}
