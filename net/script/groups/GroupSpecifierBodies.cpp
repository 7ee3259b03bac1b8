// The compiled bodies of GroupSpecifier: the option encoders, the address
// encoders and the specifier's text. Hexadecimal pieces are built as ASCII
// and become script strings where they meet script values.

#include "net/script/groups/GroupspecNatives.h"   // before the class header, which uses these types
#include "net/script/sockets/NetVersionRules.h"
#include "scriptblocks/player/classes/GroupSpecifier.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/objects/OxmObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"
#include "vm/exec/script/ScriptTry.h"

#include <cmath>
#include <string>

namespace qorex::scriptblocks::player {

namespace {

using Spec = classes::GroupSpecifier;

constinit script::Literal kExec {"exec"};
constinit script::Literal kMatch {"match"};
constinit script::Literal kInvalidAddress {"Invalid address"};
constinit script::Literal kEmptyName {"Name can not be empty"};
// Serves both as the message of errors raised without text and as the stored text of a cleared
// option, and join starts from it too. A change here would reach the specifier text as well as the
// errors.
constinit script::Literal kNoMessage {""};

// Option ids.
constexpr uint32_t kRouting = 0x00;
constexpr uint32_t kMulticast = 0x01;
constexpr uint32_t kObjectReplication = 0x02;
constexpr uint32_t kPosting = 0x03;
constexpr uint32_t kPublishHash = 0x05;
constexpr uint32_t kPostingHash = 0x07;
constexpr uint32_t kIPMulticastAddress = 0x0a;
constexpr uint32_t kBootstrapPeer = 0x0b;
constexpr uint32_t kServerChannel = 0x0c;
constexpr uint32_t kPeerToPeerDisabled = 0x0d;
constexpr uint32_t kName = 0x0e;
constexpr uint32_t kPublishAuthorization = 0x15;
constexpr uint32_t kPostingAuthorization = 0x17;
constexpr uint32_t kMemberUpdates = 0x1b;
constexpr uint32_t kMinimumVersion = 0x7f;

constexpr int32_t kVersionOptionFrom = 2;   // lower versions write no 0x7f option
// The length makeUnique asks of GetCryptoRandomString.
constexpr uint32_t kRandomNameBytes = 32;
constexpr size_t kAddressDigits = 32;       // an IPv6 address in hexadecimal digits

// new cls(message), thrown: the errors the encoders raise carry a message, not an id.
[[noreturn]] void throwNew(script::Env env, BuiltinClassId cls, const script::Literal& message)
{
    // The error is built by running the class's constructor as script code would, so script catch
    // clauses can match it by class, as the one in multicastAddressOption does.
    Atom error = script::construct(env, env.toplevel()->getBuiltinClass(cls)->atom(),
                                   {script::toAtom(env, script::literal(env, message))});
    // throwAtom must not come back: this function is [[noreturn]] and its callers carry on as if
    // the bad value were gone. hexByteText, for one, would index past its digit table.
    CoreErrors::of(env.core()).throwAtom(error);
}

// Meant for the hexadecimal pieces and fixed markers built here, whose characters each fit one
// Latin-1 byte. Text from script that may hold other characters goes through utf8Bytes and
// hexOfBytes instead.
String* ascii(script::Env env, const std::string& text)
{
    return CoreStrings::of(env.core()).newStringLatin1(text.data(), int32_t(text.size()));
}

// Script concatenation of strings: a null operand reads "null".
String* join(script::Env env, std::initializer_list<String*> parts)
{
    // Parts are appended strictly in the order given, and that order is the layout of the
    // specifier. Because a null part turns into the word "null", the fields joined here have to
    // hold a string before any text is built.
    String* out = script::literal(env, kNoMessage);
    for (String* part : parts)
        out = String::concat(env.core(), out, script::toString(env, script::toAtom(env, part)));
    return out;
}

// Two lower-case digits for one byte, with the leading zero kept: 7 gives "07". Anything above 255
// raises a RangeError, and the address encoders lean on this as their range check for IPv4 parts
// and for the high byte of a port.
std::string hexByteText(script::Env env, uint32_t b)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    if (b > 0xff)
        throwNew(env, BuiltinClassId::RangeError, kNoMessage);
    return {kDigits[b >> 4], kDigits[b & 0x0f]};
}

// hexByte of a number as script code passes one to a uint parameter.
std::string hexByteOf(script::Env env, double value)
{
    return hexByteText(env, script::toUint32(env, script::toAtom(env, value)));
}

// The high and the low byte of a port: the integer part of port / 256, then port & 0xff.
std::string portBytes(script::Env env, double port)
{
    // Only the low byte is masked. The high byte goes through hexByteOf unmasked, so a port that
    // is too large fails there: 1935 gives 7 and 0x8f, hence "078f", while 65536 gives a high part
    // of 256 and a RangeError.
    const int32_t low = script::toInt32(env, script::toAtom(env, port)) & 0xff;
    return hexByteOf(env, std::trunc(port / 256)) + hexByteText(env, uint32_t(low));
}

// Variable-length number: seven bits to a byte, most significant group first, with 0x80 set on
// every byte except the last. 300 is 2 * 128 + 44, so the loop first writes "2c", then puts "82"
// in front, giving "822c".
std::string vluText(script::Env env, uint32_t n)
{
    std::string text;
    // A do-while, so that zero still yields one byte, "00".
    do {
        // The text is empty only on the first pass, which handles the lowest seven bits. That byte
        // is the last one of the result and the only one without the continuation bit.
        text = hexByteText(env, (n & 0x7f) + (text.empty() ? 0 : 0x80)) + text;
        n >>= 7;
    } while (n != 0);
    return text;
}

// One option is length, id, value, all in hexadecimal. The length counts the bytes of id and value
// together but not itself: id 0x0e with value "6162" has the body "0e6162", three bytes, and
// becomes "030e6162". The value is taken as it stands, so callers must supply pairs of hexadecimal
// digits.
String* option(script::Env env, uint32_t id, String* value)
{
    String* body = String::concat(env.core(), ascii(env, vluText(env, id)), script::toString(env, script::toAtom(env, value)));
    // Two digits make one byte, hence the halving. The length is itself a variable-length number,
    // so a body of 128 bytes or more gets a prefix longer than one byte.
    return String::concat(env.core(), ascii(env, vluText(env, uint32_t(body->length() / 2))), body);
}

// A flag carries no data: the presence of its id in the specifier is the whole message.
String* flagOption(script::Env env, uint32_t id) { return option(env, id, script::literal(env, kNoMessage)); }

// The bytes carry no length prefix, and the position is left at the end of the text. saltedDigest
// relies on that to append after the salt; code that wants to read from the start has to rewind
// first.
ByteArrayObject* utf8Bytes(script::Env env, String* text)
{
    auto* bytes = ByteArrayObject::create(env.toplevel()->getBuiltinClass(BuiltinClassId::ByteArray));
    bytes->writeUTFBytes(text);
    return bytes;
}

// Converts the whole buffer whatever the current position is, and leaves that position alone. Null
// raises a TypeError; any other object is cast without a check, so it must be a ByteArray.
String* hexOfBytes(script::Env env, OxmObject* bytes)
{
    if (!bytes)
        env.toplevel()->throwTypeError(kNullReference);
    const ByteArrayBuffer& buffer = static_cast<ByteArrayObject*>(bytes)->array()->buffer();
    std::string text;
    text.reserve(size_t(buffer.getLength()) * 2);
    for (uint32_t i = 0; i < buffer.getLength(); ++i)
        text += hexByteText(env, buffer.getData()[i]);
    return ascii(env, text);
}

// The digest and the random string are methods of the GroupSpecifier class object, so helpers
// without a class argument fetch it here. The cast requires that the environment's toplevel is a
// PlayerToplevel.
GroupspecClass* specClass(script::Env env)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    return static_cast<GroupspecClass*>(top->playerClass(Spec::id));
}

// With a salt, the result is the salt in hexadecimal followed by the digest of salt bytes and then
// data bytes. The salt stays readable in front, so the digest can be computed again from the same
// data. A null or empty salt gives the digest alone.
String* saltedDigest(script::Env env, String* salt, OxmObject* bytes)
{
    GroupspecClass* cls = specClass(env);
    if (!salt || salt->isEmpty())
        return cls->calcSHA256Digest(bytes);
    ByteArrayObject* salted = utf8Bytes(env, salt);
    // Has to be taken before the data is appended to the same array, or the data itself would end
    // up in the readable prefix.
    String* saltHex = hexOfBytes(env, salted);
    // A length of 0 means everything from the offset on, as ByteArray.writeBytes defines it.
    salted->writeBytes(static_cast<ByteArrayObject*>(bytes), 0, 0);
    salted->set_position(0);
    return String::concat(env.core(), saltHex, cls->calcSHA256Digest(salted));
}

// Has no special case for an empty password: it yields an option with just the id, for example
// "0115" for kPublishAuthorization. setPassword differs, as it clears its fields then.
String* authorizationOption(script::Env env, uint32_t id, String* password)
{
    return option(env, id, hexOfBytes(env, utf8Bytes(env, password)));
}

bool isNullish(Atom value) { return isNullOrUndefinedAtom(value); }

// The match of 'pattern' in 'text' (RegExp exec), or null.
Atom execPattern(script::Env env, const char* pattern, Atom text)
{
    Atom re = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::RegExp)->atom(),
                                {script::toAtom(env, CoreStrings::of(env.core()).newStringLatin1(pattern))});
    return script::callProperty(env, re, kExec, {text});
}

std::string ipv4Hex(script::Env env, String* address, Atom port)
{
    const bool portInText = isNullish(port);
    static constexpr const char* kWithPort[] = {R"(\[(\d+)\.(\d+)\.(\d+)\.(\d+)\]:(\d+))", R"((\d+)\.(\d+)\.(\d+)\.(\d+):(\d+))"};
    static constexpr const char* kWithoutPort[] = {R"(\[(\d+)\.(\d+)\.(\d+)\.(\d+)\])", R"((\d+)\.(\d+)\.(\d+)\.(\d+))"};
    const char* const* patterns = portInText ? kWithPort : kWithoutPort;
    Atom text = script::toAtom(env, address);
    // The bracketed form is tried first, then the bare one. Both patterns of a pair number their
    // groups alike, so the code below need not know which of them matched.
    Atom found = execPattern(env, patterns[0], text);
    if (isNullish(found))
        found = execPattern(env, patterns[1], text);
    if (isNullish(found))
        throwNew(env, BuiltinClassId::ArgumentError, kInvalidAddress);
    auto* match = atomPointer<OxmObject>(found);
    std::string hex;
    // Group 0 is the whole match, so the address parts are groups 1 to 4 and the port, where the
    // pattern has one, is group 5. A part such as 256 matches the pattern but fails in hexByteText
    // with a RangeError.
    for (uint32_t group = 1; group <= 4; ++group)
        hex += hexByteText(env, script::toUint32(env, match->getUintProperty(group)));
    const double p = portInText ? script::toNumber(env, match->getUintProperty(5)) : double(script::toInt32(env, port));
    return hex + portBytes(env, p);
}

bool equalsText(String* s, const char* text) { return String::equalsLatin1(s, text, int32_t(std::char_traits<char>::length(text))); }

// Thirty-two digits of address followed by four of port. The address is cut into tokens; groups
// before "::" collect in head, those after it in tail, and zeros fill the gap. "[ff02::1]:1935"
// leaves "ff02" in head and "0001" in tail, so 24 zeros go between them and "078f" ends the text.
std::string ipv6Hex(script::Env env, Atom address, Atom port)
{
    // The order of the alternatives matters: "::" comes before the single colon, which would
    // otherwise match it twice, and a dotted IPv4 part comes before the hexadecimal run, which
    // would take its first number. The "g" flag makes match return all tokens instead of the first
    // with its groups.
    Atom re = script::construct(env, env.toplevel()->getBuiltinClass(BuiltinClassId::RegExp)->atom(),
                                {script::toAtom(env, CoreStrings::of(env.core()).newStringLatin1(
                                     R"((::)|([:\[\]])|(\d+\.\d+\.\d+\.\d+)|([0-9a-fA-F]+))")),
                                 script::toAtom(env, CoreStrings::of(env.core()).newStringLatin1("g"))});
    Atom tokens = script::callProperty(env, address, kMatch, {re});
    if (isNullish(tokens) || !isObjectAtom(tokens) || atomPointer<OxmObject>(tokens)->getLengthProperty() == 0)
        throwNew(env, BuiltinClassId::ArgumentError, kNoMessage);
    auto* list = atomPointer<OxmObject>(tokens);
    std::string head, tail;
    // closed means the address part is over, after "]" or after a dotted IPv4 part. The loop tests
    // it before the number branches because a port such as "1935" would also pass for a
    // hexadecimal group.
    bool sawDoubleColon = false, sawColon = false, closed = false;
    const uint32_t count = list->getLengthProperty();
    for (uint32_t i = 0; i < count; ++i) {
        Atom tokenAtom = list->getUintProperty(i);
        String* token = script::toString(env, tokenAtom);
        if (equalsText(token, "]")) {
            closed = true;
        } else if (equalsText(token, "::")) {
            // A second "::" would leave it open how many zeros belong to each gap.
            if (sawDoubleColon)
                throwNew(env, BuiltinClassId::RangeError, kNoMessage);
            sawDoubleColon = sawColon = true;
        } else if (equalsText(token, ":")) {
            sawColon = true;
        } else if (equalsText(token, "[")) {
        } else if (closed) {
            // The port may come from the argument or from the text, not both. An argument of 0
            // counts as absent here, so a port in the text replaces it.
            if (script::toBoolean(env, port))
                throwNew(env, BuiltinClassId::ArgumentError, kNoMessage);
            // Kept as the token's text and converted further down, so its digits are read as
            // decimal, unlike those of the address groups.
            port = tokenAtom;
        } else if (String::indexOfLatin1(token, ".", 1, 0, token->length()) >= 0) {
            // A dotted part fills the last four bytes, so it needs either "::" before it or
            // exactly six full groups, which are 24 digits. The colon test also turns away plain
            // IPv4 text, and multicastAddressOption depends on that to fall back to ipv4Hex.
            if (!sawColon || !(sawDoubleColon || head.size() == 24))
                throwNew(env, BuiltinClassId::ArgumentError, kNoMessage);
            int32_t start = 0;
            for (int part = 0; part < 4; ++part) {
                int32_t dot = String::indexOfLatin1(token, ".", 1, start, token->length());
                // The fourth number has no dot after it, so it runs to the end of the token.
                const int32_t end = dot < 0 ? token->length() : dot;
                String* digits = String::makeSubstr(env.core(), token, start, end - start);
                tail += hexByteText(env, script::toUint32(env, script::toAtom(env, digits)));
                start = end + 1;
            }
            closed = true;
        } else {
            const int32_t v = script::toInt32(env, script::toAtom(env, env.toplevel()->parseInt(token, 16)));
            if (v > 0xffff)
                throwNew(env, BuiltinClassId::RangeError, kNoMessage);
            // Each group adds four digits, short ones padded on the left: "1" becomes "0001" and
            // "2001" splits into "20" and "01".
            std::string& to = sawDoubleColon ? tail : head;
            to += hexByteOf(env, std::trunc(double(v) / 256)) + hexByteText(env, uint32_t(v & 0xff));
        }
    }
    // A bare run of hexadecimal digits gets this far without an error, and is not an address
    // without a colon.
    if (!sawColon)
        throwNew(env, BuiltinClassId::ArgumentError, kNoMessage);
    // Must stay ahead of the padding: the sizes are unsigned, so with more than 32 digits the
    // subtraction below would wrap to a huge count.
    if (head.size() + tail.size() > kAddressDigits)
        throwNew(env, BuiltinClassId::RangeError, kNoMessage);
    head.append(kAddressDigits - tail.size() - head.size(), '0');
    // By now a port found in the text has replaced the argument, so this fails only when neither
    // supplied one. An explicit 0 passes.
    if (isNullish(port))
        throwNew(env, BuiltinClassId::ArgumentError, kNoMessage);
    const int32_t p = script::toInt32(env, port);
    // The cast to unsigned lets one comparison refuse negative ports along with those above 65535.
    if (uint32_t(p) > 0xffff)
        throwNew(env, BuiltinClassId::RangeError, kNoMessage);
    return head + tail + portBytes(env, double(p));
}

String* multicastAddressOption(script::Env env, String* address, Atom port, String* source)
{
    std::string value;
    bool ipv6 = false;
    // IPv6 is tried first, and a script Error from it only means that the text is read again as
    // IPv4. For text that fits neither, the caller therefore sees the error of ipv4Hex. value and
    // ipv6 change only if ipv6Hex returns.
    script::tryCatch(
        env, [&] {
            value = ipv6Hex(env, script::toAtom(env, address), port);
            ipv6 = true;
        },
        {script::CatchClause(BuiltinClassId::Error, [](Atom) { })});
    if (!ipv6)
        value = ipv4Hex(env, address, port);
    if (source && !source->isEmpty()) {
        Atom zero = script::toAtom(env, int32_t(0));
        // The source has to be of the same family as the address, and its errors are not caught.
        // Port zero is passed because both encoders need one: it is not null, so ipv4Hex does not
        // look for a port in the text, and ipv6Hex accepts it.
        const std::string sourceHex = ipv6 ? ipv6Hex(env, script::toAtom(env, source), zero) : ipv4Hex(env, source, zero);
        // Drops the four port digits that both encoders put at the end.
        value += sourceHex.substr(0, sourceHex.size() - 4);
    }
    return option(env, kIPMulticastAddress, ascii(env, value));
}

// The flag options: the field a property keeps its option text in.
struct Flag {
    String* (*get)(OxmObject*);
    void (*set)(OxmObject*, String*);
};

constexpr Flag kRoutingFlag {GroupSpecifierSlots::get_m_routing, GroupSpecifierSlots::set_m_routing};
constexpr Flag kMulticastFlag {GroupSpecifierSlots::get_m_multicast, GroupSpecifierSlots::set_m_multicast};
constexpr Flag kReplicationFlag {GroupSpecifierSlots::get_m_objectReplication, GroupSpecifierSlots::set_m_objectReplication};
constexpr Flag kPostingFlag {GroupSpecifierSlots::get_m_posting, GroupSpecifierSlots::set_m_posting};
constexpr Flag kServerChannelFlag {GroupSpecifierSlots::get_m_openServerChannel, GroupSpecifierSlots::set_m_openServerChannel};
constexpr Flag kPeerToPeerFlag {GroupSpecifierSlots::get_m_disablePeerToPeer, GroupSpecifierSlots::set_m_disablePeerToPeer};
constexpr Flag kMemberUpdatesFlag {GroupSpecifierSlots::get_m_ipMulticastMemberUpdates, GroupSpecifierSlots::set_m_ipMulticastMemberUpdates};

// There is no separate boolean: the stored option text is the state, and null or empty text reads
// as false.
bool readFlag(OxmObject* self, const Flag& flag)
{
    String* text = flag.get(self);
    return text && !text->isEmpty();
}

void writeFlag(script::Env env, OxmObject* self, const Flag& flag, uint32_t id, bool value)
{
    flag.set(self, value ? flagOption(env, id) : script::literal(env, kNoMessage));
}

// setPublishPassword and setPostingPassword: the authorization and the salted hash.
void setPassword(script::Env env, OxmObject* self, String* password, String* salt, uint32_t authorizationId,
                 uint32_t hashId, void (*setAuthorization)(OxmObject*, String*), void (*setHash)(OxmObject*, String*))
{
    if (!password || password->isEmpty()) {
        setAuthorization(self, script::literal(env, kNoMessage));
        setHash(self, script::literal(env, kNoMessage));
        return;
    }
    // One array serves both fields. hexOfBytes leaves the position where it is, so the rewind
    // below still holds when the bytes go to the digest.
    ByteArrayObject* bytes = utf8Bytes(env, password);
    bytes->set_position(0);
    // The two options part ways later: this one, with the password itself in hexadecimal, is
    // returned by authorizations, while the hash goes into groupspecWithoutAuthorizations.
    setAuthorization(self, option(env, authorizationId, hexOfBytes(env, bytes)));
    setHash(self, option(env, hashId, saltedDigest(env, salt, bytes)));
}

// Calls the setter by its method id on the object, the way script would, rather than calling the
// body in this file directly.
void callSetter(script::Env env, OxmObject* self, uint32_t setter, Atom value) { script::callMethod(env, self, setter, {value}); }

String* callText(script::Env env, OxmObject* self, uint32_t method)
{
    return script::coerceString(env, script::callMethod(env, self, method));
}

} // namespace

// Brings every text field to a defined string, since a field left null would appear as "null" in
// the specifier. The name is the one required option; a null or empty name raises an ArgumentError
// after the base is constructed.
void GroupSpecifierBodies::instanceInit(script::Env env, GroupspecObject* self, String* name)
{
    coreplayer::eventbodies::constructBase(env, self, {});
    if (!name || name->isEmpty())
        throwNew(env, BuiltinClassId::ArgumentError, kEmptyName);
    GroupSpecifierSlots::set_m_tag(self, option(env, kName, hexOfBytes(env, utf8Bytes(env, name))));
    GroupSpecifierSlots::set_m_unique(self, script::literal(env, kNoMessage));
    Atom no = script::toAtom(env, false);
    callSetter(env, self, Spec::set_routingEnabled, no);
    callSetter(env, self, Spec::set_multicastEnabled, no);
    callSetter(env, self, Spec::set_objectReplicationEnabled, no);
    callSetter(env, self, Spec::set_postingEnabled, no);
    // A null password takes the clearing branch of setPassword, which fills the authorization and
    // the hash field together.
    script::callMethod(env, self, Spec::setPublishPassword, {kNullObjectAtom, kNullObjectAtom});
    script::callMethod(env, self, Spec::setPostingPassword, {kNullObjectAtom, kNullObjectAtom});
    script::callMethod(env, self, Spec::clearIPMulticastAddresses);
    script::callMethod(env, self, Spec::clearBootstrapPeers);
    callSetter(env, self, Spec::set_serverChannelEnabled, no);
    callSetter(env, self, Spec::set_peerToPeerDisabled, no);
    callSetter(env, self, Spec::set_ipMulticastMemberUpdatesEnabled, no);
    // Written straight to the field, unlike the settings above. The object's version decides
    // whether the specifier starts with a version option, as only 2 and higher write one.
    GroupSpecifierSlots::set_m_minGroupspecVersion(self, coreplayer::versions::groupsAskForVersion2(self->get_qvxVersion()) ? 2 : 1);
}

bool GroupSpecifierBodies::get_routingEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kRoutingFlag); }
void GroupSpecifierBodies::set_routingEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kRoutingFlag, kRouting, value); }
bool GroupSpecifierBodies::get_multicastEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kMulticastFlag); }
void GroupSpecifierBodies::set_multicastEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kMulticastFlag, kMulticast, value); }
bool GroupSpecifierBodies::get_objectReplicationEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kReplicationFlag); }
void GroupSpecifierBodies::set_objectReplicationEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kReplicationFlag, kObjectReplication, value); }
bool GroupSpecifierBodies::get_postingEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kPostingFlag); }
void GroupSpecifierBodies::set_postingEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kPostingFlag, kPosting, value); }
bool GroupSpecifierBodies::get_serverChannelEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kServerChannelFlag); }
void GroupSpecifierBodies::set_serverChannelEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kServerChannelFlag, kServerChannel, value); }
bool GroupSpecifierBodies::get_peerToPeerDisabled(script::Env, GroupspecObject* self) { return readFlag(self, kPeerToPeerFlag); }
void GroupSpecifierBodies::set_peerToPeerDisabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kPeerToPeerFlag, kPeerToPeerDisabled, value); }
bool GroupSpecifierBodies::get_ipMulticastMemberUpdatesEnabled(script::Env, GroupspecObject* self) { return readFlag(self, kMemberUpdatesFlag); }
void GroupSpecifierBodies::set_ipMulticastMemberUpdatesEnabled(script::Env env, GroupspecObject* self, bool value) { writeFlag(env, self, kMemberUpdatesFlag, kMemberUpdates, value); }

// Values below 1 are raised to 1. There is no upper bound here, not even the one
// static_get_maxSupportedGroupspecVersion reports.
void GroupSpecifierBodies::set_minGroupspecVersion(script::Env, GroupspecObject* self, int32_t value)
{
    GroupSpecifierSlots::set_m_minGroupspecVersion(self, value < 1 ? 1 : value);
}

// Shares its constant with the threshold for writing the version option, so changing that constant
// alters both.
int32_t GroupSpecifierBodies::static_get_maxSupportedGroupspecVersion(script::Env, GroupspecClass*) { return kVersionOptionFrom; }

// Adds a second option with the same id as the group's name, kept in a field of its own so that
// the name stays intact. Calling it again replaces the random text rather than adding to it.
void GroupSpecifierBodies::makeUnique(script::Env env, GroupspecObject* self)
{
    GroupSpecifierSlots::set_m_unique(self, option(env, kName, specClass(env)->GetCryptoRandomString(kRandomNameBytes)));
}

void GroupSpecifierBodies::setPublishPassword(script::Env env, GroupspecObject* self, String* password, String* salt)
{
    setPassword(env, self, password, salt, kPublishAuthorization, kPublishHash, GroupSpecifierSlots::set_m_publishAuth,
                GroupSpecifierSlots::set_m_publishAuthHash);
}

void GroupSpecifierBodies::setPostingPassword(script::Env env, GroupspecObject* self, String* password, String* salt)
{
    setPassword(env, self, password, salt, kPostingAuthorization, kPostingHash, GroupSpecifierSlots::set_m_postingAuth,
                GroupSpecifierSlots::set_m_postingAuthHash);
}

// Appends to the peers already stored, with no check for duplicates. The ID goes in unconverted,
// so it must already be hexadecimal.
void GroupSpecifierBodies::addBootstrapPeer(script::Env env, GroupspecObject* self, String* peerID)
{
    GroupSpecifierSlots::set_m_bootstrapPeers(self, join(env, {GroupSpecifierSlots::get_m_bootstrapPeers(self), option(env, kBootstrapPeer, peerID)}));
}

void GroupSpecifierBodies::clearBootstrapPeers(script::Env env, GroupspecObject* self)
{
    GroupSpecifierSlots::set_m_bootstrapPeers(self, script::literal(env, kNoMessage));
}

void GroupSpecifierBodies::addIPMulticastAddress(script::Env env, GroupspecObject* self, String* address, Atom port, String* source)
{
    // Encoded before the field is touched: if the address is refused, the list stays as it was.
    String* added = multicastAddressOption(env, address, port, source);
    GroupSpecifierSlots::set_m_ipMulticastAddresses(self, join(env, {GroupSpecifierSlots::get_m_ipMulticastAddresses(self), added}));
}

void GroupSpecifierBodies::clearIPMulticastAddresses(script::Env env, GroupspecObject* self)
{
    GroupSpecifierSlots::set_m_ipMulticastAddresses(self, script::literal(env, kNoMessage));
}

// Joins the stored options in a fixed order and encodes only the version here. Passwords appear as
// hashes at most; the passwords themselves come from authorizations.
String* GroupSpecifierBodies::groupspecWithoutAuthorizations(script::Env env, GroupspecObject* self)
{
    // Asked through the getter method, not read from the field. Version 2 gives the option
    // "027f02"; version 1 writes none.
    const int32_t version = script::toInt32(env, script::callMethod(env, self, Spec::get_minGroupspecVersion));
    String* versionOption = version >= kVersionOptionFrom ? option(env, kMinimumVersion, ascii(env, vluText(env, uint32_t(version))))
                                                          : script::literal(env, kNoMessage);
    using S = GroupSpecifierSlots;
    // The "00" cannot be mistaken for an option, whose length is at least 1 because it counts the
    // id. It separates the options before it from the multicast addresses and bootstrap peers of
    // groupspecExtras, so a new field has to be placed on the proper side.
    return join(env, {ascii(env, "G:"), versionOption, S::get_m_routing(self), S::get_m_multicast(self),
                      S::get_m_objectReplication(self), S::get_m_posting(self), S::get_m_publishAuthHash(self),
                      S::get_m_postingAuthHash(self), S::get_m_openServerChannel(self), S::get_m_disablePeerToPeer(self),
                      S::get_m_tag(self), S::get_m_unique(self), S::get_m_ipMulticastMemberUpdates(self), ascii(env, "00"),
                      groupspecExtras(env, self)});
}

// The authorizations go last, after the extras, so the text without them is an exact prefix of
// this one.
String* GroupSpecifierBodies::groupspecWithAuthorizations(script::Env env, GroupspecObject* self)
{
    return join(env, {callText(env, self, Spec::groupspecWithoutAuthorizations), callText(env, self, Spec::authorizations)});
}

String* GroupSpecifierBodies::authorizations(script::Env env, GroupspecObject* self)
{
    return join(env, {GroupSpecifierSlots::get_m_publishAuth(self), GroupSpecifierSlots::get_m_postingAuth(self)});
}

// The result includes the passwords set on the object, in plain hexadecimal. Where they must not
// appear, groupspecWithoutAuthorizations is the method to use.
String* GroupSpecifierBodies::toString(script::Env env, GroupspecObject* self)
{
    return callText(env, self, Spec::groupspecWithAuthorizations);
}

String* GroupSpecifierBodies::static_encodePostingAuthorization(script::Env env, GroupspecClass*, String* password)
{
    return authorizationOption(env, kPostingAuthorization, password);
}

String* GroupSpecifierBodies::static_encodePublishAuthorization(script::Env env, GroupspecClass*, String* password)
{
    return authorizationOption(env, kPublishAuthorization, password);
}

String* GroupSpecifierBodies::static_encodeBootstrapPeerIDSpec(script::Env env, GroupspecClass*, String* peerID)
{
    return option(env, kBootstrapPeer, peerID);
}

String* GroupSpecifierBodies::static_encodeIPMulticastAddressSpec(script::Env env, GroupspecClass*, String* address, Atom port, String* source)
{
    return multicastAddressOption(env, address, port, source);
}

// Addresses come before peers, whatever order they were added in; within each kind the order of
// adding is kept.
String* GroupSpecifierBodies::groupspecExtras(script::Env env, GroupspecObject* self)
{
    return join(env, {GroupSpecifierSlots::get_m_ipMulticastAddresses(self), GroupSpecifierSlots::get_m_bootstrapPeers(self)});
}

String* GroupSpecifierBodies::static_encodeIPMulticastAddress(script::Env env, GroupspecClass*, String* address, Atom port, String* source)
{
    return multicastAddressOption(env, address, port, source);
}

String* GroupSpecifierBodies::static_inet_ptohex4(script::Env env, GroupspecClass*, String* address, Atom port)
{
    return ascii(env, ipv4Hex(env, address, port));
}

// Takes the address as an untyped value and calls match on it as a script property, whereas
// static_inet_ptohex4 takes a String.
String* GroupSpecifierBodies::static_inet_ptohex6(script::Env env, GroupspecClass*, Atom address, Atom port)
{
    return ascii(env, ipv6Hex(env, address, port));
}

String* GroupSpecifierBodies::static_toOption(script::Env env, GroupspecClass*, uint32_t id, String* value) { return option(env, id, value); }

String* GroupSpecifierBodies::static_vlu(script::Env env, GroupspecClass*, uint32_t n) { return ascii(env, vluText(env, n)); }

String* GroupSpecifierBodies::static_hexByte(script::Env env, GroupspecClass*, uint32_t b) { return ascii(env, hexByteText(env, b)); }

String* GroupSpecifierBodies::static_byteArrayToHex(script::Env env, GroupspecClass*, OxmObject* bytes) { return hexOfBytes(env, bytes); }

OxmObject* GroupSpecifierBodies::static_stringToBytes(script::Env env, GroupspecClass*, String* s) { return utf8Bytes(env, s); }

String* GroupSpecifierBodies::static_SHA256(script::Env, GroupspecClass* self, OxmObject* bytes) { return self->calcSHA256Digest(bytes); }

String* GroupSpecifierBodies::static_SaltedSHA256(script::Env env, GroupspecClass*, String* salt, OxmObject* bytes)
{
    return saltedDigest(env, salt, bytes);
}

} // namespace qorex::scriptblocks::player
