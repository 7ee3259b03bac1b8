// The drawing, bitmap and shader constant classes, the option checks of
// the drawing-data classes, the path builders and the constructors of the
// bitmap, shader and encoder-option classes, as script code of a probe
// movie sees them.

#include "tools/tvxprobe/Prober.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace coreplayer::test {
namespace {

using Kind = qorex::tvxrun::Outcome::Kind;

// Evaluates script expressions and compares how they end. One prober serves all expressions of a
// test, so they run one after the other in the same player.
struct Probe {
    qorex::tvxprobe::Prober prober {qorex::tvxprobe::PlayerProbe {}};

    // Checks both how the evaluation ended and its text, which is the value as a string, or the
    // error if one was raised. Without the message flag an error reads like "TypeError #1034";
    // with it, the message follows after a colon.
    void expect(const std::string& expression, const std::string& text, Kind kind = Kind::Returned, bool message = false)
    {
        // Names the expression in a failure, as the tables are run from loops in which the line
        // number alone would not tell the rows apart.
        SCOPED_TRACE(expression);
        qorex::tvxrun::Outcome outcome = prober.evaluate(expression, message);
        EXPECT_EQ(outcome.kind, kind);
        EXPECT_EQ(outcome.text, text);
    }
};

TEST(DrawingConstants, EveryClassHoldsItsValues)
{
    // Each class comes with pairs of a constant's name and its value as text. Numeric constants
    // are written as strings too, because the prober answers in text.
    const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> classes = {
        {"GradientType", {{"LINEAR", "linear"}, {"RADIAL", "radial"}}},
        {"SpreadMethod", {{"PAD", "pad"}, {"REFLECT", "reflect"}, {"REPEAT", "repeat"}}},
        {"InterpolationMethod", {{"RGB", "rgb"}, {"LINEAR_RGB", "linearRGB"}}},
        {"LineScaleMode", {{"NORMAL", "normal"}, {"VERTICAL", "vertical"}, {"HORIZONTAL", "horizontal"}, {"NONE", "none"}}},
        {"CapsStyle", {{"ROUND", "round"}, {"NONE", "none"}, {"SQUARE", "square"}}},
        {"JointStyle", {{"ROUND", "round"}, {"BEVEL", "bevel"}, {"MITER", "miter"}}},
        {"TriangleCulling", {{"NONE", "none"}, {"POSITIVE", "positive"}, {"NEGATIVE", "negative"}}},
        {"GraphicsPathWinding", {{"EVEN_ODD", "evenOdd"}, {"NON_ZERO", "nonZero"}}},
        {"PixelSnapping", {{"NEVER", "never"}, {"ALWAYS", "always"}, {"AUTO", "auto"}}},
        {"ShaderPrecision", {{"FULL", "full"}, {"FAST", "fast"}}},
        {"BitmapEncodingColorSpace",
            {{"COLORSPACE_AUTO", "auto"}, {"COLORSPACE_4_4_4", "4:4:4"}, {"COLORSPACE_4_2_2", "4:2:2"},
                {"COLORSPACE_4_2_0", "4:2:0"}}},
        {"GraphicsPathCommand",
            {{"NO_OP", "0"}, {"MOVE_TO", "1"}, {"LINE_TO", "2"}, {"CURVE_TO", "3"}, {"WIDE_MOVE_TO", "4"},
                {"WIDE_LINE_TO", "5"}, {"CUBIC_CURVE_TO", "6"}}},
        {"BitmapDataChannel", {{"RED", "1"}, {"GREEN", "2"}, {"BLUE", "4"}, {"ALPHA", "8"}}},
        {"ShaderParameterType",
            {{"FLOAT", "float"}, {"FLOAT2", "float2"}, {"FLOAT3", "float3"}, {"FLOAT4", "float4"}, {"INT", "int"},
                {"INT2", "int2"}, {"INT3", "int3"}, {"INT4", "int4"}, {"BOOL", "bool"}, {"BOOL2", "bool2"},
                {"BOOL3", "bool3"}, {"BOOL4", "bool4"}, {"MATRIX2X2", "matrix2x2"}, {"MATRIX3X3", "matrix3x3"},
                {"MATRIX4X4", "matrix4x4"}}},
    };
    Probe p;
    for (const auto& [cls, constants] : classes) {
        // For CapsStyle the loop reads zolvo.display.CapsStyle.ROUND and expects "round", then
        // makes an instance and expects "[object CapsStyle]".
        const std::string name = std::string("zolvo.display.") + cls;
        for (const auto& [constant, value] : constants)
            p.expect(name + "." + constant, value);
        // Instances carry nothing of their own.
        p.expect("new " + name + "().toString()", std::string("[object ") + cls + "]");
    }
    // Calling a method on the constant works as well, although its value is the number 0.
    p.expect("zolvo.display.GraphicsPathCommand.NO_OP.toString()", "0");
    // The constants belong to the class object, so an instance does not have them as properties of
    // its own.
    p.expect("Object.prototype.hasOwnProperty.call(new zolvo.display.CapsStyle(), \"ROUND\")", "false");
}

TEST(DrawingConstants, OptionPropertiesAcceptOnlyTheirConstants)
{
    struct Case {
        const char* expression;
        const char* result;
    };
    // The place for the property name is filled in by the function below, which lets each row name
    // only the property that was refused.
    const char* k2008 = "ArgumentError #2008: Parameter %s must be one of the accepted values.";
    auto rejected = [&](const char* property) {
        // The longest property used here, interpolationMethod, gives a text of 86 characters, so
        // 128 leave room. The text is returned as a string because the array ends with the call.
        char text[128];
        std::snprintf(text, sizeof text, k2008, property);
        return std::string(text);
    };
    // Both strings stop inside an open argument list. Each row completes it, closes the call and
    // may then read a property of the new object.
    const std::string fill = "new zolvo.display.GraphicsGradientFill(";
    const std::string stroke = "new zolvo.display.GraphicsStroke(1, false, ";
    // Values are matched by exact case, so "Linear", "RGB" and "evenodd" are refused, as are null
    // and the empty string. The spread method also accepts "none", which is not among the
    // constants of SpreadMethod. The nulls in between skip the colours, alphas, ratios and matrix,
    // which raise no error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {fill + "\"radial\").type", "radial"},
        {fill + "\"Linear\")", rejected("type")},
        {fill + "null)", rejected("type")},
        {fill + "\"linear\", null, null, null, null, \"none\").spreadMethod", "none"},
        {fill + "\"linear\", null, null, null, null, \"\")", rejected("spreadMethod")},
        {fill + "\"linear\", null, null, null, null, \"reflect\", \"linearRGB\").interpolationMethod", "linearRGB"},
        {fill + "\"linear\", null, null, null, null, \"pad\", \"RGB\")", rejected("interpolationMethod")},
        // The checks follow the order of the properties.
        {fill + "\"x\", null, null, null, null, \"y\", \"z\")", rejected("type")},
        {fill + "\"linear\", null, null, null, null, \"y\", \"z\")", rejected("spreadMethod")},
        {stroke + "\"vertical\", \"square\", \"bevel\").joints", "bevel"},
        {stroke + "\"Normal\")", rejected("scaleMode")},
        {stroke + "\"normal\", \"butt\")", rejected("caps")},
        {stroke + "\"normal\", \"none\", \"Miter\")", rejected("joints")},
        {stroke + "\"normal\", \"none\", null)", rejected("joints")},
        {"new zolvo.display.GraphicsPath(null, null, \"nonZero\").winding", "nonZero"},
        {"new zolvo.display.GraphicsPath(null, null, \"evenodd\")", rejected("winding")},
        {"new zolvo.display.GraphicsTrianglePath(null, null, null, \"\")", rejected("culling")},
        {"new zolvo.display.GraphicsTrianglePath(null, null, null, \"negative\").culling", "negative"},
    };
    Probe p;
    // The expected text decides the expected outcome: if it begins with "ArgumentError" the
    // expression must raise, otherwise it must return. The message is asked for in each row, so
    // the name of the property is compared too.
    for (const auto& [expression, result] : cases)
        p.expect(expression, result, result.rfind("ArgumentError", 0) == 0 ? Kind::Raised : Kind::Returned, true);
    // A matrix that is no Matrix fails the coercion.
    p.expect(fill + "\"linear\", null, null, null, {})", "TypeError #1034", Kind::Raised);
}

TEST(DrawingConstants, DataClassDefaults)
{
    Probe p;
    // Each row makes an object without arguments and reads one property, so the values are the
    // defaults of the constructor's parameters. A stroke's thickness starts as NaN and not as 0,
    // and its caps start as "none".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"new zolvo.display.GraphicsSolidFill().color", "0"},
        {"new zolvo.display.GraphicsSolidFill().alpha", "1"},
        {"new zolvo.display.GraphicsGradientFill().type", "linear"},
        {"new zolvo.display.GraphicsGradientFill().spreadMethod", "pad"},
        {"new zolvo.display.GraphicsGradientFill().interpolationMethod", "rgb"},
        {"new zolvo.display.GraphicsGradientFill().matrix", "null"},
        {"new zolvo.display.GraphicsGradientFill().focalPointRatio", "0"},
        {"new zolvo.display.GraphicsBitmapFill().repeat", "true"},
        {"new zolvo.display.GraphicsBitmapFill().smooth", "false"},
        {"new zolvo.display.GraphicsStroke().thickness", "NaN"},
        {"new zolvo.display.GraphicsStroke().caps", "none"},
        {"new zolvo.display.GraphicsStroke().joints", "round"},
        {"new zolvo.display.GraphicsStroke().scaleMode", "normal"},
        {"new zolvo.display.GraphicsStroke().miterLimit", "3"},
        {"new zolvo.display.GraphicsStroke().fill", "null"},
        {"new zolvo.display.GraphicsPath().winding", "evenOdd"},
        {"new zolvo.display.GraphicsTrianglePath().culling", "none"},
        {"new zolvo.display.GraphicsTrianglePath().indices", "null"},
    };
    for (const auto& [expression, result] : cases)
        p.expect(expression, result);
}

TEST(GraphicsPathBuilders, EachStepAppendsItsCodeAndNumbers)
{
    Probe p;
    const std::string path = "new zolvo.display.GraphicsPath()";
    // The two dots call a method and leave the path as the value, so steps can be chained and a
    // property read at the end. Both vectors are null until the first step makes them. The wide
    // line puts 0,0 before its point: wideLineTo(3, 4) appends 0,0,3,4, as many numbers as a curve
    // takes.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {path + ".commands", "null"},
        {path + ".data", "null"},
        {path + "..moveTo(5, 6).commands", "1"},
        {path + "..moveTo(5, 6).data", "5,6"},
        {path + "..lineTo(1.5, -2).commands", "2"},
        {path + "..curveTo(1, 2, 3, 4).data", "1,2,3,4"},
        {path + "..wideMoveTo(3, 4).commands", "4"},
        {path + "..wideLineTo(3, 4).commands", "5"},
        {path + "..wideLineTo(3, 4).data", "0,0,3,4"},
        {path + "..cubicCurveTo(1, 2, 3, 4, 5, 6).commands", "6"},
        {path + "..cubicCurveTo(1, 2, 3, 4, 5, 6).data", "1,2,3,4,5,6"},
        {path + "..moveTo(0, 0)..lineTo(1, 1)..curveTo(2, 2, 3, 3).commands", "1,2,3"},
        // The vectors given to the constructor are appended to as they are.
        {"new zolvo.display.GraphicsPath(" + path + "..moveTo(9, 9).commands)..lineTo(1, 2).commands", "1,2"},
        {"new zolvo.display.GraphicsPath(" + path + "..moveTo(9, 9).commands)..lineTo(1, 2).data", "1,2"},
    };
    // The last two rows give the same text for different reasons. The commands are the 1 of the
    // moveTo passed in and the 2 of the lineTo, while the data are the lineTo's coordinates alone,
    // since only the commands were handed to the constructor.
    for (const auto& [expression, result] : cases)
        p.expect(expression, result);
}

TEST(BitmapAndShaderClasses, ConstructorsForwardToTheirNatives)
{
    Probe p;
    // The colour 16711680 is 0xFF0000, and 4294901760 is 0xFFFF0000: a bitmap made without
    // transparency reads back as opaque. A ShaderJob takes its target untyped, so 3 is kept,
    // whereas 0 converts to false and leaves null.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"new zolvo.display.BitmapData(3, 4).rect", "(x=0, y=0, w=3, h=4)"},
        {"new zolvo.display.BitmapData(3, 4, false, 16711680).getPixel32(0, 0)", "4294901760"},
        {"new zolvo.display.Bitmap(new zolvo.display.BitmapData(2, 2), \"never\", true).pixelSnapping", "never"},
        {"new zolvo.display.Bitmap(new zolvo.display.BitmapData(2, 2), \"never\", true).smoothing", "true"},
        {"new zolvo.display.Shader().data", "null"},
        {"new zolvo.display.Shader(new zolvo.utils.ByteArray()).data", "[object ShaderData]"},
        {"new zolvo.display.ShaderJob(null, null, 5, 7).width", "5"},
        {"new zolvo.display.ShaderJob(null, null, 5, 7).height", "7"},
        {"new zolvo.display.ShaderJob(null, null, 5, 7).shader", "null"},
        {"new zolvo.display.ShaderJob(null, null, 5, 7).target", "null"},
        // A target that converts to false is not assigned.
        {"new zolvo.display.ShaderJob(null, 0, 5, 7).target", "null"},
        {"new zolvo.display.ShaderJob(null, 3).target", "3"},
        {"new zolvo.display.ShaderJob(new zolvo.display.Shader()).shader", "[object Shader]"},
        {"new zolvo.display.ShaderInput().toString()", "[object ShaderInput]"},
        {"new zolvo.display.ShaderParameter().toString()", "[object ShaderParameter]"},
        {"new zolvo.display.JPEGXREncoderOptions().quantization", "20"},
        {"new zolvo.display.JPEGXREncoderOptions().colorSpace", "auto"},
        {"new zolvo.display.JPEGXREncoderOptions().trimFlexBits", "0"},
        {"new zolvo.display.JPEGXREncoderOptions(5, \"4:2:0\", 2).colorSpace", "4:2:0"},
        {"new zolvo.display.JPEGEncoderOptions().quality", "80"},
        {"new zolvo.display.PNGEncoderOptions().fastCompression", "false"},
        {"new zolvo.display.PNGEncoderOptions(true).fastCompression", "true"},
    };
    for (const auto& [expression, result] : cases)
        p.expect(expression, result);
    // The null that fails is the second argument. The next line also passes null as the bitmap,
    // and there the error is about the snapping value, so a Bitmap without data is allowed.
    p.expect("new zolvo.display.Bitmap(null, null)", "TypeError #2007", Kind::Raised);
    p.expect("new zolvo.display.Bitmap(null, \"sometimes\")", "ArgumentError #2008", Kind::Raised);
    p.expect("new zolvo.display.ShaderData(null)", "TypeError #2007", Kind::Raised);
    // A Shader given null has null data and raises nothing, unlike ShaderData, which refuses null
    // on the line before.
    p.expect("new zolvo.display.Shader(null).data", "null");
    // A width of 0 is refused even though the height is valid.
    p.expect("new zolvo.display.BitmapData(0, 4)", "ArgumentError #2015", Kind::Raised);
}

} // namespace
} // namespace coreplayer::test
