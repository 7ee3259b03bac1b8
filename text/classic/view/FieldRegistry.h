#pragma once
// The text fields of a player's edit-text nodes, as the display code asks
// for them (TextFields): a node's field is made on first use from its
// definition, laid out in the node's place on the stage, filled with the
// definition's initial text, and kept (rooted for the collector) until the
// node leaves the display.

#include "gc/containers/GCList.h"
#include "gc/roots/GCRoot.h"
#include "player/display/hooks/TextFields.h"
#include "text/classic/engine/FieldServices.h"
#include "text/classic/fonts/DeviceFonts.h"

#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace KKgc {
class GC;
}

namespace coreplayer::text {

class RichEdit;

// A node's script object that keeps the node's field itself (a script text
// field): its field and view are the node's, whether or not the node is on
// a display list.
class FieldHolder {
public:
    virtual ~FieldHolder() = default;
    virtual RichEdit* heldField() const = 0;
    virtual RichEditView* heldView() = 0;
};

class FieldRegistry final : public TextFields {
public:
    explicit FieldRegistry(KKgc::GC* gc);
    ~FieldRegistry() override;
    FieldRegistry(const FieldRegistry&) = delete;
    FieldRegistry& operator=(const FieldRegistry&) = delete;

    RichEditView* richEditOf(const SObject& node) override;
    std::unique_ptr<DeviceFontChecker> makeDeviceFontChecker() override;
    bool mayHaveStyleSheets() const override { return m_services.styleSheetsUsed; }
    void rebindVariables(const SObject& subtree) override;
    void restyleLegacyFields(const legacy::ScriptObject& sheet) override;
    // The field of an edit-text node, made when it has none; null for
    // other nodes and for nodes outside every display list.
    RichEdit* fieldOf(SObject& node);
    // A field for the node made as fieldOf makes one (from its definition,
    // with its initial text), kept by the caller rather than here; null for
    // a node that is not edit text.
    RichEdit* newField(SObject& node);
    // What the display code sees of 'field'.
    static std::unique_ptr<RichEditView> makeView(RichEdit& field);
    // Fields kept, for nodes still on display.
    size_t size() const { return m_views.size(); }
    FieldServices& services() { return m_services; }
    // Each field's htmlText as a line ("text: depth=N ...") whenever its
    // content is replaced.
    void traceText(std::function<void(std::string_view line)> sink);
    bool tracesText() const override { return bool(m_textTrace); }
    void traceTextLine(std::string_view line) override
    {
        if (m_textTrace)
            m_textTrace(line);
    }

private:
    class View;
    void forgetDetached();
    static FieldHolder* holderOf(const SObject& node);
    void fillInitialText(RichEdit& field);

    DeviceFontCache m_deviceFonts;
    FieldServices m_services;
    std::function<void(std::string_view line)> m_textTrace;
    // Rooted before the list allocates.
    KKgc::GCRoot m_root;
    KKgc::GCList<RichEdit> m_fields;
    std::unordered_map<const SObject*, std::unique_ptr<View>> m_views;
};

} // namespace coreplayer::text
