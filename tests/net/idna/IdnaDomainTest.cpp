/*
 * Checks the conversion of host names to their ASCII form, and the Punycode encoder under it,
 * against fixed tables and outside tools. The table tests go through convert, which wraps
 * idnaDomainToASCII and gathers its result, error and text into one value. The entry point answers
 * 0 for success, 1 for arguments it refuses and 4 for a conversion that failed, with the reason in
 * the error output. Comparisons with python3 and idn2 send one line per input, match the answers
 * by index and are left out where the tool is absent.
 */
#include "net/idna/IdnaDomain.h"
#include "net/idna/IdnaErrors.h"
#include "net/idna/Punycode.h"

#include "base/text/unicode/UnicodeConversion.h"
#include "tests/vm/core/numbers/ExternalTool.h"

#include <gtest/gtest.h>
#include <string>

namespace E = qnet::IdnaError;

namespace {

struct Converted {
    int result;
    int32_t error;
    std::string text;
};

// The capacity is passed on as it is, while the buffer gets at least one byte so that it has
// storage for zero or less. The length goes in as room and comes out as the size of the text, and
// it is used only after success.
Converted convert(const std::u16string& input, int32_t capacity = 1024)
{
    std::string buffer(size_t(capacity > 0 ? capacity : 1), 'x');
    int32_t length = capacity;
    int32_t error = -1;
    int result = qnet::idnaDomainToASCII(input.data(), int32_t(input.size()), buffer.data(), &length, &error);
    Converted out { result, error, "" };
    if (result == 0)
        out.text = buffer.substr(0, size_t(length));
    return out;
}

// Three bytes for each UTF-16 unit are enough: a unit alone takes at most 3 bytes in UTF-8, and a
// surrogate pair, two units, takes 4 of its 6. The string is then cut to the length the conversion
// returns.
std::string utf8(const std::u16string& text)
{
    std::string out(text.size() * 3, '\0');
    const auto* units = reinterpret_cast<const uint16_t*>(text.data());
    out.resize(base::utf16ToUTF8Buffer(units, text.size(), out.data(), out.size()));
    return out;
}

} // namespace

TEST(IdnaDomain, ConvertsHosts)
{
    struct Case {
        std::u16string input;
        const char* output;
    };
    // In a converted label the ASCII letters, if it has any, come first, then a hyphen and the
    // digits for the rest. "Aé" and "Bé" both end in bga, because é stands at the same place in
    // each, and differ only in the copied letter. The three other full stops in the fifth row,
    // such as U+3002, come out as plain dots.
    const Case cases[] = {
        { u"bücher.example", "xn--bcher-kva.example" },
        { u"WWW.Example.COM", "WWW.Example.COM" },        // ASCII labels keep their case
        { u"a..b.", "a..b." },                            // every separator is written
        { u"caf\u00e9", "xn--caf-dma" },
        { u"a\u3002b\uff0ec\uff61d", "a.b.c.d" },
        { u"\uac00", "xn--o39a" },                        // a Hangul syllable survives normalization
        { u"\u1100\u1161", "xn--o39a" },                  // ...and its jamo compose into it
        { u"\u05be", "xn--mdb" },
        { u"Aé", "xn--a-bga" },                           // U+0041 is mapped
        { u"Bé", "xn--B-bga" },                           // ...and no other capital
    };
    for (const Case& c : cases) {
        Converted r = convert(c.input);
        EXPECT_EQ(r.result, 0) << utf8(c.input) << " error " << r.error;
        EXPECT_EQ(r.text, c.output) << utf8(c.input);
    }
}

TEST(IdnaDomain, ErrorCodes)
{
    struct Case {
        std::u16string input;
        int32_t error;
    };
    const std::u16string long64(64, u'a');
    std::u16string long129(128, u'a');
    long129.push_back(u'\u00e9');
    // Twenty labels of 60 letters and a dot make 1220 units. Each label is within the limit of 63,
    // so it is the length of the whole that must be refused.
    std::u16string longDomain;
    for (int i = 0; i < 20; ++i)
        longDomain.append(60, u'b').push_back(u'.');
    const Case cases[] = {
        { u"-abc.example", E::kHyphenAtEdge },
        { u"abc-.example", E::kHyphenAtEdge },
        { u"a_b.example", E::kNotLetterDigitHyphen },
        { long64, E::kLabelLength },
        { u"a\u00a0b", E::kNotLetterDigitHyphen },    // no-break space decomposes to a space
        { u"a\u0080b", E::kProhibited },
        { std::u16string(u"\u00e9\0", 2), E::kNulInLabel },
        { u"\u05bea", E::kRightToLeftPlacement },
        { u"\u05beB\u05be", E::kMixedDirections },
        { u"xn--\u00e9", E::kAlreadyAce },
        { u"ab\xd800", E::kUnpairedSurrogate },
        { u"ab\xdc00\u00e9", E::kUnpairedSurrogate },
        { long129, E::kTooLong },
        { std::u16string(1025, u'a'), E::kTooLong },
        { longDomain, E::kTooLong },
    };
    for (const Case& c : cases) {
        Converted r = convert(c.input);
        EXPECT_EQ(r.result, 4) << utf8(c.input);
        EXPECT_EQ(r.error, c.error) << utf8(c.input);
    }
}

TEST(IdnaDomain, ArgumentsAndBuffer)
{
    char buffer[1024];
    int32_t capacity = 1024, error = 0;
    EXPECT_EQ(qnet::idnaDomainToASCII(nullptr, 3, buffer, &capacity, &error), 1);
    EXPECT_EQ(qnet::idnaDomainToASCII(u"abc", 0, buffer, &capacity, &error), 1);
    EXPECT_EQ(qnet::idnaDomainToASCII(u"abc", 3, buffer, &capacity, nullptr), 1);
    // One below the 256 bytes that the entry demands; the same call with 256 gets past that check
    // and fails later, with 4 instead of 1.
    capacity = 255;
    EXPECT_EQ(qnet::idnaDomainToASCII(u"abc", 3, buffer, &capacity, &error), 1);
    // The entry takes 256 bytes, the domain step needs 1024.
    Converted small = convert(u"abc", 256);
    EXPECT_EQ(small.result, 4);
    EXPECT_EQ(small.error, E::kBadArgument);
    // The buffer is zero-filled, so the text ends with a NUL.
    std::string out(1024, 'x');
    capacity = 1024;
    ASSERT_EQ(qnet::idnaDomainToASCII(u"ab", 2, out.data(), &capacity, &error), 0);
    EXPECT_EQ(capacity, 2);
    // The string was filled with 'x', so the zeros here and in the last byte were written by the
    // call. The length of 2 leaves the NUL out.
    EXPECT_EQ(out[2], '\0');
    EXPECT_EQ(out[1023], '\0');
}

// Lower-case inputs only: the built-in mapping folds nothing but "A", so
// capitals in a non-ASCII label differ from full IDNA on purpose.
TEST(IdnaDomain, AgreesWithPythonCodecAndIdn2)
{
    const std::u16string inputs[] = { u"bücher.example", u"münchen.de", u"café.fr", u"ñandú.example",
        u"\u4f8b\u3048.\u30c6\u30b9\u30c8", u"\u0440\u043e\u0441\u0441\u0438\u044f.test" };
    std::vector<std::string> lines;
    // Hex digits carry the names through the pipe as plain ASCII; the script turns them back into
    // UTF-8 text before it encodes.
    for (const auto& input : inputs)
        lines.push_back(qorex::testing::hexBytes(utf8(input)));
    if (qorex::testing::toolAvailable("python3")) {
        auto answers = qorex::testing::runTool(
            "python3 -c \"import sys\nfor l in sys.stdin: print(bytes.fromhex(l.strip()).decode().encode('idna').decode())\"",
            lines);
        ASSERT_TRUE(answers && answers->size() == lines.size());
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(convert(inputs[i]).text, (*answers)[i]) << utf8(inputs[i]);
    }
    if (qorex::testing::toolAvailable("idn2")) {
        auto answer = qorex::testing::runTool("idn2 --no-tr46", { utf8(inputs[0]) });
        ASSERT_TRUE(answer && answer->size() == 1);
        EXPECT_EQ(convert(inputs[0]).text, (*answer)[0]);
    }
}

// The samples of RFC 3492 section 7.1 against Python's punycode codec.
TEST(Punycode, RfcSamplesMatchPythonCodec)
{
    if (!qorex::testing::toolAvailable("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::u32string samples[] = {
        U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
        U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587",
        U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
        U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky",
        U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8\u05D9\u05DD\u05E2\u05D1\u05E8\u05D9\u05EA",
        U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B\u0902\u0928\u0939\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
        U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
        U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774\uD574\uD55C\uB2E4\uBA74\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
        U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
        U"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol",
        U"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
        U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F",
        U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
        U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
        U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2",
        U"Maji\u3067Koi\u3059\u308B5\u79D2\u524D",
        U"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0",
        U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067",
        U"-> $1.00 <-",
    };
    std::vector<std::string> lines;
    std::vector<std::string> ours;
    for (const std::u32string& s : samples) {
        std::u16string units;
        for (char32_t c : s)
            units.push_back(char16_t(c));   // every sample is in the BMP
        lines.push_back(qorex::testing::hexBytes(utf8(units)));
        char out[256];
        size_t length = 0;
        ASSERT_EQ(qnet::punycodeEncode(reinterpret_cast<const uint32_t*>(s.data()), s.size(), out, sizeof out, &length),
            qnet::PunycodeResult::Ok);
        ours.emplace_back(out, length);
    }
    auto answers = qorex::testing::runTool(
        "python3 -c \"import sys\nfor l in sys.stdin: print(bytes.fromhex(l.strip()).decode().encode('punycode').decode())\"",
        lines);
    ASSERT_TRUE(answers && answers->size() == lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(ours[i], (*answers)[i]) << i;
    // A full buffer is reported, not overrun.
    char tiny[3];
    // The first sample has 17 code points outside ASCII, and each needs at least one output digit,
    // so three bytes can't be enough.
    size_t length = 0;
    EXPECT_EQ(qnet::punycodeEncode(reinterpret_cast<const uint32_t*>(samples[0].data()), samples[0].size(), tiny,
                  sizeof tiny, &length),
        qnet::PunycodeResult::OutputFull);
}
