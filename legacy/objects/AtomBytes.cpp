/*
 * Writes every value as one zero-terminated string, so a value that is not a string looks the same
 * as an empty string.
 */
#include "legacy/objects/AtomBytes.h"

#include "legacy/formats/ByteBuffer.h"
#include "legacy/objects/ScriptAtom.h"

#include <string>

namespace legacy {

void writeAtom(ByteBuffer& out, const ScriptAtom& value)
{
    if (!value.isString()) {
        out.writeU8(0);
        return;
    }
    out.writeCString(std::string(value.stringValue()).c_str());
}

} // namespace legacy
