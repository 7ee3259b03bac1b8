#pragma once
// What a text field asks of the world around it: the platform clipboard,
// the script side's "textInput" event, and the process's insert-mode
// setting. One set serves every field of a player; the composition root
// makes it. Without a clipboard the field sees the phone's stub, which
// holds no text and ignores writes.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace coreplayer::text {

class RichEdit;
struct RenderingSettings;

class Clipboard {
public:
    virtual ~Clipboard() = default;
    virtual bool hasText() const = 0;
    virtual std::optional<std::u16string> text() const = 0;
    // The formatted (rich) text, UTF-8; none when the clipboard holds none.
    virtual std::optional<std::string> formattedText() const = 0;
    virtual void clear() = 0;
    virtual void setText(const std::u16string& text) = 0;
    virtual void setFormattedText(const std::string& utf8) = 0;
};

// The clipboard of a headless run and of tests: held in memory.
class MemoryClipboard final : public Clipboard {
public:
    bool hasText() const override { return m_text.has_value(); }
    std::optional<std::u16string> text() const override { return m_text; }
    std::optional<std::string> formattedText() const override { return m_formatted; }
    void clear() override
    {
        m_text.reset();
        m_formatted.reset();
    }
    void setText(const std::u16string& text) override { m_text = text; }
    void setFormattedText(const std::string& utf8) override { m_formatted = utf8; }

private:
    std::optional<std::u16string> m_text;
    std::optional<std::string> m_formatted;
};

// The script side of a field: present only for fields that have a script
// display object.
class FieldScriptSide {
public:
    virtual ~FieldScriptSide() = default;
    virtual bool hasDisplayObject(const RichEdit& field) const = 0;
    // Dispatches a cancelable, bubbling "textInput" text event carrying the
    // UTF-8 text at the field's display object; true when a listener
    // prevented the default.
    virtual bool dispatchTextInput(RichEdit& field, const std::string& utf8) = 0;
    // The player core's rich-copy hook: the formatted text of the
    // selection, or none.
    virtual std::optional<std::string> richCopy(RichEdit&) { return std::nullopt; }
    // The rich-paste hook; false when it did not insert.
    virtual bool richPaste(RichEdit&, const std::string&) { return false; }
    // Whether the display object has a "scroll" listener, and the event
    // itself (the TextField script class fills both).
    virtual bool willTriggerScroll(const RichEdit&) const { return false; }
    virtual void dispatchScroll(RichEdit&) { }
    // A bubbling, not cancelable "link" text event carrying the address
    // after "event:".
    virtual void dispatchLink(RichEdit&, const std::string&) { }
    // A bubbling, not cancelable "textInteractionModeChange" event.
    virtual void dispatchInteractionModeChange(RichEdit&) { }
    // The field's "change" event.
    virtual void dispatchChange(RichEdit&) { }
    // The display object made for an embedded image: its name, whether it
    // loads its source as a file (a class image can become one), and for a
    // class image without a given size the object's own, in pixels.
    struct ImageObject {
        std::string name;
        bool media = false;
        int32_t width = 0, height = 0;
    };
    // Embedded images: makes the display object of image 'index' (a class
    // of the library, or a loader of its source); none when no object came.
    virtual std::optional<ImageObject> loadImage(RichEdit&, size_t /*index*/) { return std::nullopt; }
    // Moves the display object of image 'index' to (x, y) pixels.
    virtual void moveImage(RichEdit&, size_t /*index*/, double /*x*/, double /*y*/) { }
    // Gives image 'index' a new clipping mask of w by h twips.
    virtual void maskImage(RichEdit&, size_t /*index*/, int32_t /*w*/, int32_t /*h*/) { }
    // Drops the display object and the mask of image 'index', before the
    // record goes.
    virtual void removeImage(RichEdit&, size_t /*index*/) { }
    // The rendering settings of the field's movie (its anti-aliasing
    // override and the tables its code installed), or none.
    virtual const RenderingSettings* renderingSettings(const RichEdit&) const { return nullptr; }
};

class BoundVariables;
class DeviceFontCache;

struct FieldServices {
    Clipboard* clipboard = nullptr;
    // The player's last device fonts; null: each field keeps its own.
    DeviceFontCache* deviceFonts = nullptr;
    FieldScriptSide* scriptSide = nullptr;
    // The player's registry of fields bound to legacy variables; none: no
    // field binds.
    std::shared_ptr<BoundVariables> variables;
    // Told after a field's content was replaced (htmlText, text, a bound
    // variable); a runner's trace.
    std::function<void(RichEdit&)> textChanged;
    // Told after a key, pointer event or focus change reached a field; a
    // runner's trace.
    std::function<void(RichEdit&)> edited;
    // The process globals' insert mode; off means typing overwrites.
    bool insertMode = true;
    // Set once a field of these services has had a style sheet: until then
    // no field has link hover styles for pointer moves to look for.
    bool styleSheetsUsed = false;
};

} // namespace coreplayer::text
