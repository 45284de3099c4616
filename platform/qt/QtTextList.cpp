// Tooltips and the text list window. See QtHost.h.
//
// The list is a tool window of the owner's frame, so it stays above it and goes with it; its
// lines are shown in a read-only text field in a fixed-width font, so that the columns of
// tab-separated values line up, and Copy puts all of them on the clipboard, one a line.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtSurfaceWidget.h"
#include "platform/qt/QtTopLevel.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QToolTip>
#include <QVBoxLayout>

void QtHost::ShowToolTip(HWND window, int x, int y, const std::string& text)
{
    QtSurfaceWidget* surface = SurfaceOf(window);
    if (!surface)
        return;
    if (text.empty()) {
        QToolTip::hideText();
        return;
    }
    const QPoint at = surface->mapToGlobal(QPoint(ToLogical(x), ToLogical(y)));
    QToolTip::showText(at, QString::fromUtf8(text), surface);
}

namespace {

QString JoinLines(const std::vector<std::string>& lines)
{
    QStringList joined;
    for (const std::string& line : lines)
        joined << QString::fromUtf8(line);
    return joined.join(QLatin1Char('\n'));
}

} // namespace

void QtHost::ShowTextList(HWND owner, const std::string& title, const std::vector<std::string>& lines)
{
    if (!textList) {
        QtTopLevel* frame = FrameOf(owner);
        auto* window = new QWidget(frame, Qt::Tool);
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto* text = new QPlainTextEdit(window);
        text->setObjectName(QStringLiteral("lines"));
        text->setReadOnly(true);
        text->setLineWrapMode(QPlainTextEdit::NoWrap);
        text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        auto* copy = new QPushButton(QStringLiteral("&Copy"), window);
        auto* close = new QPushButton(QStringLiteral("Close"), window);
        QObject::connect(copy, &QPushButton::clicked, text,
            [text] { QGuiApplication::clipboard()->setText(text->toPlainText()); });
        QObject::connect(close, &QPushButton::clicked, window, &QWidget::close);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(copy);
        buttons->addWidget(close);
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(text);
        layout->addLayout(buttons);
        window->resize(420, 240);
        if (frame)
            window->move(frame->frameGeometry().topRight() + QPoint(8, 0));
        textList = window;
    }
    textList->setWindowTitle(QString::fromUtf8(title));
    if (auto* text = textList->findChild<QPlainTextEdit*>(QStringLiteral("lines")))
        text->setPlainText(JoinLines(lines));
    textList->show();
}

void QtHost::CloseTextList(HWND)
{
    if (textList)
        textList->close();
}

bool QtHost::TextListOpen(HWND) { return textList && textList->isVisible(); }

QWidget* QtHost::TextList() const { return textList.data(); }
