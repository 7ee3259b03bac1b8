// Library on the typed layer: the shelf is built once from the catalogue
// (liquids, solids with a letter tile before each new initial, gases; each
// state from a fresh page of 3 × 7 cells), then only opened and closed.
// Set up at the catalogue's install, it is planned at once (the pages, the
// tiles' trace lines and every item's random draws, in the order building
// it at once takes them) and its items and tiles are built over the
// updates that follow, a few a frame; whatever reads them finishes first.
// Opening stops the simulation and closing starts it again; the backdrop's
// alpha is the state Open tests, so a press during either fade does nothing.

#include "lab/model/support/LabScript.h"
#include "scriptblocks/lab/classes/Au_Reagent_close.h"
#include "scriptblocks/lab/classes/Au_Reagent_close_auto.h"
#include "scriptblocks/lab/classes/Au_Reagent_open.h"
#include "scriptblocks/lab/classes/Chem.h"
#include "scriptblocks/lab/classes/ContentMask.h"
#include "scriptblocks/lab/classes/Database.h"
#include "scriptblocks/lab/classes/Div.h"
#include "scriptblocks/lab/classes/DotBar.h"
#include "scriptblocks/lab/classes/Letterph.h"
#include "scriptblocks/lab/classes/Library.h"
#include "scriptblocks/lab/classes/None.h"
#include "scriptblocks/lab/classes/Reagent.h"
#include "scriptblocks/lab/classes/ScrollerContainer.h"
#include "scriptblocks/lab/classes/main.h"
#include "scriptblocks/lab/LabCalledNames.h"

#include "lab/ui/basic/UiScript.h"
#include "lab/ui/library/ShelfItem.h"
#include "lab/ui/library/ShelfScript.h"
#include "player/events/bodies/EventBodySupport.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/objects/ObjectAtom.h"
#include "vm/core/objects/OxmObject.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace qorex::scriptblocks::lab {

namespace {

using script::Env;
using Slots = LibrarySlots;
using Names = classes::Library::names;
namespace ui = ::lab::ui;

constexpr double kCells = 21;

using namespace ::lab::script::display;

ClassClosure* mainClass(Env env) { return ::lab::script::blockClass(env, classes::main::names::self); }

Atom easeNone(Env env) { return ui::easing(env, classes::None::names::self, classes::None::names::easeNone); }

Atom newOf(Env env, uint32_t className, script::Args args = {})
{
    return script::construct(env, ::lab::script::blockClass(env, className)->atom(), args);
}

// Every entry of an Array of objects, in index order, read again at each step.
template<typename Each>
void forEach(Env env, OxmObject* list, Each&& each)
{
    Atom array = atomOrNull(list);
    for (uint32_t i = 0; i < ::lab::script::arrayLength(env, array); ++i) {
        Atom entry = ::lab::script::getIndexed(env, array, i);
        if (isObjectAtom(entry))
            each(atomPointer<OxmObject>(entry));
    }
}

// Cell c of page g: the columns at a quarter, a half and three quarters of
// the screen width; a letter tile 2 % of the screen height above an item.
void placeInCell(Env env, Atom object, double cell, double page, bool tile)
{
    const double row = std::floor(cell / 3);
    const double column = cell - 3 * row;
    ui::setNumber(env, object, kX, (column + 1) * ui::W(env, 25) + page * ui::W(env, 100));
    ui::setNumber(env, object, kY, ui::H(env, 15.5) + row * ui::H(env, 11.5) - (tile ? ui::H(env, 2) : 0));
}

Atom chemsOf(Env env, const char* type)
{
    return atomOrNull(DatabaseBodies::static_Get(env, ::lab::script::blockClass(env, classes::Database::names::self), ::lab::script::newText(env, type)));
}

// Items and tiles built an update while the shelf is being built (2.5 to
// 3.5 ms of a frame on a loaded machine).
constexpr uint32_t kStepsPerUpdate = 8;

// A step of the plan: an item is [chem, cell, page, rotation, lump], a
// letter tile [letter, cell, page].
void planStep(Env env, OxmObject* self, std::initializer_list<Atom> parts)
{
    Atom step = script::newArray(env);
    for (Atom part : parts)
        ::lab::script::push(env, step, part);
    ::lab::script::push(env, atomOrNull(Slots::get_plan(self)), step);
}

// An item of 'chem' in cell 'cell' of 'page' with its picture's draws taken now.
void planItem(Env env, OxmObject* self, Atom chem, double cell, double page)
{
    const ::lab::shelf::PictureDraws draws = ::lab::shelf::drawPicture(env, atomPointer<OxmObject>(chem));
    planStep(env, self, {chem, ui::number(env, cell), ui::number(env, page), ui::number(env, draws.rotation), ui::number(env, draws.lump)});
}

// The new item of an item step: counted, placed, added and dressed.
void buildItem(Env env, OxmObject* self, Atom step)
{
    auto part = [&](uint32_t i) { return ::lab::script::getIndexed(env, step, i); };
    const double cell = script::toNumber(env, part(1));
    Atom item = newOf(env, classes::Reagent::names::self, {part(0)});
    ::lab::script::push(env, atomOrNull(Slots::get_reagents(self)), item);
    ReagentSlots::set_count(atomPointer<OxmObject>(item), cell);
    placeInCell(env, item, cell, script::toNumber(env, part(2)), false);
    script::callProperty(env, atomOrNull(Slots::get_reagentPlace(self)), kAddChild, {item});
    ::lab::shelf::dressItem(env, atomPointer<OxmObject>(item), {script::toNumber(env, part(3)), script::toNumber(env, part(4))});
}

// The new letter tile of a tile step, placed and added.
void buildTile(Env env, OxmObject* self, Atom step)
{
    auto part = [&](uint32_t i) { return ::lab::script::getIndexed(env, step, i); };
    Atom tile = newOf(env, classes::Letterph::names::self, {part(0)});
    ::lab::script::push(env, atomOrNull(Slots::get_lps(self)), tile);
    placeInCell(env, tile, script::toNumber(env, part(1)), script::toNumber(env, part(2)), true);
    script::callProperty(env, atomOrNull(Slots::get_reagentPlace(self)), kAddChild, {tile});
}

// The next 'count' steps of the plan, in order (none before the shelf is set up).
void buildSteps(Env env, OxmObject* self, uint32_t count)
{
    OxmObject* plan = Slots::get_plan(self);
    if (!plan)
        return;
    for (; count > 0 && Slots::get_built(self) < ::lab::script::arrayLength(env, plan->atom()); --count) {
        Atom step = ::lab::script::getIndexed(env, plan->atom(), uint32_t(Slots::get_built(self)));
        Slots::set_built(self, Slots::get_built(self) + 1);
        if (::lab::script::arrayLength(env, step) == 5)
            buildItem(env, self, step);
        else
            buildTile(env, self, step);
    }
}

// Every step of the plan not yet taken.
void finishShelf(Env env, OxmObject* self) { buildSteps(env, self, UINT32_MAX); }

// One state's items from page 'first' on, 21 to a page; the pages it takes.
double planState(Env env, OxmObject* self, Atom chems, double first)
{
    const uint32_t n = ::lab::script::arrayLength(env, chems);
    for (uint32_t k = 0; k < n; ++k) {
        const double page = std::floor(k / kCells);
        planItem(env, self, ::lab::script::getIndexed(env, chems, k), k - kCells * page, first + page);
    }
    return std::ceil(n / kCells);
}

} // namespace

void LibraryBodies::instanceInit(Env env, OxmObject* self)
{
    Slots::set_page(self, NAN);
    Slots::set_reagentPlace(self, atomPointer<OxmObject>(newOf(env, classes::ScrollerContainer::names::self)));
    Slots::set_reagents(self, atomPointer<OxmObject>(script::newArray(env)));
    Slots::set_lps(self, atomPointer<OxmObject>(script::newArray(env)));
    Slots::set_contentMask(self, atomPointer<OxmObject>(newOf(env, classes::ContentMask::names::self)));
    Slots::set_dotBar(self, atomPointer<OxmObject>(newOf(env, classes::DotBar::names::self)));
    coreplayer::eventbodies::constructBase(env, self, {});
}

void LibraryBodies::update(Env env, OxmObject* self)
{
    buildSteps(env, self, kStepsPerUpdate);
    OxmObject* dots = Slots::get_dotBar(self);
    if (script::toBoolean(env, script::getProperty(env, self->atom(), kVisible))) {
        finishShelf(env, self);
        forEach(env, Slots::get_reagents(self), [&](OxmObject* item) { script::callMethod(env, item, classes::Reagent::update); });
        OxmObject* strip = Slots::get_reagentPlace(self);
        const double stripPage = ScrollerContainerSlots::get_page(strip);
        if (Slots::get_page(self) != stripPage) {
            Slots::set_page(self, stripPage);
            openPage(env, self);
        }
        if (!ScrollerContainerSlots::get_moving(strip) && !ScrollerContainerSlots::get_dragging(strip)) {
            if (!ui::delaying(env, "hideLibrary") && ui::numberOf(env, dots->atom(), kAlpha) != 0)
                ui::delay(env, "hideLibrary", 1200, ui::method(env, self, Names::hideName));
            return;
        }
        ui::stopDelay(env, "hideLibrary");
        ui::stopTween(env, Slots::get_tween1(self));
    } else {
        ui::stopDelay(env, "hideLibrary");
    }
    ui::setNumber(env, dots->atom(), kAlpha, 0.5);
}

void LibraryBodies::swapName(Env env, OxmObject* self)
{
    finishShelf(env, self);
    Slots::set_showName(self, !Slots::get_showName(self));
    double n = kCells;
    const double page = Slots::get_page(self);
    forEach(env, Slots::get_reagents(self), [&](OxmObject* item) {
        if (::lab::shelf::pageOf(env, item) == page) {
            script::callMethod(env, item, classes::Reagent::SwapText, {ui::number(env, n)});
            n -= 1;
        } else {
            script::callMethod(env, item, classes::Reagent::SwapText, {ui::number(env, -1)});
        }
    });
}

void LibraryBodies::hideName(Env env, OxmObject* self, OxmObject*)
{
    Atom dots = Slots::get_dotBar(self)->atom();
    Slots::set_tween1(self, ui::newTween(env, dots, "alpha", easeNone(env), ui::numberOf(env, dots, kAlpha), 0, 0.2, true));
}

void LibraryBodies::init(Env env, OxmObject* self, bool spread)
{
    Atom backdrop = Slots::get_contentMask(self)->atom();
    Atom dots = Slots::get_dotBar(self)->atom();
    ui::setNumber(env, backdrop, kHeight, ui::H(env, 100));
    ui::setNumber(env, backdrop, kWidth, ui::W(env, 100));
    ui::setNumber(env, dots, kX, ui::W(env, 50));
    ui::setNumber(env, dots, kY, ui::H(env, 94));
    ui::setNumber(env, backdrop, kAlpha, 0);
    ui::setNumber(env, dots, kAlpha, 0);
    for (Atom child : {backdrop, dots, Slots::get_reagentPlace(self)->atom()})
        script::callProperty(env, self->atom(), kAddChild, {child});
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
    // In the capture phase: every press on an item and the strip's scroll
    // start are seen here before their targets see them.
    ui::listen(env, self->atom(), "SCROLLSTART", ui::method(env, self, Names::pickupMoveHandler), true);
    ui::listen(env, self->atom(), "mouseDown", ui::method(env, self, Names::selectDownHandler), true);
    ui::listen(env, backdrop, "click", ui::method(env, self, Names::closeHandler));
    initMode(env, self, 0);
    if (!spread)
        finishShelf(env, self);
}

void LibraryBodies::initMode(Env env, OxmObject* self, double start)
{
    initSection(env, self);
    OxmObject* strip = Slots::get_reagentPlace(self);
    const double pages = Slots::get_pageNumber(self);
    script::callMethod(env, strip, classes::Div::setDiv,
        {ui::number(env, ui::H(env, 100)), ui::number(env, ui::W(env, 100) * pages), ui::number(env, ui::W(env, 0)),
            ui::number(env, ui::W(env, 0)), ui::number(env, ui::H(env, 2)), ui::number(env, ui::H(env, 2))});
    script::callMethod(env, strip, classes::ScrollerContainer::init, {self->atom()});
    script::callMethod(env, strip, classes::ScrollerContainer::setPage, {script::toAtom(env, script::toUint32(env, ui::number(env, pages)))});
    script::callMethod(env, strip, classes::ScrollerContainer::SetDotBar, {Slots::get_dotBar(self)->atom()});
    script::callMethod(env, Slots::get_dotBar(self), classes::DotBar::updatePosition, {ui::number(env, pages), ui::number(env, start)});
}

void LibraryBodies::closeHandler(Env env, OxmObject* self, OxmObject*)
{
    if (!ScrollerContainerSlots::get_moving(Slots::get_reagentPlace(self)))
        Open(env, self, false, false);
}

void LibraryBodies::Open(Env env, OxmObject* self, bool open, bool automatic)
{
    Atom backdrop = Slots::get_contentMask(self)->atom();
    Atom dots = Slots::get_dotBar(self)->atom();
    const double shade = ui::numberOf(env, backdrop, kAlpha);
    if (open) {
        if (shade != 0)
            return;
        mainStaticSlots::set_Running(mainClass(env), false);
        ui::playAsset(env, classes::Au_Reagent_open::names::self);
        openReagent(env, self);
        script::setProperty(env, self->atom(), kVisible, kTrueAtom);
        Slots::set_closeTween(self, ui::newTween(env, backdrop, "alpha", easeNone(env), 0, 1, 0.37, true));
        Slots::set_closeTween2(self, ui::newTween(env, dots, "alpha", easeNone(env), 0, 0.5, 0.37, true));
        Slots::set_isOpen(self, true);
        return;
    }
    if (shade != 1)
        return;
    mainStaticSlots::set_Running(mainClass(env), true);
    ui::playAsset(env, automatic ? classes::Au_Reagent_close_auto::names::self : classes::Au_Reagent_close::names::self);
    closeReagent(env, self, automatic);
    Slots::set_closeTween2(self, ui::newTween(env, dots, "alpha", easeNone(env), 0.5, 0, 0.37, true));
    OxmObject* fade = ui::newTween(env, backdrop, "alpha", easeNone(env), 1, 0, 0.4, true);
    Slots::set_closeTween(self, fade);
    ui::listen(env, fade->atom(), "motionFinish", ui::method(env, self, Names::closeMenuHandler));
    Slots::set_isOpen(self, false);
}

void LibraryBodies::closeMenuHandler(Env env, OxmObject* self, OxmObject*)
{
    script::setProperty(env, self->atom(), kVisible, kFalseAtom);
    mainBodies::static_distempMass(env, mainClass(env));
    if (OxmObject* fade = Slots::get_closeTween(self))
        ui::unlisten(env, fade->atom(), "motionFinish", ui::method(env, self, Names::closeMenuHandler));
}

void LibraryBodies::initSection(Env env, OxmObject* self)
{
    Atom strip = Slots::get_reagentPlace(self)->atom();
    while (ui::numberOf(env, strip, called::numChildren) > 0)
        script::callProperty(env, strip, called::removeChildAt, {script::toAtom(env, int32_t(0))});
    Slots::set_plan(self, atomPointer<OxmObject>(script::newArray(env)));
    Slots::set_built(self, 0);
    const double liquidPages = planState(env, self, chemsOf(env, "Liquid"), 0);

    // Solids in catalogue order, a tile before each new initial letter: the
    // solid that brought the new letter takes the next cell.
    Atom solids = chemsOf(env, "Solid");
    const uint32_t n = ::lab::script::arrayLength(env, solids);
    Atom prev = ::lab::script::textAtom(env, "");
    double cells = 0;
    for (uint32_t i = 0; i < n; cells += 1) {
        Atom chem = ::lab::script::notNull(env, ::lab::script::getIndexed(env, solids, i));
        Atom letter = script::callProperty(env, script::toAtom(env, ChemSlots::get_CName(atomPointer<OxmObject>(chem))), called::charAt,
            {script::toAtom(env, int32_t(0))});
        const double page = std::floor(cells / kCells);
        const double cell = cells - kCells * page;
        if (script::strictEquals(env, letter, prev)) {
            planItem(env, self, chem, cell, liquidPages + page);
            ++i;
            continue;
        }
        ::lab::script::trace(env, self, std::to_string(i) + " " + ::lab::script::utf8(script::toString(env, ui::number(env, cells))) + " " + ::lab::script::utf8(script::toString(env, prev)) + " " + ::lab::script::utf8(script::toString(env, letter)));
        planStep(env, self, {letter, ui::number(env, cell), ui::number(env, liquidPages + page)});
        prev = letter;
    }
    const double solidPages = std::ceil(cells / kCells);
    const double gasPages = planState(env, self, chemsOf(env, "Gas"), liquidPages + solidPages);
    Slots::set_pageNumber(self, liquidPages + solidPages + gasPages);
}

void LibraryBodies::openReagent(Env env, OxmObject* self)
{
    finishShelf(env, self);
    const double page = Slots::get_page(self);
    forEach(env, Slots::get_reagents(self), [&](OxmObject* item) { script::callMethod(env, item, classes::Reagent::Open, {ui::number(env, page)}); });
    forEach(env, Slots::get_lps(self), [&](OxmObject* tile) { script::callMethod(env, tile, classes::Letterph::open); });
}

void LibraryBodies::openPage(Env env, OxmObject* self)
{
    finishShelf(env, self);
    const double page = Slots::get_page(self);
    forEach(env, Slots::get_reagents(self), [&](OxmObject* item) {
        if (::lab::shelf::pageOf(env, item) == page)
            script::callMethod(env, item, classes::Reagent::OpenText);
    });
}

void LibraryBodies::closeReagent(Env env, OxmObject* self, bool automatic)
{
    finishShelf(env, self);
    OxmObject* pressed = LibraryStaticSlots::get_pressedReagent(::lab::script::blockClass(env, Names::self));
    Atom other = pressed ? pressed->atom() : kNullObjectAtom;
    forEach(env, Slots::get_reagents(self), [&](OxmObject* item) {
        script::callMethod(env, item, classes::Reagent::Close, {other, script::toAtom(env, automatic)});
    });
    forEach(env, Slots::get_lps(self), [&](OxmObject* tile) { script::callMethod(env, tile, classes::Letterph::close); });
}

} // namespace qorex::scriptblocks::lab
