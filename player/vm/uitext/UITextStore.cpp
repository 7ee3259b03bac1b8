/*
 * Answers UI text by key from one XML file, held as a map shared by the process. lookupUIText
 * drops the map when the bundle folder has changed and loads the file when nothing is loaded, all
 * under the store's lock. parseUITextFile feeds the file to the core's E4X scanner and follows the
 * nesting with a stack of element names, taking texts from asf/str/val. Texts are copied out of VM
 * strings, so the map does not depend on the collector.
 */
#include "player/vm/uitext/UITextStore.h"

#include "platform/utilities/PreferredLanguages.h"
#include "player/vm/uitext/RuntimeBundle.h"
#include "vm/builtins/e4x/E4XScanner.h"
#include "vm/builtins/e4x/E4XToken.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/StringCopies.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

namespace coreplayer::uitext {

namespace {

// A null string gives an empty text.
std::u16string unitsOf(qorex::String* s)
{
    if (!s)
        return {};
    qorex::StringUtf16Copy copy(s);
    return std::u16string(copy.data(), size_t(copy.length()));
}

// The process's store: the map of one bundle folder's file.
struct Store {
    std::mutex lock;
    std::string folder;
    bool loaded = false;
    StringTable texts;
};

Store& store()
{
    static Store s;
    return s;
}

} // namespace

std::optional<StringTable> parseUITextFile(qorex::OxmCore* core, std::string_view bytes)
{
    const std::u16string text = decodeText(bytes);
    qorex::String* source = core->strings().newStringUTF16(text.data(), int32_t(text.size()));
    qorex::E4XScanner scanner(core, source, core->currentCompatibilityFlags());
    scanner.reset(false);
    qorex::E4XToken token(core->gc());
    StringTable texts;
    std::vector<std::u16string> open;
    std::u16string key;
    bool haveKey = false, valTaken = false;
    for (;;) {
        token.clear();
        const int32_t result = scanner.getNext(token);
        if (result == qorex::E4XScanner::kEndOfInput)
            break;
        if (result != qorex::E4XScanner::kToken)
            return std::nullopt;
        if (token.kind == qorex::E4XToken::kText || token.kind == qorex::E4XToken::kCDATA) {
            // Only the first text or CDATA token of a val is stored. Since each new val clears
            // valTaken, a str holding val "x" and then val "y" ends with "y".
            if (open.size() == 3 && open[0] == u"asf" && open[1] == u"str" && open[2] == u"val" && haveKey && !valTaken) {
                texts[key] = unitsOf(token.text);
                valTaken = true;
            }
            continue;
        }
        if (token.kind != qorex::E4XToken::kElement)
            continue;
        std::u16string name = unitsOf(token.text);
        if (!name.empty() && name[0] == u'/') {
            // A closing tag arrives with its slash, so "/val" must match "val" on top of the
            // stack; a mismatch fails the whole file.
            if (open.empty() || open.back() != name.substr(1))
                return std::nullopt;
            open.pop_back();
            continue;
        }
        open.push_back(name);
        if (open.size() == 2 && open[0] == u"asf" && name == u"str") {
            // Without this reset, a str lacking a name attribute would store its text under the
            // previous str's key.
            haveKey = false;
            uint32_t at = 0;
            qorex::String *attribute = nullptr, *value = nullptr;
            while (token.nextAttribute(at, attribute, value)) {
                if (unitsOf(attribute) == u"name") {
                    key = unitsOf(value);
                    haveKey = true;
                }
            }
        }
        if (open.size() == 3 && name == u"val")
            valTaken = false;
        // An empty element has no closing tag to pop it, so it leaves the stack here.
        if (token.empty)
            open.pop_back();
    }
    // Input that ends inside an element is refused, even if some texts were already collected.
    if (!open.empty())
        return std::nullopt;
    return texts;
}

std::u16string lookupUIText(qorex::OxmCore* core, const std::u16string& key)
{
    Store& s = store();
    std::lock_guard<std::mutex> hold(s.lock);
    const std::string folder = runtimeBundleFolder();
    if (folder != s.folder) {
        s.folder = folder;
        s.loaded = false;
        s.texts.clear();
    }
    if (!s.loaded) {
        base::ZolvoString languages;
        platform::PlatformGetPreferredLanguages(languages);
        const RuntimeBundle bundle(folder);
        if (std::optional<std::string> path = bundle.pathForResource("ContentUIText", "xml", languages.c_str())) {
            std::ifstream in(*path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that could not be opened has only the fail state set, so both tests are false
            // and nothing is parsed.
            if (in.good() || in.eof()) {
                if (std::optional<StringTable> parsed = parseUITextFile(core, bytes)) {
                    s.texts = std::move(*parsed);
                    // Set only after a successful parse; until then each lookup tries the file
                    // again.
                    s.loaded = true;
                }
            }
        }
    }
    auto found = s.texts.find(key);
    // An unknown key gives an empty string, the same result as a key whose text is empty.
    return found == s.texts.end() ? std::u16string() : found->second;
}

} // namespace coreplayer::uitext
