// The classes that a movie's SymbolClass entries name.

#include "player/vm/oxmcore/PlayerOxmCore.h"

#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "scriptblocks/player/ids/InvalidQVXErrorIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreErrors.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/dispatch/DispatchTable.h"
#include "vm/core/errors/ScriptException.h"
#include "vm/core/frames/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"

namespace coreplayer {

using namespace qorex;

namespace {

constexpr const char* kSpriteClassName = "zolvo.display.Sprite";

// Both sides are compared by their instance traits, taken from ivtable(). A null class, or one
// with no ivtable, gives false, so a domain without a Sprite class fails the root check below.
bool inheritsFrom(ClassClosure* cls, ClassClosure* base)
{
    Traits* type = cls && cls->ivtable() ? cls->ivtable()->traits() : nullptr;
    Traits* baseType = base && base->ivtable() ? base->ivtable()->traits() : nullptr;
    return type && baseType && type->isSubtypeOf(baseType);
}

}

// Returns the class, or null once the error has been reported here; script exceptions do not reach
// the caller. abortContent becomes true for an unbindable character or a root that is no Sprite. A
// name that finds no class leaves it false, so null alone does not mean the content must stop.
ClassClosure* PlayerOxmCore::bindSymbolClass(ScriptMovie& movie, const char* name, int32_t characterKind, bool& abortContent)
{
    abortContent = false;
    ExceptionFrame frame(this);
    PlayerToplevel* toplevel = nullptr;
    try {
        toplevel = toplevelFor(movie);
        String* className = strings().internStringUTF8(name);
        if (!className)
            className = strings().internStringLatin1(name);
        Atom definition = kNullObjectAtom;
        // hasDefinition swallows the lookup's own error in its inner frame, so this
        // ReferenceError, which names the class, is the one reported.
        if (!toplevel->hasDefinition(movie.domainEnv(), className, &definition))
            toplevel->throwErrorOfClass(BuiltinClassId::ReferenceError, kClassNotFound, className);
        ClassClosure* cls = toplevel->classOfDefinition(definition, className);
        if (characterKind == kUnbindable) {
            // Set before the throw, because control then goes straight to the catch block, which
            // leaves the flag as it is.
            abortContent = true;
            String* url = strings().newStringUTF8(movie.url().c_str());
            throwPlayerError(toplevel->playerClass(scriptblocks::player::classes::InvalidQVXError::id), kInvalidData, url);
        }
        if (characterKind == kDocumentRoot) {
            // Without a Sprite class nothing can link to the root.
            String* spriteName = strings().internConstantString(kSpriteClassName);
            Atom spriteDefinition = kNullObjectAtom;
            ClassClosure* sprite = toplevel->hasDefinition(movie.domainEnv(), spriteName, &spriteDefinition)
                ? toplevel->classOfDefinition(spriteDefinition, spriteName)
                : nullptr;
            if (!inheritsFrom(cls, sprite)) {
                abortContent = true;
                throwPlayerError(toplevel->getBuiltinClass(BuiltinClassId::TypeError), kRootNotSprite, className);
            }
        }
        return cls;
    } catch (const ScriptException&) {
        frame.beginCatch();
        // toplevel is still null when toplevelFor itself threw; the movie's own toplevel then does
        // the reporting.
        handleUncaughtException(errors().pendingException(), toplevel ? toplevel : movie.toplevel(), &movie);
        return nullptr;
    }
}

} // namespace coreplayer
