#pragma once
// What the document classes that load a child movie share: a Loader of
// their own, kept in their member "loader", that loads a movie's bytes
// into a new application domain with code allowed and calls one of their
// methods when the load completes.

#include "examples/movies/EmbeddedLineCalls.h"

namespace qorex::scriptblocks::docclass::childloads {

inline constinit script::Literal kAddEventListener {"addEventListener"};
inline constinit script::Literal kAllowCodeImport {"allowCodeImport"};
inline constinit script::Literal kContentLoaderInfo {"contentLoaderInfo"};
inline constinit script::Literal kLoadBytes {"loadBytes"};
inline constinit script::Literal kLoader {"loader"};

// The Loader, loading 'bytes'; 'onComplete' names the method of 'self'.
inline Atom loadChildBytes(script::Env env, coreplayer::PlayerToplevel* top, OxmObject* self, Atom bytes, const script::Literal& onComplete)
{
    using embeddedlines::make;
    const Atom me = self->atom();
    const Atom loader = make(env, top, "zolvo.display.Loader", {});
    script::setProperty(env, me, kLoader, loader);
    const Atom domain = make(env, top, "zolvo.system.ApplicationDomain", {});
    const Atom context = make(env, top, "zolvo.system.LoaderContext", {kFalseAtom, domain});
    script::setProperty(env, context, kAllowCodeImport, kTrueAtom);
    script::callProperty(env, script::getProperty(env, loader, kContentLoaderInfo), kAddEventListener,
                         {embeddedlines::str(env, "complete"), script::getProperty(env, me, onComplete)});
    script::callProperty(env, loader, kLoadBytes, {bytes, context});
    return loader;
}

} // namespace qorex::scriptblocks::docclass::childloads
