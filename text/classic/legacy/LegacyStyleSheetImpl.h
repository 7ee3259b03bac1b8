#pragma once
// A text field's view of a TV1/TV2 StyleSheet object (the legacy
// TextField's styleSheet): the style of a selector is the TextFormat object
// that the sheet's "_styles" object holds under the selector's lower-case
// name, as the class's script half keeps them (a format of class 110;
// anything else is no style). The view keeps its sheet object alive.

#include "legacy/objects/ScriptObjectRoot.h"
#include "text/classic/engine/StyleSheetImpl.h"

namespace KKgc {
class GC;
}

namespace legacy {
class ScriptObject;
}

namespace coreplayer {

class LegacyStyleSheetImpl final : public text::StyleSheetImpl {
public:
    static LegacyStyleSheetImpl* create(KKgc::GC* gc, legacy::ScriptObject* sheet);
    bool gcTrace(KKgc::GC*, size_t) override { return false; }
    const text::TextFormatRecord* lookupStyle(const char* selector) override;
    legacy::ScriptObject* sheet() const { return m_sheet.get(); }
    const void* legacySheetObject() const override { return m_sheet.get(); }
    void setSheet(legacy::ScriptObject* sheet) { m_sheet = sheet; }

private:
    LegacyStyleSheetImpl() = default;

    legacy::ScriptObjectRoot m_sheet;
};

} // namespace coreplayer
