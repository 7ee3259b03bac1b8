#pragma once
// The legacy engine's filter classes (1101 DropShadowFilter, 1102
// BlurFilter, 1103 GlowFilter, 1107 BevelFilter, 1108 GradientGlowFilter
// and GradientBevelFilter, 1109 ConvolutionFilter, 1110 ColorMatrixFilter,
// 1111 DisplacementMapFilter, 1112 the copy of any filter) and
// ColorTransform (1105). Method 0 constructs (1000 too for the gradient
// bevel); other indexes read (odd) or write (even) a property of a
// receiver of the class's kind. The effects are the bitmap subsystem's:
// their constructors read the arguments, the setters keep their clamps.

#include "legacy/objects/NativeCalls.h"
#include "render/raster/primitives/ColorTransform.h"

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>

namespace legacy {
class NativeHandler;
}

namespace coreplayer {

// Classes 1101, 1102, 1103, 1107 and 1108.
class ShadowFilterNatives final : public legacy::NativeHandler {
public:
    explicit ShadowFilterNatives(uint32_t classId) : m_classId(classId) { }
    void call(legacy::NativeCall& call) override;

private:
    uint32_t m_classId;
};

// Classes 1109, 1110, 1111 and 1112.
class MatrixFilterNatives final : public legacy::NativeHandler {
public:
    explicit MatrixFilterNatives(uint32_t classId) : m_classId(classId) { }
    void call(legacy::NativeCall& call) override;

private:
    void convolution(legacy::NativeCall& call);
    void colorMatrix(legacy::NativeCall& call);
    void displacementMap(legacy::NativeCall& call);

    uint32_t m_classId;
    // The effects whose matrix is being read from an array: writes that
    // reach them meanwhile (from a valueOf) are ignored.
    std::unordered_set<const void*> m_rebuilding;
};

// Class 1105: eight doubles (red multiplier, red offset, green, blue and
// alpha likewise) as the payload of kind 37.
class ColorTransformNatives final : public legacy::NativeHandler {
public:
    static constexpr uint32_t kClassId = 1105;
    static constexpr uint8_t kKind = 37;
    void call(legacy::NativeCall& call) override;
    // The colour transform a ColorTransform object's eight doubles make;
    // none for any other value.
    static std::optional<render::ColorTransform> transformOf(const legacy::ScriptAtom& value);
};

// One of each, for a player's class table.
class LegacyFilterClasses {
public:
    static constexpr std::array<uint32_t, 10> kClassIds = { 1101, 1102, 1103, 1105, 1107, 1108, 1109, 1110, 1111, 1112 };
    // The handler of one of kClassIds.
    legacy::NativeHandler* handlerOf(uint32_t classId);
    // serve(classId, handler) for each class (a table's or globals' serve).
    template<class Serve>
    void serveWith(Serve&& serve)
    {
        for (uint32_t id : kClassIds)
            serve(id, handlerOf(id));
    }

private:
    ShadowFilterNatives m_dropShadow { 1101 }, m_blur { 1102 }, m_glow { 1103 }, m_bevel { 1107 }, m_gradient { 1108 };
    MatrixFilterNatives m_convolution { 1109 }, m_colorMatrix { 1110 }, m_displacement { 1111 }, m_copy { 1112 };
    ColorTransformNatives m_colorTransform;
};

} // namespace coreplayer
