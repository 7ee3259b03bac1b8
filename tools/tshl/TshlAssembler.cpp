/*
 * Turns shader assembly text into bytecode, one line at a time. assembleTshl strips comments and
 * passes what is left to assembleLine, which appends a program header, literal hex bytes or a
 * 24-byte instruction whose operands are encoded at fixed places. The helpers report bad input by
 * throwing LineError without a position; assembleTshl catches it, adds the line number and stops.
 * Numbers wider than a byte are stored low byte first.
 */
#include "tools/tshl/TshlAssembler.h"

#include "render/3d/tshl/TshlOpcodeTable.h"
#include "tools/tshl/TshlTextNames.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace tshltool {

namespace {

struct LineError {
    std::string reason;
};

std::string_view trim(std::string_view s)
{
    // isspace is undefined for negative values, so a char outside ASCII has to go through unsigned
    // char first.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Accepts decimal or 0x hex up to and including 'high'; a sign, trailing text or an empty string
// is an error. A bare "0x" is too short for the prefix test, so it is read as decimal and fails at
// the x.
uint32_t parseNumber(std::string_view s, uint32_t high, std::string_view what)
{
    s = trim(s);
    uint32_t value = 0;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc {} || end != s.data() + s.size() || value > high)
        throw LineError {"bad " + std::string(what) + " '" + std::string(s) + "'"};
    return value;
}

void appendHex(std::string_view text, std::vector<uint8_t>& out)
{
    // Holds the high digit of a byte until its low digit comes, or -1 between bytes. Spaces are
    // skipped even inside a byte, so "a 0 a1" gives A0 A1.
    int pending = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
        if (digit < 0)
            throw LineError {std::string("not a hex digit: '") + c + "'"};
        if (pending < 0) {
            pending = digit;
        } else {
            out.push_back(uint8_t(pending * 16 + digit));
            pending = -1;
        }
    }
    if (pending >= 0)
        throw LineError {"odd number of hex digits"};
}

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

struct Register {
    uint8_t type;
    uint32_t number;
};

// The first prefix in the table that matches wins, so a prefix that is the start of another has to
// come after it there. With no digits the number is 0; anything else after the prefix must parse
// as a number up to 65535.
Register parseRegister(std::string_view s)
{
    for (const RegisterPrefix& prefix : kRegisterPrefixes) {
        if (s.substr(0, prefix.name.size()) != prefix.name)
            continue;
        std::string_view digits = s.substr(prefix.name.size());
        return {prefix.type, digits.empty() ? 0 : parseNumber(digits, 0xFFFF, "register number")};
    }
    throw LineError {"unknown register '" + std::string(s) + "'"};
}

int componentIndex(char c)
{
    switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: throw LineError {std::string("unknown component '") + c + "'"};
    }
}

// One bit for each component, so order and repeats do not matter: "xz" gives 1 + 4 = 5.
uint8_t parseMask(std::string_view s)
{
    uint8_t mask = 0;
    for (char c : s)
        mask |= uint8_t(1u << componentIndex(c));
    return mask;
}

// Two bits for each of four places, the first place lowest. A short swizzle repeats its last
// component: "xy" is read as xyyy, 0 + 4 + 16 + 64 = 0x54.
uint8_t parseSwizzle(std::string_view s)
{
    if (s.empty() || s.size() > 4)
        throw LineError {"bad swizzle '" + std::string(s) + "'"};
    uint8_t swizzle = 0;
    for (size_t i = 0; i < 4; ++i)
        swizzle |= uint8_t(componentIndex(s[i < s.size() ? i : s.size() - 1]) << (2 * i));
    return swizzle;
}

// Fills four bytes: the register number in two, then the write mask and the register type. Without
// a dot the mask is 15, all four components.
void writeDestination(std::string_view text, uint8_t* out)
{
    const size_t dot = text.find('.');
    const Register reg = parseRegister(text.substr(0, dot));
    put16(out, reg.number);
    out[2] = dot == std::string_view::npos ? 15 : parseMask(text.substr(dot + 1));
    out[3] = reg.type;
}

void writeSamplerOptions(std::string_view options, uint8_t* out)
{
    uint32_t dimension = 0, filter = 0, mipmap = 0, wrap = 0, special = 0, format = 0, bias = 0;
    // A word's position in its name table is the value encoded, so reordering a table changes the
    // bytecode, and a table may hold at most 16 names because each field has four bits.
    auto indexIn = [](auto& names, std::string_view word) -> std::optional<uint32_t> {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == word)
                return uint32_t(i);
        return std::nullopt;
    };
    while (!options.empty()) {
        const size_t comma = options.find(',');
        const std::string_view word = trim(options.substr(0, comma));
        options = comma == std::string_view::npos ? std::string_view {} : options.substr(comma + 1);
        const size_t equals = word.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view key = word.substr(0, equals);
            const std::string_view value = word.substr(equals + 1);
            uint32_t* field = key == "dim" ? &dimension : key == "filter" ? &filter : key == "mip" ? &mipmap
                : key == "wrap" ? &wrap : key == "special" ? &special : key == "format" ? &format : nullptr;
            // These fields are packed in pairs, four bits each, hence the limit of 15; bias has a
            // byte to itself.
            if (field)
                *field = parseNumber(value, 15, key);
            else if (key == "bias")
                bias = parseNumber(value, 255, key);
            else
                throw LineError {"unknown sampler field '" + std::string(key) + "'"};
        } else if (auto n = indexIn(kSamplerDimensions, word)) {
            dimension = *n;
        } else if (word == "ignoresampler") {
            // Combined with "or" so that bits set by an earlier special= stay.
            special |= kIgnoreSamplerFlag;
        } else if (auto f = indexIn(kSamplerFilters, word)) {
            filter = *f;
        } else if (auto m = indexIn(kSamplerMipmaps, word)) {
            mipmap = *m;
        } else if (auto w = indexIn(kSamplerWraps, word)) {
            wrap = *w;
        } else if (!word.empty()) {
            throw LineError {"unknown sampler option '" + std::string(word) + "'"};
        }
    }
    out[2] = uint8_t(bias);
    // Format 2 with dimension 1 gives 0x12 here.
    out[5] = uint8_t(format | (dimension << 4));
    out[6] = uint8_t(special | (wrap << 4));
    out[7] = uint8_t(mipmap | (filter << 4));
}

// Fills eight bytes in one of three forms, told apart by the brackets: a sampler with '<', an
// indirect read with '[', or a plain register. The bytes must be zero on entry, because no form
// writes all of them.
void writeSource(std::string_view text, uint8_t* out)
{
    const size_t angle = text.find('<');
    if (angle != std::string_view::npos) {
        if (text.back() != '>')
            throw LineError {"sampler options need a closing '>'"};
        const Register reg = parseRegister(trim(text.substr(0, angle)));
        put16(out, reg.number);
        out[4] = reg.type;
        writeSamplerOptions(text.substr(angle + 1, text.size() - angle - 2), out);
        return;
    }
    const size_t open = text.find('[');
    std::string_view swizzle;
    if (open != std::string_view::npos) {
        const size_t close = text.find(']', open);
        if (close == std::string_view::npos)
            throw LineError {"indirect read needs a closing ']'"};
        const Register reg = parseRegister(text.substr(0, open));
        std::string_view inner = text.substr(open + 1, close - open - 1);
        // The number before the bracket is a constant base: base 3 with "+4" stores 7 in byte 2.
        // Bytes 0 and 1 then hold the index register's number instead.
        uint32_t offset = reg.number;
        const size_t plus = inner.find('+');
        if (plus != std::string_view::npos) {
            offset += parseNumber(inner.substr(plus + 1), 255, "offset");
            inner = inner.substr(0, plus);
        }
        const size_t dot = inner.find('.');
        // Exactly one character may follow the dot, so a space before the '+' is rejected here
        // too.
        if (dot == std::string_view::npos || inner.size() != dot + 2)
            throw LineError {"the index register needs one component, as in vt0.x"};
        const Register index = parseRegister(inner.substr(0, dot));
        // The limit applies to the sum: the base alone may be as large as 65535, but the field is
        // one byte.
        if (offset > 255)
            throw LineError {"indirect offset above 255"};
        put16(out, index.number);
        out[2] = uint8_t(offset);
        out[4] = reg.type;
        out[5] = index.type;
        out[6] = uint8_t(componentIndex(inner[dot + 1]));
        // Marks the indirect form; a plain register leaves this byte 0.
        out[7] = 0x80;
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != '.')
            throw LineError {"unexpected text after ']'"};
        swizzle = rest.empty() ? std::string_view {} : rest.substr(1);
    } else {
        const size_t dot = text.find('.');
        const Register reg = parseRegister(text.substr(0, dot));
        put16(out, reg.number);
        out[4] = reg.type;
        swizzle = dot == std::string_view::npos ? std::string_view {} : text.substr(dot + 1);
    }
    // 0xE4 is xyzw in parseSwizzle's packing: 0 + 4 + 32 + 192.
    out[3] = swizzle.empty() ? 0xE4 : parseSwizzle(swizzle);
}

// Splits at commas outside brackets, so a sampler's option list stays in one operand. An empty
// operand between commas is kept, for the register parser to reject, but one after the last comma
// is dropped.
std::vector<std::string_view> splitOperands(std::string_view s)
{
    std::vector<std::string_view> parts;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        // The loop runs one step past the end with a made-up comma, which closes the last operand
        // when the brackets balance.
        const char c = i < s.size() ? s[i] : ',';
        if (c == '<' || c == '[')
            ++depth;
        else if (c == '>' || c == ']')
            --depth;
        else if (c == ',' && depth == 0) {
            const std::string_view part = trim(s.substr(start, i - start));
            if (!part.empty() || i < s.size())
                parts.push_back(part);
            start = i + 1;
        }
    }
    return parts;
}

void assembleInstruction(std::string_view name, std::string_view operands, std::vector<uint8_t>& out)
{
    const render::TshlOpcode* found = nullptr;
    for (const render::TshlOpcode& op : render::tshlOpcodeTable())
        if (name == op.name) {
            found = &op;
            break;
        }
    if (!found)
        throw LineError {"unknown opcode '" + std::string(name) + "'"};
    // Layout: opcode at 0, destination at 4, sources at 8 and 16. It starts zeroed, so operands
    // not given stay 0.
    std::array<uint8_t, 24> token {};
    put32(token.data(), found->opcode);
    std::vector<std::string_view> parts = splitOperands(operands);
    size_t next = 0;
    // An opcode without a destination leaves bytes 4 to 7 at 0, and its first operand goes to the
    // first source.
    const bool hasDestination = !(found->flags & render::TshlOpcodeFlags::kNoDestination);
    if (hasDestination) {
        if (parts.empty())
            throw LineError {"'" + std::string(name) + "' needs a destination"};
        writeDestination(parts[next++], token.data() + 4);
    }
    // A third source would be written from byte 24, past the end of the token.
    if (parts.size() - next > 2)
        throw LineError {"at most two source operands"};
    for (int source = 0; next < parts.size(); ++source, ++next)
        writeSource(parts[next], token.data() + 8 + 8 * source);
    // Appended only once every operand has parsed, so a failing instruction adds no bytes.
    out.insert(out.end(), token.begin(), token.end());
}

void assembleLine(std::string_view line, std::vector<uint8_t>& out)
{
    const size_t space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view {} : trim(line.substr(space));
    if (word == "vertex" || word == "fragment") {
        const uint32_t version = rest.empty() ? 1 : parseNumber(rest, 0xFFFFFFFFu, "version");
        // A plain "vertex" line gives A0 01 00 00 00 A1 00: the version, 1 by default, sits
        // between the two tags, and the last byte is 1 for a fragment program.
        uint8_t header[7] = {0xA0, 0, 0, 0, 0, 0xA1, uint8_t(word == "fragment")};
        put32(header + 1, version);
        out.insert(out.end(), header, header + 7);
    } else if (word == "header" || word == "raw") {
        appendHex(rest, out);
    } else {
        assembleInstruction(word, rest, out);
    }
}

} // namespace

AssembleResult assembleTshl(std::string_view text)
{
    AssembleResult result;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so that reported numbers match the
        // text.
        ++lineNumber;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        // Without a '#', find gives npos and the whole line is kept. The trim also removes the
        // carriage return of a CRLF line end.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;
        try {
            assembleLine(line, result.bytes);
        } catch (const LineError& e) {
            result.error = "line " + std::to_string(lineNumber) + ": " + e.reason;
            // Earlier lines have already added their bytes, so they are dropped to keep a partial
            // program from being returned with the error.
            result.bytes.clear();
            return result;
        }
    }
    return result;
}

} // namespace tshltool
