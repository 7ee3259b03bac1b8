#pragma once
// A non-blocking, close-on-exec pipe that wakes a poll loop: any thread
// signals it, the loop polls its read end and drains it.

class RtmfpWakePipe {
public:
    RtmfpWakePipe() = default;
    ~RtmfpWakePipe();
    RtmfpWakePipe(const RtmfpWakePipe&) = delete;
    RtmfpWakePipe& operator=(const RtmfpWakePipe&) = delete;

    bool open();
    bool isOpen() const { return m_read >= 0; }
    int readFd() const { return m_read; }
    // A full pipe already wakes the loop: a signal that does not fit is
    // not lost.
    void signal();
    void drain();

private:
    int m_read = -1;
    int m_write = -1;
};
