// The constant classes of zolvo.display3D against the methods that read
// their strings: every string constant is accepted by its method's table
// (or, for profiles and render modes, by a Stage3D request).

#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/script/Context3DNames.h"
#include "tests/player/display/script/stage/StageWorld.h"
#include "vm/core/coreservices/CoreNamespaces.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/traits/Binding.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreplayer::test {
namespace {

namespace names = context3d_names;

// The string constants of a class, from its class object's slots.
std::vector<std::string> stringConstants(DisplayWorld& w, const std::string& className)
{
    qorex::ClassClosure* cls = w.playerClass(("zolvo.display3D." + className).c_str());
    // A check that goes on after a failure, since gtest's ASSERT macros need a function returning
    // void and this one returns a vector.
    EXPECT_NE(cls, nullptr) << className;
    std::vector<std::string> out;
    // After a failed lookup the empty list keeps the null pointer from being used, and callers
    // that compare the size fail as well.
    if (!cls)
        return out;
    // Slots are walked by index, not looked up by name, so no API version takes part. Constants
    // hidden from older code are counted too: the 6 of Context3DTextureFormat include the four
    // that the levelled test below shows to be hidden.
    const uint32_t slots = cls->traits()->getTraitsBindings()->slotCount();
    for (uint32_t i = 0; i < slots; ++i) {
        const qorex::Atom value = cls->getSlotAtom(i);
        // Slots holding anything but a string are passed over, so the sizes compared by the tests
        // are numbers of strings, not of slots.
        if (qorex::isStringAtom(value))
            out.push_back(w.text(value));
    }
    return out;
}

bool inTable(const EnumName* table, const std::string& text)
{
    // The table ends at an entry whose name is null; one without it would be read past its end.
    // The comparison is exact, case included, so "Clamp" does not match "clamp".
    for (const EnumName* e = table; e->name; ++e)
        if (text == e->name)
            return true;
    return false;
}

// The check runs from constants to tables only: a table entry that has no constant goes unnoticed
// here.
TEST(Display3DConstants, EveryStringIsAcceptedByItsMethodsTable)
{
    const struct {
        const char* className;
        const EnumName* table;
        // Number of string slots expected in the class. The loop over the strings passes on an
        // empty list, so this is what catches a constant that has gone missing.
        size_t count;
    } classes[] = {
        { "Context3DBlendFactor", names::kBlendFactors, 10 },
        { "Context3DCompareMode", names::kCompareModes, 8 },
        { "Context3DProgramType", names::kProgramTypes, 2 },
        { "Context3DStencilAction", names::kStencilActions, 8 },
        { "Context3DTextureFormat", names::kTextureFormats, 6 },
        { "Context3DTriangleFace", names::kTriangleFaces, 4 },
        { "Context3DVertexBufferFormat", names::kVertexBufferFormats, 5 },
        { "Context3DWrapMode", names::kWrapModes, 4 },
        { "Context3DTextureFilter", names::kTextureFilters, 6 },
        { "Context3DMipFilter", names::kMipFilters, 3 },
        { "Context3DBufferUsage", names::kBufferUsages, 2 },
        { "Context3DFillMode", names::kFillModes, 2 },
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        for (const auto& c : classes) {
            const std::vector<std::string> constants = stringConstants(w, c.className);
            EXPECT_EQ(constants.size(), c.count) << c.className;
            for (const std::string& text : constants)
                EXPECT_TRUE(inTable(c.table, text)) << c.className << " \"" << text << "\"";
        }
        // Profiles have no name table; a string counts as accepted when contextProfileCode gives
        // back a code for it.
        for (const std::string& text : stringConstants(w, "Context3DProfile"))
            EXPECT_TRUE(render::contextProfileCode(text).has_value()) << text;
    });
}

// Each constant introduced at an API level is hidden from code of the
// version index before it and read, with its value, from that index on.
TEST(Display3DConstants, ConstantsOfAnApiLevelAreHiddenFromOlderCode)
{
    const struct {
        const char* className;
        const char* name;
        // First API level at which the constant can be seen.
        int32_t level;
        const char* value;
    } levelled[] = {
        { "Context3DProfile", "BASELINE_EXTENDED", 690, "baselineExtended" },
        { "Context3DProfile", "STANDARD", 698, "standard" },
        { "Context3DProfile", "STANDARD_CONSTRAINED", 702, "standardConstrained" },
        { "Context3DProfile", "STANDARD_EXTENDED", 704, "standardExtended" },
        { "Context3DTextureFormat", "RGBA_HALF_FLOAT", 698, "rgbaHalfFloat" },
        { "Context3DTextureFormat", "COMPRESSED_ALPHA", 682, "compressedAlpha" },
        { "Context3DTextureFormat", "BGR_PACKED", 688, "bgrPacked565" },
        { "Context3DTextureFormat", "BGRA_PACKED", 688, "bgraPacked4444" },
        { "Context3DWrapMode", "CLAMP_U_REPEAT_V", 696, "clamp_u_repeat_v" },
        { "Context3DWrapMode", "REPEAT_U_CLAMP_V", 696, "repeat_u_clamp_v" },
        { "Context3DTextureFilter", "ANISOTROPIC2X", 698, "anisotropic2x" },
        { "Context3DTextureFilter", "ANISOTROPIC4X", 698, "anisotropic4x" },
        { "Context3DTextureFilter", "ANISOTROPIC8X", 698, "anisotropic8x" },
        { "Context3DTextureFilter", "ANISOTROPIC16X", 698, "anisotropic16x" },
    };
    DisplayWorld::run([&](DisplayWorld& w) {
        for (const auto& c : levelled) {
            // The literal is made a std::string first because className is a plain char pointer,
            // and two pointers cannot be joined with +.
            qorex::ClassClosure* cls = w.playerClass((std::string("zolvo.display3D.") + c.className).c_str());
            // A failed ASSERT returns from the lambda only, which ends the loop and skips the look
            // at STANDARD after it.
            ASSERT_NE(cls, nullptr) << c.className;
            const qorex::TraitsBindings* bindings = cls->traits()->getTraitsBindings();
            qorex::String* name = w.core.strings().internStringLatin1(c.name);
            // Visibility goes by version index, not by level number. The two lookups use
            // neighbouring indices: for STANDARD, the index of level 698 and the one just before
            // it, whatever level that one stands for. A level given here must therefore not map to
            // the first index.
            const int32_t index = qorex::versionIndexOfApiLevel(c.level);
            // The same name is looked up in the public namespace of the older version, where it
            // must have no binding at all.
            EXPECT_EQ(bindings->findBinding(name, w.core.namespaces().getPublicNamespace(index - 1)), qorex::kNoBinding)
                << c.name << " at level " << c.level - 1;
            const qorex::Binding seen = bindings->findBinding(name, w.core.namespaces().getPublicNamespace(index));
            // This has to stop the test on failure, because the index taken from the binding below
            // is a slot number only when the binding is a slot's.
            ASSERT_TRUE(qorex::isSlotBinding(seen)) << c.name << " at level " << c.level;
            EXPECT_EQ(w.text(cls->getSlotAtom(qorex::bindingIndex(seen))), c.value) << c.name;
        }
        // An ordinary property read from script's side, with no version chosen by the test, in
        // contrast to the lookups above.
        qorex::ClassClosure* profiles = w.playerClass("zolvo.display3D.Context3DProfile");
        EXPECT_EQ(w.text(w.get(profiles->atom(), "STANDARD")), "standard") << "the newest code sees every constant";
    });
}

TEST(Display3DConstants, RenderModesAreAcceptedByARequest)
{
    // The strings are copied out of the first world, so they can still be used once that world has
    // ended and each mode gets a stage of its own.
    std::vector<std::string> modes;
    DisplayWorld::run([&](DisplayWorld& w) { modes = stringConstants(w, "Context3DRenderMode"); });
    EXPECT_EQ(modes.size(), 2u);
    for (const std::string& mode : modes) {
        runStage([&](DisplayWorld& w, StageWorld& s) {
            const qorex::Atom stage3D = w.get(w.get(s.stage, "stage3Ds"), "0");
            // The log is handed to the listener but not read afterwards; the verdict rests on the
            // request raising nothing.
            std::vector<std::string> log;
            listenForContext(w, stage3D, log);
            EXPECT_EQ(w.raised([&] { w.call(stage3D, "requestContext3D", { w.str(mode.c_str()) }); }), "") << mode;
        });
    }
}

} // namespace
} // namespace coreplayer::test
