/*
 * Reads one clipboard item of a given type from the X11 selection owner, waiting no longer than
 * the given bound for its answer. Each call opens a connection and window of its own, asks the
 * owner to store the converted item in a property of that window, waits for the notice and then
 * fetches the property. Every failure gives nullopt, while an empty item gives an empty string.
 */
#include "platform/clipboard/ClipboardData.h"

#include <X11/Xlib.h>

#include <poll.h>

namespace platform {

namespace {

// The display connection and its scratch window, closed on every path.
class SelectionRequester {
public:
    SelectionRequester() : m_display(XOpenDisplay(nullptr))
    {
        if (m_display)
            m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0);
    }
    ~SelectionRequester()
    {
        if (!m_display)
            return;
        // The window belongs to the connection, so it has to go first.
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }
    SelectionRequester(const SelectionRequester&) = delete;
    SelectionRequester& operator=(const SelectionRequester&) = delete;

    Display* display() const { return m_display; }
    Window window() const { return m_window; }
    Atom atom(const char* name) const { return XInternAtom(m_display, name, False); }

    // The SelectionNotify answering our request, false when none came in time.
    bool awaitAnswer(XSelectionEvent& answer, std::chrono::milliseconds bound)
    {
        // A fixed deadline on the steady clock: unrelated events shorten the remaining wait
        // instead of restarting it, and changes of the wall clock do not matter.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            // Drained before poll, because Xlib may already have read events from the socket into
            // its own queue, where poll would not see them.
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (event.type == SelectionNotify && event.xselection.requestor == m_window) {
                    answer = event.xselection;
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd wait { ConnectionNumber(m_display), POLLIN, 0 };
            if (poll(&wait, 1, int(left.count())) < 0)
                return false;
        }
    }

private:
    Display* m_display;
    Window m_window = 0;
};

} // namespace

std::optional<std::string> readClipboardData(std::string_view type, std::chrono::milliseconds bound)
{
    if (type.empty())
        return std::nullopt;
    SelectionRequester requester;
    Display* display = requester.display();
    if (!display)
        return std::nullopt;
    const Atom clipboard = requester.atom("CLIPBOARD");
    // Without an owner nobody would answer, so this avoids waiting out the whole bound.
    if (XGetSelectionOwner(display, clipboard) == None)
        return std::nullopt;
    // A string_view need not end in a null character, which XInternAtom requires.
    const std::string name(type);
    const Atom target = requester.atom(name.c_str());
    const Atom property = requester.atom("QRI_CLIPBOARD_DATA");
    XConvertSelection(display, clipboard, target, property, requester.window(), CurrentTime);
    // Requests sit in Xlib's output buffer until flushed.
    XFlush(display);
    XSelectionEvent answer {};
    // An answer whose property is None means the owner could not convert to this type.
    if (!requester.awaitAnswer(answer, bound) || answer.property == None)
        return std::nullopt;

    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Lengths are in 32-bit units; one more than the cap tells an item too large.
    const long units = long(kMaxClipboardDataBytes / 4 + 1);
    // With a cap of 8 bytes, 3 units (12 bytes) are asked for: an item of 10 bytes comes whole and
    // fails the count test, one of 20 leaves 'after' above zero. AnyPropertyType delivers the data
    // whatever its type, so the type is compared below.
    if (XGetWindowProperty(display, requester.window(), property, 0, units, True, AnyPropertyType, &actualType, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<std::string> out;
    // An owner that answers every request with its one item names that item's type.
    if (actualType == target && format == 8 && after == 0 && count <= kMaxClipboardDataBytes)
        out = std::string(reinterpret_cast<const char*>(data), count);
    // Xlib allocates the data even for an item that is then rejected, so it is freed on both
    // outcomes, after the copy.
    if (data)
        XFree(data);
    return out;
}

} // namespace platform
