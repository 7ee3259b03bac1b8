/*
 * Translates the strings scripts pass to the 3D context into the numeric codes the core works
 * with, one constant array per kind of argument. The arrays are exported without a length, so each
 * ends with a { nullptr, 0 } row. Since 0 is also a real code in many of them, the null name marks
 * the end, not the number. Codes are written out in each row, so a new row can go anywhere before
 * that last one.
 */
#include "render/3d/script/Context3DNames.h"

namespace coreplayer::context3d_names {

const EnumName kBlendFactors[] = {
    { "zero", 0 }, { "one", 1 }, { "sourceColor", 2 }, { "sourceAlpha", 3 }, { "oneMinusSourceAlpha", 4 },
    { "oneMinusSourceColor", 5 }, { "destinationColor", 6 }, { "destinationAlpha", 7 },
    { "oneMinusDestinationAlpha", 8 }, { "oneMinusDestinationColor", 9 }, { nullptr, 0 },
};

const EnumName kCompareModes[] = {
    { "always", 0 }, { "never", 1 }, { "less", 2 }, { "lessEqual", 3 }, { "equal", 4 },
    { "greaterEqual", 5 }, { "greater", 6 }, { "notEqual", 7 }, { nullptr, 0 },
};

// The codes combine as bits: front 1 and back 2 give frontAndBack 3.
const EnumName kTriangleFaces[] = { { "none", 0 }, { "front", 1 }, { "back", 2 }, { "frontAndBack", 3 }, { nullptr, 0 } };

const EnumName kStencilActions[] = {
    { "keep", 0 }, { "zero", 1 }, { "incrementSaturate", 2 }, { "decrementSaturate", 3 }, { "invert", 4 },
    { "incrementWrap", 5 }, { "decrementWrap", 6 }, { "set", 7 }, { nullptr, 0 },
};

const EnumName kWrapModes[] = {
    { "clamp", 0 }, { "repeat", 1 }, { "clamp_u_repeat_v", 2 }, { "repeat_u_clamp_v", 3 }, { nullptr, 0 },
};

const EnumName kTextureFilters[] = {
    { "nearest", 0 }, { "linear", 1 }, { "anisotropic2x", 2 }, { "anisotropic4x", 3 }, { "anisotropic8x", 4 },
    { "anisotropic16x", 5 }, { nullptr, 0 },
};

const EnumName kMipFilters[] = { { "mipnone", 0 }, { "mipnearest", 1 }, { "miplinear", 2 }, { nullptr, 0 } };

// Codes start at 1 here, so they are not row positions.
const EnumName kFillModes[] = { { "solid", 1 }, { "wireframe", 2 }, { nullptr, 0 } };

const EnumName kProgramTypes[] = { { "vertex", 0 }, { "fragment", 1 }, { nullptr, 0 } };

// The floatN codes are N times 16, so float3 is 48. Two names share 65, so a code cannot be turned
// back into one name.
const EnumName kVertexBufferFormats[] = {
    { "float1", 16 }, { "float2", 32 }, { "float3", 48 }, { "float4", 64 }, { "rgba", 65 }, { "bytes4", 65 },
    { nullptr, 0 },
};

const EnumName kBufferUsages[] = { { "staticDraw", 0 }, { "dynamicDraw", 1 }, { nullptr, 0 } };

const EnumName kTextureFormats[] = {
    { "bgra", 1 }, { "rgbaHalfFloat", 2 }, { "rgFloat", 3 }, { "rgbaFloat", 4 }, { "rFloat", 5 },
    { "compressed", 6 }, { "rgHalfFloat", 7 }, { "compressedAlpha", 8 }, { "bgrPacked565", 9 },
    { "bgraPacked4444", 10 }, { "bgraSRGB", 11 }, { "compressedSRGB", 12 }, { "compressedAlphaSRGB", 13 },
    { "compressedYCoCgAlpha", 14 }, { "compressedYCoCgAlphaSRGB", 15 }, { nullptr, 0 },
};

} // namespace coreplayer::context3d_names
