#pragma once
// The system clipboard's text over SDL2 (the X11 or Wayland selection of
// the desktop). SDL's clipboard needs its video subsystem: the first use
// starts it (counted, so a window's own start and stop are not disturbed)
// and the destructor stops it again. Without a display (no video driver
// with a clipboard, the "dummy" or "offscreen" driver) nothing is held:
// hasText is false, text is none and writes are dropped. Main thread only.

#include <optional>
#include <string>

namespace platform {

class SystemClipboard {
public:
    SystemClipboard() = default;
    ~SystemClipboard();
    SystemClipboard(const SystemClipboard&) = delete;
    SystemClipboard& operator=(const SystemClipboard&) = delete;

    // Whether SDL's video subsystem runs (started here when needed).
    bool available();
    // Non-empty text is on the clipboard (an image alone is no text).
    bool hasText();
    // UTF-8; none when the clipboard holds no text.
    std::optional<std::string> text();
    // False when the text could not be placed.
    bool setText(const std::string& utf8);

private:
    bool m_started = false;
    bool m_tried = false;
};

} // namespace platform
