// tlmcapturejson CAPTURE: the bytes a player sent to the test tool, as the
// tool saved them (tlmtool.py --raw), read with the connection's own AMF3
// reader and printed one top-level value a line as the JSON the tool prints
// for it (tlmtool.py's mapping: an object is {"class": name, member: value,
// ...}, an array with named entries {"dense": [...], "associative": {...}},
// else its dense list; a date {"date": ms}, a byte array {"bytes": hex}, a
// dictionary a list of [key, value]; NaN and the infinities as text).
// Strings and traits are shared by the whole stream, objects by one value,
// as the player writes them. Exit 1 when the bytes do not read to the end.

#include "services/telemetry/amf3/Amf3Array.h"
#include "services/telemetry/amf3/Amf3ByteArray.h"
#include "services/telemetry/amf3/Amf3Dictionary.h"
#include "services/telemetry/amf3/Amf3Kinds.h"
#include "services/telemetry/amf3/Amf3Object.h"
#include "services/telemetry/amf3/Amf3Reader.h"
#include "services/telemetry/amf3/Amf3Tables.h"
#include "services/telemetry/amf3/Amf3Traits.h"
#include "services/telemetry/amf3/Amf3Value.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using namespace services::telemetry;

namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    // The bytes are read as unsigned; as signed chars, those from 0x80 up could be negative and
    // would be taken for control characters.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string number(double d)
{
    // JSON has no notation for NaN or the infinities, so they are written as quoted text.
    if (std::isnan(d))
        return "\"nan\"";
    if (std::isinf(d))
        return d > 0 ? "\"inf\"" : "\"-inf\"";
    char text[32];
    // Seventeen significant digits let a double be read back exactly, at the price of output such
    // as 0.10000000000000001 for 0.1. A whole number such as 5 prints without a point and gets its
    // ".0" below, while 1e+300 is left as it is.
    std::snprintf(text, sizeof text, "%.17g", d);
    std::string out = text;
    // A double stays a double when read back as JSON.
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out;
}

// Writes two lowercase digits per byte, high half first: the byte 0xa5 becomes "a5". No bytes give
// an empty string.
std::string hexOf(const uint8_t* bytes, size_t size)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The parts must already be finished JSON; nothing is escaped here. No parts give just the two
// brackets.
std::string joined(const std::vector<std::string>& parts, char open, char close)
{
    std::string out(1, open);
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? ", " : "") + parts[i];
    return out + close;
}

// Declared ahead because arrays and objects print their elements through json(), which in turn
// calls their printers.
std::string json(const Amf3Value& value);

// Doubles go through number() to keep their decimal point and to handle NaN; the integer vectors
// print plain digits.
template<class Vector>
std::string scalars(Vector* vector)
{
    std::vector<std::string> parts;
    for (uint32_t i = 0; i < vector->count(); ++i) {
        if constexpr (std::is_same_v<Vector, Amf3DoubleVector>)
            parts.push_back(number(vector->at(i)));
        else
            parts.push_back(std::to_string(vector->at(i)));
    }
    return joined(parts, '[', ']');
}

std::string array(Amf3Array* array)
{
    std::vector<std::string> associative;
    while (const std::string* key = array->nextKey()) {
        // The key is copied into its quoted form before the value is read, so the pointer from
        // nextKey() is not needed after that.
        const std::string name = quoted(*key);
        Amf3Value v;
        array->readAssociativeValue(v);
        associative.push_back(name + ": " + json(v));
    }
    std::vector<std::string> dense;
    // The read position belongs to the array and not to this function, so it is set to the start
    // before the dense values are read and put back afterwards.
    array->rewindDense();
    Amf3Value v;
    while (array->readDense(v))
        dense.push_back(json(v));
    array->rewindDense();
    // An array without named entries prints as a plain list, and an empty one as []. With the
    // dense value 1 and a named entry a of 2 it prints {"dense": [1], "associative": {"a": 2}}.
    if (associative.empty())
        return joined(dense, '[', ']');
    return "{\"dense\": " + joined(dense, '[', ']') + ", \"associative\": " + joined(associative, '{', '}') + "}";
}

std::string object(Amf3Object* object)
{
    const Amf3Traits* traits = object->traits();
    std::vector<std::string> members{"\"class\": " + quoted(traits->className())};
    // Member values are available only from an anonymous object; an object of another type prints
    // its class name alone. Sealed members come first, named by the traits, then the dynamic ones,
    // which carry their own names.
    if (auto* anonymous = dynamic_cast<Amf3AnonymousObject*>(object)) {
        for (uint32_t i = 0; i < traits->memberCount(); ++i)
            members.push_back(quoted(*traits->memberName(i)) + ": " + json(anonymous->sealedValue(i)));
        for (uint32_t i = 0; i < anonymous->dynamicCount(); ++i)
            members.push_back(quoted(anonymous->dynamicName(i)) + ": " + json(anonymous->dynamicValue(i)));
    }
    return joined(members, '{', '}');
}

std::string json(const Amf3Value& value)
{
    switch (value.kind()) {
    // The three kinds without a value all print as null, so the output no longer tells undefined
    // from null.
    case amf3::kNone:
    case amf3::kUndefined:
    case amf3::kNull:
        return "null";
    case amf3::kTrue:
        return "true";
    case amf3::kFalse:
        return "false";
    case amf3::kInteger:
        return std::to_string(value.asInt());
    case amf3::kDouble:
        return number(value.asDouble());
    case amf3::kString:
        return quoted(value.asString());
    case amf3::kXml:
    case amf3::kXmlDocument:
        return quoted(value.asXml()->text());
    case amf3::kDate:
        return "{\"date\": " + number(value.asDate()->milliseconds()) + "}";
    case amf3::kByteArray: {
        Amf3ByteArray* bytes = value.asByteArray();
        return "{\"bytes\": \"" + hexOf(bytes->data(), bytes->size()) + "\"}";
    }
    case amf3::kIntVector:
        return scalars(value.asIntVector());
    case amf3::kUintVector:
        return scalars(value.asUintVector());
    case amf3::kDoubleVector:
        return scalars(value.asDoubleVector());
    case amf3::kObjectVector: {
        Amf3ObjectVector* vector = value.asObjectVector();
        std::vector<std::string> parts;
        for (uint32_t i = 0; i < vector->count(); ++i)
            parts.push_back(json((*vector)[i]));
        return joined(parts, '[', ']');
    }
    case amf3::kArray:
        return array(value.asArray());
    // The keys are AMF3 values themselves, possibly objects, which JSON does not allow as member
    // names. Hence the list of pairs.
    case amf3::kDictionary: {
        std::vector<std::string> entries;
        value.asDictionary()->forEach([&](const Amf3Value& key, const Amf3Value& v) {
            entries.push_back("[" + json(key) + ", " + json(v) + "]");
        });
        return joined(entries, '[', ']');
    }
    case amf3::kObject:
        return object(value.asObject());
    // A kind not handled above still yields a valid JSON string, so the rest of the line stays
    // readable.
    default:
        return "\"?\"";
    }
}

} // namespace

// Exit code 2 stands for a wrong call or an unreadable file, 1 for bytes that stop making sense,
// and 0 for a capture read to its end. An empty file prints nothing and gives 0.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tlmcapturejson CAPTURE\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    // A file that cannot be opened leaves the stream failed without having reached its end, which
    // is the case caught here.
    if (!in && !in.eof()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    Amf3OwnedContext context;
    auto* stream = new Amf3ByteArray(&context);
    // This reference is held until the release() after the loop, which the path through the break
    // reaches too.
    stream->retain();
    stream->write(bytes.data(), bytes.size());
    stream->setReadPosition(0);
    int status = 0;
    while (stream->available() > 0) {
        // Object references count from the start of each top-level value, so only that table is
        // emptied. The strings and traits must stay, because later values may refer to ones sent
        // earlier.
        context.readerTables->clearObjects();
        Amf3Value value;
        if (!stream->readValue(value)) {
            // The position is the total less what is still unread: 100 bytes with 30 left gives
            // 70. It marks where the reader stopped, not where the bad value began.
            std::fprintf(stderr, "bad AMF3 at byte %zu of %zu (error %d)\n", bytes.size() - stream->available(), bytes.size(),
                         int(stream->error()));
            status = 1;
            // Where the next value would start is unknown after an error, so reading ends; the
            // lines already printed stand.
            break;
        }
        std::printf("%s\n", json(value).c_str());
    }
    stream->release();
    return status;
}
