/*
 * Looks up text styles in a script StyleSheet object, reading its members anew on each call, so
 * script changes show at the next lookup.
 */
#include "text/classic/legacy/LegacyStyleSheetImpl.h"

#include "gc/collector/GC.h"
#include "legacy/objects/ScriptObject.h"
#include "text/classic/legacy/TextFormatNatives.h"

#include <string>

namespace coreplayer {

LegacyStyleSheetImpl* LegacyStyleSheetImpl::create(KKgc::GC* gc, legacy::ScriptObject* sheet)
{
    auto* impl = new (gc, KKgc::GC::kZero | KKgc::GC::kFinalize | KKgc::GC::kExactlyTraced) LegacyStyleSheetImpl();
    impl->setSheet(sheet);
    return impl;
}

const text::TextFormatRecord* LegacyStyleSheetImpl::lookupStyle(const char* selector)
{
    legacy::ScriptObject* sheet = m_sheet.get();
    legacy::ScriptObject* styles = sheet ? sheet->getMember("_styles").objectValue() : nullptr;
    if (!styles || !selector)
        return nullptr;
    // Works on a copy, folding A to Z only: "H1" finds the style stored as "h1", and other bytes
    // are compared as they stand.
    std::string name(selector);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return TextFormatNatives::recordOf(styles->getMember(name));
}

} // namespace coreplayer
