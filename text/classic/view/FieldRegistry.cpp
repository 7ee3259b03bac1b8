#include "text/classic/view/FieldRegistry.h"

#include "base/text/unicode/UnicodeConversion.h"
#include "player/display/character/SCharacter.h"
#include "player/display/draw/SoftwareNodeDrawer.h"
#include "player/display/node/SObject.h"
#include "player/display/render/TransformState.h"
#include "text/classic/engine/FieldVersions.h"
#include "text/classic/engine/RichEdit.h"
#include "render/bitmaps/core/LockablePixelStore.h"
#include "text/classic/fonts/DeviceDrawTarget.h"
#include "vm/core/objects/OxmObject.h"
#include "text/classic/fonts/EDevice.h"

#include <vector>

namespace coreplayer::text {

// What the display code sees of one field.
class FieldRegistry::View final : public RichEditView {
public:
    explicit View(RichEdit& field) : m_field(field) { }
    RichEdit& field() const { return m_field; }

    uint32_t flags() const override { return m_field.flags; }
    SRECT bounds() override { return m_field.calcTextBounds(); }
    int32_t textLength() const override { return m_field.length(); }
    std::u16string getTextRange(int32_t from, int32_t to, const char16_t* lineSeparator) override
    {
        return m_field.getTextRange16(from, to, lineSeparator);
    }
    void setDrawColorTransform(const ColorTransform& transform) override { m_field.colorTransform = transform; }
    void drawToCanvas(TextCanvas& canvas, const BlendStack*, const SRECT* clipPixels) override
    {
        if (!canvas.store)
            return;
        // Device fonts draw through the device-font half of the field's device.
        DeviceDrawTarget target(*canvas.store);
        SRECT clip = canvas.clip.isEmpty() ? SRECT { 0, canvas.store->width(), 0, canvas.store->height() } : canvas.clip;
        if (clipPixels) {
            SRECT both;
            SRECT::intersect(both, clip, *clipPixels);
            clip = both;
        }
        if (clip.isEmpty())
            return;
        const PlatformClipScope scope { &target, clip };
        m_field.draw(nullptr, nullptr, nullptr, &scope);
    }
    // The software drawer takes the outlines as the node's edges
    // (buildEdges), which the render walk adds to the raster.
    void addGlyphOutlines(const TransformState&, SObject&, RColor*) override { }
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
        m_field.draw(&canvas, nullptr, nullptr);
    }

private:
    RichEdit& m_field;
};

FieldRegistry::FieldRegistry(KKgc::GC* gc) : m_root(gc, &m_fields, sizeof m_fields), m_fields(gc, 0)
{
    m_services.deviceFonts = &m_deviceFonts;
}

FieldRegistry::~FieldRegistry() = default;

FieldHolder* FieldRegistry::holderOf(const SObject& node)
{
    auto* holder = dynamic_cast<FieldHolder*>(node.displayObject());
    return holder && holder->heldField() ? holder : nullptr;
}

std::unique_ptr<RichEditView> FieldRegistry::makeView(RichEdit& field) { return std::make_unique<View>(field); }

RichEditView* FieldRegistry::richEditOf(const SObject& node)
{
    if (node.characterType() != kCharEditText)
        return nullptr;
    if (FieldHolder* holder = holderOf(node))
        return holder->heldView();
    if (!fieldOf(const_cast<SObject&>(node)))
        return nullptr;
    return m_views.find(&node)->second.get();
}

RichEdit* FieldRegistry::fieldOf(SObject& node)
{
    if (node.characterType() != kCharEditText)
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
    if (node.characterType() != kCharEditText)
        return nullptr;
    RichEdit* field = RichEdit::create(node.collector(), &node, &m_services);
    if (!field)
        return nullptr;
    field->updateDeviceMatrix();
    fillInitialText(*field);
    if (field->autoSize != RichEdit::kAutoSizeNone) {
        field->calcTextBounds();
        field->updateDeviceMatrix();
    }
    return field;
}

void FieldRegistry::forgetDetached()
{
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (!(it->first->flags() & SObject::kDetached)) {
            ++it;
            continue;
        }
        const int32_t index = m_fields.indexOf(&it->second->field());
        if (index >= 0)
            m_fields.removeAt(uint32_t(index));
        it = m_views.erase(it);
    }
}

void FieldRegistry::fillInitialText(RichEdit& field)
{
    // HTML text is read by the HTML import; plain text goes in as it is.
    if (!field.hasInitialText || field.initialText.empty() || (field.flags & RichEdit::kHtml))
        return;
    std::u16string units;
    const std::string& bytes = field.initialText;
    if (versions::usesUnicodeText(field.getMovieVersion())) {
        const size_t n = base::utf8ToUTF16Buffer(bytes.data(), bytes.size(), nullptr, 0);
        std::vector<uint16_t> buffer(n + 1);
        const size_t written = base::utf8ToUTF16Buffer(bytes.data(), bytes.size(), buffer.data(), buffer.size());
        units.assign(buffer.begin(), buffer.begin() + std::ptrdiff_t(written));
        while (!units.empty() && units.back() == 0)
            units.pop_back();
    } else {
        for (unsigned char c : bytes)
            units += char16_t(c);
    }
    field.insertText(units.data(), int32_t(units.size()), false, true);
}

} // namespace coreplayer::text
