#pragma once
// The byte sources the platform player reads through: one per URL the
// demuxer opens (the movie or playlist itself, and every segment or key a
// playlist names). The owner of the player supplies the opener, which
// decides what a URL means and whether it may be read at all; the player
// opens nothing itself.
//
// Inputs are read on the player's own thread. A read may block while
// bytes are on their way (a network input), but never without a bound:
// an input that gives up answers an error.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace platform {

class MediaInput {
public:
    virtual ~MediaInput() = default;
    // Up to 'length' bytes: the count read, 0 at the end, negative on error.
    virtual int64_t read(uint8_t* buffer, int64_t length) = 0;
    // Moves to absolute byte 'position'; false when the input cannot.
    virtual bool seek(int64_t position) = 0;
    // The whole length, or -1 when it is not known (yet).
    virtual int64_t size() = 0;
    virtual bool seekable() = 0;
};

class MediaInputOpener {
public:
    virtual ~MediaInputOpener() = default;
    // Null when the URL names nothing that may be read.
    virtual std::unique_ptr<MediaInput> open(const std::string& url) = 0;
};

// A local file read through stdio.
class FileMediaInput final : public MediaInput {
public:
    // Null when the file cannot be opened for reading.
    static std::unique_ptr<FileMediaInput> open(const std::string& path);
    ~FileMediaInput() override;
    int64_t read(uint8_t* buffer, int64_t length) override;
    bool seek(int64_t position) override;
    int64_t size() override { return m_size; }
    bool seekable() override { return true; }

private:
    FileMediaInput(std::FILE* file, int64_t size) : m_file(file), m_size(size) { }
    std::FILE* m_file;
    int64_t m_size;
};

} // namespace platform
