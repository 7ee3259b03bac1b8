#pragma once
// What one Clipboard keeps on this system: text only. The pasteboard kind
// (the general clipboard) reads and writes the system's text through
// SystemClipboard; the private kind keeps its text in the process. Both
// report "qri:text" while they hold non-empty text, empty it for clear and
// for clearData of a format beginning "qri:text", and store nothing for
// any other format. The three flags start set; the drag manager clears
// 'alive' when it lets go of a drag's clipboard.
//
// File promises: neither kind takes them (supportsFilePromise false, no
// list kept). A platform that does overrides the three promise operations;
// the list it is given is an Array of FilePromiseWrapper objects, which it
// keeps reachable for the collector.

#include <optional>
#include <string>
#include <string_view>

namespace platform { class SystemClipboard; }

namespace qorex {

class OxmObject;

class PlatformClipboard {
public:
    // A private clipboard.
    PlatformClipboard() = default;
    // The general clipboard over the system's.
    explicit PlatformClipboard(platform::SystemClipboard* system) : m_system(system) { }
    virtual ~PlatformClipboard() = default;
    PlatformClipboard(const PlatformClipboard&) = delete;
    PlatformClipboard& operator=(const PlatformClipboard&) = delete;

    bool isPrivate() const { return m_system == nullptr; }
    bool alive = true;
    bool canReadContents = true;
    bool canWriteContents = true;

    // A format this platform keeps: one beginning "qri:text".
    static bool isTextFormat(std::string_view format);

    virtual bool supportsFilePromise() const { return false; }
    // The promise list last put (an Array of wrappers), null for none.
    virtual OxmObject* getFilePromiseList() { return nullptr; }
    virtual void putFilePromiseList(OxmObject*) { }
    bool hasText();
    std::optional<std::string> text();
    void setText(const std::string& utf8);
    void clear() { setText(std::string()); }
    void clearData(std::string_view format)
    {
        if (isTextFormat(format))
            clear();
    }

private:
    platform::SystemClipboard* m_system = nullptr;   // the class object's; null for a private one
    std::optional<std::string> m_privateText;
};

} // namespace qorex
