/*
 * Opens a V4L2 capture device, collects the frame sizes it reports and reads its frames on a
 * thread. open does the checks and hands the descriptor to the object, which keeps it until
 * destruction, across any number of starts and stops. start settles the format with the driver and
 * launches run, which polls, reads, widens each image to four bytes a pixel and calls the sink.
 * stop raises an atomic flag and joins.
 */
#include "media/capture/devices/V4l2CameraSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// A signal can interrupt the call before it is done; that is no failure of the device, so the
// request is repeated. Other errors go back to the caller with errno set.
int ioctlRetrying(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = v4l2_ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// A step of 0 accepts everything between the ends. With low 320 and step 16, 336 fits and 328 does
// not. The lower bound is tested first, so the unsigned subtraction cannot wrap.
bool inRange(uint32_t value, uint32_t low, uint32_t high, uint32_t step)
{
    return value >= low && value <= high && (step == 0 || (value - low) % step == 0);
}

} // namespace

std::unique_ptr<V4l2CameraSource> V4l2CameraSource::open(const std::string& path, std::string& error)
{
    // The device is checked before libv4l2 wraps it, which would only log
    // its own complaint about a file that is no capture device.
    int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open camera device " + path + ": " + strerror(errno);
        return nullptr;
    }
    v4l2_capability caps {};
    // Plain ioctl, since libv4l2 does not know the descriptor yet.
    int queried;
    do
        queried = ioctl(fd, VIDIOC_QUERYCAP, &caps);
    while (queried == -1 && errno == EINTR);
    if (queried != 0) {
        error = "camera device " + path + " is not a V4L2 device: " + strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // When the driver sets the flag, device_caps describes this node alone, while capabilities
    // covers the whole physical device, whose other nodes may be the ones that capture.
    uint32_t capabilities = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
        error = "camera device " + path + " does not capture video";
        ::close(fd);
        return nullptr;
    }
    if (v4l2_fd_open(fd, 0) < 0) {
        error = "camera device " + path + " is refused by libv4l2: " + strerror(errno);
        ::close(fd);
        return nullptr;
    }
    std::vector<SizeRange> sizes;
    // Enumeration has no count: the index rises until the driver refuses it. The same size may be
    // listed under several formats, which does no harm to a lookup.
    for (uint32_t f = 0;; ++f) {
        v4l2_fmtdesc format {};
        format.index = f;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (ioctlRetrying(fd, VIDIOC_ENUM_FMT, &format) != 0)
            break;
        for (uint32_t s = 0;; ++s) {
            v4l2_frmsizeenum size {};
            size.index = s;
            size.pixel_format = format.pixelformat;
            if (ioctlRetrying(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0)
                break;
            if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                // A discrete size is stored as a range with equal ends, so supportsSize needs only
                // one test.
                sizes.push_back({ size.discrete.width, size.discrete.width, 0, size.discrete.height,
                                  size.discrete.height, 0 });
                continue;
            }
            const v4l2_frmsize_stepwise& w = size.stepwise;
            bool continuous = size.type == V4L2_FRMSIZE_TYPE_CONTINUOUS;
            sizes.push_back({ w.min_width, w.max_width, continuous ? 0 : w.step_width, w.min_height, w.max_height,
                              continuous ? 0 : w.step_height });
            break;   // a stepwise size is the only entry
        }
    }
    // The length is bounded by the field, so a name that fills it without a terminating zero is
    // not read past its end.
    std::string card(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
    // The constructor is private, so make_unique cannot reach it. From here on the object closes
    // the descriptor.
    return std::unique_ptr<V4l2CameraSource>(new V4l2CameraSource(path, fd, std::move(card), std::move(sizes)));
}

V4l2CameraSource::V4l2CameraSource(std::string path, int fd, std::string card, std::vector<SizeRange> sizes)
    : m_path(std::move(path)), m_fd(fd), m_card(std::move(card)), m_sizes(std::move(sizes))
{
}

V4l2CameraSource::~V4l2CameraSource()
{
    // The reader thread uses the descriptor, so it has to be gone before the close.
    stop();
    v4l2_close(m_fd);
}

bool V4l2CameraSource::supportsSize(int32_t width, int32_t height) const
{
    if (width <= 0 || height <= 0)
        return false;
    // Width and height must fit the same entry: a device with 640 x 480 and 1280 x 720 does not
    // support 1280 x 480.
    for (const SizeRange& r : m_sizes)
        if (inRange(uint32_t(width), r.minWidth, r.maxWidth, r.stepWidth)
            && inRange(uint32_t(height), r.minHeight, r.maxHeight, r.stepHeight))
            return true;
    return false;
}

// Frames come at the size the driver answers with, which may differ from the one asked for. On
// failure the source is left stopped, since an earlier capture has already been ended.
bool V4l2CameraSource::start(int32_t width, int32_t height, int32_t fps, Sink sink)
{
    stop();
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = uint32_t(width);
    format.fmt.pix.height = uint32_t(height);
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may change the request and still report success, so the returned format is
    // checked too; run can only unpack three bytes a pixel.
    if (ioctlRetrying(m_fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24
        || format.fmt.pix.width == 0 || format.fmt.pix.height == 0)
        return false;
    if (fps > 0) {
        v4l2_streamparm parameters {};
        parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // The interval is a fraction of a second: 15 fps is 1/15.
        parameters.parm.capture.timeperframe = { 1, uint32_t(fps) };
        (void)ioctlRetrying(m_fd, VIDIOC_S_PARM, &parameters);   // a device without rate control keeps its own
    }
    // Rows may be padded, so the driver's stride is preferred. Without one they are taken as
    // packed: 640 pixels make 1920 bytes.
    uint32_t rowBytes = format.fmt.pix.bytesperline ? format.fmt.pix.bytesperline : format.fmt.pix.width * 3;
    uint32_t imageBytes = format.fmt.pix.sizeimage ? format.fmt.pix.sizeimage : rowBytes * format.fmt.pix.height;
    m_sink = std::move(sink);
    m_stopping = false;
    int32_t w = int32_t(format.fmt.pix.width), h = int32_t(format.fmt.pix.height);
    m_thread = std::thread([this, w, h, rowBytes, imageBytes] { run(w, h, rowBytes, imageBytes); });
    return true;
}

// Can take about as long as one poll timeout plus the sink's work. Must not be called from the
// sink, which runs on the thread being joined.
void V4l2CameraSource::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    m_thread.join();
    m_sink = nullptr;
}

void V4l2CameraSource::run(int32_t width, int32_t height, uint32_t rowBytes, uint32_t imageBytes)
{
    std::vector<uint8_t> image(imageBytes);
    while (!m_stopping) {
        pollfd ready { m_fd, POLLIN, 0 };
        // The timeout of 100 ms bounds how long a stop goes unnoticed when no frames arrive.
        int polled = poll(&ready, 1, 100);
        if (polled <= 0)
            continue;
        ssize_t got = v4l2_read(m_fd, image.data(), image.size());
        // The last row needs no padding: 640 x 480 with a stride of 2048 needs 2048 * 479 + 1920 =
        // 982912 bytes. The sum is cast to signed so that a result of -1 counts as short.
        if (got < ssize_t(size_t(rowBytes) * size_t(height - 1) + size_t(width) * 3))
            continue;   // a short or failed read: wait for the next frame
        // Each frame gets a new buffer, so the receiver may keep it while the next image is read.
        auto frame = std::make_shared<CameraPixelBuffer>(width, height);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = image.data() + size_t(y) * rowBytes;
            uint8_t* out = frame->row(y);
            for (int32_t x = 0; x < width; ++x) {
                out[x * 4] = in[x * 3];
                out[x * 4 + 1] = in[x * 3 + 1];
                out[x * 4 + 2] = in[x * 3 + 2];
                out[x * 4 + 3] = 0xff;
            }
        }
        m_sink(std::move(frame));
    }
}

} // namespace platform
