#pragma once
// Byte sinks and sources for the AMF3 tests, and a counted record class
// whose instances count themselves, to see each freed exactly once.

#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3BytesWriter.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Value.h"
#include "services/telemetry/amf3/Amf3Writer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace services::telemetry::test {

using Bytes = std::vector<uint8_t>;

// "04 C0 80" → the bytes.
inline Bytes hex(const std::string& text)
{
    Bytes out;
    std::istringstream in(text);
    std::string word;
    while (in >> word)
        out.push_back(uint8_t(std::strtoul(word.c_str(), nullptr, 16)));
    return out;
}

inline std::string hexOf(const Bytes& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A writer into its own 'bytes' (bound before they are made, used after).
struct BytesWriter final : Amf3BytesWriter {
    explicit BytesWriter(Amf3Context* context) : Amf3BytesWriter(context, bytes) { }
    Bytes bytes;
};

// A memory source over 'bytes' read through 'context'; held while used.
class BytesSource {
public:
    BytesSource(Amf3Context* context, const Bytes& bytes) : m_stream(new Amf3ByteArray(context))
    {
        m_stream->retain();
        m_stream->write(bytes.data(), bytes.size());
        m_stream->setReadPosition(0);
    }
    ~BytesSource() { m_stream->release(); }
    BytesSource(const BytesSource&) = delete;
    BytesSource& operator=(const BytesSource&) = delete;
    Amf3Reader& reader() { return *m_stream; }
    Amf3Reader* operator->() { return m_stream; }

private:
    Amf3ByteArray* m_stream;
};

// The first value of 'bytes', read in 'context' (whose tables keep what the
// read made); kNone when it does not read.
inline Amf3Value readOne(Amf3Context* context, const Bytes& bytes)
{
    BytesSource source(context, bytes);
    Amf3Value value;
    source->readValue(value);
    return value;
}

// A registered class with members "id" and "next"; live instances counted.
class CountedRecord final : public Amf3Object {
public:
    static inline int live = 0;
    static inline int destroyed = 0;
    static const Amf3StaticTraits& staticTraits()
    {
        static const Amf3StaticTraits traits("test.node", {"id", "next"}, [](Amf3Context*) -> Amf3Object* { return new CountedRecord; });
        return traits;
    }

    CountedRecord() { ++live; }
    ~CountedRecord() override
    {
        dropHeld();
        --live;
        ++destroyed;
    }
    const Amf3Traits* traits() const override { return &staticTraits(); }
    void writeSealedMembers(Amf3Writer& writer) override
    {
        writer.writeInt(id);
        writer.writeValue(next);
    }
    bool readSealedMember(Amf3Reader& reader, std::string_view name) override
    {
        if (name == "id")
            return reader.readInt(id);
        if (name == "next")
            return reader.readValue(next);
        return false;
    }

    int32_t id = 0;
    Amf3Value next;

private:
    void dropHeld() override
    {
        Amf3Value held = std::move(next);
        next.reset();
    }
};

} // namespace services::telemetry::test
