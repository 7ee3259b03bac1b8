/*
 * Drives the script-visible cursor classes from C++ by way of property reads, writes and calls, so
 * tests pass through the same checks as a movie's code. The get, set, call and make helpers do the
 * work; bitmap and cursorData build arguments with them, and the cursor methods apply them to the
 * Mouse class object. Nothing here catches a script error, so a test that expects one wraps the
 * call itself. The class keeps just two plain pointers, and both the core and the toplevel must
 * outlive it.
 */
#pragma once
// Mouse's cursor members and the BitmapData and MouseCursorData objects
// they take, called as script code calls them (typed-layer reads, writes
// and calls on the player block's classes).

#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "scriptblocks/player/ids/MouseCursorDataIds.h"
#include "scriptblocks/player/ids/MouseIds.h"
#include "scriptblocks/player/ids/PointIds.h"
#include "tests/player/vm/core/HeadlessCoreFixture.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace coreplayer::test {

class CursorScript {
public:
    CursorScript(PlayerOxmCore* core, PlayerToplevel* top) : m_core(core), m_top(top) { }

    // Property names are interned for the lookup, while str below makes a new string for use as a
    // value.
    qorex::String* name(const char* text) { return m_core->strings().internStringLatin1(text); }
    qorex::Atom str(const char* text) { return m_core->strings().newStringLatin1(text)->toAtom(); }
    qorex::Atom num(double value) { return m_core->doubleToAtom(value); }
    qorex::Atom get(qorex::Atom object, const char* property) { return m_top->getPublicProperty(object, name(property)); }
    void set(qorex::Atom object, const char* property, qorex::Atom value) { m_top->setPublicProperty(object, name(property), value); }
    // The receiver goes in argv[0] but is not counted: one argument makes two entries and a count
    // of 1. The property is cast without a check, so it must exist and be callable.
    qorex::Atom call(qorex::Atom object, const char* method, std::initializer_list<qorex::Atom> args)
    {
        std::vector<qorex::Atom> argv {object};
        argv.insert(argv.end(), args);
        return qorex::atomPointer<qorex::OxmObject>(get(object, method))->call(int32_t(args.size()), argv.data());
    }
    // Same layout as call, with the class itself in the receiver's slot.
    qorex::Atom make(int32_t classId, std::initializer_list<qorex::Atom> args)
    {
        qorex::ClassClosure* cls = m_top->playerClass(classId);
        std::vector<qorex::Atom> argv {cls->atom()};
        argv.insert(argv.end(), args);
        return cls->construct(int32_t(args.size()), argv.data());
    }
    qorex::Atom list(std::initializer_list<qorex::Atom> values) { return m_top->newArray(values.begin(), uint32_t(values.size()))->atom(); }

    // A transparent BitmapData of width × height whose pixels are 'pixels'
    // (ARGB, rows top to bottom).
    qorex::Atom bitmap(int32_t width, int32_t height, const std::vector<uint32_t>& pixels)
    {
        namespace classes = qorex::scriptblocks::player::classes;
        // The third argument asks for transparency and the fourth fills with 0, so pixels missing
        // from the list stay 0x00000000.
        qorex::Atom b = make(classes::BitmapData::id, {num(width), num(height), qorex::kTrueAtom, num(0)});
        // Index to column and row: with width 3, i = 4 gives (1, 1). The colour travels as an
        // unsigned number, so 0xffff0000 arrives as 4294901760 and not as a negative value.
        for (size_t i = 0; i < pixels.size(); ++i)
            call(b, "setPixel32", {num(double(i % size_t(width))), num(double(i / size_t(width))), num(pixels[i])});
        return b;
    }
    // A MouseCursorData of 'data' with its hot spot at (x, y).
    qorex::Atom cursorData(qorex::Atom data, double x, double y)
    {
        namespace classes = qorex::scriptblocks::player::classes;
        // 'data' is passed on as it is, so tests can hand over null or a bad list; the frame rate
        // is left at its default.
        qorex::Atom c = make(classes::MouseCursorData::id, {});
        set(c, "data", data);
        set(c, "hotSpot", make(classes::Point::id, {num(x), num(y)}));
        return c;
    }

    // The cursor members are static, so the class object is the receiver.
    qorex::Atom mouse() { return m_top->playerClass(qorex::scriptblocks::player::classes::Mouse::id)->atom(); }
    void registerCursor(const char* cursor, qorex::Atom data) { call(mouse(), "registerCursor", {str(cursor), data}); }
    void unregisterCursor(const char* cursor) { call(mouse(), "unregisterCursor", {str(cursor)}); }
    void choose(const char* cursor) { set(mouse(), "cursor", str(cursor)); }
    std::string cursor() { return utf8(m_core->atomToString(get(mouse(), "cursor"))); }

private:
    PlayerOxmCore* m_core;
    PlayerToplevel* m_top;
};

} // namespace coreplayer::test
