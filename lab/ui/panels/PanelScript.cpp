/*
 * Gives the panels one route to their text fields, to Subscriptor and to the live pieces. The
 * field helpers set properties by name on an atom and keep no state, so the order of calls is the
 * caller's concern: the format goes in before the text it is to style.
 */
#include "lab/ui/panels/PanelScript.h"

#include "scriptblocks/lab/classes/Subscriptor.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/model/pieces/PieceRegistry.h"

#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

namespace lab::panels {

namespace called = qorex::scriptblocks::lab::called;

namespace ids = qorex::scriptblocks::lab;

namespace {
} // namespace

qorex::String* subscripted(Env env, qorex::String* text)
{
    // The check comes first so that a null text raises the script's null error instead of reaching
    // iSub.
    if (!text)
        script::notNull(env, qorex::kNullObjectAtom);
    return ids::SubscriptorBodies::static_iSub(env, script::blockClass(env, ids::classes::Subscriptor::names::self), text);
}

void setTextFormat(Env env, Atom field, Atom format) { qorex::script::setProperty(env, field, called::defaultTextFormat, format); }

void setLayout(Env env, Atom field, const char* autoSize, bool wordWrap, bool multiline)
{
    // A null autoSize leaves the field's present setting alone, while wordWrap and multiline are
    // always written.
    if (autoSize)
        qorex::script::setProperty(env, field, called::autoSize, script::textAtom(env, autoSize));
    qorex::script::setProperty(env, field, called::wordWrap, qorex::script::toAtom(env, wordWrap));
    qorex::script::setProperty(env, field, called::multiline, qorex::script::toAtom(env, multiline));
}

void setText(Env env, Atom field, std::string_view utf8) { qorex::script::setProperty(env, field, called::text, script::textAtom(env, utf8)); }

void forEachLivePiece(Env env, const std::function<void(OxmObject*)>& each)
{
    ::lab::pieces::forEachPiece(env, script::blockClass(env, ids::classes::main::names::self), [&](Atom piece) {
        // The object test must precede the property read, which needs an object to read Life from.
        if (qorex::isObjectAtom(piece) && qorex::script::toBoolean(env, qorex::script::getProperty(env, piece, called::Life)))
            each(qorex::atomPointer<OxmObject>(piece));
        return true;
    });
}

} // namespace lab::panels
