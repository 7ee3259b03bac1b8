#pragma once
// XML text as plain token records (class 300, method 0): the script-side
// XML classes build their trees from them. Arguments: the text, an
// array-like object that receives one record per token (element n for
// token n) and the ignore-white-space flag. Each record holds "type" (the
// tokenizer's kind number), "value" (the token's text as it stands in the
// input), "empty" (an element that closes itself) and "attrs" (one string
// member per attribute, last first). The result is 0 at the end of the
// text, else the tokenizer's error code; with other than three arguments,
// or no output object, nothing happens.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace legacy {

class XMLTokensNatives final : public NativeHandler {
public:
    static constexpr uint32_t kClassId = 300;

    void call(NativeCall& call) override;
};

} // namespace legacy
