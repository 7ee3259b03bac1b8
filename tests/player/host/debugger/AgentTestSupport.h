#pragma once
// A debugged player core with a test transport (DebuggerPeer) whose
// suspended loop runs the test's requests, a reader of the agent's value
// records, and the assembled program the tests stop in.

#include "player/host/debugger/ByteBuffer.h"
#include "player/host/debugger/DebuggerPeer.h"
#include "player/host/debugger/PlayerDebuggerAgent.h"
#include "tests/player/host/BoundPlayerProgram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace coreplayer::test {

// The tool's side: always connected, one registered movie; each stop runs
// 'onStop' (with the stop's index) as the tool's requests would.
class TestPeer final : public DebuggerPeer {
public:
    bool isConnected() override { return connected; }
    int32_t registeredMovieCount() override { return 1; }
    void sendStopNotice(const std::vector<StopFrame>& frames) override { stops.push_back(frames); }
    void runSuspendedLoop() override
    {
        if (onStop)
            onStop(int(stops.size()) - 1);
    }
    void sendException(const std::string& text, const ByteBuffer& bytes) override
    {
        exceptions.push_back({text, bytes.bytes()});
    }
    bool takeHaltRequest() override { return std::exchange(haltRequested, false); }
    void announceModules(int32_t first, int32_t count, bool fullList) override
    {
        announced.push_back({first, count, fullList});
    }

    struct Sent {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    struct Announced {
        int32_t first;
        int32_t count;
        bool fullList;
    };
    bool connected = true;
    bool haltRequested = false;
    std::function<void(int stop)> onStop;
    std::vector<std::vector<StopFrame>> stops;
    std::vector<Sent> exceptions;
    std::vector<Announced> announced;
};

// One value record as the agent wrote it.
struct Record {
    uint32_t parent = 0;
    std::string name;
    uint16_t type = 0;
    uint32_t flags = 0;
    std::string text;    // Number, String, and the type or debug text of an object
    uint32_t id = 0;     // Object, Namespace
    uint16_t function = 0;
    bool boolean = false;
};

// Reads records from 'at' to the end; a malformed buffer is a test failure.
class RecordReader {
public:
    explicit RecordReader(const ByteBuffer& buffer) : m_bytes(buffer.bytes()) { }

    uint32_t u32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return v;
    }
    std::vector<Record> records()
    {
        std::vector<Record> out;
        while (!m_failed && m_at < m_bytes.size())
            out.push_back(record());
        EXPECT_FALSE(m_failed) << "a record runs past the buffer's end";
        return out;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    uint8_t byte()
    {
        if (m_at >= m_bytes.size()) {
            m_failed = true;
            return 0;
        }
        return m_bytes[m_at++];
    }
    uint16_t u16()
    {
        uint16_t lo = byte();
        return uint16_t(lo | uint16_t(byte()) << 8);
    }
    std::string text()
    {
        std::string s;
        for (uint8_t c = byte(); c && !m_failed; c = byte())
            s.push_back(char(c));
        return s;
    }
    Record record()
    {
        Record r;
        r.parent = u32();
        r.name = text();
        r.type = u16();
        r.flags = u32();
        switch (r.type) {
        case 0:   // Number
        case 2:   // String
            r.text = text();
            break;
        case 1:
            r.boolean = byte() != 0;
            break;
        case 3:    // Object
        case 18:   // Namespace
            r.id = u32();
            u32();
            r.function = u16();
            u16();
            r.text = text();
            break;
        default:
            break;
        }
        return r;
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_at = 0;
    bool m_failed = false;
};

inline std::vector<Record> recordsOf(const ByteBuffer& buffer) { return RecordReader(buffer).records(); }

inline const Record* findRecord(const std::vector<Record>& records, const std::string& name)
{
    for (const Record& r : records)
        if (r.name == name)
            return &r;
    return nullptr;
}

// A root player whose core debugs, its agent enabled and talking to 'peer'.
class DebuggedPlayer {
public:
    explicit DebuggedPlayer(PlayerFixture& fixture) : bound(fixture, {.debugging = true})
    {
        agent = static_cast<PlayerDebuggerAgent*>(bound.core()->debugger());
        EXPECT_NE(agent, nullptr);
        agent->setPeer(&peer);
        agent->setEnabled(true);
    }
    ~DebuggedPlayer() { agent->setPeer(nullptr); }

    TestPeer peer;
    BoundPlayer bound;
    PlayerDebuggerAgent* agent = nullptr;
};

// Value types of the records.
constexpr uint16_t kNumberType = 0;
constexpr uint16_t kBooleanType = 1;
constexpr uint16_t kStringType = 2;
constexpr uint16_t kObjectType = 3;
constexpr uint16_t kNullType = 5;
constexpr uint16_t kUndefinedType = 6;
constexpr uint16_t kNamespaceType = 18;

// lab.as:
//   class Holder { var when:Date; var level:Number = 1.5; private var secret:int = 42;
//                  get answer():int { return 7 } get spin() { for (;;) {} }
//                  get stubborn() { try { for (;;) {} } catch (e) { for (;;) {} } } }
//   10 function sum(a:int, b:Number) { var total = 0, i = 0;
//   11    do { total += b;
//   12    } while (++i < 3);
//   13    return total }
//   20 function visit(h:Holder) {
//   21    h.level = 1.5;
//   22    h.level = 2.5;
//   23    helper();
//   24 }
//   30 function helper() {
//   31 }
//   40 function fail() { throw "boom" }
//      function make():Holder { return new Holder }
constexpr const char* kLabProgram = R"(
.method cinit
.method iinit
.method answer
  .returns "int"
.method spin
.method stubborn
.method sum
  .param "int"
  .param "Number"
  .paramname "a"
  .paramname "b"
.method visit
  .param "Holder"
  .paramname "h"
.method helper
.method fail
.method make
  .returns "Holder"
.method init

.class Holder
    .name "Holder"
    .super "Object"
    .iinit iinit
    .cinit cinit
    .trait slot "when" type="Date"
    .trait slot "level" type="Number" value=double(1.5)
    .trait slot qname(private("Holder"), "secret") type="int" value=int(42)
    .trait getter "answer" answer
    .trait getter "spin" spin
    .trait getter "stubborn" stubborn

.body cinit max_stack=1 local_count=1 init_scope_depth=2 max_scope_depth=3
    returnvoid
.body iinit max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    getlocal0
    constructsuper 0
    returnvoid
.body answer max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    pushbyte 7
    returnvalue
.body spin max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
    jump c0
l0:
    label
c0:
    jump l0
.body stubborn max_stack=1 local_count=1 init_scope_depth=3 max_scope_depth=4
t0:
    jump c0
l0:
    label
c0:
    jump l0
h0:
    pop
l1:
    label
    jump l1
    .exception t0 h0 h0

.body sum max_stack=3 local_count=5 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 10
    debug 1, "total", 2, 0
    debug 1, "i", 3, 0
    getlocal0
    pushscope
    pushbyte 0
    setlocal3
    pushbyte 0
    setlocal 4
loop:
    label
    debugline 11
    getlocal3
    getlocal2
    add
    setlocal3
    debugline 12
    inclocal_i 4
    getlocal 4
    pushbyte 3
    iflt loop
    debugline 13
    getlocal3
    returnvalue

.body visit max_stack=2 local_count=2 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 20
    getlocal0
    pushscope
    debugline 21
    getlocal1
    pushdouble 1.5
    setproperty "level"
    debugline 22
    getlocal1
    pushdouble 2.5
    setproperty "level"
    debugline 23
    getlocal0
    callpropvoid "helper", 0
    debugline 24
    returnvoid

.body helper max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 30
    debugline 31
    returnvoid

.body fail max_stack=1 local_count=1 init_scope_depth=0 max_scope_depth=1
    debugfile "lab.as"
    debugline 40
    pushstring "boom"
    throw

.body make max_stack=2 local_count=1 init_scope_depth=0 max_scope_depth=1
    getlocal0
    pushscope
    findpropstrict "Holder"
    constructprop "Holder", 0
    returnvalue

.body init max_stack=3 local_count=1 init_scope_depth=0 max_scope_depth=3
    getlocal0
    pushscope
    getscopeobject 0
    getlex "Object"
    pushscope
    getlex "Object"
    newclass Holder
    popscope
    initproperty "Holder"
    returnvoid

.script init
    .trait method "sum" sum
    .trait method "visit" visit
    .trait method "helper" helper
    .trait method "fail" fail
    .trait method "make" make
    .trait class "Holder" Holder
)";

} // namespace coreplayer::test
