// The compiled members of TextBlock: the constructor (the justifier for
// English when none is given), the justifier and tab-stop properties over
// their natives, and the two line-making methods with their argument
// checks over DoCreateTextLine.

#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"
#include "text/script/LineNatives.h"
#include "player/events/EventNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/player/PlayerScriptBodies.h"
#include "scriptblocks/player/classes/TextBlock.h"
#include "scriptblocks/player/classes/TextJustifier.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/toplevel/Toplevel.h"

#include <cmath>

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// ArgumentError 2004 for a width outside 0..kMaxLineWidth (NaN too) or a
// previous line of another block.
void checkLineArguments(script::Env env, TextBlockObject* self, TextLineObject* previousLine, double width)
{
    // Written as a negated range test because every comparison with NaN is false, so NaN fails it
    // as well.
    if (!(width >= 0 && width <= coreplayer::kMaxLineWidth))
        env.toplevel()->throwArgumentError(kInvalidParameter);
    // A line that no longer belongs to a block is refused too, since its block differs from self.
    // A null previousLine passes and means the first line of the block.
    if (previousLine && previousLine->get_textBlock() != self)
        env.toplevel()->throwArgumentError(kInvalidParameter);
}

} // namespace

// The base object is constructed before any property is stored. The remaining arguments go through
// the same setters that later property writes use, with content stored last.
void TextBlockBodies::instanceInit(script::Env env, TextBlockObject* self, ContentElementObject* content,
    OxmObject* tabStops, TextJustifierObject* textJustifier, String* lineRotation, String* baselineZero,
    int32_t bidiLevel, bool applyNonLinearFontScaling, FontDescriptionObject* baselineFontDescription,
    double baselineFontSize)
{
    eb::constructBase(env, self, {});
    // Only a null argument leads to the lookup, so a justifier given by the caller is stored as it
    // is.
    if (!textJustifier)
        textJustifier = TextJustifierBodies::static_getJustifierForLocale(env,
            static_cast<coreplayer::PlayerToplevel*>(env.toplevel())->playerClass(classes::TextJustifier::id),
            env.toplevel()->core()->strings().internConstantString("en"));
    self->setTextJustifier(textJustifier);
    self->setTabStops(tabStops);
    self->set_lineRotation(lineRotation);
    self->set_baselineZero(baselineZero);
    self->set_bidiLevel(bidiLevel);
    self->set_applyNonLinearFontScaling(applyNonLinearFontScaling);
    self->set_baselineFontDescription(baselineFontDescription);
    self->set_baselineFontSize(baselineFontSize);
    self->set_content(content);
}

TextJustifierObject* TextBlockBodies::get_textJustifier(script::Env, TextBlockObject* self)
{
    return self->getTextJustifier();
}

// Unlike the constructor, this puts no default in place of null; the value goes to the native
// setter unchanged.
void TextBlockBodies::set_textJustifier(script::Env, TextBlockObject* self, TextJustifierObject* value)
{
    self->setTextJustifier(value);
}

OxmObject* TextBlockBodies::get_tabStops(script::Env, TextBlockObject* self) { return self->getTabStops(); }

void TextBlockBodies::set_tabStops(script::Env, TextBlockObject* self, OxmObject* value) { self->setTabStops(value); }

// The null last argument tells DoCreateTextLine to allocate a line instead of refilling an
// existing one. Argument errors are thrown here, before the engine lock is taken, so they reach
// the calling script rather than being reported as uncaught.
TextLineObject* TextBlockBodies::createTextLine(script::Env env, TextBlockObject* self, TextLineObject* previousLine,
                                                double width, double lineOffset, bool fitSomething)
{
    checkLineArguments(env, self, previousLine, width);
    return self->DoCreateTextLine(previousLine, width, lineOffset, fitSomething, nullptr);
}

// Refills textLine in place of making a new object. Its own block is not compared with self:
// DoCreateTextLine releases the line from whichever block holds it.
TextLineObject* TextBlockBodies::recreateTextLine(script::Env env, TextBlockObject* self, TextLineObject* textLine,
                                                  TextLineObject* previousLine, double width, double lineOffset,
                                                  bool fitSomething)
{
    // Tested before the comparison below, so that two nulls give the null argument error and not
    // the invalid parameter one.
    if (!textLine)
        env.toplevel()->throwNullArgumentError("textLine");
    // A line cannot follow itself: it is released and set up again, while previousLine has to keep
    // its end entry and links for the new line to start from.
    if (textLine == previousLine)
        env.toplevel()->throwArgumentError(kInvalidParameter);
    checkLineArguments(env, self, previousLine, width);
    return self->DoCreateTextLine(previousLine, width, lineOffset, fitSomething, textLine);
}

} // namespace qorex::scriptblocks::player
