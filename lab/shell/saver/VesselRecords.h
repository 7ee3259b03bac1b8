#pragma once
// The vessel as the saver records it: an Array of the liquid's components
// ("name^mass^temp^isSolute", in list order) and an Array of the live
// pieces ("name^mass^temp^x^y", in id order), each field in the runtime's
// text form; beside the pieces, one look each ("frame^height^angle": the
// picture's frame and height, the body's angle in radians), which a
// restore gives back to the piece of the same place in the list.
// Saver.Save stores them; the session's readings show them.

#include "vm/exec/script/Script.h"

namespace qorex {
class ClassClosure;
}

namespace lab::saver {

struct VesselRecords {
    qorex::Atom liquid;
    qorex::Atom pieces;
    qorex::Atom looks;
};

VesselRecords vesselRecords(qorex::script::Env env, qorex::ClassClosure* main);

} // namespace lab::saver
