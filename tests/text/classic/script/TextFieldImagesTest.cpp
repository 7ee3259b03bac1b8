// The display objects of a field's IMG elements on a bound player: made
// from a class of the movie's domain (loaded as files in the application
// sandbox), placed beside the text and clipped by masks, found by
// getImageReference, dropped with their placeholder and mask; what the
// child services refuse; the placeholder box.

#include "tests/text/classic/script/TextScriptRun.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/DisplayObject.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/script/TextNatives.h"
#include "vm/core/atoms/Atom.h"
#include "scriptblocks/player/ids/SpriteIds.h"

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

// Content outside the application sandbox: class sources are classes.
constexpr const char* kLocalMovie = "file:///tmp/lab.qvx";

TEST(TextFieldImages, AClassImageIsAChildBesideTheTextUntilItsPlaceholderGoes)
{
    TextRun run(32, kLocalMovie);
    run.bound.enter([&] {
        const Atom f = run.field();
        ASSERT_EQ(run.put(f, "multiline", kTrueAtom), "");
        ASSERT_EQ(run.put(f, "wordWrap", kTrueAtom), "");
        ASSERT_EQ(run.put(f, "htmlText", run.text("<img src='zolvo.display.Sprite' id='pic' width='40' height='20'>"
                                                  "words beside the image<img src='zolvo.display.Sprite' id='two'>")),
            "");
        auto* native = atomPointer<TextFieldObject>(f);
        // Two images, each with its mask.
        EXPECT_EQ(childCount(native), 4);
        const Atom pic = run.bound.call("call1", { f, run.text("getImageReference"), run.text("pic") });
        ASSERT_NE(pic, kNullObjectAtom);
        EXPECT_EQ(run.show(pic), "[object Sprite]");
        // Left edge: hspace + 2; top line: vspace + 2.
        EXPECT_EQ(run.get(pic, "x"), "10");
        EXPECT_EQ(run.get(pic, "y"), "10");
        // The mask: the field's 100 x 100 box less 3 pixels of height, at its origin.
        const Atom mask = run.bound.call("get", { pic, run.text("mask") });
        EXPECT_EQ(run.show(mask), "[object Shape]");
        EXPECT_EQ(run.get(mask, "width"), "100");
        EXPECT_EQ(run.get(mask, "height"), "97");
        EXPECT_EQ(run.get(mask, "x"), "0");
        ASSERT_NE(mask, kNullObjectAtom);
        EXPECT_EQ(atomPointer<DisplayObject>(mask)->node()->parent(), native->node());
        // Removing the placeholder takes the object and its mask; the later image stays.
        ASSERT_EQ(run.attempt("call3", { f, run.text("replaceText"), run.number(0), run.number(1), run.text("") }), "undefined");
        EXPECT_EQ(run.bound.call("call1", { f, run.text("getImageReference"), run.text("pic") }), kNullObjectAtom);
        EXPECT_NE(run.bound.call("call1", { f, run.text("getImageReference"), run.text("two") }), kNullObjectAtom);
        EXPECT_EQ(childCount(native), 2);
        ASSERT_EQ(native->field()->imageTags().size(), 1u);
    });
}

TEST(TextFieldImages, ClassesThatMakeNoDisplayObjectAreRefused)
{
    TextRun run(32, kLocalMovie);
    run.bound.enter([&] {
        const Atom f = run.field();
        auto* native = atomPointer<TextFieldObject>(f);
        EXPECT_EQ(run.bound.raisedBy([&] { native->createImageFromClass("zolvo.text.TextFormat", std::nullopt); }).id, 2022);
        EXPECT_EQ(run.bound.raisedBy([&] { native->createImageFromClass("no.such.Thing", std::nullopt); }).id, 1014);
        // In htmlText such a source is tried as a file: a Loader shows it.
        ASSERT_EQ(run.put(f, "htmlText", run.text("a<img src='zolvo.text.TextFormat' id='t'>b")), "");
        EXPECT_EQ(run.get(f, "text"), "a b");
        const Atom t = run.bound.call("call1", { f, run.text("getImageReference"), run.text("t") });
        EXPECT_EQ(run.show(t), "[object Loader]");
        EXPECT_EQ(childCount(native), 1);
    });
}

TEST(TextFieldImages, ApplicationContentLoadsEverySourceAsAFile)
{
    TextRun run;
    run.bound.enter([&] {
        const Atom f = run.field();
        ASSERT_EQ(run.put(f, "htmlText", run.text("<img src='zolvo.display.Sprite' id='pic' width='40' height='20'>x")), "");
        const Atom pic = run.bound.call("call1", { f, run.text("getImageReference"), run.text("pic") });
        EXPECT_EQ(run.show(pic), "[object Loader]");
        // A media image waits for its load before it is placed or masked.
        EXPECT_EQ(run.bound.call("get", { pic, run.text("mask") }), kNullObjectAtom);
        auto* native = atomPointer<TextFieldObject>(f);
        EXPECT_EQ(childCount(native), 1);
        EXPECT_EQ(run.bound.raisedBy([&] { native->createImageLoader(std::nullopt, std::nullopt, false); }).id, 2007);
    });
}

TEST(TextFieldImages, ThePlaceholderIsAWhiteBoxOfTheImagesSize)
{
    TextRun run;
    run.bound.enter([&] {
        const Atom f = run.field();
        auto* native = atomPointer<TextFieldObject>(f);
        SObject* node = native->createImagePlaceholder(800, 400);
        ASSERT_NE(node, nullptr);
        DisplayObject* box = DisplayObject::ofNode(node);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(run.show(box->atom()), "[object Sprite]");
        EXPECT_EQ(run.get(box->atom(), "width"), "40");
        EXPECT_EQ(run.get(box->atom(), "height"), "20");
        EXPECT_EQ(node->parent(), native->node());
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
