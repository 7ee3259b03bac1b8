#pragma once
// The XML document the XML benchmarks read: 10 MB of nested records with
// two or three attributes, texts with references, comments and CDATA
// sections, as policy files and the lab's labels mix them. The same text
// every run.

#include <cstddef>
#include <random>
#include <string>

namespace legacy::bench {

inline const std::string& xmlBenchDocument()
{
    constexpr size_t kDocumentBytes = 10 * 1024 * 1024;
    static const std::string text = [] {
        static const char* const words[] = { "salt", "water", "H\xE2\x82\x82O", "acid", "&amp;", "&lt;b&gt;", "&#233;",
            "flame", "glass", "\xE6\xB0\xB4", "beaker", "2.5 ml" };
        std::mt19937 random(143);
        auto word = [&] { return std::string(words[random() % (sizeof words / sizeof *words)]); };
        std::string out = "<?xml version=\"1.0\"?>\n<lab>\n";
        while (out.size() < kDocumentBytes) {
            out += "  <record id=\"" + std::to_string(random() % 100000) + "\" state='" + word() + "' colour=\"#99CCFF\">";
            switch (random() % 4) {
            case 0: out += "<!-- " + word() + " -->"; break;
            case 1: out += "<![CDATA[<" + word() + ">]]>"; break;
            default: break;
            }
            for (int i = 0; i < 3; ++i)
                out += "<item n='" + std::to_string(i) + "'>" + word() + " " + word() + "</item>";
            out += "<empty/></record>\n";
        }
        return out + "</lab>\n";
    }();
    return text;
}

} // namespace legacy::bench
