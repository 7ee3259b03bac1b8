#pragma once
// The native halves of zolvo.display3D.textures: TextureBase and its 2D,
// cube and rectangle textures. Each holds a counted reference to a
// context's core texture and one to the Context3D that made it; only the
// context's creation methods make them (script construction raises
// ArgumentError 2012). dispose (TextureBase's) and the finaliser release
// the core texture, writing the kind's record once. The uploads arrive
// with the texture-upload work; until then they raise Error 1001 naming
// the method. The video texture (player/video/script) is a TextureBase too:
// it keeps its own core video texture beside its platform texture, so its
// base part holds no core, and its dispose is its own.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "render/3d/core/TextureCores3D.h"
#include "render/3d/script/ScriptResource3D.h"
#include "vm/core/classes/ClassClosure.h"

namespace coreplayer {

class BitmapDataObject;
class PlayerToplevel;

class TextureBase3DObject : public EventDispatcherObject {
public:
    TextureBase3DObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate)
        : EventDispatcherObject(ivtable, delegate)
    {
    }
    // The finaliser: the kind's dispose record as the collector's.
    ~TextureBase3DObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;

    // ---- Natives ----
    void dispose() { disposeTexture(); }

    render::TextureCore3D* texture() const { return m_texture.core(); }
    qorex::OxmObject* context3D() const { return m_context3D.get(); }

protected:
    // The kind's own dispose (a Texture also ends its uploads here).
    virtual void disposeTexture() { m_texture.release(this, *m_record, false); }
    // The Context3D of a kind that keeps its core itself.
    void setContext3D(qorex::OxmObject* context3D);
    // Keeps 'core' (its reference is taken) for 'context3D'.
    void setUp(render::TextureCore3D* core, qorex::OxmObject* context3D, Context3DRecords* records,
               const DisposeRecord& record);

private:
    ScriptResource3D<render::TextureCore3D> m_texture;
    KKgc::RCPtr<qorex::OxmObject> m_context3D;
    const DisposeRecord* m_record = nullptr;
};

class Texture3DObject final : public TextureBase3DObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.Texture.dispose", "Texture3D_dispose", "textureId" };

    using TextureBase3DObject::TextureBase3DObject;
    static Texture3DObject* create(PlayerToplevel& top, render::Texture2DCore3D* core, qorex::OxmObject* context3D,
                                   Context3DRecords* records);

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t miplevel);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, bool async);
};

class TextureCube3DObject final : public TextureBase3DObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.CubeTexture.dispose", "CubeTexture3D_dispose",
                                                      "textureId" };

    using TextureBase3DObject::TextureBase3DObject;
    static TextureCube3DObject* create(PlayerToplevel& top, render::CubeTextureCore3D* core,
                                       qorex::OxmObject* context3D, Context3DRecords* records);

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source, uint32_t side, uint32_t miplevel);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, uint32_t side, uint32_t miplevel);
    void uploadCompressedTextureFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset, bool async);
};

class TextureRectangle3DObject final : public TextureBase3DObject {
public:
    static constexpr DisposeRecord kDisposeRecord = { ".3d.as.RectangleTexture.dispose", "RectangleTexture3D_dispose",
                                                      "textureId" };

    using TextureBase3DObject::TextureBase3DObject;
    static TextureRectangle3DObject* create(PlayerToplevel& top, render::RectangleTextureCore3D* core,
                                            qorex::OxmObject* context3D, Context3DRecords* records);

    // ---- Natives ----
    void uploadFromBitmapData(BitmapDataObject* source);
    void uploadFromByteArray(qorex::OxmObject* data, uint32_t byteArrayOffset);
};

// The class objects only give their classes a fresh prototype.
template <int Kind>
class TextureClass3D final : public qorex::ClassClosure {
public:
    explicit TextureClass3D(qorex::DispatchTable* cvtable) : ClassClosure(cvtable) { }
    TextureClass3D(qorex::DispatchTable* cvtable, qorex::CreateInstanceProc createInstance)
        : ClassClosure(cvtable, createInstance)
    {
    }
};
using TextureBase3DClass = TextureClass3D<0>;
using Texture3DClass = TextureClass3D<1>;
using TextureCube3DClass = TextureClass3D<2>;
using TextureRectangle3DClass = TextureClass3D<7>;

} // namespace coreplayer
