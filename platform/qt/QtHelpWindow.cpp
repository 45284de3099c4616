// The help window. See QtHelpWindow.h for the contract.
#include "platform/qt/QtHelpWindow.h"

#include "platform/qt/QtState.h"

#include <QAction>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Shows a help file's HTML in a text browser under a private URL scheme, so that going from topic
// to topic is moving between anchors of one document. ShowTopic chooses the topic, hands over the
// HTML and sets the source; the browser fetches the text through loadResource and reports the new
// place, which Followed turns back into a context number and a title. Hiding the window stores its
// size, and StartSize reads it when the next window is constructed.
constexpr char StateSection[] = "Help";
constexpr char DocumentScheme[] = "orbitrax-help";

const HelpTopic* FindTopic(const HelpFile& file, DWORD context)
{
    for (const HelpTopic& t : file.topics) {
        if (t.context == context)
            return &t;
    }
    return nullptr;
}

// Lower-case hexadecimal, padded with zeros to four digits: 0x4002 gives "context-4002" and 26
// gives "context-001a". Followed compares whole strings, so the anchors in the HTML must be
// spelled the same way.
QString Anchor(DWORD context) { return QStringLiteral("context-%1").arg(context, 4, 16, QLatin1Char('0')); }

// A size that suits the screen the first time: the kept one after, if it still fits.
QSize StartSize()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    QSize size = LoadDesktopSize(StateSection);
    if (!size.isValid())
        size = QSize(std::min(640, room.width() * 9 / 10), std::min(560, room.height() * 9 / 10));
    // The lower limit is applied last, so it wins over the screen's size: the window is at least
    // 200 by 150 even where the room is smaller.
    return size.boundedTo(room.size()).expandedTo(QSize(200, 150));
}

// The document is the help file's own text, served under a name of its own so that the
// browser keeps a history of the places visited in it.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // Must be set before the source is, since loadResource reads it while the browser loads.
    QByteArray html;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        // The path is not looked at: whatever name the address carries, the current document is
        // the answer.
        if (name.scheme() == QLatin1String(DocumentScheme))
            return QString::fromUtf8(html);
        return QTextBrowser::loadResource(type, name);
    }
};

} // namespace

QtHelpWindow::QtHelpWindow()
    : QWidget(nullptr, Qt::Window)
    , browser(new HelpBrowser(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    // Places in the document are followed here, with history; anything else is the desktop's.
    browser->setOpenLinks(false);
    // With setOpenLinks off the browser does not move by itself, so this handler must do it. A
    // bare "#context-4002" resolves against the current source and so keeps the private scheme.
    QObject::connect(browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        QUrl place = browser->source().resolved(link);
        if (place.scheme() == QLatin1String(DocumentScheme))
            browser->setSource(place);
        else
            QDesktopServices::openUrl(place);
    });
    QObject::connect(
        browser, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) { Followed(link); });
    // Going back and forth raises no click, so the title and context follow the source as well.
    QObject::connect(
        browser, &QTextBrowser::sourceChanged, this, [this](const QUrl& link) { Followed(link); });
    // Through the desktop's shortcuts as well as from the focused text.
    auto* closing = new QAction(this);
    closing->setShortcuts({ QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) });
    closing->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(closing, &QAction::triggered, this, &QWidget::hide);
    addAction(closing);
    resize(StartSize());
}

void QtHelpWindow::ShowTitle(const char* topicTitle)
{
    QString title = programName.isEmpty() ? QStringLiteral("Help") : programName + QStringLiteral(" Help");
    if (topicTitle && *topicTitle)
        title += QStringLiteral(" \u2013 ") + QString::fromUtf8(topicTitle);
    setWindowTitle(title);
}

void QtHelpWindow::Followed(const QUrl& link)
{
    if (!shownFile)
        return;
    // A link that names no topic's anchor leaves the context and the title as they were.
    for (const HelpTopic& t : shownFile->topics) {
        if (link.fragment() == Anchor(t.context)) {
            context = t.context;
            ShowTitle(t.title);
            return;
        }
    }
}

void QtHelpWindow::ShowTopic(
    const char* fileName, const HelpFile* file, DWORD topic, const QString& program, const QIcon& icon)
{
    context = topic;
    programName = program;
    if (!icon.isNull())
        setWindowIcon(icon);
    QString name = QString::fromUtf8(fileName ? fileName : "");
    const HelpTopic* shown = file ? FindTopic(*file, topic) : nullptr;
    // An unknown number falls back to the first topic. The context set above is then put right by
    // Followed, once setSource reports the anchor really shown.
    if (file && !shown && !file->topics.empty())
        shown = &file->topics.front();
    // Set before setSource, which calls Followed through sourceChanged. Only the pointer is kept,
    // so the file must outlive its use here.
    shownFile = file;
    if (!file) {
        // Plain text: the name comes from the program, but it is shown as it stands.
        ShowTitle(nullptr);
        browser->setPlainText(QStringLiteral("The help file %1 could not be found.").arg(name));
        documentShown = false;
    } else if (shown) {
        ShowTitle(shown->title);
        auto* document = static_cast<HelpBrowser*>(browser);
        QUrl place;
        place.setScheme(QLatin1String(DocumentScheme));
        place.setPath(name);
        place.setFragment(Anchor(shown->context));
        QByteArray html(shown->text);
        // setSource does not load again when only the fragment differs. New text under the same
        // name, or a plain message shown in between, therefore needs the explicit reload below.
        bool fresh = html != document->html || !documentShown;
        document->html = html;
        browser->setSource(place);
        if (fresh)
            browser->reload();
        documentShown = true;
    } else {
        ShowTitle(nullptr);
        browser->setPlainText(QStringLiteral("The help file %1 has no topic %2.").arg(name).arg(topic));
        documentShown = false;
    }
    show();
    raise();
    activateWindow();
    browser->setFocus();
}

void QtHelpWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)
        || (event->key() == Qt::Key_W && event->modifiers() == Qt::ControlModifier)) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QtHelpWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Saved at hiding rather than at destruction, so Escape, CloseHelp and the window's close
    // button all keep the size.
    SaveDesktopSize(StateSection, size());
}
