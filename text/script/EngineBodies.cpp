// The compiled members of the text engine classes: the constructors, which
// run the base constructor and then store their arguments through the
// setters in a fixed order (the first bad argument is the one reported),
// the clones, the choice of a justifier for a locale and the group's
// element search.

#include "text/script/ContentNatives.h"
#include "text/script/EngineNatives.h"
#include "text/script/EnumWords.h"
#include "text/script/FontMetricsQuery.h"
#include "text/script/host/ResultCodes.h"
#include "player/events/EventNatives.h"
#include "player/display/script/objects/DisplayObjectNatives.h"
#include "scriptblocks/player/classes/ContentElement.h"
#include "scriptblocks/player/classes/EastAsianJustifier.h"
#include "scriptblocks/player/classes/ElementFormat.h"
#include "scriptblocks/player/classes/FontDescription.h"
#include "scriptblocks/player/classes/FontMetrics.h"
#include "scriptblocks/player/classes/GraphicElement.h"
#include "scriptblocks/player/classes/GroupElement.h"
#include "scriptblocks/player/classes/SpaceJustifier.h"
#include "scriptblocks/player/classes/TabStop.h"
#include "scriptblocks/player/classes/TextElement.h"
#include "scriptblocks/player/classes/TextJustifier.h"
#include "scriptblocks/player/ids/RectangleIds.h"
#include "scriptblocks/player/PlayerScriptBodies.h"

#include "player/events/bodies/EventBodySupport.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/atoms/Atom.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/errors/ErrorIds.h"
#include "vm/core/strings/String.h"
#include "vm/core/toplevel/Toplevel.h"
#include "vm/exec/script/ScriptOps.h"

namespace qorex::scriptblocks::player {

namespace eb = coreplayer::eventbodies;

namespace {

// Lets optional objects go into an argument list without a test at each call.
Atom objectAtom(OxmObject* object) { return object ? object->atom() : kNullObjectAtom; }

String* word(script::Env env, const char* text) { return CoreStrings::of(env.core()).internConstantString(text); }

// ArgumentError 2012 naming the class when 'self' is an instance of the
// class itself rather than of a subclass.
void refuseAbstract(script::Env env, OxmObject* self, uint32_t classId, const char* name)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    if (self->traits() == top->playerClassTraits(classId))
        top->throwArgumentError(kCantInstantiate, word(env, name));
}

// The cast is unchecked, so T has to be the object type of the class that className names.
template<class T>
T* constructed(script::Env env, uint32_t className, std::initializer_list<Atom> args)
{
    return static_cast<T*>(eb::constructClass(env, className, args));
}

} // namespace

// ---- FontDescription and ElementFormat ----

void FontDescriptionBodies::instanceInit(script::Env env, FontDescriptionObject* self, String* fontName,
    String* fontWeight, String* fontPosture, String* fontLookup, String* renderingMode, String* cffHinting)
{
    eb::constructBase(env, self, {});
    self->set_fontName(fontName);
    self->set_fontWeight(fontWeight);
    self->set_fontPosture(fontPosture);
    self->set_fontLookup(fontLookup);
    self->set_renderingMode(renderingMode);
    self->set_cffHinting(cffHinting);
}

// Copies by running the constructor on the current values, so they pass through the setters again.
// The atoms must stand in the order of instanceInit's parameters, and state that is not an
// argument does not carry over.
FontDescriptionObject* FontDescriptionBodies::clone(script::Env env, FontDescriptionObject* self)
{
    return constructed<FontDescriptionObject>(env, classes::FontDescription::names::self, {
        script::toAtom(env, self->get_fontName()), script::toAtom(env, self->get_fontWeight()),
        script::toAtom(env, self->get_fontPosture()), script::toAtom(env, self->get_fontLookup()),
        script::toAtom(env, self->get_renderingMode()), script::toAtom(env, self->get_cffHinting()),
    });
}

void ElementFormatBodies::instanceInit(script::Env env, ElementFormatObject* self,
    FontDescriptionObject* fontDescription, double fontSize, uint32_t color, double alpha, String* textRotation,
    String* dominantBaseline, String* alignmentBaseline, double baselineShift, String* kerning, double trackingRight,
    double trackingLeft, String* locale, String* breakOpportunity, String* digitCase, String* digitWidth,
    String* ligatureLevel, String* typographicCase)
{
    eb::constructBase(env, self, {});
    // A missing description is replaced by one built with no arguments, a new object for each
    // format, so two formats made this way do not share one. It is made before the first setter
    // runs.
    if (!fontDescription)
        fontDescription = constructed<FontDescriptionObject>(env, classes::FontDescription::names::self, {});
    self->set_fontDescription(fontDescription);
    self->set_fontSize(fontSize);
    self->set_color(color);
    self->set_alpha(alpha);
    self->set_textRotation(textRotation);
    self->set_dominantBaseline(dominantBaseline);
    self->set_alignmentBaseline(alignmentBaseline);
    self->set_baselineShift(baselineShift);
    self->set_kerning(kerning);
    self->set_trackingRight(trackingRight);
    self->set_trackingLeft(trackingLeft);
    self->set_locale(locale);
    self->set_breakOpportunity(breakOpportunity);
    self->set_digitCase(digitCase);
    self->set_digitWidth(digitWidth);
    self->set_ligatureLevel(ligatureLevel);
    self->set_typographicCase(typographicCase);
}

ElementFormatObject* ElementFormatBodies::clone(script::Env env, ElementFormatObject* self)
{
    // The description is cloned too, so that changing the copy's description leaves the original's
    // alone. A null one is passed on as null, and the constructor then makes a default.
    FontDescriptionObject* description = self->get_fontDescription();
    if (description)
        description = FontDescriptionBodies::clone(env, description);
    // Seventeen values matched by position alone: swapping two of the same kind, such as
    // trackingRight and trackingLeft, would still compile and silently exchange them in the copy.
    return constructed<ElementFormatObject>(env, classes::ElementFormat::names::self, {
        objectAtom(description), script::toAtom(env, self->get_fontSize()), script::toAtom(env, self->get_color()),
        script::toAtom(env, self->get_alpha()), script::toAtom(env, self->get_textRotation()),
        script::toAtom(env, self->get_dominantBaseline()), script::toAtom(env, self->get_alignmentBaseline()),
        script::toAtom(env, self->get_baselineShift()), script::toAtom(env, self->get_kerning()),
        script::toAtom(env, self->get_trackingRight()), script::toAtom(env, self->get_trackingLeft()),
        script::toAtom(env, self->get_locale()), script::toAtom(env, self->get_breakOpportunity()),
        script::toAtom(env, self->get_digitCase()), script::toAtom(env, self->get_digitWidth()),
        script::toAtom(env, self->get_ligatureLevel()), script::toAtom(env, self->get_typographicCase()),
    });
}

// The checks run in parameter order: a null name is reported before a bad weight, and a bad weight
// before a bad posture.
bool FontDescriptionBodies::static_isDeviceFontCompatible(script::Env env, ClassClosure* self, String* fontName,
    String* fontWeight, String* fontPosture)
{
    auto* top = static_cast<coreplayer::PlayerToplevel*>(env.toplevel());
    if (!fontName)
        top->throwNullArgumentError("fontName");
    const int32_t weight = top->enumStringToInt(coreplayer::textengine::kFontWeightWords, "fontWeight", fontWeight);
    const int32_t posture = top->enumStringToInt(coreplayer::textengine::kFontPostureWords, "fontPosture", fontPosture);
    // Only the value 1 of each word table counts as true; any other accepted word gives false.
    return coreplayer::textengine::deviceFontInstalled(fontName, weight == 1, posture == 1);
}

// The metrics are worked out natively first and only then wrapped in script objects, so a format
// that fails creates neither the rectangle nor the metrics object.
OxmObject* ElementFormatBodies::getFontMetrics(script::Env env, ElementFormatObject* self)
{
    coreplayer::textengine::FormatMetrics m;
    uint32_t error = 0;
    // A failure that leaves the error at zero is raised as code 2. The lines below read m, so they
    // rely on the raise not returning.
    if (!coreplayer::textengine::formatMetrics(self, &m, &error))
        coreplayer::textengine::raiseResultCodeError(error ? error : 2, env.toplevel());
    // The em box has to exist first, because it is the first constructor argument of the metrics
    // object.
    OxmObject* box = eb::constructClass(env, classes::Rectangle::names::self, {
        script::toAtom(env, m.emX), script::toAtom(env, m.emY), script::toAtom(env, m.emWidth),
        script::toAtom(env, m.emHeight),
    });
    // Matched by position: an offset comes before its thickness or scale in each pair, and the
    // line gap is last.
    return eb::constructClass(env, classes::FontMetrics::names::self, {
        box->atom(), script::toAtom(env, m.strikethroughOffset), script::toAtom(env, m.strikethroughThickness),
        script::toAtom(env, m.underlineOffset), script::toAtom(env, m.underlineThickness),
        script::toAtom(env, m.subscriptOffset), script::toAtom(env, m.subscriptScale),
        script::toAtom(env, m.superscriptOffset), script::toAtom(env, m.superscriptScale),
        script::toAtom(env, m.lineGap),
    });
}

// ---- Tab stops and justifiers ----

void TabStopBodies::instanceInit(script::Env env, TabStopObject* self, String* alignment, double position,
    String* decimalAlignmentToken)
{
    // With both a bad alignment and a bad position, the alignment is the one script hears about,
    // since its setter runs first.
    eb::constructBase(env, self, {});
    self->set_alignment(alignment);
    self->set_position(position);
    self->set_decimalAlignmentToken(decimalAlignmentToken);
}

void TextJustifierBodies::instanceInit(script::Env env, TextJustifierObject* self, String* locale,
    String* lineJustification)
{
    eb::constructBase(env, self, {});
    // Placed ahead of the setters, so creating the class directly reports that error even when the
    // locale is bad as well. Subclasses reach this line through their base constructor call and
    // pass, because their traits differ.
    refuseAbstract(env, self, classes::TextJustifier::id, "TextJustifier");
    self->setLocale(locale);
    self->set_lineJustification(lineJustification);
}

// There is no direct instance to copy, as the constructor refuses one. The two justifiers below
// have clones of their own; a subclass that relies on this one gets null.
TextJustifierObject* TextJustifierBodies::clone(script::Env, TextJustifierObject*) { return nullptr; }

// Picks the justifier class from the first two characters and fills in its default arguments.
// "ja-JP" matches "ja" and gives an East Asian justifier that keeps "ja-JP" as its locale.
TextJustifierObject* TextJustifierBodies::static_getJustifierForLocale(script::Env env, ClassClosure*, String* locale)
{
    // The comparison below needs two characters, so null, an empty string and "j" are refused as
    // invalid parameters.
    if (!locale || locale->length() < 2)
        env.toplevel()->throwArgumentError(kInvalidParameter);
    // Case-sensitive, on the language's two letters; the whole locale goes on.
    for (const char* eastAsian : { "zh", "ja", "ko" })
        if (String::matchesLatin1At(locale, eastAsian, 2, 0))
            return constructed<TextJustifierObject>(env, classes::EastAsianJustifier::names::self, {
                locale->toAtom(), word(env, "allButLast")->toAtom(), word(env, "pushInKinsoku")->toAtom(),
            });
    // Whatever else has two characters or more ends here, whether or not it is a known language:
    // "en", but also "JA" in capitals. Letter spacing starts switched off.
    return constructed<TextJustifierObject>(env, classes::SpaceJustifier::names::self, {
        locale->toAtom(), word(env, "unjustified")->toAtom(), kFalseAtom,
    });
}

void SpaceJustifierBodies::instanceInit(script::Env env, SpaceJustifierObject* self, String* locale,
    String* lineJustification, bool letterSpacing)
{
    // Locale and line justification are stored by the base constructor, so their errors come
    // before one from letterSpacing.
    eb::constructBase(env, self, { script::toAtom(env, locale), script::toAtom(env, lineJustification) });
    self->set_letterSpacing(letterSpacing);
}

TextJustifierObject* SpaceJustifierBodies::clone(script::Env env, SpaceJustifierObject* self)
{
    auto* copy = constructed<SpaceJustifierObject>(env, classes::SpaceJustifier::names::self, {
        script::toAtom(env, self->get_locale()), script::toAtom(env, self->get_lineJustification()),
        script::toAtom(env, self->get_letterSpacing()),
    });
    // The spacing values are not constructor arguments, so a copy made by the constructor alone
    // would keep the defaults. They are taken over from the original once the copy exists.
    copy->cloneSpacing(self);
    return copy;
}

void EastAsianJustifierBodies::instanceInit(script::Env env, EastAsianJustifierObject* self, String* locale,
    String* lineJustification, String* justificationStyle)
{
    // The base takes just the two shared arguments; the style is stored here afterwards, so a bad
    // style is reported last.
    eb::constructBase(env, self, { script::toAtom(env, locale), script::toAtom(env, lineJustification) });
    self->set_justificationStyle(justificationStyle);
}

TextJustifierObject* EastAsianJustifierBodies::clone(script::Env env, EastAsianJustifierObject* self)
{
    auto* copy = constructed<EastAsianJustifierObject>(env, classes::EastAsianJustifier::names::self, {
        script::toAtom(env, self->get_locale()), script::toAtom(env, self->get_lineJustification()),
        script::toAtom(env, self->get_justificationStyle()),
    });
    // This flag has no constructor parameter either and must be carried over by hand. A new
    // property that the constructor does not take needs a line like this one.
    copy->set_composeTrailingIdeographicSpaces(self->get_composeTrailingIdeographicSpaces());
    return copy;
}

// ---- Content elements ----

void ContentElementBodies::instanceInit(script::Env env, ContentElementObject* self, ElementFormatObject* elementFormat,
    EventDispatcherObject* eventMirror, String* textRotation)
{
    eb::constructBase(env, self, {});
    // Must stay before the setters, so that a direct instance is refused before its format, mirror
    // or rotation is looked at.
    refuseAbstract(env, self, classes::ContentElement::id, "ContentElement");
    self->set_elementFormat(elementFormat);
    self->set_eventMirror(eventMirror);
    self->set_textRotation(textRotation);
}

void TextElementBodies::instanceInit(script::Env env, TextElementObject* self, String* text,
    ElementFormatObject* elementFormat, EventDispatcherObject* eventMirror, String* textRotation)
{
    // The base expects format, mirror and rotation in that order, without the text that comes
    // first here. A null format or mirror travels as the null atom.
    eb::constructBase(env, self, { objectAtom(elementFormat), objectAtom(eventMirror), script::toAtom(env, textRotation) });
    // Stored last, so the element already has its format and rotation when the text arrives.
    self->set_text(text);
}

void GraphicElementBodies::instanceInit(script::Env env, GraphicElementObject* self, DisplayObject* graphic,
    double elementWidth, double elementHeight, ElementFormatObject* elementFormat, EventDispatcherObject* eventMirror,
    String* textRotation)
{
    eb::constructBase(env, self, { objectAtom(elementFormat), objectAtom(eventMirror), script::toAtom(env, textRotation) });
    // The graphic is the first parameter but the last one stored: a bad width or height is
    // reported before the graphic is touched. Moving it up would change which error script sees.
    self->set_elementWidth(elementWidth);
    self->set_elementHeight(elementHeight);
    self->set_graphic(graphic);
}

void GroupElementBodies::instanceInit(script::Env env, GroupElementObject* self, OxmObject* elements,
    ElementFormatObject* elementFormat, EventDispatcherObject* eventMirror, String* textRotation)
{
    eb::constructBase(env, self, { objectAtom(elementFormat), objectAtom(eventMirror), script::toAtom(env, textRotation) });
    // The elements join a group whose base part is complete, and a bad format, mirror or rotation
    // stops the constructor before they are attached.
    self->setElements(elements);
}

// Compares object identity, not content, and gives the lowest matching index. With elements A, B,
// A, asking for A gives 0.
int32_t GroupElementBodies::getElementIndex(script::Env, GroupElementObject* self, ContentElementObject* element)
{
    // The count is read again after every step, as the loop in script would.
    for (int32_t i = 0; i < self->get_elementCount(); ++i)
        if (self->getElementAt(i) == element && element)
            return i;
    // Also the answer for an empty group and for a null element, which the test in the loop keeps
    // from matching an empty slot.
    return -1;
}

} // namespace qorex::scriptblocks::player
