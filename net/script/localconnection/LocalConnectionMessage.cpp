/*
 * Turns a send into a flat run of AMF0 values and reads such a run back in two steps, header first
 * and arguments second. The writer picks the layout from the listener's version; the reader is
 * given no version and infers the form from the kind of each value it meets. The header reader
 * hands over the offset at which the argument reader must start.
 */
#include "net/script/localconnection/LocalConnectionMessage.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"
#include "player/core/url/UrlText.h"

namespace coreplayer {

using legacy::ScriptAtom;

namespace {

// One value after another from the message's bytes, sharing one
// reference table; a value that does not decode ends the reading.
class ValueReader {
public:
    ValueReader(legacy::ScriptHeap& heap, const uint8_t* bytes, size_t length)
        : m_reader(bytes, length, heap)
    {
    }
    // None stands for both the end of the bytes and a value that failed to decode; callers treat
    // the two alike.
    std::optional<ScriptAtom> next()
    {
        if (m_reader.stream().remaining() == 0)
            return std::nullopt;
        ScriptAtom value;
        m_reader.writeTopValue(value);
        if (m_reader.stream().failed())
            return std::nullopt;
        return value;
    }
    size_t position() const { return size_t(m_reader.stream().position()); }

private:
    legacy::Amf0Writer m_reader;
};

// A sandbox type as sent: a number outside the int range (or NaN) is none
// of them.
int sandboxTypeOf(double value) { return value >= -1 && value <= 1000 ? int(value) : -1; }

// A missing value and one of another kind both give none, so a result of next() can be passed in
// unchecked.
std::optional<std::string> textOf(const std::optional<ScriptAtom>& value)
{
    if (!value || !value->isString())
        return std::nullopt;
    return std::string(value->stringValue());
}

} // namespace

std::vector<uint8_t> writeLocalConnectionMessage(legacy::ScriptHeap& heap, const std::string& target, const LocalConnectionParty& sender,
    int version, const std::string& method, std::span<const ScriptAtom> arguments)
{
    legacy::Amf0Writer out(heap);
    auto write = [&](ScriptAtom value) { out.writeTopValue(value); };
    auto number = [&](double n) {
        ScriptAtom value;
        value.setNumber(heap, n);
        write(value);
    };
    write(heap.string(target));
    write(heap.string(version < 2 ? sender.domain : sender.exactDomain));
    if (version >= 2) {
        write(ScriptAtom::boolean(sender.exactDomains));
        write(ScriptAtom::boolean(sender.https));
    }
    if (version >= 3) {
        number(sender.sandboxType);
        number(sender.contentVersion);
        if (sender.sandboxType == 1)
            write(heap.string(sender.filePath));
    }
    if (version >= 4)
        number(0);
    write(heap.string(method));
    // The index is tested before it is lowered, so the unsigned count stops at 0 and an empty list
    // writes nothing. For the call (a, b) this writes b, then a.
    for (size_t i = arguments.size(); i-- > 0;)
        write(arguments[i]);
    // One failed value discards the whole message; the manager's send takes the empty result as a
    // refusal.
    if (out.stream().failed())
        return {};
    return out.stream().bytes();
}

std::optional<LocalConnectionHeader> readLocalConnectionHeader(
    legacy::ScriptHeap& heap, const uint8_t* bytes, size_t length, size_t& argumentsAt)
{
    ValueReader in(heap, bytes, length);
    LocalConnectionHeader header;
    std::optional<std::string> target = textOf(in.next());
    std::optional<std::string> domain = target ? textOf(in.next()) : std::nullopt;
    if (!domain)
        return std::nullopt;
    header.target = std::move(*target);
    header.senderDomain = std::move(*domain);
    std::optional<ScriptAtom> third = in.next();
    if (!third)
        return std::nullopt;
    // Must be called right after the method name was read, because the reader's position at that
    // moment is where the arguments begin.
    auto finish = [&](int form, const std::optional<ScriptAtom>& method) -> std::optional<LocalConnectionHeader> {
        std::optional<std::string> name = textOf(method);
        if (!name)
            return std::nullopt;
        header.form = form;
        header.method = std::move(*name);
        argumentsAt = in.position();
        return header;
    };
    // A string in third place can only be the method name, as later layouts have a Boolean there.
    // Messages written for versions below 2, for 2, for 3 and for 4 or more come back as forms 6,
    // 7, 8 and 9.
    if (third->isString())
        return finish(6, third);
    std::optional<ScriptAtom> fourth = in.next();
    if (!third->isBoolean() || !fourth || !fourth->isBoolean())
        return std::nullopt;
    header.exactDomains = third->booleanValue();
    header.https = fourth->booleanValue();
    std::optional<ScriptAtom> fifth = in.next();
    if (!fifth)
        return std::nullopt;
    if (fifth->isString())
        return finish(7, fifth);
    std::optional<ScriptAtom> sixth = in.next();
    if (!fifth->isNumber() || !sixth || !sixth->isNumber())
        return std::nullopt;
    header.sandboxType = sandboxTypeOf(fifth->numberValue());
    header.contentVersion = sixth->numberValue();
    if (header.sandboxType == 1) {
        std::optional<std::string> path = textOf(in.next());
        if (!path)
            return std::nullopt;
        header.filePath = std::move(*path);
    }
    // This has to follow the file path step. A sender "app#x" with type 1 still carries a path,
    // and changing its type to 5 first would leave that path to be read as the method name.
    if (startsWithNoCase(header.senderDomain, "app#"))
        header.sandboxType = LocalConnectionHeader::kApplicationSandbox;
    std::optional<ScriptAtom> next = in.next();
    if (!next)
        return std::nullopt;
    if (next->isString())
        return finish(8, next);
    if (!next->isNumber())
        return std::nullopt;
    return finish(9, in.next());
}

std::vector<ScriptAtom> readLocalConnectionArguments(legacy::ScriptHeap& heap, const uint8_t* bytes, size_t length)
{
    // Starting a fresh reference table here loses nothing, since the header holds only strings,
    // Booleans and numbers, which AMF0 references do not count.
    ValueReader in(heap, bytes, length);
    std::vector<ScriptAtom> arguments;
    while (std::optional<ScriptAtom> value = in.next())
        arguments.push_back(*value);
    return {arguments.rbegin(), arguments.rend()};
}

} // namespace coreplayer
