/*
 * Stores one check failure in the record and, unless it is deferred, turns it at once into an
 * error raised through the core. The reporting methods fill the fields that one kind needs and
 * then share a single raising step, which picks the message arguments by that kind. Token, operand
 * and program kind texts must therefore be set before a failure is reported, since an immediate
 * raise reads them.
 */
#include "render/3d/tshl/TshlErrorRecord.h"

namespace render {

// Assigning a fresh record first drops an error left by an earlier program. It empties programKind
// too, so the caller has to set that after this call.
void TshlErrorRecord::init(Context3DEnvironment* withCore, bool isDeferred)
{
    *this = TshlErrorRecord {};
    core = withCore;
    deferred = isDeferred;
}

int TshlErrorRecord::fail(int32_t errorKind, int32_t errorId, int64_t errorArgument, const char* name)
{
    kind = errorKind;
    id = errorId;
    argument = errorArgument;
    opcodeName = name;
    if (!deferred)
        raise();
    return 0;
}

void TshlErrorRecord::reportWithText(int32_t errorId, std::string text)
{
    kind = 5;
    id = errorId;
    tokenText = std::move(text);
    if (!deferred)
        raise();
}

void TshlErrorRecord::reportNativeLimit(int32_t errorId, int32_t limitValue, int32_t detectedValue, bool isVertex)
{
    kind = 7;
    id = errorId;
    limit = limitValue;
    detected = detectedValue;
    vertex = isVertex;
    if (!deferred)
        raise();
}

void TshlErrorRecord::raise() const
{
    if (!core)
        return;
    const std::string number = std::to_string(argument);
    // A std::string cannot be built from a null pointer, and fail leaves opcodeName null by
    // default.
    const std::string name = opcodeName ? opcodeName : "";
    switch (kind) {
    case 1:
        return core->raise(Context3DErrorClass::Error, id, {programKind, tokenText});
    case 2:
        return core->raise(Context3DErrorClass::Error, id, {programKind, number, tokenText});
    case 3:
        return core->raise(Context3DErrorClass::Error, id, {programKind, name, tokenText});
    case 4:
        return core->raise(Context3DErrorClass::Error, id);
    case 5:
        return core->raise(Context3DErrorClass::Error, id, {tokenText});
    case 6:
        return core->raise(Context3DErrorClass::Error, id, {programKind, operandText, tokenText, number});
    case 7:
        return core->raise(Context3DErrorClass::Error, id,
                    {std::string(vertex ? kTshlVertexKind : kTshlFragmentKind), std::to_string(limit),
                     std::to_string(detected)});
    default:
        return;
    }
}

void TshlErrorRecord::setToken(uint32_t number)
{
    if (core)
        tokenText = std::to_string(number);
}

void TshlErrorRecord::setOperand(std::string_view text)
{
    if (core)
        operandText = text;
}

} // namespace render
