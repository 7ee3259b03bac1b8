#include "player/vm/oxmcore/PlayerConstantStrings.h"

namespace coreplayer {

namespace {

constexpr const char* kTexts[] = {
    // 0
    "", "activate", "activity", "netStreamCreate", "mediaTypeData", "handler", "args", "added", "addedToStage", "browserZoomChange",
    // 10
    "cancel", "change", "click", "rightClick", "middleClick", "close", "closing", "complete", "connect", "data",
    // 20
    "deactivate", "doubleClick", "enterFrame", "exitFrame", "error", "focusIn", "focusOut", "frameConstructed", "frameLabel", "id3",
    // 30
    "imeComposition", "imeStartComposition", "init", "ioError", "uncaughtError", "html", "keyDown", "keyFocusChange", "keyUp", "link",
    // 40
    "menuItemSelect", "menuSelect", "mouseDown", "mouseFocusChange", "mouseLeave", "mouseMove", "mouseOut", "mouseOver", "mouseUp", "rightMouseDown",
    // 50
    "rightMouseUp", "middleMouseDown", "middleMouseUp", "mouseWheel", "contextMenu", "displaying", "preparing", "netStatus", "sync", "code",
    // 60
    "level", "description", "stream", "details", "move", "moving", "resizing", "displayStateChange", "displayStateChanging", "standard",
    // 70
    "alternate", "utility", "minimized", "maximized", "lightweight", "modal", "progress", "outputProgress", "orientationChanging", "orientationChange",
    // 80
    "default", "upsideDown", "rotatedLeft", "rotatedRight", "unknown", "portrait", "landscape", "any", "standardInputProgress", "standardInputClose",
    // 90
    "standardInputIoError", "standardOutputData", "standardErrorData", "removed", "removedFromStage", "render", "auto", "cpu", "gpu", "direct",
    // 100
    "resize", "rollOut", "rollOver", "releaseOutside", "scroll", "securityError", "select", "socketData", "soundComplete", "status",
    // 110
    "tabChildrenChange", "tabEnabledChange", "tabIndexChange", "textInput", "timer", "proximityBegin", "proximityEnd", "proximityMove", "proximityOut", "proximityOver",
    // 120
    "proximityRollOut", "proximityRollOver", "unknown", "pen", "eraser", "mouse", "touchBegin", "touchEnd", "touchMove", "touchOver",
    // 130
    "touchOut", "touchRollOver", "touchRollOut", "touchTap", "gestureZoom", "gesturePan", "gestureRotate", "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe",
    // 140
    "keyboard", "mouse", "touch", "unload", "fullScreen", "fullScreenInteractiveAccepted", "uploadCompleteData", "isRelatedObjectInaccessible", "isMouseTargetInaccessible", "ideographicTop",
    // 150
    "ideographicCenter", "ideographicBottom", "roman", "ascent", "descent", "useDominantBaseline", "any", "lining", "oldStyle", "proportional",
    // 160
    "tabular", "space", "japanese", "prioritizeLeastAdjustment", "pushInKinsoku", "pushOutOnly", "minimum", "common", "uncommon", "exotic",
    // 170
    "unjustified", "allButLast", "allIncludingLast", "allButMandatoryBreak", "rotate0", "rotate90", "rotate180", "rotate270", "title", "caps",
    // 180
    "smallCaps", "uppercase", "lowercase", "capsAndSmallCaps", "valid", "possiblyInvalid", "invalid", "static", "zolvo", "generic",
    // 190
    "postscript", "start", "begin", "update", "end", "decimal", "cut", "copy", "paste", "clear",
    // 200
    "selectAll", "success", "emergency", "insufficientWidth", "arrow", "button", "hand", "ibeam", "embeddedCFF", "cff",
    // 210
    "horizontalStem", "searchText", "applyNonLinearScaling", "renderAsEmbedded", "input", "dynamic", "left", "center", "right", "justify",
    // 220
    "all", "none", "square", "round", "bevel", "miter", "pad", "reflect", "repeat", "linear",
    // 230
    "radial", "linearRGB", "rgb", "evenOdd", "nonZero", "positive", "negative", "<", ">", "==",
    // 240
    "!=", "<=", ">=", "opaque", "normal", "layer", "multiply", "screen", "lighten", "darken",
    // 250
    "difference", "add", "subtract", "invert", "alpha", "erase", "overlay", "hardlight", "shader", "bevel",
    // 260
    "glow", "inner", "outer", "full", "open", "*", "block", "inline", "name", "invoke",
    // 270
    "text", "info", "clamp", "color", "wrap", "ignore", "networkError", "diskError", "verifyError", "bold",
    // 280
    "italic", "boldItalic", "on", "off", "default", "normal", "pixel", "subpixel", "crt", "lcd",
    // 290
    "advanced", "light", "horizontal", "vertical", "httpStatus", "writeExternal", "readExternal", "asyncError", "post", "POST",
    // 300
    "get", "GET", "checkPolicyFile", "bufferTime", "auto", "always", "never", "filter", "Transient", "device",
    // 310
    "embedded", "regular", "bold", "italic", "boldItalic", "save", "zoom", "quality", "play", "loop",
    // 320
    "rewind", "forwardAndBack", "print", "float", "float2", "float3", "float4", "int", "int2", "int3",
    // 330
    "int4", "bool", "bool2", "bool3", "bool4", "matrix2x2", "matrix3x3", "matrix4x4", "full", "fast",
    // 340
    "eulerAngles", "axisAngle", "quaternion", "sampleData", "deviceAdded", "deviceRemoved", "deviceUnusable", "allComplete", "zlib", "deflate",
    // 350
    "unsupportedError", "noError", "memoryAllocationError", "illegalArgumentError", "bufferOverflowError", "invalidAttrValue", "numberOverflowError", "invalidCharFound", "truncatedCharFound", "errorCodeUnknown",
    // 360
    "indexOutOfBoundsError", "platformAPIFailed", "unexpectedToken", "patternSyntaxError", "parseError", "usingFallbackWarning", "usingDefaultWarning", "sorting", "matching", "long",
    // 370
    "medium", "short", "custom", "longAbbreviation", "shortAbbreviation", "standalone", "format", "NaN", "LocalPublisher", "informational",
    // 380
    "critical", "httpResponseStatus", "exiting", "resetBegin", "resetSeek", "endSequence", "locationChange", "locationChanging", "top", "bottom",
    // 390
    "video", "onDemand", "onLoad", "stageVideoAvailability", "unavailable", "available", "renderState", "software", "accelerated", "BT.601",
    // 400
    "BT.709", "SMP240M", "USFCC", "RGB", "noError", "wModeIncompatible", "userDisabled", "oldDriver", "contentTriggered", "userTriggered",
    // 410
    "softKeyboardActivate", "softKeyboardActivating", "softKeyboardDeactivate", "textInteractionModeChange", "normal", "selection", "fragment", "vertex", "source operand 1", "source operand 2",
    // 420
    "destination operand", "disabled", "float1", "float2", "float3", "float4", "rgba", "bytes4", "zero", "one",
    // 430
    "sourceColor", "sourceAlpha", "oneMinusSourceAlpha", "oneMinusSourceColor", "destinationColor", "destinationAlpha", "oneMinusDestinationAlpha", "oneMinusDestinationColor", "bgra", "compressed",
    // 440
    "compressedAlpha", "bgrPacked565", "bgraPacked4444", "staticDraw", "dynamicDraw", "baselineConstrained", "baseline", "baselineExtended", "standard", "standardConstrained",
    // 450
    "standardExtended", "rgbaHalfFloat", "rgFloat", "rgbaFloat", "rFloat", "rgHalfFloat", "r", "bgraSRGB", "compressedSRGB", "compressedAlphaSRGB",
    // 460
    "compressedYCoCgAlpha", "compressedYCoCgAlphaSRGB", "frontAndBack", "always", "never", "less", "lessEqual", "equal", "greaterEqual", "greater",
    // 470
    "notEqual", "keep", "incrementSaturate", "decrementSaturate", "invert", "incrementWrap", "decrementWrap", "set", "textureReady", "repeat",
    // 480
    "clamp", "clamp_u_repeat_v", "repeat_u_clamp_v", "nearest", "linear", "anisotropic2x", "anisotropic4x", "anisotropic8x", "anisotropic16x", "mipnone",
    // 490
    "mipnearest", "miplinear", "wireframe", "solid", "front", "back", "unknown", "4:4:4", "4:2:2", "4:2:0",
    // 500
    "throttle", "pause", "resume", "ambient", "media", "voice", "punctuation", "url", "number", "contact",
    // 510
    "email", "sentence", "word", "go", "done", "next", "search", "videoFrame", "low", "high",
    // 520
    "best", "8x8", "16x16", "8x8linear", "16x16linear", "alert", "badge", "sound", "notification", "token",
    // 530
    "suspend", "workerState", "channelMessage", "channelState", "HLS", "avStatus", "avPlayState", "avManifestLoad", "avLoadInfo", "avStreamSwitch",
    // 540
    "avDictionaryData", "audio", "aggressive", "moderate", "conservative", "manual", "audiopid", "audiodescription", "audiolanguage", "videodescription",
    // 550
    "datadescription", "DASH", "avPauseAtPeriodEnd", "avHttpResponseStatus", "ISOBMFF",
};

static_assert(sizeof(kTexts) / sizeof(kTexts[0]) == 555);

} // namespace

const char* const* playerConstantStringTexts() { return kTexts; }

} // namespace coreplayer
