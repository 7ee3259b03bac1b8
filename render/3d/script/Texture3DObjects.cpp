/*
 * Creates the script objects of the 2D, cube and rectangle textures and takes them apart again.
 * Each create method builds the object through its class, then setUp hands it the core, the
 * Context3D, the records and its dispose record. For the two kinds with container uploads, dispose
 * and the destructor cancel the pending upload before the core reference goes.
 */
#include "render/3d/script/Texture3DObjects.h"

#include "render/3d/core/RenderContext3D.h"
#include "render/bitmaps/codecs/QtfTextureDecoder.h"
#include "render/3d/script/ScriptResource3DMaking.h"
#include "scriptblocks/player/ids/CubeTextureIds.h"
#include "scriptblocks/player/ids/RectangleTextureIds.h"
#include "scriptblocks/player/ids/TextureIds.h"

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

TextureBase3DObject::~TextureBase3DObject()
{
    // Null where setUp never ran, and nothing is released then. After an explicit dispose the
    // release finds no core and writes no second record, but still tells the records to forget
    // this object.
    if (m_record)
        m_texture.release(this, *m_record, true);
    m_context3D.clear();
}

bool TextureBase3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_context3D.get());
    return false;
}

void TextureBase3DObject::setUp(render::TextureCore3D* core, OxmObject* context3D, Context3DRecords* records,
                                const DisposeRecord& record)
{
    m_texture.adopt(core, records);
    m_context3D.set(gc(), this, context3D);
    // Only the address is kept, so the record must outlive the object; the kinds here pass their
    // static kDisposeRecord.
    m_record = &record;
}

void TextureBase3DObject::setContext3D(OxmObject* context3D) { m_context3D.set(gc(), this, context3D); }

Texture3DObject::Texture3DObject(DispatchTable* ivtable, OxmObject* delegate) : TextureBase3DObject(ivtable, delegate) { }

Texture3DObject::~Texture3DObject() { cancelUpload(); }

Texture3DObject* Texture3DObject::create(PlayerToplevel& top, render::Texture2DCore3D* core, OxmObject* context3D,
                                         Context3DRecords* records)
{
    auto* object = makeScriptResource3D<Texture3DObject>(top, ids::classes::Texture::id);
    object->setUp(core, context3D, records, kDisposeRecord);
    // Without a core or a context the mask stays 0.
    if (core && core->context())
        object->m_compressedFormatMask = core->context()->compressedFormatMask();
    return object;
}

void Texture3DObject::disposeTexture()
{
    cancelUpload();
    TextureBase3DObject::disposeTexture();
    // A state still at kDecoding or kDecoded after the cancel becomes kDecodingFailed, so a
    // disposed texture is not left waiting for an upload. An end state such as kDone or
    // kSizeMismatch is kept.
    int32_t state = m_uploadState.load(std::memory_order_acquire);
    if (state == kDecoding || state == kDecoded)
        m_uploadState.store(kDecodingFailed, std::memory_order_release);
}

TextureCube3DObject::TextureCube3DObject(DispatchTable* ivtable, OxmObject* delegate)
    : TextureBase3DObject(ivtable, delegate)
{
}

TextureCube3DObject::~TextureCube3DObject() { cancelUpload(); }

TextureCube3DObject* TextureCube3DObject::create(PlayerToplevel& top, render::CubeTextureCore3D* core,
                                                 OxmObject* context3D, Context3DRecords* records)
{
    auto* object = makeScriptResource3D<TextureCube3DObject>(top, ids::classes::CubeTexture::id);
    object->setUp(core, context3D, records, kDisposeRecord);
    if (core && core->context())
        object->m_compressedFormatMask = core->context()->compressedFormatMask();
    return object;
}

// A cube disposed while its decode runs keeps its state (0 stays 0, so the
// frame step never reports it).
void TextureCube3DObject::disposeTexture()
{
    cancelUpload();
    TextureBase3DObject::disposeTexture();
}

TextureRectangle3DObject* TextureRectangle3DObject::create(PlayerToplevel& top, render::RectangleTextureCore3D* core,
                                                           OxmObject* context3D, Context3DRecords* records)
{
    auto* object = makeScriptResource3D<TextureRectangle3DObject>(top, ids::classes::RectangleTexture::id);
    object->setUp(core, context3D, records, kDisposeRecord);
    return object;
}


} // namespace coreplayer
