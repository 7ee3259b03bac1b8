/*
 * Forwards the script members of a text snapshot to a garbage-collected record and turns what it
 * answers into script values. A snapshot is constructed through its script class first and
 * receives its record afterwards, so each member has to cope with a null record. The record is
 * held by a raw pointer that the collector must know about: create stores it through the write
 * barrier and gcTrace marks it, and a further collected field would need both.
 */
#include "player/display/script/text/TextSnapshotNatives.h"

#include "gc/collector/GC.h"
#include "player/display/list/GlyphSelection.h"
#include "player/display/text/TextSnapshot.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/TextSnapshotIds.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/objects/BindingAccess.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <string>
#include <vector>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

// The record is not deleted here, since it belongs to the collector; the object just drops its
// pointer.
TextSnapshotObject::~TextSnapshotObject() { m_record = nullptr; }

bool TextSnapshotObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    // The base class marks its own references first. The object has a single extra pointer, so the
    // marking is done in one pass.
    OxmObject::gcTrace(gc, cursor);
    gc->markPointer(m_record);
    return false;
}

TextSnapshotObject* TextSnapshotObject::create(PlayerToplevel* top, TextSnapshot* record)
{
    ClassClosure* cls = top->playerClass(ids::classes::TextSnapshot::id);
    // The first slot holds the class itself as the receiver and is not counted, hence an argument
    // count of 0.
    Atom argv[1] = { cls->atom() };
    auto* object = static_cast<TextSnapshotObject*>(atomPointer<OxmObject>(cls->construct(0, argv)));
    // The object is already known to the collector by now, so a plain assignment could hide the
    // record from a marking pass under way.
    KKgc::GC::writeBarrier(object->core()->gc(), object, &object->m_record, record);
    return object;
}

String* TextSnapshotObject::text(const std::u16string& units)
{
    // The length is in UTF-16 units, so a character outside the basic plane counts as two.
    return core()->strings().newStringUTF16(units.data(), int32_t(units.size()));
}

int32_t TextSnapshotObject::get_charCount() { return m_record ? m_record->getCount() : 0; }

int32_t TextSnapshotObject::findText(int32_t beginIndex, String* textToFind, bool caseSensitive)
{
    // Tested before the record, so a null text raises the error on an empty snapshot too.
    if (!textToFind)
        static_cast<PlayerToplevel*>(toplevel())->throwTypeError(kNullParameter, core()->strings().internConstantString("textToFind"));
    if (!m_record)
        return -1;
    // The copy must stay alive through the call below, because the view passed to the record
    // points into it.
    StringUtf16Copy units(textToFind);
    return m_record->findText(beginIndex, std::u16string_view(units.data(), size_t(units.length())), caseSensitive);
}

bool TextSnapshotObject::getSelected(int32_t beginIndex, int32_t endIndex)
{
    // Script's end is exclusive and the record's is inclusive: getSelected(2, 5) asks about
    // characters 2 to 4.
    return m_record && m_record->getSelected(beginIndex, endIndex - 1);
}

String* TextSnapshotObject::getSelectedText(bool includeLineEndings)
{
    return text(m_record ? m_record->getSelectedText(includeLineEndings) : std::u16string());
}

String* TextSnapshotObject::getText(int32_t beginIndex, int32_t endIndex, bool includeLineEndings)
{
    return text(m_record ? m_record->getText(beginIndex, endIndex, includeLineEndings) : std::u16string());
}

OxmObject* TextSnapshotObject::getTextRunInfo(int32_t beginIndex, int32_t endIndex)
{
    std::vector<GlyphRunInfo> runs;
    // A missing record and a refused request both answer null. A request that succeeds without any
    // runs answers an empty array instead.
    if (!m_record || !m_record->getTextRunInfo(beginIndex, endIndex, runs))
        return nullptr;
    Toplevel* top = toplevel();
    OxmCore* c = core();
    OxmObject* array = top->newArray(nullptr, 0);
    ClassClosure* objectClass = top->getBuiltinClass(BuiltinClassId::Object);
    // Listed as x, y pairs in the order of the record's corners array, so corners[5] becomes
    // "corner2y".
    static const char* const kCorners[8] = { "corner0x", "corner0y", "corner1x", "corner1y",
                                             "corner2x", "corner2y", "corner3x", "corner3y" };
    for (uint32_t i = 0; i < runs.size(); ++i) {
        const GlyphRunInfo& r = runs[i];
        Atom argv[1] = { objectClass->atom() };
        OxmObject* o = atomPointer<OxmObject>(objectClass->construct(0, argv));
        // Put into the array before its properties are set, so it is reachable from there while
        // the strings and numbers below are allocated.
        array->setUintProperty(i, o->atom());
        setPublicProperty(o, "indexInRun", c->intToAtom(r.indexInRun));
        setPublicProperty(o, "selected", booleanAtom(r.selected));
        // The name is passed with its length, so it does not depend on a terminating zero.
        setPublicProperty(o, "font", c->strings().newStringUTF8(r.font.data(), int32_t(r.font.size()))->toAtom());
        setPublicProperty(o, "color", c->uintToAtom(r.color));
        setPublicProperty(o, "height", c->doubleToAtom(r.height));
        setPublicProperty(o, "matrix_a", c->doubleToAtom(r.a));
        setPublicProperty(o, "matrix_b", c->doubleToAtom(r.b));
        setPublicProperty(o, "matrix_c", c->doubleToAtom(r.c));
        setPublicProperty(o, "matrix_d", c->doubleToAtom(r.d));
        setPublicProperty(o, "matrix_tx", c->doubleToAtom(r.tx));
        setPublicProperty(o, "matrix_ty", c->doubleToAtom(r.ty));
        // Without corners the eight properties are left out entirely, so script reads them as
        // undefined and not as 0.
        if (r.hasCorners)
            for (int k = 0; k < 8; ++k)
                setPublicProperty(o, kCorners[k], c->doubleToAtom(r.corners[k]));
    }
    return array;
}

double TextSnapshotObject::hitTestTextNearPos(double x, double y, double maxDistance)
{
    // -1 is the answer for no character, since 0 would name the first one.
    return m_record ? m_record->hitTestTextNearPos(x, y, maxDistance) : -1;
}

void TextSnapshotObject::setSelectColor(uint32_t hexColor)
{
    // Whatever script puts in the top byte is replaced by full opacity: 0x12ff0000 becomes
    // 0xffff0000.
    if (m_record)
        m_record->setSelectColor(0xff000000u | (hexColor & 0xffffff));
}

void TextSnapshotObject::setSelected(int32_t beginIndex, int32_t endIndex, bool newSelection)
{
    // The same change of range as in getSelected: setSelected(2, 5, true) selects characters 2 to
    // 4.
    if (m_record)
        m_record->setSelected(beginIndex, endIndex - 1, newSelection);
}

} // namespace coreplayer
