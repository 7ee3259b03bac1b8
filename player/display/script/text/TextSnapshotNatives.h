#pragma once
// The native half of zolvo.text::TextSnapshot: script members over the text
// snapshot record that a container's textSnapshot getter attaches. Without a
// record (a snapshot script code made itself) every member answers as for an
// empty snapshot. getSelected and setSelected take [begin, end) and pass
// end - 1 to the record; getText and getTextRunInfo pass end unchanged.

#include "vm/core/objects/OxmObject.h"

#include <cstdint>
#include <string>

namespace coreplayer {

class TextSnapshot;

class TextSnapshotObject final : public qorex::OxmObject {
public:
    using qorex::OxmObject::OxmObject;
    ~TextSnapshotObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // A new script snapshot holding 'record' (which may be null).
    static TextSnapshotObject* create(class PlayerToplevel* top, TextSnapshot* record);
    TextSnapshot* record() const { return m_record; }

    // ---- Natives ----
    int32_t get_charCount();
    // TypeError 2007 for a null text.
    int32_t findText(int32_t beginIndex, qorex::String* textToFind, bool caseSensitive);
    bool getSelected(int32_t beginIndex, int32_t endIndex);
    qorex::String* getSelectedText(bool includeLineEndings);
    qorex::String* getText(int32_t beginIndex, int32_t endIndex, bool includeLineEndings);
    // One Object per character; null when the record gives none.
    qorex::OxmObject* getTextRunInfo(int32_t beginIndex, int32_t endIndex);
    double hitTestTextNearPos(double x, double y, double maxDistance);
    void setSelectColor(uint32_t hexColor);
    void setSelected(int32_t beginIndex, int32_t endIndex, bool newSelection);

private:
    qorex::String* text(const std::u16string& units);
    TextSnapshot* m_record = nullptr;   // traced
};

} // namespace coreplayer

namespace qorex {
using coreplayer::TextSnapshotObject;
} // namespace qorex
