/*
 * Serialises a batch of remoting headers and bodies into one byte vector, and parses a reply back
 * into script values. Writing appends through small helpers; reading goes through ResponseWalk,
 * whose one cursor and lasting failure flag let several reads go unchecked until the next value is
 * decoded. The sink is called during the parse, in wire order, so whatever it received before a
 * failure has already taken effect.
 */
#include "net/script/connections/RemotingEnvelope.h"

#include "base/text/strings/CStringUtils.h"
#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"

#include <algorithm>
#include <limits>

namespace coreplayer {

namespace {

// Keeps only the low 16 bits, so callers clamp first. 0x1234 is written as 0x12, 0x34.
void putU16(std::vector<uint8_t>& out, size_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// Writes the low 32 bits, highest byte first: 258 becomes 0, 0, 1, 2.
void putU32(std::vector<uint8_t>& out, size_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Strings longer than a u16 length can say are cut to what it says.
void putText(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), 0xffff);
    putU16(out, n);
    out.insert(out.end(), text.begin(), text.begin() + ptrdiff_t(n));
}

void putValue(std::vector<uint8_t>& out, const std::vector<uint8_t>& value)
{
    putU32(out, value.size());
    out.insert(out.end(), value.begin(), value.end());
}

// A bounded walk over the response; every read past the end fails it.
class ResponseWalk {
public:
    ResponseWalk(const uint8_t* data, size_t length) : m_data(data), m_length(length) { }
    size_t remaining() const { return m_length - m_at; }
    bool failed() const { return m_failed; }
    uint16_t u16()
    {
        if (!take(2))
            return 0;
        // take() has already moved the cursor past the two bytes, hence the negative offsets.
        return uint16_t(m_data[m_at - 2] << 8 | m_data[m_at - 1]);
    }
    uint8_t u8() { return take(1) ? m_data[m_at - 1] : 0; }
    std::string text()
    {
        // A failed length read gives 0, but take(0) still fails because the flag is set, so the
        // result is empty either way.
        const uint16_t n = u16();
        if (!take(n))
            return {};
        return std::string(reinterpret_cast<const char*>(m_data + m_at - n), n);
    }
    void skip(size_t n) { take(n); }
    // One AMF0 value; false when it does not decode.
    bool value(legacy::ScriptHeap& heap, legacy::ScriptAtom& out)
    {
        // Failures of earlier text, byte or skip reads surface here, which is why the callers
        // don't test those one by one.
        if (m_failed)
            return false;
        legacy::Amf0Writer reader(m_data + m_at, m_length - m_at, heap);
        reader.writeTopValue(out);
        if (reader.stream().failed())
            return false;
        // Advances by what the decoder consumed, so a wrong declared length cannot shift the next
        // read.
        m_at += size_t(reader.stream().position());
        return true;
    }

private:
    bool take(size_t n)
    {
        // Comparing with the remainder avoids computing m_at + n, which could wrap for a huge n.
        // Once set, the flag makes every later take fail.
        if (m_failed || n > remaining()) {
            m_failed = true;
            return false;
        }
        m_at += n;
        return true;
    }
    const uint8_t* m_data;
    size_t m_length;
    size_t m_at = 0;
    bool m_failed = false;
};

} // namespace

void setRemotingHeader(std::vector<RemotingHeader>& headers, std::string_view name, bool mustUnderstand,
    std::optional<std::vector<uint8_t>> value)
{
    auto same = std::find_if(headers.begin(), headers.end(),
        [&](const RemotingHeader& header) { return base::equalsNoCaseASCII(header.name, name); });
    if (!value || value->empty()) {
        if (same != headers.end())
            headers.erase(same);
        return;
    }
    if (same == headers.end())
        same = headers.insert(headers.end(), RemotingHeader{});
    same->name = std::string(name);
    same->mustUnderstand = mustUnderstand;
    same->value = std::move(*value);
}

std::vector<uint8_t> writeRemotingEnvelope(uint16_t version, const std::vector<RemotingHeader>& headers,
    const std::vector<RemotingBody>& bodies)
{
    std::vector<uint8_t> out;
    putU16(out, version);
    // The count and the loop below share the same limit, so the number announced matches the
    // entries written.
    putU16(out, std::min<size_t>(headers.size(), 0xffff));
    for (size_t i = 0; i < headers.size() && i < 0xffff; ++i) {
        putText(out, headers[i].name);
        out.push_back(headers[i].mustUnderstand ? 1 : 0);
        putValue(out, headers[i].value);
    }
    putU16(out, std::min<size_t>(bodies.size(), 0xffff));
    for (size_t i = 0; i < bodies.size() && i < 0xffff; ++i) {
        putText(out, bodies[i].targetUri);
        putText(out, bodies[i].responseUri);
        putValue(out, bodies[i].value);
    }
    return out;
}

void readRemotingResponse(const uint8_t* data, size_t length, uint16_t encoding, legacy::ScriptHeap& heap,
    RemotingResponseSink& sink)
{
    if (length < 7)
        return;
    ResponseWalk walk(data, length);
    // Equal or older versions pass: with encoding 3, a reply of version 0 is read, while with
    // encoding 0 a version 3 is refused.
    if (walk.u16() > encoding) {
        sink.status(kRemotingBadVersion, "");
        return;
    }
    const uint16_t headerCount = walk.u16();
    for (uint16_t i = 0; i < headerCount; ++i) {
        const std::string name = walk.text();
        const bool mustUnderstand = walk.u8() != 0;
        walk.skip(4);
        legacy::ScriptAtom value;
        if (!walk.value(heap, value))
            return;
        // Holds the decoded object until the end of this round, and so throughout the sink call.
        legacy::ScriptObjectRoot hold(value.objectValue());
        // The sink is asked first, whatever the flag says; swapping the operands would hide
        // optional headers from it.
        if (!sink.header(name, value) && mustUnderstand) {
            sink.status(kRemotingMustUnderstand, name);
            return;
        }
    }
    // A reply that stops after its headers ends here without a status.
    if (walk.remaining() < 2)
        return;
    const uint16_t bodyCount = walk.u16();
    // The count is only an upper bound: a reply announcing 5 bodies but ending after 2 delivers
    // those 2 and stops without a status.
    for (uint16_t i = 0; i < bodyCount && walk.remaining() > 0; ++i) {
        const std::string target = walk.text();
        const std::string response = walk.text();
        walk.skip(4);
        legacy::ScriptAtom value;
        if (!walk.value(heap, value)) {
            sink.status(kRemotingUnderFlow, "");
            return;
        }
        legacy::ScriptObjectRoot hold(value.objectValue());
        sink.body(target, response, value);
    }
}

RemotingTarget splitRemotingTarget(std::string_view target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string_view::npos)
        return {std::nullopt, std::string(target)};
    // "a/b/c" gives path "a/b" and method "c"; "/run" gives "/" and "run"; a trailing slash gives
    // an empty method.
    return {std::string(slash == 0 ? std::string_view("/") : target.substr(0, slash)),
        std::string(target.substr(slash + 1))};
}

uint32_t remotingCallId(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view digits = slash == std::string_view::npos ? path : path.substr(slash + 1);
    uint64_t id = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            break;
        // Clamping at every digit keeps the 64-bit product from overflowing however long the text
        // is. "/12x" gives 12, and "/4294967296" gives 4294967295.
        id = std::min<uint64_t>(id * 10 + uint64_t(c - '0'), std::numeric_limits<uint32_t>::max());
    }
    return uint32_t(id);
}

} // namespace coreplayer
