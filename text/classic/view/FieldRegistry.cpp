#include "text/classic/view/FieldRegistry.h"

#include "text/fontdraw/DeviceDrawTarget.h"
#include "player/display/character/KindRules.h"
#include "player/display/character/SCharacter.h"
#include "player/display/nodedraw/SoftwareNodeDrawer.h"
#include "player/display/list/SObject.h"
#include "player/display/renderpass/TransformState.h"
#include "player/display/list/TextNodes.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "text/classic/engine/BoundVariables.h"
#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"
#include "text/classic/view/EditTextKind.h"
#include "text/classic/engine/RichEdit.h"
#include "text/classic/engine/StyleSheetImpl.h"
#include "text/classic/view/FieldTextInput.h"
#include "vm/core/objects/OxmObject.h"

#include <vector>

namespace coreplayer::text {

namespace {

// A mask clips the node or one of its ancestors: a script mask, or a clip
// layer below it among its siblings whose clip depth reaches it.
bool masked(const SObject& node)
{
    for (const SObject* n = &node; n; n = n->parent()) {
        if (n->aux().maskPartner && !(n->flags() & SObject::kIsMask))
            return true;
        const SObject* parent = n->parent();
        for (const SObject* s = parent ? parent->firstChild() : nullptr; s && s != n; s = s->nextSibling())
            if (s->aux().clipDepth != 0 && s->depth() < n->depth() && int32_t(s->aux().clipDepth) >= n->depth())
                return true;
    }
    return false;
}

bool insideCachedSurface(const SObject& node)
{
    for (const SObject* n = &node; n; n = n->parent())
        if (n->aux().cacheSurface)
            return true;
    return false;
}

// Device text is not painted into the stage's store inside a cached
// surface (its pixels are the surface's), under a mask (the raster clips
// edges to the mask's shape; the pixel store would take the text
// unclipped), and where the colour transform asks for outlines.
bool deviceTextAsOutlines(const SObject& node, const render::ColorTransform& ct)
{
    return insideCachedSurface(node) || masked(node) || alphaForcesOutlines(node, ct);
}

// Inside a cached surface device text is drawn as an image, which the
// surface's raster composites: unless a mask clips it, the colour
// transform asks for outlines, or the node covers with its shape (a clip
// layer or a script mask).
bool deviceTextAsImage(const SObject& node, const render::ColorTransform& ct)
{
    return insideCachedSurface(node) && !masked(node) && !alphaForcesOutlines(node, ct) && !node.aux().clipDepth
        && !(node.flags() & SObject::kIsMask);
}

}

// What the display code sees of one field.
class FieldRegistry::View final : public RichEditView {
public:
    explicit View(RichEdit& field) : m_field(field), m_input(field, [this] { changedAfter(0); }) { }
    RichEdit& field() const { return m_field; }

    uint32_t flags() const override { return m_field.flags; }
    render::SRECT bounds() override { return m_field.calcTextBounds(); }
    bool setBoundsSize(bool width, int32_t twips) override
    {
        int32_t& edge = width ? m_field.bounds.xmax : m_field.bounds.ymax;
        const int32_t origin = width ? m_field.bounds.xmin : m_field.bounds.ymin;
        if (edge == origin + twips)
            return false;
        edge = origin + twips;
        m_field.boundsChanged = true;
        return true;
    }
    int32_t textLength() const override { return m_field.length(); }
    std::u16string getTextRange(int32_t from, int32_t to, const char16_t* lineSeparator) override
    {
        return m_field.getTextRange16(from, to, lineSeparator);
    }
    void setDrawColorTransform(const render::ColorTransform& transform) override { m_field.colorTransform = transform; }
    void drawToCanvas(TextCanvas& canvas, const BlendStack*, const render::SRECT* clipPixels) override
    {
        // Text given as the node's outlines is not drawn again.
        const SObject* node = m_field.owner();
        if (!canvas.store || (node && deviceTextAsOutlines(*node, m_field.colorTransform)))
            return;
        // Device fonts draw through the device-font half of the field's device.
        platform::fontdraw::DeviceDrawTarget target(*canvas.store);
        render::SRECT clip = canvas.clip.isEmpty() ? render::SRECT { 0, canvas.store->width(), 0, canvas.store->height() } : canvas.clip;
        if (clipPixels) {
            render::SRECT both;
            render::SRECT::intersect(both, clip, *clipPixels);
            clip = both;
        }
        if (clip.isEmpty())
            return;
        const PlatformClipScope scope { &target, clip, canvas.runs };
        m_field.draw(nullptr, nullptr, nullptr, &scope);
    }
    // The software drawer takes the outlines as the node's edges
    // (buildEdges), which the render walk adds to the raster.
    void addGlyphOutlines(const TransformState&, SObject&, render::RColor*) override { }
    int32_t handleKey(const ZolvoKey& key) override { return changedAfter(m_field.handleKey(key)); }
    bool handlePointer(int32_t x, int32_t y, FieldPointer kind, int32_t clickCount) override
    {
        m_field.updateDeviceMatrix();
        return changedAfter(m_field.handlePointer(x, y, kind, clickCount)) != 0;
    }
    void setFocus(bool gained) override { changedAfter(m_field.setFocus(gained)); }
    bool hasStyleSheet() const override { return m_field.getStyleSheet() != nullptr; }
    void updateLinkHover(int32_t x, int32_t y) override
    {
        m_field.updateDeviceMatrix();
        m_field.updateLinkHover(x, y);
    }
    TextInputClient* textInput() override { return &m_input; }
    void dragAutoScroll() override
    {
        m_field.needsRedraw = false;
        m_field.dragAutoScroll();
        if (m_field.needsRedraw)
            changedAfter(0);
        else if (m_field.updateCaretBlink())
            if (SObject* node = m_field.owner())
                node->modify(SObject::kChanged);
    }
    void buildEdges(const NodeDrawRequest& r, NodeEdges& out) override
    {
        if (r.hitTestOnly || !r.state)
            return;
        GlyphCanvas canvas;
        canvas.node = &out;
        canvas.field = &out;
        canvas.layoutToDevice = r.state->matrix;
        canvas.host = r.host;
        canvas.display = r.display;
        canvas.clipLayer = r.node && r.node->aux().clipDepth != 0;
        m_field.colorTransform = r.state->colorTransform;
        if (!(m_field.flags & RichEdit::kEmbedFonts)) {
            // Device text goes to the pixel store after the raster, except
            // inside a cached surface, where it is an image, and where it
            // must be outlines: layout pixels back to the node's twips, then
            // as the node is drawn.
            if (!r.node || !deviceTextAsOutlines(*r.node, r.state->colorTransform))
                return;
            if (deviceTextAsImage(*r.node, r.state->colorTransform)) {
                m_field.drawAsImage(r, out);
                return;
            }
            m_field.updateDeviceMatrix();
            if (!m_field.layoutMatrixInvertible)
                return;
            canvas.deviceOutlines = true;
            render::MATRIX toNode = m_field.pixelMatrix, toDevice = r.state->matrix;
            render::MATRIX::concat(toNode, toDevice, canvas.layoutToDevice);
        }
        m_field.draw(&canvas, nullptr, nullptr);
    }

private:
    // Marks the node changed after an edit, so that it is drawn again.
    int32_t changedAfter(int32_t result)
    {
        if (SObject* node = m_field.owner())
            node->modify(SObject::kChanged);
        if (FieldServices* services = m_field.services(); services && services->edited)
            services->edited(m_field);
        return result;
    }
    RichEdit& m_field;
    FieldTextInput m_input;
};

FieldRegistry::FieldRegistry(KKgc::GC* gc) : m_root(gc, &m_fields, sizeof m_fields), m_fields(gc, 0)
{
    m_services.deviceFonts = &m_deviceFonts;
    installEditTextKind();
}

FieldRegistry::~FieldRegistry()
{
    // The fields may outlive the player: their cached pixels do not.
    for (auto& [node, view] : m_views)
        view->field().releaseTextSurface();
}

FieldHolder* FieldRegistry::holderOf(const SObject& node)
{
    auto* holder = dynamic_cast<FieldHolder*>(node.displayObject());
    return holder && holder->heldField() ? holder : nullptr;
}

std::unique_ptr<RichEditView> FieldRegistry::makeView(RichEdit& field) { return std::make_unique<View>(field); }

namespace {

class FontChecker final : public DeviceFontChecker {
public:
    bool deviceFontExists(const std::string& name) override { return text::deviceFontExists(name); }
};

}

std::unique_ptr<DeviceFontChecker> FieldRegistry::makeDeviceFontChecker() { return std::make_unique<FontChecker>(); }

RichEditView* FieldRegistry::richEditOf(const SObject& node)
{
    if (!kinds::isTextField(node.characterType()))
        return nullptr;
    if (FieldHolder* holder = holderOf(node))
        return holder->heldView();
    if (!fieldOf(const_cast<SObject&>(node)))
        return nullptr;
    return m_views.find(&node)->second.get();
}

RichEdit* FieldRegistry::fieldOf(SObject& node)
{
    if (!kinds::isTextField(node.characterType()))
        return nullptr;
    if (FieldHolder* holder = holderOf(node))
        return holder->heldField();
    if (node.flags() & SObject::kDetached)
        return nullptr;
    if (auto it = m_views.find(&node); it != m_views.end())
        return &it->second->field();
    forgetDetached();
    RichEdit* field = newField(node);
    if (!field)
        return nullptr;
    m_fields.add(field);
    m_views.emplace(&node, std::make_unique<View>(*field));
    return field;
}

RichEdit* FieldRegistry::newField(SObject& node)
{
    if (!kinds::isTextField(node.characterType()))
        return nullptr;
    RichEdit* field = RichEdit::create(node.collector(), &node, &m_services);
    if (!field)
        return nullptr;
    field->updateDeviceMatrix();
    fillInitialText(*field);
    if (field->autoSize != RichEdit::AutoSize::None) {
        field->calcTextBounds();
        field->updateDeviceMatrix();
    }
    return field;
}

void FieldRegistry::traceText(std::function<void(std::string_view line)> sink)
{
    m_textTrace = sink;
    if (!sink) {
        m_services.textChanged = nullptr;
        m_services.edited = nullptr;
        return;
    }
    m_services.textChanged = [sink](RichEdit& field) {
        const SObject* node = field.owner();
        sink("text: depth=" + std::to_string(node ? node->depth() : -1) + " " + field.getHtmlText());
    };
    // An edit: the plain text (line ends as "\\r"), the selection and the
    // scroll positions.
    m_services.edited = [sink](RichEdit& field) {
        const SObject* node = field.owner();
        std::string text;
        for (char c : field.getTextRange(0, field.length(), "\r"))
            text += c == '\r' ? std::string("\\r") : std::string(1, c);
        sink("edit: depth=" + std::to_string(node ? node->depth() : -1) + " selection=" + std::to_string(field.selectionBegin())
            + "," + std::to_string(field.selectionEnd()) + " scroll=" + std::to_string(field.scrollV) + ","
            + std::to_string(field.scrollH) + " text=" + text);
    };
}

void FieldRegistry::forgetDetached()
{
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!(it->first->flags() & SObject::kDetached)) {
            ++it;
            continue;
        }
        it->second->field().releaseTextSurface();
        const int32_t index = m_fields.indexOf(&it->second->field());
        if (index >= 0)
            m_fields.removeAt(uint32_t(index));
        it = m_views.erase(it);
    }
}

void FieldRegistry::rebindVariables(const SObject& subtree)
{
    // Rebinding may store a variable, which other fields hear: the fields
    // are collected first.
    std::vector<RichEdit*> fields;
    for (const auto& [node, view] : m_views)
        if (node->isDescendantOf(&subtree))
            fields.push_back(&view->field());
    for (RichEdit* field : fields)
        field->rebindVariable();
}

void FieldRegistry::restyleLegacyFields(const legacy::ScriptObject& sheet)
{
    std::vector<RichEdit*> fields;
    for (const auto& [node, view] : m_views) {
        const StyleSheetImpl* impl = view->field().getStyleSheet();
        if (impl && impl->legacySheetObject() == &sheet && !(node->flags() & SObject::kDetached))
            fields.push_back(&view->field());
    }
    for (RichEdit* field : fields) {
        field->reapplyStyleSheet();
        if (SObject* node = field->owner())
            node->modify(SObject::kChanged);
    }
}

void FieldRegistry::fillInitialText(RichEdit& field)
{
    // Bound legacy fields show their variable; every other field (script-VM
    // content has no path) its initial text, plain or HTML.
    if (!m_services.variables)
        m_services.variables = BoundVariables::make(field.player());
    field.rebindVariable();
    field.syncFromVariable();
}

} // namespace coreplayer::text
