#pragma once
// Class 104: the TextField natives of TV1/TV2 content. Built so far: index
// 201, getFontList, which needs no field: a new array of the device font
// families (none when the configuration disables device-font enumeration),
// sorted ignoring case by the array's own sortOn("fontName", 1). Every
// other index (the field's properties and methods, createTextField) does
// nothing yet.

#include "legacy/objects/NativeCalls.h"

#include <cstdint>

namespace coreplayer {

class CorePlayer;

class TextFieldNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 104;
    static constexpr int32_t kFontList = 201;

    explicit TextFieldNatives(CorePlayer& player) : m_player(player) { }
    void call(legacy::NativeCall& call) override;

private:
    void fontList(legacy::NativeCall& call);

    CorePlayer& m_player;
};

} // namespace coreplayer
