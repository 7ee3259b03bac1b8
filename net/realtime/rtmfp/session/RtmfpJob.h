#pragma once
// The objects an instance posts to its host with an event code and gets
// back through completeJob on the same thread; each names its own
// completion step for the codes it is posted with.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

class RtmfpInstance;

// The event codes of completeJob.
enum RtmfpJobType : int {
    kJobDiscard = 0,
    kJobInitiatorKeying = 1,
    kJobInitiatorKeyingDone = 2,
    kJobResponderKeying = 3,
    kJobResponderSession = 4,
    kJobBuildResponderKeying = 5,
    kJobSendResponderKeying = 6,
    kJobRIKeying = 7,
    kJobOpenAsInitiator = 8,
    kJobCookieChange = 9,
    kJobResendInitiatorKeying = 10,
    kJobFlowWritable = 11,
    kJobDeliveryModeChange = 12,
    kJobStopped = 13,
    kJobAddressChanged = 14,
    kJobTypeCount = 15,
};

class RtmfpJob : public RtmfpObject {
public:
    // Runs the step of 'type' (never 0 or 13, which the instance handles).
    // A job whose object no longer matters does nothing.
    virtual void complete(RtmfpInstance* instance, int type) = 0;
};
