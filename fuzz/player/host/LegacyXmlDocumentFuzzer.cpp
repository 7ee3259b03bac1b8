// Any bytes (as UTF-8 text) parsed into an XMLDocument, written back with
// toString and parsed again: each step gives a document or a script error,
// never a crash or a hang, and a text that parsed once parses again.

#include "fuzz/support/PlayerFuzzWorld.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/XMLDocumentIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/strings/String.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {


// new XMLDocument(text); false when it raised.
bool parse(coreplayer::PlayerToplevel* toplevel, qorex::String* text, qorex::Atom& document)
{
    qorex::OxmCore* core = toplevel->core();
    qorex::ExceptionFrame exceptions(core);
    try {
        qorex::ClassClosure* cls = toplevel->playerClass(qorex::scriptblocks::player::classes::XMLDocument::id);
        qorex::Atom argv[2] = {cls->atom(), text->toAtom()};
        document = cls->construct(1, argv);
        return true;
    } catch (const qorex::ScriptException&) {
        exceptions.beginCatch();
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlayerFuzzEntry entry;
    coreplayer::PlayerOxmCore* core = entry.core();
    coreplayer::PlayerToplevel* toplevel = core->toplevelFor(entry.movie());
    qorex::String* source = qorex::CoreStrings::of(core).newStringUTF8(reinterpret_cast<const char*>(data), int32_t(size));
    qorex::Atom document = qorex::kNullObjectAtom;
    if (!parse(toplevel, source, document))
        return 0;
    qorex::String* written = nullptr;
    {
        qorex::ExceptionFrame exceptions(core);
        try {
            written = core->atomToString(document);
        } catch (const qorex::ScriptException&) {
            // A deep document ends in the stack-overflow error.
            exceptions.beginCatch();
            return 0;
        }
    }
    // A document without children ends with "<>" in place of them.
    const int32_t n = written->length();
    const bool childless = n >= 2 && written->codeUnitAt(n - 2) == u'<' && written->codeUnitAt(n - 1) == u'>';
    qorex::String* text = childless ? qorex::String::makeSubstring(core, written, 0, n - 2) : written;
    qorex::Atom again = qorex::kNullObjectAtom;
    if (!parse(toplevel, text, again))
        std::abort();
    return 0;
}
