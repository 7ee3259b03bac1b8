// The script side of the event classes that needs live objects: a second
// dispatch of an event passes a copy, the HTTP header block parser with its
// listeners, clones that share or copy what they hold, and the menu
// setters that keep nothing.

#include "tests/player/events/EventTestSupport.h"

#include "player/events/input/InputEventObjects.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/arrays/ArrayObject.h"
#include "vm/core/builtins/BuiltinClassId.h"
#include "vm/core/strings/String.h"
#include "scriptblocks/player/ids/AsyncErrorEventIds.h"
#include "scriptblocks/player/ids/ContextMenuEventIds.h"
#include "scriptblocks/player/ids/ContextMenuIds.h"
#include "scriptblocks/player/ids/ContextMenuItemIds.h"
#include "scriptblocks/player/ids/EventIds.h"
#include "scriptblocks/player/ids/HTMLUncaughtScriptExceptionEventIds.h"
#include "scriptblocks/player/ids/HTTPStatusEventIds.h"
#include "scriptblocks/player/ids/StageVideoEventIds.h"
#include "scriptblocks/player/ids/StatusEventIds.h"
#include "scriptblocks/player/ids/SyncEventIds.h"
#include "scriptblocks/player/ids/TouchEventIds.h"

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace player = qorex::scriptblocks::player::classes;

using ScriptSideTest = EventFixture;

// A listener that dispatches the event it received again hands on a copy.
TEST_F(ScriptSideTest, ADispatchedEventTravelsAgainAsACopy)
{
    TestDispatcherObject* first = newDispatcher();
    TestDispatcherObject* second = newDispatcher();
    OxmObject* received = nullptr;
    add(second, "status", handleOf(newRecorder([&](EventObject* e) { received = keep(e); })));
    OxmObject* event = make(player::StatusEvent::id, {s("status"), kTrueAtom, kFalseAtom, s("Done"), s("status")});
    add(first, "status", handleOf(newRecorder([&](EventObject* e) { call(second, "dispatchEvent", {e->atom()}); })));
    call(first, "dispatchEvent", {event->atom()});
    ASSERT_NE(received, nullptr);
    EXPECT_NE(received, event);
    EXPECT_EQ(text(call(received, "toString")), R"([StatusEvent type="status" bubbles=true cancelable=false eventPhase=2 code="Done" level="status"])");
    EXPECT_EQ(static_cast<EventObject*>(event)->target(), first);
    EXPECT_EQ(static_cast<EventObject*>(received)->target(), second);

    // A class without a clone of its own arrives the second time as a plain Event.
    OxmObject* video = make(player::StageVideoEvent::id, {s("renderState"), kFalseAtom, kFalseAtom, s("software")});
    add(second, "renderState", handleOf(newRecorder([&](EventObject* e) { received = keep(e); })));
    call(second, "dispatchEvent", {video->atom()});
    EXPECT_EQ(received, video);
    call(second, "dispatchEvent", {video->atom()});
    EXPECT_NE(received, video);
    EXPECT_EQ(text(call(received, "toString")), R"([Event type="renderState" bubbles=false cancelable=false eventPhase=2])");
    EXPECT_EQ(get(received, "constructor"), top->playerClass(player::Event::id)->atom());
}

struct Header {
    std::string name;
    std::string value;
};

// The headers of the "httpResponseStatus" events a dispatcher hears.
class HttpStatusTest : public ScriptSideTest {
protected:
    void SetUp() override
    {
        dispatcher = newDispatcher();
        add(dispatcher, "httpResponseStatus", handleOf(newRecorder([this](EventObject* e) {
            ++heard;
            last = keep(e);
        })));
    }
    void dispatchBlock(Atom headers, uint32_t status = 200, bool redirected = false)
    {
        call(dispatcher, "dispatchHttpStatusEvent",
             {h.core.uintToAtom(status), redirected ? kTrueAtom : kFalseAtom, s("http://h/r"), headers});
    }
    std::vector<Header> headers()
    {
        std::vector<Header> out;
        auto* list = atomPointer<ArrayObject>(get(last, "responseHeaders"));
        for (uint32_t i = 0; i < list->getLength(); ++i) {
            Atom header = list->getUintProperty(i);
            out.push_back({text(get(header, "name")), text(get(header, "value"))});
        }
        return out;
    }

    TestDispatcherObject* dispatcher = nullptr;
    OxmObject* last = nullptr;
    int heard = 0;
};

TEST_F(HttpStatusTest, HeaderLinesBecomeRecords)
{
    // A name, a colon and a spaced value; no space; a line without a colon;
    // an empty line; blanks around a name (kept) and a value (trimmed); a
    // second colon; a lone CR and LF inside a value; a final empty line.
    dispatchBlock(s("Content-Type: text/html\r\nServer:x\r\nno colon here\r\n\r\n \tX-Pad\t :\t a b \t\r\n"
                    "Location: http://h/a:8\r\nX-Raw: one\rtwo\nthree\r\n"),
                  302, true);
    ASSERT_EQ(heard, 1);
    std::vector<Header> got = headers();
    const Header expected[] = {{"Content-Type", "text/html"}, {"Server", "x"}, {" \tX-Pad\t ", "a b"},
                               {"Location", "http://h/a:8"}, {"X-Raw", "one\rtwo\nthree"}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, expected[i].name) << i;
        EXPECT_EQ(got[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(text(get(last, "status")), "302");
    EXPECT_EQ(text(get(last, "redirected")), "true");
    EXPECT_EQ(text(get(last, "responseURL")), "http://h/r");
    EXPECT_EQ(text(get(last, "bubbles")), "false");

    // A value of blanks only is empty; so is an empty block's one line skipped.
    dispatchBlock(s("Empty: \t \t"));
    ASSERT_EQ(headers().size(), 1u);
    EXPECT_EQ(headers()[0].value, "");
    dispatchBlock(s(""));
    EXPECT_EQ(heard, 3);
    EXPECT_TRUE(headers().empty());
}

TEST_F(HttpStatusTest, NothingEscapes)
{
    // A null block: no event, no error.
    dispatchBlock(kNullObjectAtom);
    EXPECT_EQ(heard, 0);
    // A throwing listener: the call returns, the listeners before it ran.
    add(dispatcher, "httpResponseStatus", logger("throws", [this](EventObject*) { top->throwTypeError(1009); }), false, -1);
    dispatchBlock(s("A: b"));
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(joinedLog(), "throws:2");
}

// Clones share the objects they hold, and copy what is theirs.
TEST_F(ScriptSideTest, ClonesShareReferencesAndCopySamples)
{
    OxmObject* status = make(player::HTTPStatusEvent::id, {s("httpStatus"), kFalseAtom, kFalseAtom, n(200)});
    set(status, "responseURL", s("http://x/"));
    OxmObject* copy = atomPointer<OxmObject>(call(status, "clone"));
    EXPECT_EQ(get(copy, "responseHeaders"), get(status, "responseHeaders"));
    EXPECT_EQ(text(get(copy, "responseURL")), "http://x/");

    Atom list = get(status, "responseHeaders");
    OxmObject* sync = make(player::SyncEvent::id, {s("sync"), kFalseAtom, kFalseAtom, list});
    EXPECT_EQ(get(atomPointer<OxmObject>(call(sync, "clone")), "changeList"), list);

    // A touch clone has its own samples.
    ClassClosure* bytesClass = top->getBuiltinClass(BuiltinClassId::ByteArray);
    auto* bytes = keep(ByteArrayObject::create(bytesClass));
    for (float v : {1.0f, 2.0f, 0.5f, 3.0f, 4.0f, 1.0f}) {
        uint32_t word;
        std::memcpy(&word, &v, 4);
        bytes->writeUnsignedInt(word);
    }
    bytes->set_position(0);
    auto* touch = static_cast<TouchEventObject*>(make(player::TouchEvent::id, {s("touchMove")}));
    touch->setSamples(bytes);
    auto* touchCopy = static_cast<TouchEventObject*>(atomPointer<OxmObject>(call(touch, "clone")));
    auto* out = keep(ByteArrayObject::create(bytesClass));
    EXPECT_EQ(touchCopy->getSamples(out, false), 2u);
    EXPECT_EQ(out->get_length(), 24u);
    auto* one = keep(ByteArrayObject::create(bytesClass));
    one->writeInt(7);
    one->writeInt(8);
    one->writeInt(9);
    one->set_position(0);
    touchCopy->setSamples(one);
    EXPECT_EQ(touchCopy->getSamples(out, false), 1u);
    EXPECT_EQ(touch->getSamples(out, false), 2u);
    EXPECT_EQ(touch->getSamples(out, true), 2u);
    EXPECT_EQ(out->get_length(), 48u);   // appended
    EXPECT_FALSE(touch->isToolButtonDown(0));
    touch->setButtonsDown(0x81);
    EXPECT_TRUE(touch->isToolButtonDown(0));
    EXPECT_TRUE(touch->isToolButtonDown(7));
    EXPECT_FALSE(touch->isToolButtonDown(8));
    EXPECT_FALSE(touch->isToolButtonDown(32));
}

// An uncaught-script-exception event copies the value's trace once, at the first read.
TEST_F(ScriptSideTest, StackTraceIsCopiedAtTheFirstRead)
{
    OxmObject* thrown = keep(atomPointer<OxmObject>(top->objectClass()->construct(0, std::vector<Atom> {top->objectClass()->atom()}.data())));
    ClassClosure* arrayClass = top->getBuiltinClass(BuiltinClassId::Array);
    auto* trace = keep(atomPointer<ArrayObject>(arrayClass->construct(0, std::vector<Atom> {arrayClass->atom()}.data())));
    Atom a = s("a"), b = s("b");
    trace->push(&a, 1);
    trace->push(&b, 1);
    set(thrown, "stackTrace", trace->atom());
    OxmObject* event = make(player::HTMLUncaughtScriptExceptionEvent::id, {thrown->atom()});
    Atom c = s("c");
    trace->push(&c, 1);   // before the first read: seen
    Atom first = get(event, "stackTrace");
    EXPECT_NE(first, trace->atom());
    EXPECT_EQ(text(first), "a,b,c");
    Atom d = s("d");
    trace->push(&d, 1);   // after it: not seen
    EXPECT_EQ(get(event, "stackTrace"), first);
    EXPECT_EQ(text(get(event, "stackTrace")), "a,b,c");
}

// An AsyncErrorEvent takes the errorID of its error.
TEST_F(ScriptSideTest, AsyncErrorTakesTheErrorsId)
{
    ClassClosure* errorClass = top->getBuiltinClass(BuiltinClassId::Error);
    std::vector<Atom> argv {errorClass->atom(), s("lost"), n(2032)};
    Atom error = errorClass->construct(2, argv.data());
    OxmObject* event = make(player::AsyncErrorEvent::id, {s("asyncError"), kFalseAtom, kFalseAtom, s("t"), error});
    EXPECT_EQ(text(get(event, "errorID")), "2032");
    EXPECT_EQ(get(event, "error"), error);
    EXPECT_EQ(text(call(event, "toString")),
              R"([AsyncErrorEvent type="asyncError" bubbles=false cancelable=false eventPhase=2 text="t" error=Error: lost errorID=2032])");
}

// Menu setters keep nothing; every read answers the inert value.
TEST_F(ScriptSideTest, MenuPropertiesKeepNothing)
{
    OxmObject* menu = make(player::ContextMenu::id, {});
    for (const char* name : {"customItems", "items", "link"}) {
        set(menu, name, get(menu, "builtInItems"));
        EXPECT_TRUE(isNullAtom(get(menu, name))) << name;
    }
    set(menu, "clipboardMenu", kTrueAtom);
    EXPECT_EQ(get(menu, "clipboardMenu"), kFalseAtom);
    EXPECT_NE(get(menu, "builtInItems"), get(menu, "builtInItems"));   // new on every read
    call(menu, "addItemAt", {make(player::ContextMenuItem::id, {s("Copy")})->atom(), n(0)});
    EXPECT_EQ(text(get(menu, "numItems")), "0");
    OxmObject* items = atomPointer<OxmObject>(get(menu, "builtInItems"));
    set(items, "zoom", kTrueAtom);
    EXPECT_EQ(get(items, "zoom"), kFalseAtom);
    OxmObject* item = make(player::ContextMenuItem::id, {s("Copy"), kTrueAtom, kFalseAtom, kTrueAtom});
    set(item, "caption", s("Paste"));
    set(item, "visible", kTrueAtom);
    EXPECT_TRUE(isNullAtom(get(item, "caption")));
    EXPECT_EQ(get(item, "visible"), kFalseAtom);
    OxmObject* event = make(player::ContextMenuEvent::id, {s("menuSelect"), kFalseAtom, kFalseAtom, menu->atom()});
    set(event, "isMouseTargetInaccessible", kTrueAtom);
    OxmObject* eventCopy = atomPointer<OxmObject>(call(event, "clone"));
    EXPECT_EQ(get(eventCopy, "mouseTarget"), menu->atom());
    EXPECT_EQ(get(eventCopy, "isMouseTargetInaccessible"), kFalseAtom);
}

} // namespace
} // namespace coreplayer::test
