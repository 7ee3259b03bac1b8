// Writes the shared-object routing fuzzer's corpus: storage_shared_route_fuzz_seeds <dir>.
// Each seed is the target's mode byte (its value % 3 picks message type 15,
// 16 or 19; bit 2 makes the connection's encoding AMF0) and a message of
// the shared-object message writer for the target's object "room": every
// event type, values in AMF3 (behind their marker) or AMF0, several events
// in one message; then messages cut inside a record, a record longer than
// the message, and another object's name.

#include "storage/shared/SharedObjectImpl.h"
#include "storage/shared/SharedObjectMessage.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using storage::SharedObjectEventType;
using storage::SharedObjectMessageWriter;

constexpr uint8_t kType15 = 0, kType16 = 1, kType19 = 2, kAmf0Connection = 4;

void write(const std::string& folder, const std::string& name, uint8_t mode, const storage::Bytes& message,
    size_t keep = SIZE_MAX)
{
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.put(char(mode));
    out.write(reinterpret_cast<const char*>(message.data()), std::streamsize(std::min(keep, message.size())));
}

// A value in the message's encoding: AMF3 behind its marker, or AMF0.
void number(SharedObjectMessageWriter& w, bool amf3, double value)
{
    if (amf3) {
        const uint8_t v[] = { storage::kAmf3ValueMarker, 0x05 };
        w.writeBytes(v, 2);
    } else {
        w.writeByte(0x00);
    }
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int i = 7; i >= 0; --i)
        w.writeByte(uint8_t(bits >> (8 * i)));
}

void text(SharedObjectMessageWriter& w, bool amf3, const std::string& value)
{
    if (amf3) {
        const uint8_t head[] = { storage::kAmf3ValueMarker, 0x06, uint8_t(value.size() << 1 | 1) };
        w.writeBytes(head, 3);
        w.writeBytes(reinterpret_cast<const uint8_t*>(value.data()), value.size());
    } else {
        w.writeByte(0x02);
        w.writeCountedString(value);
    }
}

// Every event the server sends, then those only a client sends.
storage::Bytes allEvents(bool amf3, const std::string& name = "room")
{
    SharedObjectMessageWriter w(amf3, name, 2, storage::kPersistentOnServer, 0);
    w.beginEvent(SharedObjectEventType::Change);
    w.writeCountedString("a");
    number(w, amf3, 42.5);
    w.writeCountedString("b");
    text(w, amf3, "two");
    w.endEvent();
    w.beginEvent(SharedObjectEventType::Success);
    w.writeCountedString("a");
    w.endEvent();
    w.beginEvent(SharedObjectEventType::SendMessage);
    text(w, amf3, "onMessage");
    number(w, amf3, 1);
    text(w, amf3, "argument");
    w.endEvent();
    w.beginEvent(SharedObjectEventType::Status);
    w.writeCountedString("SharedObject.BadPersistence");
    w.writeCountedString("error");
    w.endEvent();
    w.beginEvent(SharedObjectEventType::Remove);
    w.writeCountedString("b");
    w.endEvent();
    w.emptyEvent(SharedObjectEventType::Clear);
    w.emptyEvent(SharedObjectEventType::UseSuccess);
    w.emptyEvent(SharedObjectEventType::Use);
    w.emptyEvent(SharedObjectEventType::Release);
    w.beginEvent(SharedObjectEventType::RequestChange);
    w.writeCountedString("c");
    number(w, amf3, -1);
    w.endEvent();
    w.beginEvent(SharedObjectEventType::RequestRemove);
    w.writeCountedString("c");
    w.endEvent();
    return w.bytes();
}

storage::Bytes oneChange(bool amf3, uint32_t version)
{
    SharedObjectMessageWriter w(amf3, "room", version, storage::kPersistentOnServer, 0);
    w.beginEvent(SharedObjectEventType::Change);
    w.writeCountedString("a");
    text(w, amf3, "changed");
    w.endEvent();
    return w.bytes();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: storage_shared_route_fuzz_seeds <dir>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const storage::Bytes amf3 = allEvents(true);
    const storage::Bytes amf0 = allEvents(false);
    write(folder, "amf3-all-events", kType16, amf3);
    write(folder, "amf0-all-events", kType19, amf0);
    write(folder, "amf0-all-events-amf0-connection", kType19 | kAmf0Connection, amf0);
    write(folder, "legacy-all-events", kType15, amf0);
    write(folder, "amf3-change", kType16, oneChange(true, 3));
    write(folder, "amf0-change-old-version", kType19, oneChange(false, 0));
    write(folder, "amf3-other-object", kType16, allEvents(true, "lobby"));
    write(folder, "amf3-cut-in-record", kType16, amf3, amf3.size() / 2);
    write(folder, "amf0-cut-in-header", kType19, amf0, 9);
    // The first record's length field past the message's end.
    storage::Bytes longRecord = oneChange(false, 1);
    const size_t record = 2 + 4 + 4 + 4 + 4;   // name count, "room", version, flags, reserved
    longRecord[record + 1] = 0x7f;
    write(folder, "amf0-record-past-end", kType19, longRecord);
    // AMF3 values in an AMF0 message and the reverse.
    write(folder, "amf3-values-in-amf0-message", kType19, allEvents(true));
    write(folder, "amf0-values-in-amf3-message", kType16 | kAmf0Connection, allEvents(false));
    return 0;
}
