#pragma once
// The one codec of flow metadata the connection layer hands the library:
// signatures to bytes and back ("TC" stream flows with a flags byte and an
// optional VLU value, "GC", "FC" and "FD" while groups are enabled, "GR"
// with a VLU number), and the library's metadata questions answered
// through them (a "GR" flow's number is its group type code).

#include "net/realtime/rtmfp/base/RtmfpObject.h"
#include "net/realtime/rtmfp/session/RtmfpFlowMetadataCodec.h"

#include <cstddef>
#include <cstdint>

class FlowSignature;

class FlowSignatureCodec : public RtmfpObject, public RtmfpFlowMetadataCodec {
public:
    FlowSignatureCodec() = default;
    ~FlowSignatureCodec() override = default;

    void setGroupsEnabled(uint32_t enabled) { m_groupsEnabled = enabled; }
    uint32_t groupsEnabled() const { return m_groupsEnabled; }

    // New bytes (free with freeMetadata); false for a null argument, a kind
    // outside the table or no memory.
    virtual bool encode(const FlowSignature* signature, uint8_t** bytes, size_t* length);
    // A new signature (let go with releaseSignature); false for bytes that
    // are no signature. Bytes after the form's own are ignored.
    virtual bool decode(const uint8_t* bytes, size_t length, FlowSignature** out);
    virtual void releaseSignature(FlowSignature* signature);
    // True and the number of a "GR" signature.
    virtual bool grValue(const FlowSignature* signature, uint32_t* out);
    virtual bool makeGr(uint32_t value, FlowSignature** out);

    // The library's side: metadata is a signature's bytes.
    bool signatureToMetadata(const uint8_t* signature, size_t length, uint8_t** metadata, size_t* metadataLength) override;
    bool checkOption(const uint8_t* bytes, size_t length, void** context) override;
    void freeMetadata(uint8_t* metadata) override;
    int typeOfMetadata(const uint8_t* metadata, size_t length, int* type) override;
    int metadataForType(int type, uint8_t** metadata, size_t* length) override;

private:
    uint32_t m_groupsEnabled = 0;
};
