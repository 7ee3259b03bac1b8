// BitmapData: the object and its bitmap, construction and copy, validity,
// size, lock and unlock, dispose and the memory report.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/SymbolCharacters.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/hooks/BitmapRegions.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/realm/ScriptMovie.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "player/geom/script/RectangleConversion.h"
#include "scriptblocks/player/ids/BitmapDataIds.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"

namespace coreplayer {

BitmapDataObject::BitmapDataObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate)
    : EventDispatcherObject(ivtable, delegate)
{
}

BitmapDataObject::~BitmapDataObject()
{
    // Accounting is switched off and updated before the release, because the bitmap may be gone
    // once this reference is dropped.
    if (m_bitmap) {
        m_bitmap->setAccounted(false);
        m_bitmap->updateMemoryAccounting();
        m_bitmap->release(nullptr);
        m_bitmap = nullptr;
    }
}

uint64_t BitmapDataObject::bytesUsed() const
{
    return EventDispatcherObject::bytesUsed() + (m_bitmap ? m_bitmap->reportedBytes() : 0);
}

BitmapDataObject* BitmapDataObject::cast(qorex::OxmObject* object) { return dynamic_cast<BitmapDataObject*>(object); }

// Accepts a BitmapData or a Bitmap, which stands for its data. A primitive, another class, a
// Bitmap without data and a bitmap without pixels all raise the same type error, so callers get a
// non-null result with pixels.
BitmapDataObject* BitmapDataObject::fromArgument(PlayerToplevel* top, qorex::Atom value)
{
    qorex::OxmObject* object = qorex::isObjectAtom(value) ? qorex::atomPointer<qorex::OxmObject>(value) : nullptr;
    BitmapDataObject* data = cast(object);
    if (auto* bitmapObject = dynamic_cast<BitmapObject*>(object))
        data = bitmapObject->get_bitmapData();
    if (!data || !data->bitmap() || !data->bitmap()->hasPixels()) {
        qorex::CoreStrings& strings = top->core()->strings();
        top->throwArgumentError(kIncorrectType, strings.newStringUTF8("0"), strings.newStringUTF8("BitmapData"));
    }
    return data;
}

BitmapOwner BitmapDataObject::owner() const { return ownerOf(*this); }

// Takes the base class, so it works for any event dispatcher. Each missing link is tolerated: no
// core gives a null player, and no movie gives content version 0.
BitmapOwner BitmapDataObject::ownerOf(const EventDispatcherObject& object)
{
    BitmapOwner o;
    PlayerOxmCore* core = object.playerCore();
    o.player = core ? core->corePlayer() : nullptr;
    o.gc = object.gc();
    PlayerToplevel* top = object.playerToplevel();
    ScriptMovie* movie = top ? top->movie() : nullptr;
    o.contentVersion = movie ? movie->version() : 0;
    return o;
}

// Takes over the caller's reference and does not add one. The previous bitmap leaves the memory
// accounting before it is released, and the new one joins it afterwards. Null is accepted and just
// detaches.
void BitmapDataObject::attachBitmap(BitmapDataImpl* bitmap)
{
    if (m_bitmap) {
        m_bitmap->setAccounted(false);
        m_bitmap->updateMemoryAccounting();
        m_bitmap->release(nullptr);
    }
    m_bitmap = bitmap;
    if (m_bitmap) {
        m_bitmap->setAccounted(true);
        m_bitmap->updateMemoryAccounting();
    }
}

void BitmapDataObject::throwInvalid() { playerToplevel()->throwArgumentError(kInvalidBitmapData); }

// With resolving false, a pending image counts as valid and is left alone, so store() may still be
// null on return. Callers that touch pixels must pass true, which resolves the image and then
// insists on a store.
void BitmapDataObject::checkValid(bool resolving)
{
    if (!m_bitmap)
        throwInvalid();
    if (m_bitmap->hasPendingImage()) {
        if (!resolving)
            return;
        m_bitmap->resolvePendingImage();
    }
    if (!m_bitmap->store())
        throwInvalid();
}

// The same test as checkValid(false), but answering instead of throwing.
bool BitmapDataObject::hasPixelData() const { return m_bitmap && (m_bitmap->hasPendingImage() || m_bitmap->store()); }

std::unique_ptr<BitmapDataRef> BitmapDataObject::drawingRef(SObject* node)
{
    checkValid(true);
    return std::make_unique<BitmapNodeRef>(m_bitmap, node, nullptr);
}

bool BitmapDataObject::showBitmapOf(const BitmapDataRef& ref)
{
    // Only a BitmapNodeRef with data can be shown; anything else returns false and leaves the
    // current bitmap in place.
    const auto* link = dynamic_cast<const BitmapNodeRef*>(&ref);
    if (!link || !link->data())
        return false;
    // The reference is added before attachBitmap, which consumes one. The order also matters when
    // the bitmap is already attached: attachBitmap releases the old reference first and could
    // otherwise drop the last one.
    link->data()->addRef(nullptr);
    attachBitmap(link->data());
    return true;
}

render::SRECT BitmapDataObject::bounds() const
{
    const int32_t w = m_bitmap ? m_bitmap->getWidth() : 0;
    const int32_t h = m_bitmap ? m_bitmap->getHeight() : 0;
    // The members run xmin, xmax, ymin, ymax. A 100 by 50 bitmap gives 0..100 and 0..50, and a
    // negative width of -5 would give -5..0, so min never exceeds max. Without a bitmap the result
    // is 0 on all edges.
    return render::SRECT { std::min(w, 0), std::max(w, 0), std::min(h, 0), std::max(h, 0) };
}

BitmapDataObject* BitmapDataObject::construct1x1(PlayerToplevel* top)
{
    qorex::ClassClosure* cls = top->playerClass(qorex::scriptblocks::player::classes::BitmapData::id);
    PlayerOxmCore* core = top->playerCore();
    // The first slot is the class and is not counted, so three elements go with a count of 2.
    qorex::Atom argv[3] = { cls->atom(), core->intToAtom(1), core->intToAtom(1) };
    return cast(qorex::atomPointer<qorex::OxmObject>(cls->construct(2, argv)));
}

void BitmapDataObject::ctor(int32_t width, int32_t height, bool transparent, uint32_t fillColor)
{
    const BitmapOwner o = owner();
    BitmapDataImpl* made = nullptr;
    // A bound symbol character takes precedence: its bitmap is used, and the size, transparency
    // and fill colour arguments play no part in creating it.
    if (SCharacter* character = boundCharacter(*this, kCharBitmap))
        made = BitmapDataImpl::create(o, character);
    else
        made = BitmapDataImpl::createSized(o, width, height, transparent, fillColor, true);
    // A bitmap without pixels is released before the throw, because it has not been attached and
    // nothing else would drop the reference.
    if (!made->hasPixels()) {
        made->release(nullptr);
        throwInvalid();
    }
    attachBitmap(made);
    if (BitmapRegions* regions = bitmapRegions())
        regions->bitmapRegion(".player.bitmapdata", {0, width, 0, height}, bitmapRegionId(*regions), std::nullopt);
}

BitmapRegions* BitmapDataObject::bitmapRegions() const
{
    // Null when there is no player or no hook is installed, so callers test the result before
    // reporting.
    CorePlayer* player = owner().player;
    return player ? displayTreeOf(*player).bitmapRegions : nullptr;
}

uint32_t BitmapDataObject::bitmapRegionId(BitmapRegions& regions)
{
    // 0 means no id yet. The id is drawn on the first report and then kept, so later reports for
    // this object carry the same one.
    if (!m_regionId)
        m_regionId = regions.nextBitmapId();
    return m_regionId;
}

// The copy starts as a 1 by 1 BitmapData, whose bitmap attachBitmap then releases and replaces. It
// is built from the BitmapData class itself, so cloning a script subclass gives a plain
// BitmapData.
BitmapDataObject* BitmapDataObject::clone()
{
    PlayerToplevel* top = playerToplevel();
    BitmapDataObject* copy = construct1x1(top);
    BitmapDataImpl* made = nullptr;
    if (m_bitmap)
        made = BitmapDataImpl::createCopy(owner(), *m_bitmap, true);
    if (!made || !made->hasPixels()) {
        if (made)
            made->release(nullptr);
        throwInvalid();
    }
    copy->attachBitmap(made);
    return copy;
}

int32_t BitmapDataObject::get_width()
{
    // The size can be read without resolving a pending image, so asking for it does not force that
    // work.
    checkValid(false);
    return m_bitmap->getWidth();
}

int32_t BitmapDataObject::get_height()
{
    checkValid(false);
    return m_bitmap->getHeight();
}

bool BitmapDataObject::get_transparent()
{
    checkValid(false);
    return m_bitmap->transparent();
}

void BitmapDataObject::lock()
{
    checkValid(false);
    m_bitmap->setUpdatesLocked(true);
}

void BitmapDataObject::unlock(qorex::OxmObject* changeRect)
{
    checkValid(false);
    // Updates are unlocked before the invalidate. Without changeRect the whole bitmap is
    // invalidated.
    m_bitmap->setUpdatesLocked(false);
    const render::SRECT r = changeRect ? rectangleToSRECT(playerToplevel(), changeRect) : bounds();
    m_bitmap->invalidate(r, false);
}

void BitmapDataObject::dispose()
{
    // Only a missing bitmap throws here. m_bitmap stays attached afterwards, so disposing a second
    // time does not throw from this test.
    if (!m_bitmap)
        throwInvalid();
    // The bounds are read first, while the bitmap still has its size, and the invalidate goes out
    // before the pixels are disposed of.
    const render::SRECT r = bounds();
    m_bitmap->freeMipChain();
    m_bitmap->invalidate(r, true);
    m_bitmap->dispose();
}

} // namespace coreplayer
