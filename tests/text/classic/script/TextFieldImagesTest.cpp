// The display objects of a field's IMG elements on a bound player: made
// from a class of the movie's domain, placed beside the text, found by
// getImageReference, dropped with their placeholder; what the child
// services refuse.

#include "tests/text/classic/script/TextScriptRun.h"
#include "player/display/node/SObject.h"
#include "player/display/objects/DisplayObject.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/script/TextNatives.h"
#include "vm/core/atoms/Atom.h"

#include <gtest/gtest.h>

#include <string>

namespace coreplayer::test {
namespace {

using namespace qorex;
namespace classes = qorex::scriptblocks::player::classes;

int childCount(TextFieldObject* f)
{
    int n = 0;
    for (SObject* c = f->node()->firstChild(); c; c = c->nextSibling())
        ++n;
    return n;
}

TEST(TextFieldImages, AClassImageIsAChildBesideTheTextUntilItsPlaceholderGoes)
{
    TextRun run;
    run.bound.enter([&] {
        const Atom f = run.field();
        ASSERT_EQ(run.put(f, "multiline", kTrueAtom), "");
        ASSERT_EQ(run.put(f, "wordWrap", kTrueAtom), "");
        ASSERT_EQ(run.put(f, "htmlText", run.text("<img src='zolvo.display.Sprite' id='pic' width='40' height='20'>"
                                                  "words beside the image<img src='zolvo.display.Sprite' id='two'>")),
            "");
        auto* native = atomPointer<TextFieldObject>(f);
        EXPECT_EQ(childCount(native), 2);
        const Atom pic = run.bound.call("call1", { f, run.text("getImageReference"), run.text("pic") });
        ASSERT_NE(pic, kNullObjectAtom);
        EXPECT_EQ(run.show(pic), "[object Sprite]");
        // Left edge: hspace + 2; top line: vspace + 2.
        EXPECT_EQ(run.get(pic, "x"), "10");
        EXPECT_EQ(run.get(pic, "y"), "10");
        // Removing the placeholder takes the object; the later image stays.
        ASSERT_EQ(run.attempt("call3", { f, run.text("replaceText"), run.number(0), run.number(1), run.text("") }), "undefined");
        EXPECT_EQ(run.bound.call("call1", { f, run.text("getImageReference"), run.text("pic") }), kNullObjectAtom);
        EXPECT_NE(run.bound.call("call1", { f, run.text("getImageReference"), run.text("two") }), kNullObjectAtom);
        EXPECT_EQ(childCount(native), 1);
        ASSERT_EQ(native->field()->imageTags().size(), 1u);
    });
}

TEST(TextFieldImages, ClassesThatMakeNoDisplayObjectAreRefused)
{
    TextRun run;
    run.bound.enter([&] {
        const Atom f = run.field();
        auto* native = atomPointer<TextFieldObject>(f);
        EXPECT_EQ(run.bound.raisedBy([&] { native->createImageFromClass("zolvo.text.TextFormat", std::nullopt); }).id, 2022);
        EXPECT_EQ(run.bound.raisedBy([&] { native->createImageFromClass("no.such.Thing", std::nullopt); }).id, 1014);
        // In htmlText the image simply has no object.
        ASSERT_EQ(run.put(f, "htmlText", run.text("a<img src='zolvo.text.TextFormat' id='t'>b")), "");
        EXPECT_EQ(run.get(f, "text"), "a b");
        EXPECT_EQ(childCount(native), 0);
    });
}

TEST(TextFieldImages, ChildServicesReportTheirErrorsAndLeaveTheListAlone)
{
    TextRun run;
    run.bound.enter([&] {
        const Atom f = run.field();
        auto* native = atomPointer<TextFieldObject>(f);
        const Atom sprite = run.bound.call("new0", { run.classOf(classes::Sprite::id) });
        auto* spriteObject = atomPointer<DisplayObject>(sprite);
        // Null, the field itself, and a sprite that is no child: reported, not thrown.
        EXPECT_FALSE(run.bound.raisedBy([&] { native->addImageChild(nullptr); }).raised);
        EXPECT_FALSE(run.bound.raisedBy([&] { native->addImageChild(native); }).raised);
        EXPECT_FALSE(run.bound.raisedBy([&] { native->removeImageChild(spriteObject); }).raised);
        EXPECT_EQ(childCount(native), 0);
        // A field without a parent takes any child.
        native->addImageChild(spriteObject);
        EXPECT_EQ(childCount(native), 1);
        EXPECT_EQ(spriteObject->node()->parent(), native->node());
        native->removeImageChild(spriteObject);
        EXPECT_EQ(childCount(native), 0);
    });
}

} // namespace
} // namespace coreplayer::test
