#pragma once
// The receiving end of a multicast stream: it reads the publisher's
// metadata, joins one fragment below the highest one its first neighbour
// announces (near the live edge), puts messages back together from their
// fragments and hands them to the group's delegate with their first
// sequence number and fragment count, and ends the stream at the end
// fragment (reason 0) or after the idle timeout without fragments
// (reason 1, which also closes it).
//
// Delivery mode 0 delivers messages in order from the head; mode 1 each
// message as soon as it is complete.

#include "net/realtime/rtmfp/group/MulticastSwarm.h"

class GroupMediaReceiver : public MulticastSwarm {
public:
    enum EndReason : int { kEndOfStream = 0, kTimedOut = 1 };

    explicit GroupMediaReceiver(GroupCore* group);

    // True when the metadata is valid and carries a swarm id; its settings
    // are taken.
    bool readMetadata(const uint8_t* bytes, size_t length);
    const GroupBytes& metadata() const { return m_metadata; }
    // Only once.
    bool start(int deliveryMode);
    bool started() const { return m_started; }
    bool ended() const { return m_ended; }
    uint64_t deliveredCount() const { return m_delivered; }
    uint64_t deliveredFirst() const { return m_deliveredFirst; }
    uint64_t deliveredLast() const { return m_deliveredLast; }
    // The fragments delivery passed over without delivering them, from
    // the position it joined at (told to the delegate as it grows).
    uint64_t passedOverCount() const;

    void availabilityReceived(SwarmLink* from, const RtmfpRangeSet& indexes) override;

protected:
    void fragmentStored(SwarmFragment* fragment) override;
    void writeHeader(GroupBytes& out) const override;
    void wentIdle() override;

private:
    // The fragments of the message holding 'index' when all are held (0
    // otherwise); with 'deliver' it goes to the delegate.
    uint64_t tryMessage(uint64_t index, bool deliver);
    void end(int reason);
    void choosePosition(uint64_t index);
    void reportPassedOver();

    GroupBytes m_metadata;
    int m_mode = 0;
    bool m_started = false;
    bool m_positionChosen = false;
    bool m_ended = false;
    uint64_t m_delivered = 0;
    uint64_t m_deliveredFirst = 0;
    uint64_t m_deliveredLast = 0;
    // Where delivery joined, and the passed-over count last told.
    uint64_t m_origin = 1;
    uint64_t m_passedOverTold = 0;
};
