// The interface language from the device's languages, the shown names it
// picks, formulas with subscript digits, and numbers cut to decimals.

#include "tests/lab/LabWorld.h"

#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Subscriptor.h"

#include "lab/model/db/CatalogueWalk.h"
#include "lab/model/support/LabScript.h"
#include "vm/core/classes/ClassClosure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lab::test {
namespace {

// Each row sets one of the two texts and leaves the other null. The first entry of a colon list
// counts: "zh-Hans:ko" gives "zh-hans", not "ko". LG2 is that entry in lower case, with "_" turned
// into "-" and ".UTF-8" cut off. LG is the lab's own short code, so "ja-jp" gives "jp", and a
// language without one, such as "fr-fr", gives "en" while LG2 still names it.
TEST(Texts, LanguageFromTheDevice)
{
    struct Case {
        const char* lang;
        const char* language;
        const char* lg;
        const char* lg2;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", nullptr, "tw", "zh-tw"},
        {nullptr, "zh-Hant", "tw", "zh-hant"},
        {"ko_KR.UTF-8", nullptr, "ko", "ko-kr"},
        {"fr_FR.UTF-8", nullptr, "en", "fr-fr"},
        // Whole codes only: no prefix matching.
        {nullptr, "zh-Hans-CN", "en", "zh-hans-cn"},
        {nullptr, "zh-Hans:ko", "zh", "zh-hans"},
        {"ja_JP.UTF-8", nullptr, "jp", "ja-jp"},
        // No language at all keeps the defaults.
        {"C", nullptr, "en", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : c.language);
        // Stands before the prober so that the language is set when the lab starts, and, destroyed
        // in reverse order, outlasts it. Every case needs a prober of its own.
        ScopedLanguage language(c.lang, c.language);
        probe::LabProber prober({});
        expectOutcomes(prober, {
            {"com.zent.core.utilities.Loc.LG", Kind::Returned, c.lg},
            {"com.zent.core.utilities.Loc.LG2", Kind::Returned, c.lg2},
        });
    }
}

// RName follows the language, while Name stays "Sodium" in every row, so code that needs a stable
// name can use Name.
TEST(Texts, ShownNamesFollowTheLanguage)
{
    struct Case {
        const char* lang;
        const char* water;
        const char* sodium;
    };
    // Sodium's Korean column is empty: no English fallback.
    const Case cases[] = {
        {"en_US.UTF-8", "Water", "Sodium"},
        {"ko_KR.UTF-8", "물", ""},
        {"zh_TW.UTF-8", "水", "鈉"},
        {"zh_CN.UTF-8", "水", "钠"},
        {"ja_JP.UTF-8", "水", "ナトリウム"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ScopedLanguage language(c.lang, nullptr);
        probe::LabProbeOptions options;
        options.csvFolder = catalogueFolder();
        probe::LabProber prober(options);
        expectOutcomes(prober, {
            {"com.zent.data.db.Database.GetChem(\"H2O\").RName", Kind::Returned, c.water},
            {"com.zent.data.db.Database.GetChem(\"Na\").RName", Kind::Returned, c.sodium},
            {"com.zent.data.db.Database.GetChem(\"Na\").Name", Kind::Returned, "Sodium"},
        });
    }
}

TEST(Texts, FormulasAndDecimals)
{
    probe::LabProber prober({});
    expectOutcomes(prober, {
        {"com.zent.core.utilities.Subscriptor.iSub(\"H2SO4\")", Kind::Returned, "H₂SO₄"},
        {"com.zent.core.utilities.Subscriptor.iSub(\"C10H8 2H2O\")", Kind::Returned, "C₁₀H₈\n₂H₂O"},
        {"com.zent.core.utilities.Subscriptor.iDeSub(\"C₁₀H₈\\n₂H₂O\")", Kind::Returned, "C10H8\n2H2O"},
        {"com.zent.core.utilities.Subscriptor.getDeci(0.456, 2)", Kind::Returned, "0.45"},
        {"com.zent.core.utilities.Subscriptor.getDeci(0.004, 2)", Kind::Returned, "≈0"},
        {"com.zent.core.utilities.Subscriptor.getDeci(-0.004, 2)", Kind::Returned, "-0.01"},
        {"com.zent.core.utilities.Subscriptor.getDeci(0.29, 2)", Kind::Returned, "0.28"},
        {"com.zent.core.utilities.Subscriptor.getDeci(12, 0)", Kind::Returned, "12"},
        {"com.zent.core.utilities.Subscriptor.getDeci(-0, 3)", Kind::Returned, "≈0"},
    });
    // 0/0 is NaN, which is not 0.
    qorex::tvxrun::Outcome nan = prober.run([](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        qorex::ClassClosure* subscriptor = script::blockClass(env, ids::classes::Subscriptor::names::self);
        EXPECT_EQ(script::utf8(ids::SubscriptorBodies::static_getDeci(env, subscriptor, std::nan(""), 2)), "NaN");
    });
    // Had getDeci thrown, the check in the callback would never have run; the outcome tells that
    // it did.
    EXPECT_EQ(nan.kind, Kind::Returned) << nan.text;
}

// Every code of the catalogue comes back from its display form.
TEST(Texts, DisplayFormsOfEveryCodeComeBack)
{
    // Only the round trip is checked here; the exact display forms are pinned in
    // FormulasAndDecimals. A code with a space would come back with a line break in its place, so
    // this holds for codes without spaces.
    probe::LabProbeOptions options;
    options.csvFolder = catalogueFolder();
    probe::LabProber prober(options);
    ASSERT_EQ(prober.startup().kind, Kind::Returned) << prober.startup().text;
    // Counted because the checks sit inside the walk: over an empty catalogue none would run and
    // the test would pass. The number expected below has to follow the chemicals in the catalogue
    // folder.
    int codes = 0;
    qorex::tvxrun::Outcome outcome = prober.run([&](qorex::script::Env env) {
        namespace ids = qorex::scriptblocks::lab;
        qorex::ClassClosure* database = script::blockClass(env, ids::classes::Database::names::self);
        qorex::ClassClosure* subscriptor = script::blockClass(env, ids::classes::Subscriptor::names::self);
        forEachChem(env, database, [&](uint32_t, qorex::Atom chem) {
            qorex::String* code = ids::ChemSlots::get_CName(qorex::atomPointer<qorex::OxmObject>(chem));
            qorex::String* shown = ids::SubscriptorBodies::static_iSub(env, subscriptor, code);
            EXPECT_EQ(script::utf8(ids::SubscriptorBodies::static_iDeSub(env, subscriptor, shown)), script::utf8(code));
            ++codes;
            return true;
        });
    });
    EXPECT_EQ(outcome.kind, Kind::Returned) << outcome.text;
    EXPECT_EQ(codes, 7);
}

} // namespace
} // namespace lab::test
