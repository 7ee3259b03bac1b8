// The Context3D object: attachment to a core, the queries, dispose, the
// back-buffer configuration with its resolution scaling and the per-frame
// step of background uploads.

#include "render/3d/script/Context3DObject.h"

#include "player/core/player/CorePlayer.h"
#include "player/core/player/PlayerFacts.h"
#include "player/vm/oxmcore/CorePlayerOf.h"
#include "player/vm/oxmcore/PlayerOxmCore.h"
#include "player/vm/toplevel/PlayerToplevel.h"
#include "render/3d/core/Context3DProfiles.h"
#include "render/3d/core/Context3DTelemetry.h"
#include "render/3d/core/DisposedRenderContext3D.h"
#include "render/3d/script/Context3DErrorIds.h"
#include "render/3d/script/Context3DHost.h"
#include "render/3d/script/Context3DRecords.h"
#include "render/3d/script/PlayerContext3DTelemetry.h"
#include "render/3d/script/ScriptContext3DEnvironment.h"
#include "scriptblocks/player/ids/Context3DIds.h"
#include "vm/core/coreservices/CoreStrings.h"
#include "vm/core/strings/String.h"
#include "vm/core/oxmcore/OxmCore.h"
#include "vm/exec/script/ScriptFactories.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace coreplayer {

using namespace qorex;
namespace ids = qorex::scriptblocks::player;

namespace {

constexpr int32_t kDepthAndStencilMismatch = 3709;
constexpr int32_t kStage3DOperationFailed = 3710;
constexpr int32_t kBadInputSize = 3669;
constexpr int32_t kWidthOutOfRange = 3780;
constexpr int32_t kHeightOutOfRange = 3781;

OxmObject* makeContext3D(ClassClosure* cls) { return script::createInstance<Context3DObject>(cls); }

// x in single precision to the nearest integer, ties to even.
int32_t roundedFloat(float x) { return int32_t(std::nearbyint(x)); }

} // namespace

Context3DObject::Context3DObject(DispatchTable* ivtable, OxmObject* delegate) : EventDispatcherObject(ivtable, delegate) { }

Context3DObject::~Context3DObject()
{
    // Must come before the lists are cleared, because their entries hold the pointers the uploads
    // are cancelled through.
    cancelPendingUploads();
    m_pendingTextures.clear();
    m_pendingCubeTextures.clear();
    m_stage3D.clear();
    m_host = nullptr;
    m_core.reset();
    m_driverInfoText.clear();
}

// Marking the owners of pending uploads keeps those textures alive while the lists hold plain
// pointers to their uploads. All of this class's references are marked in one call, without using
// the cursor to resume.
bool Context3DObject::gcTrace(KKgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->markPointer(m_stage3D.get());
    gc->markPointer(m_driverInfoText.get());
    for (const auto* list : { &m_pendingTextures, &m_pendingCubeTextures })
        for (const Pending& p : *list)
            gc->markPointer(p.owner.get());
    return false;
}

// The argument array holds just the class as receiver, with a count of 0. The object has no core
// until attach hands it one.
Context3DObject* Context3DObject::create(PlayerToplevel& top)
{
    ClassClosure* cls = top.playerClass(ids::classes::Context3D::id);
    Atom argv[1] = { cls->atom() };
    return static_cast<Context3DObject*>(atomPointer<OxmObject>(cls->constructWith(&makeContext3D, 0, argv)));
}

PlayerToplevel* Context3DObject::top() const { return static_cast<PlayerToplevel*>(toplevel()); }

void Context3DObject::attach(OxmObject* stage3D, Context3DHost* host, std::unique_ptr<render::RenderContext3D> core,
                             uint32_t compatibilityFlags)
{
    m_core = std::move(core);
    m_stage3D.set(gc(), this, stage3D);
    m_host = host;
    if (m_core) {
        m_core->setBehaviourFlags(compatibilityFlags);
        // Without a player the core gets content version 0 and no telemetry.
        const CorePlayer* player = corePlayerOf(playerCore());
        m_core->setContentVersion(player ? contentVersionOf(*player) : 0);
        const PlayerContext3DTelemetry installed = player ? playerContext3DTelemetry(*player) : PlayerContext3DTelemetry {};
        m_playerRecords = installed.records;
        render::Context3DTelemetry* metrics = installed.metrics;
        m_core->setTelemetry(metrics);
        // driverInfoText reads the host's render mode, so m_host has to be set before this point.
        if (metrics && metrics->connected())
            metrics->writeString(".platform.3d.driverinfo", driverInfoText().c_str());
    }
}

bool Context3DObject::strictTextureFormats() const
{
    return m_core && m_core->behaviour(render::RenderContext3D::kStrictTextureFormats);
}

bool Context3DObject::strictMipLevels() const
{
    return m_core && m_core->behaviour(render::RenderContext3D::kStrictMipLevels);
}

std::string Context3DObject::driverInfoText() const
{
    if (m_disposed || !m_core)
        return "Disposed";
    std::string text;
    m_core->driverInfo(text);
    if (m_host) {
        // Indexed by profile. Entry 0 is never read, as profile 0 has its own branch below, and
        // profile 1 adds nothing.
        static const char* const kSuffixes[] = { "", "", " (Baseline Extended)", " (Standard Constrained)",
                                                 " (Standard)", " (Standard Extended)" };
        const int32_t mode = m_host->viewRenderMode();
        const int32_t profile = m_core->profile();
        // Mode 3 with profile 4 appends " (Standard)"; mode 0 appends " (Embedded)" whatever the
        // profile. A profile outside 0 to 5 in modes 2 and 3 leaves the text bare.
        if (mode == 0 || mode == 1 || mode == 4 || mode == 5)
            text += " (Embedded)";
        else if ((mode == 2 || mode == 3) && profile == 0)
            text += " (Baseline Constrained)";
        else if ((mode == 2 || mode == 3) && profile >= 1 && profile <= 5)
            text += kSuffixes[profile];
    }
    return text;
}

// The string is cached per state, 1 for live and 2 for gone, so it is rebuilt when the context is
// disposed. A later change of the view's render mode does not show in a string already cached.
String* Context3DObject::get_driverInfo()
{
    const bool gone = m_disposed || !m_core;
    const int32_t wanted = gone ? 2 : 1;
    if (m_driverInfoState == wanted && m_driverInfoText)
        return m_driverInfoText.get();
    m_driverInfoState = wanted;
    const std::string text = driverInfoText();
    m_driverInfoText.set(gc(), this, core()->strings().newStringLatin1(text.c_str(), int32_t(text.size())));
    return m_driverInfoText.get();
}

double Context3DObject::get_totalGPUMemory() { return m_core ? m_core->totalGpuMemory() : 0; }

String* Context3DObject::get_profile()
{
    const int32_t profile = m_core ? m_core->profile() : -1;
    // Keeps an out-of-range profile away from the name lookup; a disposed context, whose
    // placeholder reports -1, gives null.
    if (profile < 0 || profile > 5)
        return nullptr;
    return core()->strings().internConstantString(render::contextProfileName(profile));
}

// Reads 0 until the core has accepted a configuration, and again after dispose.
int32_t Context3DObject::get_backBufferWidth()
{
    return m_backBufferConfigured && !m_disposed && m_core ? int32_t(m_core->backBufferWidth()) : 0;
}

int32_t Context3DObject::get_backBufferHeight()
{
    return m_backBufferConfigured && !m_disposed && m_core ? int32_t(m_core->backBufferHeight()) : 0;
}

int32_t Context3DObject::get_maxBackBufferWidth() { return m_core ? int32_t(m_core->maxBackBufferWidth()) : 0; }

int32_t Context3DObject::get_maxBackBufferHeight() { return m_core ? int32_t(m_core->maxBackBufferHeight()) : 0; }

void Context3DObject::setMaximum(int32_t value, bool width)
{
    if (!m_core)
        return;
    int32_t chosen = std::max(value, 0);
    // A configured back buffer keeps its size: the maximum never drops below it.
    if (m_backBufferConfigured && !m_disposed && m_request) {
        // With a requested width of 800, a maximum of 500 is raised to 800 and one of 1000 is
        // kept. The comparison uses the size the script asked for, before scaling.
        const int32_t requested = width ? m_request->width : m_request->height;
        if (value < requested)
            chosen = requested;
    }
    if (width)
        m_core->setMaxBackBufferWidth(uint32_t(chosen));
    else
        m_core->setMaxBackBufferHeight(uint32_t(chosen));
}

void Context3DObject::set_maxBackBufferWidth(int32_t value) { setMaximum(value, true); }

void Context3DObject::set_maxBackBufferHeight(int32_t value) { setMaximum(value, false); }

void Context3DObject::configureBackBuffer(int32_t width, int32_t height, int32_t antiAlias, bool enableDepthAndStencil,
                                          bool wantsBestResolution, bool wantsBestResolutionOnBrowserResize)
{
    PlayerToplevel* t = top();
    CorePlayer* player = corePlayerOf(playerCore());
    const uint32_t compatibility = core()->currentCompatibilityFlags().flags();
    // Tested ahead of the disposed check, so a mismatch is the error a disposed context reports
    // too.
    if (player && !player->depthAndStencilMatches(enableDepthAndStencil, compatibility))
        t->throwError(kDepthAndStencilMismatch);
    antiAlias = std::clamp(antiAlias, 0, 8);
    if (m_disposed)
        t->throwError(context3d_errors::kDisposed);
    // Stored before it is applied, because applyRequest takes its input from here and setMaximum
    // later compares against it.
    m_request = BackBufferRequest { width, height, antiAlias, enableDepthAndStencil, wantsBestResolution,
                                    wantsBestResolutionOnBrowserResize };
    applyRequest();
    // Content from version 30 is told which side is out of range and the limits, 32 to the
    // maximum. Older content gets only the general error below. The flags come from applyRequest
    // and describe the scaled size.
    if (player && contentVersionOf(*player) >= 30) {
        ScriptContext3DEnvironment env(*t);
        if (!m_widthInRange)
            env.raise(render::Context3DErrorClass::Error, kWidthOutOfRange,
                      { "32", std::to_string(m_core->maxBackBufferWidth()) });
        if (!m_heightInRange)
            env.raise(render::Context3DErrorClass::Error, kHeightOutOfRange,
                      { "32", std::to_string(m_core->maxBackBufferHeight()) });
    }
    if (!m_backBufferConfigured)
        t->throwError(kBadInputSize);
}

// Needs m_request and a core. Factor 0 of m_scale serves wantsBestResolution and factor 1 the
// browser-resize option; the arithmetic treats v[2] as their product.
void Context3DObject::applyRequest()
{
    const BackBufferRequest& r = *m_request;
    const uint32_t maxWidth = m_core->maxBackBufferWidth();
    const uint32_t maxHeight = m_core->maxBackBufferHeight();
    m_scale.reset();
    const render::FloatTriple* view = m_host ? m_host->viewContentScale() : nullptr;
    // The unsigned casts make a negative size huge, so it fails the test. Such a request, like one
    // above the maximum, goes to the core unscaled.
    const bool scaling = uint32_t(r.width) <= maxWidth && uint32_t(r.height) <= maxHeight
        && (r.wantsBestResolution || r.wantsBestResolutionOnBrowserResize) && view;
    if (scaling) {
        const float width = float(r.width), height = float(r.height);
        if (r.wantsBestResolution)
            m_scale.setFactor(0, view->v[0]);
        if (r.wantsBestResolutionOnBrowserResize) {
            // The size with factor 0 alone; the corrections of factor 1 below divide by these
            // values for that reason.
            const int32_t e = roundedFloat(m_scale.v[2] * width);
            const int32_t f = roundedFloat(m_scale.v[2] * height);
            if (m_scale.v[1] >= 1 && (e > int32_t(maxWidth) || f > int32_t(maxHeight))) {
                m_scale.setFactor(1, 1);
                // Fits the longer side to its maximum. With maxima of 2048, a 1500 x 1000 request
                // and a view factor of 2, e is 3000 and f 2000; factor 0 becomes 2048 / 1500 and
                // the result is 2048 x 1365.
                m_scale.setFactor(0, e >= f ? float(maxWidth) / width : float(maxHeight) / height);
            } else {
                // The view's own factor is tried first and replaced if the result is too large.
                // With maxima of 2048, e = 1000, f = 500 and a factor of 3, g is 3000, so factor 1
                // becomes 2048 / 1000 and the size 2048 x 1024.
                m_scale.setFactor(1, view->v[1]);
                // If a side falls below 32, the shorter one is brought up to 32. From e = 100, f =
                // 40 and a factor of 0.5, g is 50 and k 20; factor 1 becomes 32 / 40 and the size
                // 80 x 32.
                const int32_t g = roundedFloat(m_scale.v[2] * width);
                const int32_t k = roundedFloat(m_scale.v[2] * height);
                // A zero divisor gives no finite factor: the factor stays
                // and the size is refused below like any other.
                if (g > int32_t(maxWidth) || k > int32_t(maxHeight))
                    m_scale.setFactor(1, g >= k ? float(maxWidth) / float(e) : float(maxHeight) / float(f));
                else if (g < 32 || k < 32)
                    m_scale.setFactor(1, 32.0f / float(g > k ? f : e));
            }
        }
    }
    int32_t w = r.width, h = r.height;
    if (scaling) {
        w = roundedFloat(m_scale.v[2] * float(r.width));
        h = roundedFloat(m_scale.v[2] * float(r.height));
    }
    // The answer gates the size getters and the lower limit in setMaximum.
    m_backBufferConfigured = m_core->configureBackBuffer(uint32_t(w), uint32_t(h), uint32_t(r.antiAlias),
                                                         r.enableDepthAndStencil, m_scale);
    // Written even if the core refused, with the scaled size rather than the requested one.
    writeContext3DRecord(records(), ".3d.as.Context3D.configureBackBuffer", "Context3D_configureBackBuffer",
                         { Context3DField::integer("width", w), Context3DField::integer("height", h),
                           Context3DField::integer("antialias", r.antiAlias),
                           Context3DField::boolean("depthstencil", r.enableDepthAndStencil) });
    m_widthInRange = m_core->widthInRange(uint32_t(w));
    m_heightInRange = m_core->heightInRange(uint32_t(h));
    if (m_host)
        m_host->onBackBufferConfigured();
}

// Leaves the entries in place; both callers clear the lists afterwards.
void Context3DObject::cancelPendingUploads()
{
    for (auto* list : { &m_pendingTextures, &m_pendingCubeTextures })
        for (Pending& p : *list)
            p.upload->cancelUpload();
}

void Context3DObject::dispose(bool recreate)
{
    cancelPendingUploads();
    m_pendingTextures.clear();
    m_pendingCubeTextures.clear();
    // Set before the core is replaced, so the object already counts as disposed if the placeholder
    // fails to initialize and m_core stays null.
    m_disposed = true;
    m_core.reset();
    // The placeholder lets methods that use m_core without a disposed test, such as
    // drawTrianglesInstanced, go on working.
    auto placeholder = std::make_unique<render::DisposedRenderContext3D>();
    if (!placeholder->initialize())
        top()->throwError(kStage3DOperationFailed);
    m_core = std::move(placeholder);
    // Detached before the callback, so a dispose made from inside contextDisposed finds no host
    // and cannot notify it twice.
    Context3DHost* host = std::exchange(m_host, nullptr);
    if (host)
        host->contextDisposed(recreate);
    m_stage3D.clear();
}

void Context3DObject::addPendingUpload(OxmObject* owner, Context3DPendingUpload* upload, bool cube)
{
    Pending& p = (cube ? m_pendingCubeTextures : m_pendingTextures).emplace_back();
    // The owner reference is set in the list node itself, which std::list never moves, and keeps
    // the object behind the plain upload pointer alive.
    p.owner.set(gc(), this, owner);
    p.upload = upload;
}

void Context3DObject::stepPending(std::list<Pending>& list, int32_t inFlight)
{
    for (auto it = list.begin(); it != list.end();) {
        const int32_t state = it->upload->uploadState();
        // State 0 means there is nothing to complete yet, so the entry waits for a later frame.
        if (state == 0) {
            ++it;
            continue;
        }
        it->upload->completeUpload();
        // The state is read again because completeUpload can change it. An entry that is in flight
        // once more stays; any other result drops it.
        if (it->upload->uploadState() == inFlight)
            ++it;
        else
            it = list.erase(it);
    }
}

// The two kinds have different in-flight codes, which is why they are kept in separate lists.
void Context3DObject::frameStep()
{
    stepPending(m_pendingTextures, kTextureUploading);
    stepPending(m_pendingCubeTextures, kCubeTextureUploading);
}

} // namespace coreplayer
