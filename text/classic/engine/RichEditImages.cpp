// Embedded images: where each image of the text goes, the per-line margins
// that keep the lines beside it clear, and what happens to the images when
// the text is edited, laid out again or a loaded image reports its size.
// The display objects themselves belong to the script side.

#include "text/classic/engine/RichEdit.h"

#include "text/classic/engine/EDevice.h"
#include "text/classic/fonts/FieldVersions.h"

#include <algorithm>

namespace coreplayer::text {

namespace {

int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}

// Takes pixels and returns twips: width 100, hspace 8 and no side margin give 116 * 20 = 2320. The
// clamp matters because line margins are 16-bit; 3277 pixels would already wrap round.
uint16_t RichEdit::imageLineMargin(int32_t width, int32_t hspace, int32_t sideMargin)
{
    const int64_t twips = (int64_t(width) + 2 * int64_t(hspace) + sideMargin) * 20;
    return uint16_t(std::clamp<int64_t>(twips, 0, 65535));
}

// The larger margin wins rather than the sum, because the image's line margin already contains the
// paragraph margin from recordSideMargin. Lines beyond the list use the paragraph margin alone.
int32_t RichEdit::lineLeftMargin(int32_t lineIndex, const EParaFormat& p) const
{
    const bool inside = lineIndex >= 0 && size_t(lineIndex) < p.lineLeftMargins.size();
    return std::max<int32_t>(p.leftMargin, inside ? p.lineLeftMargins[size_t(lineIndex)] : 0);
}

int32_t RichEdit::lineRightMargin(int32_t lineIndex, const EParaFormat& p) const
{
    const bool inside = lineIndex >= 0 && size_t(lineIndex) < p.lineRightMargins.size();
    return std::max<int32_t>(p.rightMargin, inside ? p.lineRightMargins[size_t(lineIndex)] : 0);
}

// The factor 40 is 20 twips per pixel for the space on both sides. The sum is saturated before it
// is converted to layout units.
int32_t RichEdit::imageBoxWidth(const ImageTag& image)
{
    return toLayoutUnits(saturate(int64_t(image.width) * 20 + int64_t(image.hspace) * 40), false);
}

int32_t RichEdit::imageBoxHeight(const ImageTag& image)
{
    return toLayoutUnits(saturate(int64_t(image.height) * 20 + int64_t(image.vspace) * 40), true);
}

void RichEdit::recordSideMargin(ImageTag& image, const EParaFormat& p)
{
    if (image.align == ImageTag::Align::Right)
        image.rightMargin = p.rightMargin / 20;
    else
        image.leftMargin = p.leftMargin / 20;
}

// Line margins live in the paragraph format, indexed by line number, and the format is found
// through the line's first character. An empty line has none, so it is skipped.
void RichEdit::setImageLineMargin(int32_t lineIndex, const ImageTag& image)
{
    if (lineIndex < 0 || lineIndex >= lineCount() || line(lineIndex).count() == 0)
        return;
    const int32_t formatIndex = line(lineIndex).at(0).paraFormatIndex;
    if (!paraFormatAt(formatIndex))
        return;
    const bool right = image.align == ImageTag::Align::Right;
    const uint16_t margin = imageLineMargin(image.width, image.hspace, right ? image.rightMargin : image.leftMargin);
    const std::vector<uint16_t>& current = right ? paraFormatAt(formatIndex)->lineRightMargins : paraFormatAt(formatIndex)->lineLeftMargins;
    // An unchanged margin returns here, which saves modifying the format and keeps the line's run
    // cache.
    if (size_t(lineIndex) < current.size() && current[size_t(lineIndex)] == margin)
        return;
    m_paraFormats.modifyAt(formatIndex, [&](EParaFormat& p) {
        if (p.lineMarginCount() < uint32_t(lineIndex) + 1)
            p.growLineMargins(uint32_t(lineIndex) + 1);
        (right ? p.lineRightMargins : p.lineLeftMargins)[size_t(lineIndex)] = margin;
    });
    // The cached runs were built for the old line edges.
    line(lineIndex).runCache.reset();
}

// With first set, the front image is placed at the top of the text. Otherwise the call accounts
// for one finished line of the given number of characters, so lines must come in order, once each:
// the height and character totals carry over between calls.
void RichEdit::placeImageLines(int32_t chars, int32_t lineIndex, bool first)
{
    if (m_imageTags.empty() || lineIndex < 0 || lineIndex >= lineCount())
        return;
    const EParaFormat p = paraFormatOfLine(lineIndex);
    const bool v9 = versions::replacesImagesOnInsert(getMovieVersion());
    if (first) {
        ImageTag& image = m_imageTags.front();
        image.top = 0;
        image.placeState = ImageTag::PlaceState::Placed;
        if (image.height)
            recordSideMargin(image, p);
        if (!image.hasDisplayObject)
            loadImage(0);
        // Tested after loadImage, which can fill in the size of an image that had none.
        if (m_imageTags.front().height)
            setImageLineMargin(lineIndex, m_imageTags.front());
        return;
    }
    wrapHeightTotal = saturate(int64_t(wrapHeightTotal) + lineMetrics(lineIndex).height);
    wrapCharTotal += chars;
    const int32_t lineStart = wrapCharTotal - chars;
    for (size_t i = 0; i < m_imageTags.size(); ++i) {
        ImageTag& image = m_imageTags[i];
        // The first image of a text it starts was placed before line 0.
        if (i == 0 && image.startsText && lineIndex == 0)
            continue;
        // An image belongs to the line if its position is after the line's start and up to its
        // end. For a line of 10 characters after 20 others, position 20 belongs to an earlier line
        // and 30 to this one.
        if (!(lineStart < image.position && image.position <= wrapCharTotal))
            continue;
        image.placeState = ImageTag::PlaceState::Placed;
        image.top = wrapHeightTotal;
        if (v9)
            for (size_t j = 0; j < m_imageTags.size(); ++j) {
                const ImageTag& other = m_imageTags[j];
                if (j == i || other.align != image.align)
                    continue;
                // Images on the same side are stacked. At a text height of 100, another image with
                // top 60 and box height 80 gives 100 + 80 + 60 - 100 = 140, which is its bottom
                // edge. The new image waits until the text gets that far.
                if (other.placeState == ImageTag::PlaceState::Placed) {
                    image.top = saturate(int64_t(image.top) + imageBoxHeight(other) + other.top - wrapHeightTotal);
                    image.placeState = ImageTag::PlaceState::Waiting;
                } else if (other.placeState == ImageTag::PlaceState::Waiting) {
                    image.top = saturate(int64_t(image.top) + imageBoxHeight(other));
                    image.placeState = ImageTag::PlaceState::Waiting;
                }
            }
        recordSideMargin(image, p);
        if (!image.hasDisplayObject)
            loadImage(i);
    }
    for (ImageTag& it : m_imageTags) {
        if (v9 && it.placeState == ImageTag::PlaceState::Waiting)
            it.placeState = wrapHeightTotal < it.top ? ImageTag::PlaceState::Waiting : ImageTag::PlaceState::Placed;
        if (it.placeState != ImageTag::PlaceState::Placed || !it.height)
            continue;
        if (wrapHeightTotal < int64_t(it.top) + imageBoxHeight(it)) {
            if (lineIndex + 1 < lineCount())
                setImageLineMargin(lineIndex + 1, it);
        } else {
            it.placeState = ImageTag::PlaceState::NotPlaced;
        }
    }
}

void RichEdit::lineFinished(int32_t lineIndex)
{
    if (m_placingImages && !m_imageTags.empty())
        placeImageLines(line(lineIndex).count(), lineIndex, false);
}

// Handles images on the last line that has text. Their top is the height of all the lines, or in
// some versions the bottom of the first placed image on the same side.
void RichEdit::placeImagesAfterLayout()
{
    if (m_imageTags.empty() || lineCount() == 0)
        return;
    int32_t last = lineCount() - 1;
    if (line(last).count() == 0 && last > 0)
        --last;
    const int32_t n = line(last).count();
    int64_t heights = 0;
    for (int32_t i = 0; i < lineCount(); ++i)
        heights += lineMetrics(i).height;
    const bool v9 = versions::replacesImagesOnInsert(getMovieVersion());
    for (size_t i = 0; i < m_imageTags.size(); ++i) {
        ImageTag& image = m_imageTags[i];
        // With 50 characters in the text and 10 on the last line, positions up to 40 belong to
        // earlier lines and are skipped.
        if (image.position <= m_length - n)
            continue;
        int64_t top = heights;
        if (v9)
            for (size_t j = 0; j < m_imageTags.size(); ++j)
                if (j != i && m_imageTags[j].align == image.align && m_imageTags[j].placeState == ImageTag::PlaceState::Placed) {
                    top = int64_t(m_imageTags[j].top) + imageBoxHeight(m_imageTags[j]);
                    break;
                }
        image.top = saturate(top);
        if (!image.hasDisplayObject)
            loadImage(i);
        positionImage(i);
    }
}

double RichEdit::imageY(const ImageTag& image, std::optional<int32_t> scrollOffset)
{
    const int32_t unit = toLayoutUnits(2000, true);
    // Pixels per layout unit, found by converting 2000 twips, which are 100 pixels. If the
    // conversion gives 0, the factor is 1 to avoid dividing by it.
    const double f = unit ? 100.0 / unit : 1.0;
    const int32_t scroll = scrollOffset ? *scrollOffset : heightAboveScroll();
    double y = image.vspace + f * image.top - double(saturate(int64_t(f * scroll)));
    // These versions add the field's own offset: a ymin of 0 adds 2 pixels, and 400 twips add 2 +
    // 20 - 2 = 20.
    if (versions::replacesImagesOnInsert(getMovieVersion()))
        y += 2 + (bounds.ymin != 0 ? bounds.ymin / 20 - 2 : 0);
    return y;
}

double RichEdit::imageX(const ImageTag& image)
{
    const bool v9 = versions::replacesImagesOnInsert(getMovieVersion());
    // Right-hand images are placed back from the field's width. Bounds from 0 to 4000, width 50,
    // hspace 8 and no margin give 200 - 58 = 142, or 138 in the versions that take off 4.
    if (image.align == ImageTag::Align::Right)
        return double((int64_t(bounds.xmax) - bounds.xmin) / 20 + (v9 ? bounds.xmin / 20 : -4)) - image.width - image.hspace
            - image.rightMargin;
    return double(image.leftMargin + image.hspace) + (v9 ? bounds.xmin / 20 + 2 : 0);
}

void RichEdit::positionImage(size_t index, std::optional<int32_t> scrollOffset)
{
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    const ImageTag& image = m_imageTags[index];
    // Media that hasn't loaded and has no given size isn't moved yet; imageLoaded positions it
    // once its size is known.
    if (!script || !image.hasDisplayObject || (image.isMedia && !image.loaded && !(image.width && image.height)))
        return;
    script->moveImage(*this, index, imageX(image), imageY(image, scrollOffset));
}

void RichEdit::positionImages()
{
    for (size_t i = 0; i < m_imageTags.size(); ++i)
        positionImage(i);
}

void RichEdit::createImageMask(size_t index)
{
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    if (script && m_imageTags[index].hasDisplayObject)
        script->maskImage(*this, index, bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin);
}

void RichEdit::loadImage(size_t index)
{
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    if (!script || !script->hasDisplayObject(*this) || index >= m_imageTags.size())
        return;
    std::optional<FieldScriptSide::ImageObject> made = script->loadImage(*this, index);
    // The index is checked again and the image looked up only now, since the list may have changed
    // during the script call.
    if (!made || index >= m_imageTags.size())
        return;
    ImageTag& image = m_imageTags[index];
    image.hasDisplayObject = true;
    image.isMedia = made->media;
    // An id already present is kept, because imageLoaded finds media by it.
    if (!image.id)
        image.id = std::move(made->name);
    // An image that isn't media gets its size at once; media without a size gets it through
    // imageLoaded.
    if (!image.isMedia && !(image.width && image.height)) {
        image.width = made->width;
        image.height = made->height;
    }
    if (!image.isMedia || (image.width && image.height)) {
        positionImage(index);
        if (!image.isMedia)
            createImageMask(index);
    }
}

// Returns false if no media image has this id. A given size is kept and the scale is reported in
// percent: 200 pixels wanted from 80 loaded give 250. Without one, the image takes the reported
// size, the scale is 100 and the text is laid out again.
bool RichEdit::imageLoaded(const std::string& id, int32_t width, int32_t height, int32_t* scaleX, int32_t* scaleY)
{
    size_t index = 0;
    while (index < m_imageTags.size() && !(m_imageTags[index].isMedia && m_imageTags[index].id == id))
        ++index;
    if (index == m_imageTags.size())
        return false;
    ImageTag& image = m_imageTags[index];
    image.hasDisplayObject = true;
    image.loaded = true;
    const bool given = image.width && image.height;
    createImageMask(index);
    if (given) {
        // A reported 0 (an empty image) keeps the object at its own size.
        if (scaleX)
            *scaleX = width ? int32_t(int64_t(image.width) * 100 / width) : 100;
        if (scaleY)
            *scaleY = height ? int32_t(int64_t(image.height) * 100 / height) : 100;
        return true;
    }
    if (scaleX)
        *scaleX = 100;
    if (scaleY)
        *scaleY = 100;
    image.width = width;
    image.height = height;
    calcTextBounds();
    createImageMask(index);
    // Old line margins and placement states must go before the reflow, or lines would stay
    // narrowed for the image's former size.
    resetLineMargins();
    for (ImageTag& other : m_imageTags)
        other.placeState = ImageTag::PlaceState::NotPlaced;
    invalidateAllMetrics();
    reflow(0, 0);
    reportedMaxScrollV = maxScrollV();
    if (FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr)
        script->dispatchChange(*this);
    // The images are moved only after the reflow, because their tops depend on the new line
    // heights.
    positionImages();
    placeImagesAfterLayout();
    if (autoSize != AutoSize::None)
        boundsChanged = true;
    return true;
}

void RichEdit::removeImagesInRange(int32_t start, int32_t end)
{
    if (m_imageTags.empty() || end <= start)
        return;
    FieldScriptSide* script = m_services ? m_services->scriptSide : nullptr;
    // Runs backwards so that erasing an entry doesn't shift those still to be visited. The script
    // call comes before the erase, while the index still names the image. Removing 5 up to 8 moves
    // an image at 10 to 7, deletes one at 6 and leaves one at 4.
    for (size_t i = m_imageTags.size(); i-- > 0;) {
        ImageTag& image = m_imageTags[i];
        if (image.position >= end) {
            image.position -= end - start;
        } else if (image.position >= start) {
            if (script && image.hasDisplayObject)
                script->removeImage(*this, i);
            m_imageTags.erase(m_imageTags.begin() + std::ptrdiff_t(i));
        }
    }
}

void RichEdit::resetLineMargins()
{
    m_paraFormats.forEach([](EParaFormat& p) { p.setLineMarginCount(1); });
    paraFormat.setLineMarginCount(1);
    // The run caches depend on the line edges, so they are dropped along with the margins.
    for (int32_t i = 0; i < lineCount(); ++i)
        line(i).runCache.reset();
}

} // namespace coreplayer::text
