// Tokenizes files with both XML tokenizers for the verdict test: for each
// path on standard input one line
//   <8-bit result> <UTF-16 result> <same|differ> <outline...>
// where the outline is the 8-bit form's tokens ("S:name" a start tag,
// "E:name" an end tag without its slash, "X:name" an empty element, "T" a
// text holding more than white space, "W" white space, "C" a CDATA
// section, "D" a declaration, "Y" a DOCTYPE) and "same" says the UTF-16
// form gave the same tokens and the same result.
// The texts are UTF-8 (the UTF-16 form reads their conversion); version 10.

#include "legacy/formats/XMLTokenizer.h"
#include "legacy/formats/XMLTokenizer16.h"
#include "tests/legacy/formats/XMLTestText.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using legacy::XMLToken;
using legacy::XMLToken16;
using legacy::XMLTokenizer;
using legacy::XMLTokenizer16;
using coreplayer::test::utf16;
using coreplayer::test::utf8;

constexpr int32_t kVersion = 10;

bool isWhiteText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

std::string outlineOf(int32_t kind, bool empty, std::string_view text)
{
    switch (kind) {
    case XMLToken::kElement:
        if (empty)
            return "X:" + std::string(text);
        return !text.empty() && text[0] == '/' ? "E:" + std::string(text.substr(1)) : "S:" + std::string(text);
    case XMLToken::kText: return isWhiteText(text) ? "W" : "T";
    case XMLToken::kCdata: return "C";
    case XMLToken::kDeclaration: return "D";
    case XMLToken::kDoctype: return "Y";
    }
    return "?";
}

// Both forms' tokens compared (kind, flags, attributes, and but for texts
// the text, a UTF-16 name with references decoded as the 8-bit form does),
// and the 8-bit form's outline.
std::string verdict(const std::string& input)
{
    XMLTokenizer t8;
    t8.setInput(input, kVersion, false, false);
    XMLToken token8;
    std::string outline;
    std::string tokens8;
    int32_t result8 = 0;
    for (size_t n = 0; n <= input.size() + 1 && (result8 = int32_t(t8.next(token8))) == 0; ++n) {
        outline += " " + outlineOf(token8.kind, token8.emptyElement, token8.text);
        tokens8 += std::to_string(token8.kind) + (token8.emptyElement ? "/" : "") + "|";
        if (token8.kind != XMLToken::kText)
            tokens8 += token8.text + "|";
        for (const auto& a : token8.attributes)
            tokens8 += a.name + "=" + a.value + "|";
    }

    const std::u16string units = utf16(input);
    XMLTokenizer16 t16;
    t16.setInput(units.data(), units.size(), kVersion, false, false);
    XMLToken16 token16;
    std::string tokens16;
    int32_t result16 = 0;
    for (size_t n = 0; n <= units.size() + 1 && (result16 = int32_t(t16.next(token16))) == 0; ++n) {
        tokens16 += std::to_string(token16.kind) + (token16.emptyElement ? "/" : "") + "|";
        if (token16.kind != XMLToken16::kText) {
            std::u16string text(t16.textOf(token16));
            if (token16.hasReferences)
                XMLTokenizer16::decodeEntities(text, kVersion, false);
            tokens16 += utf8(text) + "|";
        }
        for (const auto& a : token16.attributes)
            tokens16 += utf8(a.name) + "=" + utf8(a.value) + "|";
    }
    const bool same = result8 == result16 && tokens8 == tokens16;
    return std::to_string(result8) + " " + std::to_string(result16) + (same ? " same" : " differ") + outline;
}

} // namespace

int main()
{
    std::string path;
    while (std::getline(std::cin, path)) {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::cerr << "cannot read " << path << "\n";
            return 1;
        }
        const std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::cout << verdict(input) << "\n";
    }
    return 0;
}
