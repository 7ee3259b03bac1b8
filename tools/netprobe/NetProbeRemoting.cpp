// netprobe remoting: the call goes as the one body of an envelope (version
// 0, no headers; target METHOD, response "/1", the arguments as one strict
// array), posted as fetch posts a remoting load (its notifications are
// printed first), then the response is read as a legacy connection reads
// it:
//   header NAME VALUE      a response header
//   body TARGET VALUE      a response body
//   status CODE            the reader's failure (bad version, a header
//                          nobody understood, a body cut short)
// Values: numbers and booleans as written, strings quoted, arrays as
// [a,b], objects as {name=value,...}.
#include "tools/netprobe/NetProbeRemoting.h"

#include "legacy/amf0/Amf0Writer.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "legacy/objects/ScriptObjectRoot.h"
#include "legacy/objects/ScriptVariable.h"
#include "legacy/objects/ValueConversions.h"
#include "net/script/connections/RemotingEnvelope.h"
#include "tools/netprobe/NetProbeFetch.h"

#include <cstdio>
#include <cstdlib>

namespace netprobe {

namespace {

using legacy::ScriptAtom;
using legacy::ScriptObject;

ScriptAtom argumentValue(legacy::ScriptHeap& heap, const std::string& text)
{
    if (text == "true" || text == "false")
        return ScriptAtom::boolean(text == "true");
    if (text == "null")
        return ScriptAtom::null();
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (!text.empty() && end == text.c_str() + text.size())
        return heap.number(number);
    return heap.string(text);
}

std::string describe(const ScriptAtom& value, legacy::ScriptHeap& heap, int depth = 0)
{
    const legacy::ConversionRules rules = heap.rules();
    ScriptObject* object = value.objectValue();
    if (value.isString())
        return "\"" + std::string(value.stringValue()) + "\"";
    if (!object)
        return legacy::atomToCString(value, rules);
    if (depth > 8)
        return "...";
    std::string out;
    if (object->kind() == ScriptObject::kArrayKind) {
        const double length = legacy::atomToNumber(object->getMember("length"), rules);
        for (int i = 0; i < length && i < 1000; ++i)
            out += (i ? "," : "") + describe(object->getMember(std::to_string(i)), heap, depth + 1);
        return "[" + out + "]";
    }
    legacy::ScriptVariableIterator slots(*object);
    while (const legacy::ScriptVariable* slot = slots.next()) {
        if (slot->isEmpty())
            continue;
        out += (out.empty() ? "" : ",") + legacy::atomToCString(slot->nameAtom(), rules) + "=" + describe(slot->value.plain(), heap, depth + 1);
    }
    return "{" + out + "}";
}

class Printer final : public coreplayer::RemotingResponseSink {
public:
    explicit Printer(legacy::ScriptHeap& heap) : m_heap(heap) { }
    bool header(const std::string& name, const ScriptAtom& value) override
    {
        std::printf("header %s %s\n", name.c_str(), describe(value, m_heap).c_str());
        ++parts;
        return true;
    }
    void body(const std::string& target, const std::string&, const ScriptAtom& value) override
    {
        std::printf("body %s %s\n", target.c_str(), describe(value, m_heap).c_str());
        ++parts;
    }
    void status(const std::string& code, const std::string&) override
    {
        std::printf("status %s\n", code.c_str());
        ++parts;
    }
    int parts = 0;

private:
    legacy::ScriptHeap& m_heap;
};

} // namespace

int probeRemoting(const std::string& url, const std::string& method, const std::vector<std::string>& args)
{
    legacy::ScriptHeap heap;
    ScriptObject* arguments = heap.makeArray();
    legacy::ScriptObjectRoot hold(arguments);
    for (const std::string& arg : args)
        arguments->pushElement(argumentValue(heap, arg));
    legacy::Amf0Writer out(heap, true);
    ScriptAtom value = ScriptAtom::object(arguments);
    out.writeTopValue(value);
    const std::vector<uint8_t> envelope = coreplayer::writeRemotingEnvelope(0, {}, {{method, "/1", out.stream().bytes()}});
    std::string response;
    if (postRemoting(url, std::string(envelope.begin(), envelope.end()), response) != 0)
        return 1;
    Printer printer(heap);
    coreplayer::readRemotingResponse(reinterpret_cast<const uint8_t*>(response.data()), response.size(), 0, heap, printer);
    if (printer.parts == 0)
        std::printf("no response\n");
    std::fflush(stdout);
    return printer.parts ? 0 : 1;
}

} // namespace netprobe
