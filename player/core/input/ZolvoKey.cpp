#include "player/core/input/ZolvoKey.h"

#include <string_view>

namespace coreplayer {

namespace {

struct SpecialCode {
    int32_t id;
    int32_t code;
};

constexpr SpecialCode kSpecialCodes[] = {
    {ZolvoKey::kLeft, 37}, {ZolvoKey::kRight, 39}, {ZolvoKey::kHome, 36}, {ZolvoKey::kEnd, 35},
    {ZolvoKey::kInsert, 45}, {ZolvoKey::kDelete, 46}, {ZolvoKey::kClear, 12}, {ZolvoKey::kBackspace, 8},
    {ZolvoKey::kEnter, 13}, {ZolvoKey::kUp, 38}, {ZolvoKey::kDown, 40}, {ZolvoKey::kPageUp, 33},
    {ZolvoKey::kPageDown, 34}, {ZolvoKey::kTab, 9}, {ZolvoKey::kEscape, 27}, {ZolvoKey::kPause, 19},
    {ZolvoKey::kCapsLock, 20}, {ZolvoKey::kNumLock, 144}, {ZolvoKey::kScrollLock, 145}, {ZolvoKey::kSpace, 32},
    {ZolvoKey::kLeftWindows, 91}, {ZolvoKey::kRightWindows, 92}, {ZolvoKey::kApplication, 93},
    {ZolvoKey::kShift, 16}, {ZolvoKey::kControl, 17}, {ZolvoKey::kCommand, 15}, {ZolvoKey::kAlt, 18},
    // The edit keys keep the codes of their letters.
    {ZolvoKey::kCut, 88}, {ZolvoKey::kCopy, 67}, {ZolvoKey::kPaste, 86}, {ZolvoKey::kSelectAll, 65},
};

constexpr int32_t kRemoteBase = 0x1000000;
constexpr int32_t kFunctionKeyOffset = 71;

// The US layout's punctuation: both characters of a key give its code.
constexpr std::string_view kPunctuation[] = {";:", "=+", ",<", "-_", ".>", "/?", "`~", "[{", "\\|", "]}", "'\""};
constexpr int32_t kPunctuationCodes[] = {186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
// The shifted digits, "!" for 1 to ")" for 0.
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
constexpr std::string_view kKeypadOperators = "*+,-./";

}

int32_t ZolvoKey::specialKeyCode(int32_t id)
{
    if (id >= kF1 && id <= kF15)
        return id + kFunctionKeyOffset;
    if (id >= kFirstRemote && id <= kLastRemote)
        return kRemoteBase + (id - kFirstRemote);
    for (const SpecialCode& entry : kSpecialCodes)
        if (entry.id == id)
            return entry.code;
    return kNoCode;
}

int32_t ZolvoKey::characterKeyCode(int32_t c, bool numericKeypad)
{
    if (numericKeypad) {
        if (c >= '0' && c <= '9')
            return 96 + (c - '0');
        const size_t op = c > 0 && c < 128 ? kKeypadOperators.find(char(c)) : std::string_view::npos;
        return op == std::string_view::npos ? 0 : 106 + int32_t(op);
    }
    if (c < 33 || c > 126)
        return c;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    if (size_t digit = kShiftedDigits.find(char(c)); digit != std::string_view::npos)
        return '0' + int32_t(digit);
    for (size_t i = 0; i < std::size(kPunctuation); ++i)
        if (kPunctuation[i].find(char(c)) != std::string_view::npos)
            return kPunctuationCodes[i];
    return c;
}

int32_t ZolvoKey::keyCode() const
{
    if (m_keyCode != kNoCode)
        return m_keyCode;
    const int32_t code = m_special ? specialKeyCode(m_key) : characterKeyCode(m_key, m_numericKeypad);
    if (code != kNoCode)
        m_keyCode = code;
    return code;
}

} // namespace coreplayer
