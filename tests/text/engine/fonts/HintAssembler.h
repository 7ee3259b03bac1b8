/*
 * Turns instruction text into bytes in stages: comments are blanked out, each "[ ]" is glued to
 * its word, the text is split at whitespace, and one pass over the words emits the bytes. Numbers
 * after a push belong to it, and a number anywhere else is a raw byte. No state is kept between
 * calls apart from a constant opcode table. Stack depth, IF/EIF pairing and jump targets are not
 * checked, so deliberately broken programs assemble as written.
 */
#pragma once
// A small assembler for TrueType instruction text, so that test programs
// are written as mnemonics. The syntax is the one fontTools' ttProgram
// reads: "NAME[flags]" with the flags as a binary number (or the axis
// letter of SVTCA and friends), "PUSH[ ] a b c" picking the shortest
// push form, "PUSHB[ ]"/"PUSHW[ ]"/"NPUSHB[ ]"/"NPUSHW[ ]" with their
// values, and "/* ... */" comments. An unknown word throws.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fontengine::testing {

inline std::vector<uint8_t> assembleHint(const std::string& text)
{
    // Base opcodes, to which the flags are added later: MDRP[01100] is 0xC0 + 12 = 0xCC. An opcode
    // without an entry, such as 0x28, can still be written as a raw byte.
    static const std::map<std::string, int> plain = {
        {"SVTCA", 0x00}, {"SPVTCA", 0x02}, {"SFVTCA", 0x04}, {"SPVTL", 0x06}, {"SFVTL", 0x08},
        {"SPVFS", 0x0A}, {"SFVFS", 0x0B}, {"GPV", 0x0C}, {"GFV", 0x0D}, {"SFVTPV", 0x0E},
        {"ISECT", 0x0F}, {"SRP0", 0x10}, {"SRP1", 0x11}, {"SRP2", 0x12}, {"SZP0", 0x13},
        {"SZP1", 0x14}, {"SZP2", 0x15}, {"SZPS", 0x16}, {"SLOOP", 0x17}, {"RTG", 0x18},
        {"RTHG", 0x19}, {"SMD", 0x1A}, {"ELSE", 0x1B}, {"JMPR", 0x1C}, {"SCVTCI", 0x1D},
        {"SSWCI", 0x1E}, {"SSW", 0x1F}, {"DUP", 0x20}, {"POP", 0x21}, {"CLEAR", 0x22},
        {"SWAP", 0x23}, {"DEPTH", 0x24}, {"CINDEX", 0x25}, {"MINDEX", 0x26}, {"ALIGNPTS", 0x27},
        {"UTP", 0x29}, {"LOOPCALL", 0x2A}, {"CALL", 0x2B}, {"FDEF", 0x2C}, {"ENDF", 0x2D},
        {"MDAP", 0x2E}, {"IUP", 0x30}, {"SHP", 0x32}, {"SHC", 0x34}, {"SHZ", 0x36},
        {"SHPIX", 0x38}, {"IP", 0x39}, {"MSIRP", 0x3A}, {"ALIGNRP", 0x3C}, {"RTDG", 0x3D},
        {"MIAP", 0x3E}, {"WS", 0x42}, {"RS", 0x43}, {"WCVTP", 0x44}, {"RCVT", 0x45},
        {"GC", 0x46}, {"SCFS", 0x48}, {"MD", 0x49}, {"MPPEM", 0x4B}, {"MPS", 0x4C},
        {"FLIPON", 0x4D}, {"FLIPOFF", 0x4E}, {"DEBUG", 0x4F}, {"LT", 0x50}, {"LTEQ", 0x51},
        {"GT", 0x52}, {"GTEQ", 0x53}, {"EQ", 0x54}, {"NEQ", 0x55}, {"ODD", 0x56},
        {"EVEN", 0x57}, {"IF", 0x58}, {"EIF", 0x59}, {"AND", 0x5A}, {"OR", 0x5B},
        {"NOT", 0x5C}, {"DELTAP1", 0x5D}, {"SDB", 0x5E}, {"SDS", 0x5F}, {"ADD", 0x60},
        {"SUB", 0x61}, {"DIV", 0x62}, {"MUL", 0x63}, {"ABS", 0x64}, {"NEG", 0x65},
        {"FLOOR", 0x66}, {"CEILING", 0x67}, {"ROUND", 0x68}, {"NROUND", 0x6C}, {"WCVTF", 0x70},
        {"DELTAP2", 0x71}, {"DELTAP3", 0x72}, {"DELTAC1", 0x73}, {"DELTAC2", 0x74},
        {"DELTAC3", 0x75}, {"SROUND", 0x76}, {"S45ROUND", 0x77}, {"JROT", 0x78}, {"JROF", 0x79},
        {"ROFF", 0x7A}, {"RUTG", 0x7C}, {"RDTG", 0x7D}, {"SANGW", 0x7E}, {"AA", 0x7F},
        {"FLIPPT", 0x80}, {"FLIPRGON", 0x81}, {"FLIPRGOFF", 0x82}, {"SCANCTRL", 0x85},
        {"SDPVTL", 0x86}, {"GETINFO", 0x88}, {"IDEF", 0x89}, {"ROLL", 0x8A}, {"MAX", 0x8B},
        {"MIN", 0x8C}, {"SCANTYPE", 0x8D}, {"INSTCTRL", 0x8E}, {"MDRP", 0xC0}, {"MIRP", 0xE0},
    };
    std::vector<uint8_t> out;
    std::string cleaned;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "/*") == 0) {
            size_t close = text.find("*/", i + 2);
            // Stops on the closing slash, which the loop's ++i then steps over. An unclosed
            // comment swallows the rest of the text.
            i = close == std::string::npos ? text.size() : close + 1;
            // The space keeps words that only a comment separated from running together.
            cleaned += ' ';
            continue;
        }
        cleaned += text[i];
    }
    // "[ ]" belongs to its word.
    std::string joined;
    for (size_t i = 0; i < cleaned.size(); ++i) {
        // Whitespace splits words below, so the blank inside the brackets has to go first. Only a
        // single space matches.
        if (cleaned.compare(i, 3, "[ ]") == 0) {
            joined += "[]";
            i += 2;
        } else {
            joined += cleaned[i];
        }
    }
    std::istringstream in(joined);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    // The whole word must parse. Base 0 accepts 0x3F and -1, and reads a leading zero as octal, so
    // 010 is 8.
    auto isNumber = [](const std::string& w) {
        if (w.empty())
            return false;
        char* end = nullptr;
        std::strtol(w.c_str(), &end, 0);
        return *end == 0;
    };
    auto number = [](const std::string& w) { return int32_t(std::strtol(w.c_str(), nullptr, 0)); };
    for (size_t i = 0; i < words.size(); ++i) {
        std::string w = words[i];
        // Reached only by numbers no push has taken: in "PUSH[ ] 1 0x91" the 0x91 is pushed, not
        // emitted as an opcode.
        if (isNumber(w)) {
            int32_t v = number(w);
            if (v < 0 || v > 255)
                throw std::runtime_error("a raw byte out of range: " + w);
            out.push_back(uint8_t(v));
            continue;
        }
        std::string name = w, flags;
        size_t bracket = w.find('[');
        if (bracket != std::string::npos) {
            name = w.substr(0, bracket);
            // The length leaves out both brackets: MDRP[01100] has 11 characters with '[' at 4,
            // giving 11 - 4 - 2 = 5 flag digits.
            flags = w.substr(bracket + 1, w.size() - bracket - 2);
        }
        std::vector<int32_t> values;
        // Advances the outer index too, so the main loop resumes after the last value.
        while (i + 1 < words.size() && isNumber(words[i + 1]) && (name.rfind("PUSH", 0) == 0 || name.rfind("NPUSH", 0) == 0))
            values.push_back(number(words[++i]));
        if (name == "PUSH" || name == "PUSHB" || name == "PUSHW" || name == "NPUSHB" || name == "NPUSHW") {
            bool words16 = name == "PUSHW" || name == "NPUSHW";
            // One value outside 0..255 widens the whole push to words.
            if (name == "PUSH")
                for (int32_t v : values)
                    words16 = words16 || v < 0 || v > 255;
            // The short forms hold their count in the opcode, which has room for 1 to 8.
            bool counted = name[0] == 'N' || values.size() > 8;
            // Only the counted forms can express zero values; a short form would fall below its
            // base opcode.
            if (values.empty() && name != "NPUSHB" && name != "NPUSHW")
                throw std::runtime_error("a push without values");
            if (counted) {
                out.push_back(words16 ? 0x41 : 0x40);
                out.push_back(uint8_t(values.size()));
            } else {
                // Three bytes give 0xB2, eight words 0xBF.
                out.push_back(uint8_t((words16 ? 0xB8 : 0xB0) + values.size() - 1));
            }
            for (int32_t v : values) {
                if (words16) {
                    // Words go high byte first in two's complement, so -4 becomes FF FC.
                    out.push_back(uint8_t(uint16_t(v) >> 8));
                    out.push_back(uint8_t(v));
                } else {
                    out.push_back(uint8_t(v));
                }
            }
            continue;
        }
        auto found = plain.find(name);
        if (found == plain.end())
            throw std::runtime_error("unknown instruction: " + w);
        int op = found->second;
        // Empty brackets keep the base opcode. The axis letter x adds 1 and y adds nothing; other
        // flags are read as binary, so MIRP[11111] is 0xE0 + 31 = 0xFF.
        if (!flags.empty()) {
            if (flags == "x" || flags == "X")
                op += 1;
            else if (flags != "y" && flags != "Y")
                op += int(std::strtol(flags.c_str(), nullptr, 2));
        }
        out.push_back(uint8_t(op));
    }
    return out;
}

} // namespace fontengine::testing
