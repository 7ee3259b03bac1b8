/*
 * Draws a still picture of the artwork clips and encodes it as PNG, with a record of where each
 * clip and label landed. drawContactSheet switches Loc.LG, gathers the classes bound to sprites,
 * then builds, freezes, measures and places them one by one on a Sprite that is not on the stage.
 * Only when the last cell is placed is the height known, so the bitmap is made and drawn after the
 * loop. A clip whose constructor throws still takes a cell, with the error in its label. Player
 * objects are reached by property name at run time, so the compiler does not catch a misspelt
 * name.
 */
#include "lab/shell/scene/ContactSheet.h"

#include "lab/model/support/LabScript.h"
#include "lab/shell/code/SessionCode.h"
#include "scriptblocks/lab/LabBlockIds.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Loc.h"
#include "scriptblocks/lab/classes/Window.h"
#include "scriptblocks/player/classes/BitmapData.h"
#include "scriptblocks/player/classes/DisplayObjectContainer.h"
#include "scriptblocks/player/classes/MovieClip.h"
#include "scriptblocks/player/classes/PNGEncoderOptions.h"
#include "scriptblocks/player/classes/Sprite.h"
#include "scriptblocks/player/classes/TextField.h"
#include "scriptblocks/player/classes/TextFormat.h"

#include "player/display/character/SCharacter.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/builtins/bytes/ByteArray.h"
#include "vm/builtins/bytes/ByteArrayObject.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <algorithm>
#include <cmath>

namespace lab::scene {

namespace {

namespace ids = qorex::scriptblocks::lab;
namespace player = qorex::scriptblocks::player;
using qorex::Atom;
using qorex::ClassClosure;
using qorex::OxmObject;
using qorex::script::Env;

// The sheet's width; rows of cells fill it from the left.
constexpr int kSheetWidth = 2600;
constexpr int kMargin = 24;       // around the sheet and between cells
constexpr int kLabelGap = 4;      // between a clip and its label
// A floor, not a fixed height: a label measuring 18 takes 20, one measuring 27 takes 27.
constexpr int kLabelHeight = 20;
constexpr int kLabelSize = 13;
constexpr int kEmptySide = 24;    // the cell of a clip that draws nothing
constexpr uint32_t kPaper = 0xE9EEF2;  // the stage's own colour
constexpr uint32_t kFrame = 0x9AA8B4;
constexpr uint32_t kInk = 0x1E2A38;
constexpr uint32_t kErrorInk = 0xB0302A;

Atom num(Env env, double v) { return qorex::script::toAtom(env, v); }
Atom text(Env env, std::string_view v) { return script::textAtom(env, v); }
Atom get(Env env, Atom object, std::string_view name) { return script::getNamed(env, object, name); }
void put(Env env, Atom object, std::string_view name, Atom value) { script::setNamed(env, object, script::newText(env, name), value); }
Atom call(Env env, Atom object, std::string_view name, qorex::script::Args args = {})
{
    // The function is looked up on the object and called with that same object as its receiver.
    return qorex::script::callFunction(env, get(env, object, name), object, args);
}
// An undefined property converts to NaN, so callers that may meet one test the result with
// isfinite.
double number(Env env, Atom object, std::string_view name) { return qorex::script::toNumber(env, get(env, object, name)); }

// The name is the qualified one: it goes into the cell as it stands, and make cuts the package off
// it.
struct SymbolClass {
    uint16_t character;
    std::string name;
    Atom definition;
};

// The lab's classes the movie binds to a clip, in the clips' order.
std::vector<SymbolClass> symbolClasses(Env env)
{
    std::vector<SymbolClass> found;
    for (const ids::ClassName& entry : ids::kClassNames) {
        // The package may be a null pointer, which std::string cannot be built from.
        const std::string package = entry.package ? entry.package : "";
        const std::string name = package.empty() ? entry.name : package + "." + entry.name;
        // A listed class that has no definition in the running movie is passed over without an
        // error.
        const Atom definition = script::optionalDefinition(env, name);
        if (!qorex::isObjectAtom(definition))
            continue;
        ClassClosure* cls = qorex::atomPointer<OxmObject>(definition)->asClassClosure();
        if (!cls)
            continue;
        const auto* core = static_cast<const coreplayer::PlayerOxmCore*>(cls->core());
        // The binding is looked up by the traits of the class's instances (ivtable), not by those
        // of the class object itself.
        const coreplayer::SCharacter* character = coreplayer::characterForClass(core, cls->ivtable()->traits());
        // Classes bound to nothing, or to a character other than a sprite, get no cell.
        if (character && character->kind == coreplayer::kCharSprite)
            found.push_back({character->id, name, definition});
    }
    // The order of kClassNames has no say in the layout; the character id alone decides.
    std::sort(found.begin(), found.end(), [](const SymbolClass& a, const SymbolClass& b) { return a.character < b.character; });
    return found;
}

bool isA(Env env, Atom value, uint32_t playerClass)
{
    auto* toplevel = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    // The test holds for subclasses too, so a MovieClip also counts as a DisplayObjectContainer
    // and standStill runs both of its parts on it.
    return toplevel->playerClass(playerClass)->isType(value);
}

// Every clip from 'clip' down stands on its frame labelled 'language', or
// on its first, without its frame scripts.
void standStill(Env env, Atom clip, std::string_view language)
{
    if (isA(env, clip, player::classes::MovieClip::id)) {
        Atom labels = get(env, clip, "currentLabels");
        bool labelled = false;
        const uint32_t count = qorex::script::toUint32(env, get(env, labels, "length"));
        // The search ends at the first match. With "jp", a clip labelled en, zh, tw, jp, ko is
        // sent to its "jp" frame, while one without that label is sent to frame 1.
        for (uint32_t i = 0; i < count && !labelled; ++i)
            labelled = script::utf8(qorex::script::toString(env, get(env, script::getIndexed(env, labels, i), "name"))) == language;
        call(env, clip, "gotoAndStop", {labelled ? text(env, language) : num(env, 1)});
        // Its frame scripts would start the clip's life on the stage (play
        // it, place it at what it belongs to): not on a still.
        const int32_t frames = qorex::script::toInt32(env, get(env, clip, "totalFrames"));
        // addFrameScript counts frames from 0 although gotoAndStop counts from 1: a clip of 3
        // frames has indexes 0, 1 and 2 cleared. A null function removes the script.
        for (int32_t f = 0; f < frames; ++f)
            call(env, clip, "addFrameScript", {num(env, f), qorex::kNullObjectAtom});
    }
    if (!isA(env, clip, player::classes::DisplayObjectContainer::id))
        return;
    // The children are counted after the move, because another frame can hold other children.
    // Walking them first would freeze clips that the move then replaces.
    const int32_t n = qorex::script::toInt32(env, get(env, clip, "numChildren"));
    for (int32_t i = 0; i < n; ++i)
        standStill(env, call(env, clip, "getChildAt", {num(env, i)}), language);
}

// A new instance of the class, or the error its construction raised. The
// shelf's classes take what the shelf gives them: a catalogue entry
// (water's) or the letter of an index tile.
Atom make(Env env, const SymbolClass& symbol, std::string& error)
{
    qorex::OxmCore* core = env.core();
    qorex::ExceptionFrame frame(core);
    try {
        // For "a.Reagent" rfind gives 1 and the name starts at 2. Without a dot rfind gives npos,
        // and npos + 1 wraps to 0, which keeps the whole name.
        const std::string_view shortName = std::string_view(symbol.name).substr(symbol.name.rfind('.') + 1);
        if (shortName == "Reagent" || shortName == "LiquidReagent") {
            OxmObject* water = ids::DatabaseBodies::static_GetChem(env, script::blockClass(env, ids::classes::Database::names::self),
                script::newText(env, "H2O"));
            return qorex::script::construct(env, symbol.definition, {qorex::atomOrNull(script::notNull(env, water))});
        }
        if (shortName == "Letterph")
            return qorex::script::construct(env, symbol.definition, {text(env, "H")});
        return qorex::script::construct(env, symbol.definition);
    } catch (const qorex::ScriptException&) {
        // beginCatch comes before the error text is read and before any other script work goes on.
        frame.beginCatch();
        error = thrownErrorText(core);
        // The null tells drawContactSheet to leave the cell empty; the filled-in error turns its
        // label red.
        return qorex::kNullObjectAtom;
    }
}

Atom label(Env env, std::string_view words, uint32_t colour)
{
    Atom field = script::playerInstance(env, player::classes::TextField::id);
    // The English texts' device face.
    Atom format = script::playerInstance(env, player::classes::TextFormat::id,
        {text(env, "Helvetica"), num(env, kLabelSize), qorex::script::toAtom(env, colour)});
    // The default format applies to text assigned later, so it must be set before the text.
    put(env, field, "defaultTextFormat", format);
    put(env, field, "selectable", qorex::kFalseAtom);
    // With autoSize the field takes the size of its words, and that size is what the layout reads
    // back.
    put(env, field, "autoSize", text(env, "left"));
    put(env, field, "text", text(env, words));
    return field;
}

} // namespace

ContactSheet drawContactSheet(Env env, OxmObject* stage, std::string_view language)
{
    // The screen's measures the clips size themselves by, as the document takes them.
    ids::WindowBodies::static_init(env, script::blockClass(env, ids::classes::Window::names::self), stage);
    ClassClosure* loc = script::blockClass(env, ids::classes::Loc::names::self);
    // Held so that the language can be put back once the sheet is encoded.
    qorex::String* before = ids::LocStaticSlots::get_LG(loc);
    ids::LocStaticSlots::set_LG(loc, script::newText(env, language));

    ContactSheet sheet;
    sheet.language = language;
    Atom page = script::playerInstance(env, player::classes::Sprite::id);
    Atom frames = get(env, page, "graphics");
    // x and y are the top left corner of the next cell's clip; rowHeight is the tallest cell so
    // far in the current row.
    int x = kMargin, y = kMargin, rowHeight = 0;
    for (const SymbolClass& symbol : symbolClasses(env)) {
        SheetCell cell;
        cell.className = symbol.name;
        Atom clip = make(env, symbol, cell.error);
        double left = 0, top = 0, width = kEmptySide, height = kEmptySide;
        if (qorex::isObjectAtom(clip)) {
            standStill(env, clip, language);
            // Measured in the clip's own coordinates, so x and y tell how far its artwork reaches
            // from its registration point, often as negative numbers.
            Atom bounds = call(env, clip, "getBounds", {clip});
            const double w = number(env, bounds, "width"), h = number(env, bounds, "height");
            // Bounds under one pixel either way, or not finite, leave the empty square of
            // kEmptySide in place.
            if (std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1) {
                left = number(env, bounds, "x"), top = number(env, bounds, "y");
                width = w, height = h;
            }
        }
        Atom words = label(env, cell.error.empty() ? symbol.name : symbol.name + ": " + cell.error, cell.error.empty() ? kInk : kErrorInk);
        const int labelWidth = int(std::ceil(number(env, words, "width"))), labelHeight = std::max(kLabelHeight, int(number(env, words, "height")));
        const int cellWidth = std::max(int(std::ceil(width)), labelWidth);
        const int cellHeight = int(std::ceil(height)) + kLabelGap + labelHeight;
        // With x at 2000, a cell 570 wide ends at 2594 with its margin and stays; one 580 wide
        // reaches 2604 and wraps. The test on x keeps a cell wider than the sheet from wrapping
        // again at the start of a row.
        if (x > kMargin && x + cellWidth + kMargin > kSheetWidth) {
            x = kMargin;
            y += rowHeight + kMargin;
            rowHeight = 0;
        }
        cell.x = x, cell.y = y, cell.width = int(std::ceil(width)), cell.height = int(std::ceil(height));
        cell.labelX = x, cell.labelY = y + cell.height + kLabelGap, cell.labelWidth = labelWidth, cell.labelHeight = labelHeight;
        // The frame marks the clip's bounds, just outside them.
        call(env, frames, "lineStyle", {num(env, 1), qorex::script::toAtom(env, kFrame)});
        // For a clip at 24 and 100 wide the line runs from 22.5 to 125.5. Being one pixel thick,
        // it fills whole pixels and leaves one pixel clear on both sides.
        call(env, frames, "drawRect", {num(env, x - 1.5), num(env, y - 1.5), num(env, cell.width + 3), num(env, cell.height + 3)});
        if (qorex::isObjectAtom(clip)) {
            // Subtracting the offset brings the artwork's edge, not the registration point, to the
            // corner: with left at -40 and x at 24 the clip is placed at 64.
            put(env, clip, "x", num(env, x - left));
            put(env, clip, "y", num(env, y - top));
            call(env, page, "addChild", {clip});
        }
        put(env, words, "x", num(env, cell.labelX));
        put(env, words, "y", num(env, cell.labelY));
        call(env, page, "addChild", {words});
        sheet.cells.push_back(std::move(cell));
        x += cellWidth + kMargin;
        rowHeight = std::max(rowHeight, cellHeight);
    }
    sheet.width = kSheetWidth;
    // y is the top of the last row, so that row's height is still to be added. Without any cells
    // this gives 48, still a valid bitmap height.
    sheet.height = y + rowHeight + kMargin;

    // The bitmap is opaque and starts filled with the paper colour, which shows wherever the page
    // draws nothing.
    Atom bitmap = script::playerInstance(env, player::classes::BitmapData::id,
        {num(env, sheet.width), num(env, sheet.height), qorex::kFalseAtom, qorex::script::toAtom(env, kPaper)});
    call(env, bitmap, "draw", {page});
    // False turns fast compression off: encoding takes longer and the PNG comes out smaller.
    Atom options = script::playerInstance(env, player::classes::PNGEncoderOptions::id, {qorex::kFalseAtom});
    Atom bytes = call(env, bitmap, "encode", {get(env, bitmap, "rect"), options});
    const qorex::ByteArrayBuffer& buffer = static_cast<qorex::ByteArrayObject*>(qorex::atomPointer<OxmObject>(bytes))->array()->buffer();
    // The bytes are copied out because the buffer belongs to the ByteArray, which the collector
    // may free after the return.
    sheet.png.assign(buffer.getData(), buffer.getData() + buffer.getLength());
    // Frees the pixels now instead of at some later collection; the PNG bytes are a separate
    // object.
    call(env, bitmap, "dispose");

    ids::LocStaticSlots::set_LG(loc, before);
    return sheet;
}

} // namespace lab::scene
