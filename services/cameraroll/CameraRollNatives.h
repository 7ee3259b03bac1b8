#pragma once
// The native halves of CameraRoll and CameraRollBrowseOptions. The class
// object owns the media manager of its player, made on first use. Each
// addBitmapData or browseForImage makes one operation of it, which holds
// the camera roll until its result has been dispatched, so a camera roll
// nobody else keeps still hears how its request ended.
//
// The options keep width, height and the origin as whole edges (left,
// right, top, bottom); a negative or NaN value is refused with
// ArgumentError 2004 and leaves the old one. Setting the origin to null
// empties it.

#include "player/events/dispatcher/EventDispatcherObject.h"
#include "render/raster/primitives/SRect.h"
#include "vm/core/classes/ClassClosure.h"

#include <memory>

namespace coreplayer {
class BitmapDataObject;
class MediaManager;
}

namespace qorex {

class CameraRollBrowseOptionsObject;

class CameraRollClass final : public ClassClosure {
public:
    explicit CameraRollClass(DispatchTable* cvtable);
    CameraRollClass(DispatchTable* cvtable, CreateInstanceProc createInstance);
    ~CameraRollClass() override;

    // The player's media manager, or null outside a player.
    coreplayer::MediaManager* manager();

    // ---- Natives ----
    bool get_supportsAddBitmapData();
    bool get_supportsBrowseForImage();

private:
    bool inRootPlayer();
    std::unique_ptr<coreplayer::MediaManager> m_manager;
};

class CameraRollObject final : public coreplayer::EventDispatcherObject {
public:
    using EventDispatcherObject::EventDispatcherObject;

    // The constructor's checks: IllegalOperationError 3731 outside the root
    // player, SecurityError 3205 for code outside the application and
    // runtime sandboxes.
    void construct();

    // ---- Natives ----
    void addBitmapData(coreplayer::BitmapDataObject* bitmapData);
    void browseForImage(CameraRollBrowseOptionsObject* value);

private:
    CameraRollClass* rollClass();
};

class CameraRollBrowseOptionsObject final : public OxmObject {
public:
    using OxmObject::OxmObject;

    // SecurityError 3205 for code outside the application and runtime
    // sandboxes; then the start values through the setters.
    void construct();
    // No size and an empty origin: the plain browse.
    bool isDefault() const;
    const render::SRECT& originEdges() const { return m_origin; }

    // ---- Natives ----
    double get_width() { return m_width; }
    void set_width(double value);
    double get_height() { return m_height; }
    void set_height(double value);
    OxmObject* get_origin();
    void set_origin(OxmObject* value);

private:
    // ArgumentError 2004 for a negative or NaN value.
    double checked(double value);

    double m_width = 0;
    double m_height = 0;
    render::SRECT m_origin {0, 0, 0, 0};
};

} // namespace qorex
