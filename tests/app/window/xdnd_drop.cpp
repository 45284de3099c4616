// Drags a file onto a window the way a file manager does on X11: the XDND client messages from a
// window of its own (enter, a few positions, then a drop) and the file's URI handed over through
// the XdndSelection when the target asks for it.
//   xdnd_drop WINDOW X Y URI
// WINDOW is the target top-level window's id, X Y a point in it, URI what is dragged (file:///...). Prints
// what the target answered and exits 0 when it accepted the drop and finished, 1 when it refused, 2 when it
// did not answer (a target that died answers nothing).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr long XdndVersion = 5;

struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, uriList, typeList;
};

Atoms MakeAtoms(Display* display)
{
    auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
    return { atom("XdndAware"), atom("XdndEnter"), atom("XdndPosition"), atom("XdndStatus"),
        atom("XdndLeave"), atom("XdndDrop"), atom("XdndFinished"), atom("XdndSelection"),
        atom("XdndActionCopy"), atom("text/uri-list"), atom("XdndTypeList") };
}

void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.display = display;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// A server time stamp: the time of a property change on our own window.
Time ServerTime(Display* display, Window window)
{
    const Atom stamp = XInternAtom(display, "XDND_DROP_STAMP", False);
    XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

enum class Answer { Silent, Accepted, Refused, Finished, FinishedRefused };

// Waits up to the timeout for the target's next XdndStatus or XdndFinished, serving requests for
// the dragged data meanwhile.
Answer Await(Display* display, const Atoms& atoms, const std::string& uris, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (XPending(display) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            XEvent reply {};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = request.requestor;
            reply.xselection.selection = request.selection;
            reply.xselection.target = request.target;
            reply.xselection.time = request.time;
            reply.xselection.property = None;
            if (request.target == atoms.uriList && request.property != None) {
                XChangeProperty(display, request.requestor, request.property, atoms.uriList, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
                    static_cast<int>(uris.size()));
                reply.xselection.property = request.property;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, &reply);
            XFlush(display);
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.status) {
            return (event.xclient.data.l[1] & 1) != 0 ? Answer::Accepted : Answer::Refused;
        } else if (event.type == ClientMessage && event.xclient.message_type == atoms.finished) {
            return (event.xclient.data.l[1] & 1) != 0 || event.xclient.data.l[2] != None
                ? Answer::Finished
                : Answer::FinishedRefused;
        }
    }
    return Answer::Silent;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: xdnd_drop WINDOW X Y URI\n");
        return 2;
    }
    // Closed on every way out, so that a refused drag leaks nothing either.
    const std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
    Display* display = connection.get();
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    const std::string uris = std::string(argv[4]) + "\r\n";
    const Atoms atoms = MakeAtoms(display);

    // Where the point lies on the screen.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, target, DefaultRootWindow(display), x, y, &rootX, &rootY, &child)) {
        std::fprintf(stderr, "no window %s\n", argv[1]);
        return 2;
    }

    // The source's own window: it owns the selection and receives the answers.
    const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, source, PropertyChangeMask);
    const Time time = ServerTime(display, source);
    XSetSelectionOwner(display, atoms.selection, source, time);
    XChangeProperty(display, source, atoms.typeList, XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(&atoms.uriList), 1);

    Send(display, target, atoms.enter, static_cast<long>(source), XdndVersion << 24,
        static_cast<long>(atoms.uriList), 0, 0);
    // A hand moving over the window: each position waits for its status, as the protocol asks.
    Answer answer = Answer::Silent;
    for (int step = 0; step < 4; ++step) {
        const int px = rootX - 6 + 2 * step;
        const int py = rootY - 6 + 2 * step;
        Send(display, target, atoms.position, static_cast<long>(source), 0, (px << 16) | py,
            static_cast<long>(time), static_cast<long>(atoms.actionCopy));
        answer = Await(display, atoms, uris, 5000);
        std::printf("position %d: %s\n", step + 1,
            answer == Answer::Accepted      ? "accepted"
                : answer == Answer::Refused ? "refused"
                                            : "no answer");
        if (answer == Answer::Silent)
            return 2;
    }
    if (answer != Answer::Accepted) {
        Send(display, target, atoms.leave, static_cast<long>(source), 0, 0, 0, 0);
        return 1;
    }
    Send(display, target, atoms.drop, static_cast<long>(source), 0, static_cast<long>(time), 0, 0);
    answer = Await(display, atoms, uris, 10000);
    std::printf("drop: %s\n",
        answer == Answer::Finished              ? "finished"
            : answer == Answer::FinishedRefused ? "refused"
                                                : "no answer");
    return answer == Answer::Finished ? 0 : answer == Answer::Silent ? 2 : 1;
}
