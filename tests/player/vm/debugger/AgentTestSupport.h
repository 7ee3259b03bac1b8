#pragma once
// A debugged player core with a test transport (DebuggerPeer) whose
// suspended loop runs the test's requests, and a reader of the agent's
// value records.

#include "legacy/formats/ByteBuffer.h"
#include "player/vm/debugger/DebuggerPeer.h"
#include "player/vm/debugger/VmDebuggerAgent.h"
#include "tests/player/vm/BoundPlayerProgram.h"
#include "tests/player/vm/debugger/LabProgram.h"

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
    bool isConnected() const override { return connected; }
    int32_t registeredMovieCount() override { return 1; }
    void sendStopNotice(int32_t reason, uint32_t thisId, const std::vector<StopFrame>& frames) override
    {
        stops.push_back(frames);
        reasons.push_back(reason);
        thisIds.push_back(thisId);
    }
    void runSuspendedLoop() override
    {
        if (onStop)
            onStop(int(stops.size()) - 1);
    }
    void sendException(const std::string& text, const legacy::ByteBuffer& bytes) override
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
    std::vector<int32_t> reasons;
    std::vector<uint32_t> thisIds;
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
    explicit RecordReader(const legacy::ByteBuffer& buffer) : m_bytes(buffer.bytes()) { }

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

    const std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_failed = false;
};

inline std::vector<Record> recordsOf(const legacy::ByteBuffer& buffer) { return RecordReader(buffer).records(); }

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
        agent = static_cast<VmDebuggerAgent*>(bound.core()->debugger());
        EXPECT_NE(agent, nullptr);
        agent->setPeer(&peer);
        agent->setEnabled(true);
    }
    ~DebuggedPlayer() { agent->setPeer(nullptr); }

    TestPeer peer;
    BoundPlayer bound;
    VmDebuggerAgent* agent = nullptr;
};

// Value types of the records.
constexpr uint16_t kNumberType = 0;
constexpr uint16_t kBooleanType = 1;
constexpr uint16_t kStringType = 2;
constexpr uint16_t kObjectType = 3;
constexpr uint16_t kNullType = 5;
constexpr uint16_t kUndefinedType = 6;
constexpr uint16_t kNamespaceType = 18;

} // namespace coreplayer::test
