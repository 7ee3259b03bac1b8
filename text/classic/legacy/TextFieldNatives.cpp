#include "text/classic/legacy/TextFieldNatives.h"

#include "legacy/natives/ArrayNatives.h"
#include "legacy/objects/ScriptHeap.h"
#include "legacy/objects/ScriptObject.h"
#include "player/core/globals/CTGlobals.h"
#include "player/core/player/PlayerFacts.h"
#include "text/classic/fonts/DeviceFonts.h"

namespace coreplayer {

namespace {

// sortOn's option for comparing strings ignoring case.
constexpr double kCaseInsensitive = 1;

} // namespace

void TextFieldNatives::call(legacy::NativeCall& call)
{
    if (call.id == kFontList)
        fontList(call);
}

void TextFieldNatives::fontList(legacy::NativeCall& call)
{
    legacy::ScriptHeap& heap = call.heap;
    legacy::ScriptObject* list = legacy::newArray(heap);
    call.result = legacy::ScriptAtom::object(list);
    if (!globalsOf(m_player).settings().disableDeviceFontEnumeration)
        text::enumerateDeviceFonts(list);
    legacy::ScriptAtom sortArgs[2];
    sortArgs[0] = heap.string("fontName");
    sortArgs[1].setNumber(heap, kCaseInsensitive);
    legacy::ScriptAtom sorted;
    legacy::callMethod(list, "sortOn", sortArgs, sorted, call.movie);
}

} // namespace coreplayer
