/*
 * Forwards script-level global calls to the Toplevel reached through the global object passed in,
 * so the operation runs in the environment that this object belongs to. Arguments and results pass
 * through unchanged and nothing is kept between calls. No wrapper tests its pointers: a null
 * string goes on to the Toplevel as it is, while the global must be a real object wherever it is
 * dereferenced.
 */
#include "vm/builtins/globals/GlobalFunctions.h"

#include "vm/core/objects/OxmObject.h"
#include "vm/core/toplevel/Toplevel.h"

namespace qorex {

String* GlobalFunctions::decodeURI(OxmObject* global, String* uri) { return global->toplevel()->decodeURI(uri); }
String* GlobalFunctions::decodeURIComponent(OxmObject* global, String* uri)
{
    return global->toplevel()->decodeURIComponent(uri);
}
String* GlobalFunctions::encodeURI(OxmObject* global, String* uri) { return global->toplevel()->encodeURI(uri); }
String* GlobalFunctions::encodeURIComponent(OxmObject* global, String* uri)
{
    return global->toplevel()->encodeURIComponent(uri);
}
// The number tests are static in Toplevel, so the global goes unused here and in isFinite.
bool GlobalFunctions::isNaN(OxmObject*, double n) { return Toplevel::isNaN(n); }
bool GlobalFunctions::isFinite(OxmObject*, double n) { return Toplevel::isFinite(n); }
double GlobalFunctions::parseInt(OxmObject* global, String* s, int32_t radix) { return global->toplevel()->parseInt(s, radix); }
double GlobalFunctions::parseFloat(OxmObject* global, String* s) { return global->toplevel()->parseFloat(s); }
String* GlobalFunctions::escape(OxmObject* global, String* s) { return global->toplevel()->escape(s); }
String* GlobalFunctions::unescape(OxmObject* global, String* s) { return global->toplevel()->unescape(s); }
bool GlobalFunctions::isXMLName(OxmObject* global, Atom value) { return global->toplevel()->isXMLName(value); }
bool GlobalFunctions::bugzilla(OxmObject* global, int32_t n) { return global->toplevel()->bugzilla(n); }

} // namespace qorex
