// The dispatch of the window layer's queue from Qt's event loop, modal loops and timers.
// See QtHost.h.
#include "platform/qt/QtHost.h"

#include "platform/qt/QtHostInternal.h"
#include "platform/win/User.h"
#include "platform/win/UserDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

using namespace qt_host_internal;

namespace {

// Runs the window layer's queue in steps from Qt's event loop. RequestDispatch posts an event to
// the dispatcher object, which calls Dispatch for one step; Dispatch posts again while work
// remains, so Qt's own events get their turn between steps. RunLoop and RunModal block in nested
// event loops, registered in mainLoop and modalLoops, where LoopStateChanged finds the ones to
// quit.
QEvent::Type DispatchEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

class QtDispatcher : public QObject {
public:
    explicit QtDispatcher(QtHost* owner)
        : host(owner)
    {
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != DispatchEventType())
            return QObject::event(e);
        host->Dispatch();
        return true;
    }

private:
    QtHost* host;
};

namespace qt_host_internal {

std::unique_ptr<QObject> MakeDispatcher(QtHost* host) { return std::make_unique<QtDispatcher>(host); }

} // namespace qt_host_internal

void QtHost::RequestDispatch()
{
    if (dispatchPending)
        return;
    dispatchPending = true;
    QCoreApplication::postEvent(dispatcher.get(), new QEvent(DispatchEventType()), Qt::LowEventPriority);
}

// Posting an event is safe from any thread; a dispatch event too many finds nothing to do.
void QtHost::WakeUp()
{
    // dispatchPending is left alone: it is a plain bool, not to be shared between threads.
    QCoreApplication::postEvent(dispatcher.get(), new QEvent(DispatchEventType()), Qt::LowEventPriority);
}

void QtHost::Dispatch()
{
    // Cleared first: a message box inside the step runs its own loop, which must see new work.
    dispatchPending = false;
    if (HostDispatchStep())
        RequestDispatch();
}

void QtHost::RunLoop()
{
    if (QuitRequested())
        return;
    QEventLoop loop;
    QEventLoop* outer = mainLoop;
    mainLoop = &loop;
    if (HostHasWork())
        RequestDispatch();
    loop.exec();
    mainLoop = outer;
}

void QtHost::RunModal(HWND dialog)
{
    // A quit before exec() would be lost, so a dialog that has already ended must not enter the
    // loop.
    if (DialogEnded(dialog, nullptr))
        return;
    QEventLoop loop;
    modalLoops.push_back(ModalLoop { dialog, &loop });
    if (HostHasWork())
        RequestDispatch();
    loop.exec();
    modalLoops.pop_back();
}

void QtHost::LoopStateChanged()
{
    // An outer loop told to quit returns only after the loops nested in it have, so pop_back
    // removes the right entry.
    for (const ModalLoop& m : modalLoops)
        if (DialogEnded(m.dialog, nullptr))
            m.loop->quit();
    if (QuitRequested() && mainLoop)
        mainLoop->quit();
}

bool QtHost::StartTimer(DWORD key, UINT milliseconds)
{
    auto& timer = timers[key];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [key] { HostTimerElapsed(key); });
    }
    // Starting a running timer again restarts it with the new interval.
    timer->start(static_cast<int>(milliseconds));
    return true;
}

void QtHost::StopTimer(DWORD key) { timers.erase(key); }

void QtHost::ProcessEvents(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents leaves deleteLater objects alone, so they are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (clock.elapsed() < milliseconds);
}
