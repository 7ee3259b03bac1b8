#pragma once
// What a text field sees of a style sheet: the style of a selector as a
// TextFormat record. The field asks while it imports HTML and while the
// pointer moves over its links; the sheet itself (its text, its parser,
// its script object) lives elsewhere. A sheet is a collected object that
// lives as long as a field or a script object refers to it.

#include "gc/collector/GCObject.h"

namespace coreplayer::text {

struct TextFormatRecord;

class StyleSheetImpl : public KKgc::GCTraceableObject {
public:
    // The style of 'selector' (as the field forms it), or null. Never
    // raises: a sheet whose lookup fails reports it and answers null. The
    // record stays valid until the sheet changes.
    virtual const TextFormatRecord* lookupStyle(const char* selector) = 0;
    // The TV1/TV2 style sheet object the sheet stands for (compared, never
    // read); null for every other sheet.
    virtual const void* legacySheetObject() const { return nullptr; }
};

} // namespace coreplayer::text
