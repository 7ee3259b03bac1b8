#pragma once
// One live local shared object: its name and paths, the script `data`
// object whose properties it keeps on disk, the image of its last build
// (so that an unchanged object is never written) and the dirty flag.
//
// The property section is AMF3 (encoding 3): names as AMF3 strings and
// values as AMF3 values sharing one reference table, each entry followed by
// a flag byte of 0. Encoding 0 (AMF0) is refused with Error 1001 until an
// AMF0 codec exists, both when building an image and when loading a file.

#include "storage/shared/SharedObjectFile.h"
#include "storage/shared/SharedObjectPaths.h"

#include <memory>
#include <string>

namespace KKgc {
class GCRoot;
}

namespace qorex {
class OxmCore;
class OxmObject;
class Toplevel;
}

namespace storage {

// The script object a live shared object serves, told when the shared
// object goes (at a player reset, at the end of its VM core, or once the
// script object was released and the list dropped it).
class SharedObjectOwner {
public:
    virtual void sharedObjectDestroyed() = 0;

protected:
    ~SharedObjectOwner() = default;
};

class SharedObjectImpl {
public:
    // 'name' may carry one leading "/", which is not stored.
    SharedObjectImpl(qorex::Toplevel* toplevel, std::string name, SharedObjectPaths paths, bool secure);
    ~SharedObjectImpl();
    SharedObjectImpl(const SharedObjectImpl&) = delete;
    SharedObjectImpl& operator=(const SharedObjectImpl&) = delete;

    qorex::OxmCore* core() const;
    const std::string& name() const { return m_name; }
    const SharedObjectPaths& paths() const { return m_paths; }
    const std::string& identity() const { return m_paths.identity; }
    bool isSecure() const { return m_secure; }
    bool isDirty() const { return m_dirty; }
    void setDirty() { m_dirty = true; }
    uint32_t objectEncoding() const { return m_objectEncoding; }
    // Null before one is set and after release(): the script object is gone
    // and nothing hands this object out again.
    SharedObjectOwner* owner() const { return m_owner; }
    void setOwner(SharedObjectOwner* owner) { m_owner = owner; }
    bool isReleased() const { return m_released; }
    void release()
    {
        m_owner = nullptr;
        m_released = true;
    }
    void setObjectEncoding(uint32_t encoding) { m_objectEncoding = encoding; }

    // The script object whose enumerable properties are stored. Kept alive
    // by this object (a root) until replaced.
    qorex::OxmObject* data() const { return m_rooted[0]; }
    void setData(qorex::OxmObject* data);

    // The file image of the current data; 'empty' tells whether no property
    // was written. Raises script errors (1001 for encoding 0).
    Bytes serialize(bool& empty) const;
    // Builds the image and marks the object dirty when it differs from the
    // cached one (which it then replaces).
    void detectChanges();
    // True when written or when there was nothing to write; false when the
    // write failed (the object stays dirty) or there is no file path.
    bool flush(double minimumDiskSpace = 0, bool clearing = false);
    // Writes or, for an empty image, removes the file.
    bool writeFile(const Bytes& image, bool empty);
    // Fills `data` from the existing file or, failing that, migrates the
    // oldest location. Bad headers leave `data` empty; a value running past
    // the property section raises EOFError 2030.
    void readFile();
    // The same for the bytes of a file already read.
    void loadImage(const Bytes& file);
    // The image length, or 0 without properties.
    uint32_t size() const;

private:
    void readProperties(const Bytes& file, size_t begin, size_t end);

    qorex::Toplevel* m_toplevel;
    std::string m_name;
    SharedObjectPaths m_paths;
    bool m_secure;
    bool m_dirty = false;
    bool m_released = false;
    SharedObjectOwner* m_owner = nullptr;
    uint32_t m_objectEncoding = 3;
    uint32_t m_reservedFlags = 0;
    Bytes m_cachedImage;
    qorex::OxmObject* m_rooted[1] = { nullptr };
    std::unique_ptr<KKgc::GCRoot> m_root;
};

} // namespace storage
