// Bitmap: the node's link to its bitmap, the three ways of construction,
// the bitmapData property and the display properties kept in the link.

#include "player/bitmaps/script/BitmapNatives.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"
#include "player/bitmaps/script/SymbolCharacters.h"
#include "player/core/player/PlayerFacts.h"
#include "player/display/character/SCharacter.h"
#include "player/display/list/SObject.h"
#include "player/display/script/objects/ScriptNodes.h"
#include "player/display/runner/MovieCharacter.h"
#include "player/vm/messages/PlayerErrorIds.h"
#include "player/vm/oxmcore/CharacterClassLookups.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "vm/core/classes/ClassClosure.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

#include <cstring>

namespace coreplayer {

namespace {

// Character id given to the nodes that createBitmapNode makes.
constexpr uint16_t kScriptBitmapId = 0xffff;

// Indexed by the numeric value of PixelSnapping, in both directions: the getter looks up a name,
// the setter casts the matching index back. The order has to agree with the enum.
const char* const kSnappingNames[] = { "never", "always", "auto" };

// The character's bounds are in twips, not pixels, and have to be renewed whenever the node gets
// another bitmap. A bitmap has no stroke, so both rectangles are equal.
void setBounds(SCharacter& c, BitmapDataImpl* bitmap)
{
    c.bounds = bitmapBoundsInTwips(bitmap->getWidth(), bitmap->getHeight());
    c.edgeBounds = c.bounds;
}

} // namespace

BitmapObject::BitmapObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate) : DisplayObject(ivtable, delegate)
{
}

// The base class traces its own fields; m_bitmapData is added here so that the collector sees the
// BitmapData as reachable through this object.
bool BitmapObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    DisplayObject::gcTrace(gc, cursor);
    gc->markPointer(m_bitmapData.get());
    return false;
}

// Null when there is no node yet or its character has no link, so callers have to test the result.
BitmapNodeRef* BitmapObject::nodeRef() const { return node() ? BitmapNodeRef::of(node()->character()) : nullptr; }

// Three cases: a node already exists and its bitmap is adopted; no node exists but the class is
// bound to a library bitmap; or neither, which gives an empty bitmap. The non-throwing paths end
// in set_bitmapData, which sets up the node and its link.
void BitmapObject::constructInstance()
{
    PlayerToplevel* top = playerToplevel();
    if (SObject* n = node()) {
        SCharacter* c = n->character();
        // The node and this object are detached from each other before the throw, so neither keeps
        // pointing at a partner whose construction failed.
        if (!c || c->kind != kCharBitmapNode) {
            n->setDisplayObject(nullptr);
            setSObject(nullptr);
            top->throwTypeError(kNotBitmapCharacter);
        }
        BitmapNodeRef* ref = BitmapNodeRef::of(c);
        SCharacter* source = ref ? ref->sourceCharacter() : nullptr;
        // A character without a link may still be a placed one that names its library bitmap
        // directly.
        if (auto* placed = dynamic_cast<MovieCharacter*>(c); !ref && placed)
            source = placed->bitmapSource;
        PlayerOxmCore* core = playerCore();
        // Two arguments, 1 and 1, are passed as the initial size; argv[0] is the receiver and is
        // not counted.
        if (qorex::ClassClosure* bound = source ? classForCharacter(core, source) : nullptr) {
            // The bound BitmapData subclass takes its pixels from the library bitmap.
            qorex::Atom argv[3] = { bound->atom(), core->intToAtom(1), core->intToAtom(1) };
            BitmapDataObject* data = BitmapDataObject::cast(qorex::atomPointer<qorex::OxmObject>(bound->construct(2, argv)));
            // The class bound to the character need not be a BitmapData class, so the constructed
            // object is checked before use.
            if (!data)
                top->throwTypeError(kCoercionFailed);
            set_bitmapData(data);
            return;
        }
        BitmapDataObject* data = BitmapDataObject::construct1x1(top);
        BitmapDataImpl* bitmap = ref ? ref->data() : BitmapDataImpl::create(BitmapDataObject::ownerOf(*this), source);
        // attachBitmap takes over one reference. A bitmap borrowed from the node's link needs an
        // extra one for that, while a newly created bitmap already brings its own.
        if (ref)
            bitmap->addRef(nullptr);
        data->attachBitmap(bitmap);
        set_bitmapData(data);
        return;
    }
    SCharacter* bound = boundCharacter(*this);
    if (!bound) {
        // Null is passed on purpose: set_bitmapData then makes a node with an empty bitmap, so the
        // object does not stay without one.
        set_bitmapData(nullptr);
        return;
    }
    if (bound->kind != kCharBitmap)
        top->throwTypeError(kNotBitmapCharacter);
    BitmapDataObject* data = BitmapDataObject::construct1x1(top);
    BitmapOwner owner = BitmapDataObject::ownerOf(*this);
    BitmapDataImpl* bitmap = BitmapDataImpl::create(owner, bound);
    if (!bitmap->hasPixels() || (owner.player && isContentAborted(*owner.player))) {
        // The reference has not been handed to data yet, so it has to be released here before the
        // throw.
        bitmap->release(nullptr);
        top->throwError(kOutOfMemory);
    }
    data->attachBitmap(bitmap);
    set_bitmapData(data);
}

// The link can be given its user only once the node exists, hence the order: node, character data,
// link.
SObject* BitmapObject::createBitmapNode(BitmapObject& object, BitmapDataImpl* bitmap)
{
    createDisplayNode(object, kCharBitmapNode);
    SObject* n = object.node();
    SCharacter* c = n->character();
    c->id = kScriptBitmapId;
    setBounds(*c, bitmap);
    auto ref = std::make_unique<BitmapNodeRef>(bitmap, nullptr, nullptr);
    ref->setUser(n);
    c->bitmapRef = std::move(ref);
    return n;
}

void BitmapObject::ctor(BitmapDataObject* bitmapData, qorex::String* pixelSnapping, bool smoothing)
{
    // A null argument does not replace a bitmap that constructInstance has already set, so a class
    // bound to a library bitmap keeps its pixels when constructed without arguments.
    if (bitmapData || !m_bitmapData.get())
        set_bitmapData(bitmapData);
    // Snapping and smoothing live in the link, which set_bitmapData replaces, so they have to be
    // set after it.
    set_pixelSnapping(pixelSnapping);
    set_smoothing(smoothing);
}

BitmapDataObject* BitmapObject::get_bitmapData() { return m_bitmapData.get(); }

void BitmapObject::set_bitmapData(BitmapDataObject* value)
{
    m_bitmapData.set(gc(), this, value);
    BitmapDataImpl* bitmap = nullptr;
    if (value) {
        bitmap = value->bitmap();
        if (!bitmap)
            playerToplevel()->throwArgumentError(kInvalidBitmapData);
    } else {
        // Null still needs a bitmap for the node to show, so an empty one stands in while
        // m_bitmapData stays null.
        bitmap = BitmapDataImpl::createEmpty(BitmapDataObject::ownerOf(*this));
    }
    SObject* n = node();
    // The first assignment creates the node; later ones keep it and exchange its link.
    if (!n) {
        createBitmapNode(*this, bitmap);
        return;
    }
    n->modify(SObject::kChanged);
    // The cached rendering shows the old bitmap, so it is dropped.
    n->freeCache();
    SCharacter* c = n->character();
    setBounds(*c, bitmap);
    auto ref = std::make_unique<BitmapNodeRef>(bitmap, nullptr, nullptr);
    // The old link goes before the new one registers the node as its user, so the node does not
    // belong to two links at once. The new link starts without the old one's snapping and
    // smoothing.
    c->bitmapRef.reset();
    ref->setUser(n);
    c->bitmapRef = std::move(ref);
}

qorex::String* BitmapObject::get_pixelSnapping()
{
    BitmapNodeRef* ref = nodeRef();
    return ref ? playerCore()->strings().internStringLatin1(kSnappingNames[int32_t(ref->pixelSnapping())]) : nullptr;
}

void BitmapObject::set_pixelSnapping(qorex::String* value)
{
    PlayerToplevel* top = playerToplevel();
    if (!value)
        top->throwNullArgumentError("pixelSnapping");
    BitmapNodeRef* ref = nodeRef();
    // Without a link there is nowhere to keep the value, so the call ends here and the name is not
    // checked.
    if (!ref)
        return;
    qorex::StringUtf8Copy text(value);
    for (int32_t i = 0; i < 3; ++i) {
        if (std::strcmp(text.data(), kSnappingNames[i]) == 0) {
            // Setting the current value again does not mark the node as changed. The comparison of
            // names is case-sensitive: "auto" matches, "Auto" reaches the error below.
            if (ref->pixelSnapping() != PixelSnapping(i)) {
                ref->setPixelSnapping(PixelSnapping(i));
                node()->modify(SObject::kChanged);
            }
            return;
        }
    }
    top->throwArgumentError(kNotAcceptedValue, playerCore()->strings().newStringUTF8("pixelSnapping"));
}

bool BitmapObject::get_smoothing()
{
    BitmapNodeRef* ref = nodeRef();
    // A missing link reads as false.
    return ref && ref->smoothing();
}

void BitmapObject::set_smoothing(bool value)
{
    BitmapNodeRef* ref = nodeRef();
    // An unchanged value returns early, which spares the node a needless redraw.
    if (!ref || ref->smoothing() == value)
        return;
    ref->setSmoothing(value);
    node()->modify(SObject::kChanged);
}

} // namespace coreplayer
