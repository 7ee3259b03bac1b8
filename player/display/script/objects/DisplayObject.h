#pragma once
// The native half of zolvo.display::DisplayObject: the script peer of one
// display node. The node carries geometry, tree and rendering state; the
// object carries the script-side state (flags, companions script code set)
// and the natives that read and change the node. An object without a node
// answers null, false or 0 and changes nothing.
//
// Construction takes the node the timeline parked on the player's VM core
// (PlayerOxmCore::takePendingNode): such an object is timeline-placed.
// Subclasses that need a node and got none make it (ScriptNodes.h).
//
// Geometry natives: DisplayGeometry.cpp; bounds, coordinates and hit tests:
// DisplayObjectSpace.cpp.

#include "gc/barriers/RCPtr.h"
#include "player/events/dispatcher/EventDispatcherObject.h"
#include "player/geom/script/Transform3DOwner.h"
#include "render/raster/primitives/SPoint.h"
#include "vm/core/objects/NativeFields.h"

#include <cstdint>
#include <vector>

namespace qorex {
class Matrix3DObject;
class String;
}

namespace coreplayer {

class ContainerObject;
class LoaderInfoObject;
class RenderSurface;
class TransformObject;
class GraphicsObject;

class DisplayObject : public EventDispatcherObject, public Transform3DOwner {
public:
    enum Flag : uint32_t {
        kMouseEnabled = 0x1,
        kMouseChildren = 0x2,
        kButtonMode = 0x4,
        kChildrenConstructed = 0x8,
        kMovieClip = 0x10,
        kTimelinePlaced = 0x20,
        kDoubleClickEnabled = 0x40,
        kNeedsSoftKeyboard = 0x80,
        // A timeline-placed object whose script constructor still runs.
        kUnderConstruction = 0x100,
        // The player's own sprite behind a native text input or web view;
        // never script code's focus.
        kPlayerOwnedSurface = 0x200,
    };

    QX_NATIVE_FIELDS;

    DisplayObject(qorex::DispatchTable* ivtable, qorex::OxmObject* delegate);
    ~DisplayObject() override;
    bool gcTrace(KKgc::GC* gc, size_t cursor) override;
    uint64_t bytesUsed() const override;

    // ---- As a dispatcher ----
    bool isDisplayObject() const override { return true; }
    bool needsSoftKeyboard() const override { return hasFlag(kNeedsSoftKeyboard); }
    SObject* displayNode() const override { return m_node; }
    DisplayList* displayList() override;

    // ---- Node ----
    SObject* node() const { return m_node; }
    // Binds 'node' and this object to each other.
    void setSObject(SObject* node);
    uint32_t flags() const { return m_flags; }
    bool hasFlag(uint32_t bit) const { return (m_flags & bit) != 0; }
    void setFlag(uint32_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // The display list, when there is one, forgets the mouse target it
    // remembers, so the next pointer action hit-tests afresh.
    void invalidateMouseTargets();
    // Sets a flag that decides how the node takes the pointer; a change
    // invalidates the mouse targets.
    void setPointerFlag(uint32_t bit, bool on);
    // The display object of 'node' when it is one of these, else null.
    static DisplayObject* ofNode(const SObject* node);
    // The nearest node at or above 'node' that is a movie's root (the root
    // movie or a loaded one); null when none.
    static SObject* movieRootNode(SObject* node);
    // Object pointers of script arguments as display objects (null stays null).
    static DisplayObject* cast(qorex::OxmObject* object);
    // The nodes of the subtree of 'node' whose own shapes lie under the
    // device point (DisplayObjectSpace.cpp): 'hit' the last in walk order,
    // 'results' (may be null) all of them.
    static void shapesUnder(SObject* node, const render::SPOINT& device, SObject*& hit, std::vector<SObject*>* results);

    // ---- Natives: identity and tree ----
    DisplayObject* get_root();
    ContainerObject* get_stage();
    qorex::String* get_name();
    void set_name(qorex::String* value);
    ContainerObject* get_parent();
    DisplayObject* get_mask();
    void set_mask(DisplayObject* value);
    void set_metaData(qorex::Atom value);
    // The LoaderInfo of the root's movie: its Loader's contentLoaderInfo,
    // else the one made for the root on first read; null without a root.
    qorex::OxmObject* movieLoaderInfo();
    // The same as the script's LoaderInfo (defined with that class, in
    // player/loading/script).
    LoaderInfoObject* get_loaderInfo();
    // The queued-actions phase: the movie of root 'node' (no Loader) is
    // ready; its LoaderInfo is made if need be and sends "init" once.
    static void rootReady(SObject* node);
    qorex::Atom get_accessibilityProperties();
    void set_accessibilityProperties(qorex::Atom value);

    // ---- Natives: geometry (DisplayGeometry.cpp) ----
    bool get_visible();
    void set_visible(bool value);
    double get_x();
    void set_x(double value);
    double get_y();
    void set_y(double value);
    double get_z();
    void set_z(double value);
    double get_scaleX();
    void set_scaleX(double value);
    double get_scaleY();
    void set_scaleY(double value);
    double get_scaleZ();
    void set_scaleZ(double value);
    double get_rotation();
    void set_rotation(double value);
    double get_rotationX();
    void set_rotationX(double value);
    double get_rotationY();
    void set_rotationY(double value);
    double get_rotationZ();
    void set_rotationZ(double value);
    double get_alpha();
    void set_alpha(double value);
    double get_width();
    void set_width(double value);
    double get_height();
    void set_height(double value);

    // ---- Natives: space (DisplayObjectSpace.cpp) ----
    // The pointer's last position in this object's space, pixels; the
    // stage origin's before any pointer input.
    double get_mouseX();
    double get_mouseY();
    qorex::OxmObject* globalToLocal(qorex::OxmObject* point);
    qorex::OxmObject* localToGlobal(qorex::OxmObject* point);
    // ArgumentError 2004 for a node without 3D data.
    qorex::OxmObject* globalToLocal3D(qorex::OxmObject* point);
    // Makes the node 3D when it is not; (0, 0) when it is not projected.
    qorex::OxmObject* local3DToGlobal(qorex::OxmObject* position);
    qorex::OxmObject* getBounds(DisplayObject* target);
    qorex::OxmObject* getRect(DisplayObject* target);
    bool _hitTest(bool usePoint, double x, double y, bool shapeFlag, DisplayObject* other);

    // ---- Natives: rendering (DisplayRendering.cpp) ----
    bool get_cacheAsBitmap();
    void set_cacheAsBitmap(bool value);
    qorex::OxmObject* get_cacheAsBitmapMatrix();
    void set_cacheAsBitmapMatrix(qorex::OxmObject* value);
    qorex::Atom get_opaqueBackground();
    void set_opaqueBackground(qorex::Atom value);
    qorex::OxmObject* get_scrollRect();
    void set_scrollRect(qorex::OxmObject* value);
    qorex::OxmObject* get_scale9Grid();
    void set_scale9Grid(qorex::OxmObject* value);
    qorex::String* get_blendMode();
    void set_blendMode(qorex::String* value);
    // Write only (DisplayBlendShader.cpp); a non-Shader raises TypeError 1034.
    void set_blendShader(qorex::Atom value);
    // Forgets the blend Shader and drops the node's blend instances (with
    // them the program); the node is marked changed when it had some. The
    // blend mode stays.
    void clearBlendShader();
    qorex::OxmObject* get_filters();
    void set_filters(qorex::OxmObject* value);
    TransformObject* get_transform();
    void set_transform(TransformObject* value);
    // The node's cached-surface record, made on first need; null without a node.
    RenderSurface* ensureCachedSurface();

    // ---- 3D transform (DisplayRendering.cpp) ----
    // The script Matrix3D that is the node's 3D transform; null when none.
    qorex::Matrix3DObject* attachedMatrix3D() const { return m_matrix3D; }
    // Ties 'matrix' to this object (a previous one is detached first).
    void attachMatrix3D(qorex::Matrix3DObject* matrix);
    // Detaches the script Matrix3D and makes the node 2D again with the 2D
    // matrix it has.
    void drop3D();
    render::Matrix44* matrix3DRecord() override;
    void matrix3DChanged() override;
    render::Projection3D* ownProjection(bool markChanged) override;
    bool projectionFrame(int32_t& width, int32_t& height, int32_t& antialias, render::MATRIX& pixelToStage) override;
    KKgc::GCTraceableObject* traced() override;

    // ---- Hooks of subclasses ----
    // The two counters the display tree sums over subtrees (clips keep them).
    virtual void counters(int32_t& a, int32_t& b) const
    {
        a = 0;
        b = 0;
    }
    // Whether the node's subtree may be released now.
    virtual bool releasable() const { return true; }
    // Stops a clip's timeline (stopAllMovieClips); nothing for other objects.
    virtual void stopClip() { }
    // The frame hooks of the queued-actions phase (MovieClip fills them):
    // a frame script waits for the node's current frame; one exists for
    // 'frame' (0-based); the goto a frame script asked for; the script of 'frame'.
    virtual bool hasFrameScriptNow() { return false; }
    virtual bool hasFrameScript(int32_t) { return false; }
    virtual void runDeferredGoto() { }
    virtual void runFrameScript(int32_t) { }

protected:
    // ArgumentError 2007 naming 'parameter' when 'value' is null.
    void requireArgument(const void* value, const char* parameter);
    // The running code's toplevel.
    PlayerToplevel* top() const { return playerToplevel(); }
    // Raises the error of a refused tree edit (a TreeEdit's id).
    void raiseTreeEdit(int32_t result);
    // Whether the running code may reach 'object' across movies (the
    // security contexts' access rules, codeAccess); refused, the security
    // error of the refusal naming 'operation' and the two contexts' URLs,
    // or with 'fixedError' that error id with the same three values.
    void requireAccessTo(const DisplayObject& object, const char* operation, int32_t fixedError = 0);
    // The drawing surface of a Shape or Sprite: made on first read (without
    // its script constructor) with this object as its owner, then kept
    // (defined with the Graphics class, in player/display/script/graphics).
    GraphicsObject* graphics();

private:
    // The node's bounds in the target's space, with or without its strokes.
    qorex::OxmObject* boundsIn(DisplayObject* target, bool withStrokes);

    SObject* m_node = nullptr;
    uint32_t m_flags = 0;
    KKgc::RCPtr<qorex::OxmObject> m_metaData;
    KKgc::RCPtr<qorex::OxmObject> m_accessibilityProperties;
    KKgc::RCPtr<qorex::OxmObject> m_blendShader;
    // An Array of the Shaders of the node's shader effects (which keep only
    // their identity), so that the filters getter can give them back.
    KKgc::RCPtr<qorex::OxmObject> m_filterShaders;
    KKgc::RCPtr<qorex::OxmObject> m_loaderInfoCache;
    qorex::Matrix3DObject* m_matrix3D = nullptr;   // traced

protected:
    // Sprite's hitArea and InteractiveObject's input rectangle live here.
    KKgc::RCPtr<qorex::OxmObject> m_hitArea;
    KKgc::RCPtr<qorex::OxmObject> m_softKeyboardInputAreaOfInterest;
    KKgc::RCPtr<qorex::OxmObject> m_graphics;
};

// The field natives of an object without a node answer null, false or 0.
inline bool fieldsLive(const DisplayObject* object) { return object->node() != nullptr; }

} // namespace coreplayer
