#include "player/filters/BitmapMapSource.h"

#include "player/bitmaps/engine/BitmapDataImpl.h"

namespace coreplayer {

BitmapMapSource* BitmapMapSource::create(BitmapDataImpl* bitmap) { return new BitmapMapSource(bitmap); }

BitmapMapSource::BitmapMapSource(BitmapDataImpl* bitmap) : m_bitmap(bitmap) { m_bitmap->addRef(nullptr); }

BitmapMapSource::~BitmapMapSource() { m_bitmap->release(nullptr); }

void BitmapMapSource::release()
{
    if (--m_refCount == 0)
        delete this;
}

render::LockablePixelStore* BitmapMapSource::resolvePendingImage()
{
    m_bitmap->resolvePendingImage();
    return m_bitmap->hasPixels() ? m_bitmap->store() : nullptr;
}

int32_t BitmapMapSource::width() const { return m_bitmap->getWidth(); }

int32_t BitmapMapSource::height() const { return m_bitmap->getHeight(); }

render::LockablePixelStore* BitmapMapSource::makeScaledStore(int32_t width, int32_t height)
{
    return m_bitmap->updateScaledCopy(width, height, m_bitmap->owner().antialias());
}

} // namespace coreplayer
