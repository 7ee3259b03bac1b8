#pragma once
// Builds and reads the per-flow metadata: a user's flow signature becomes
// the metadata bytes a sending flow announces (at most 512 bytes are used),
// and the group layer asks it for the metadata of its type codes.

#include <cstddef>
#include <cstdint>

class RtmfpFlowMetadataCodec {
public:
    RtmfpFlowMetadataCodec() = default;
    virtual ~RtmfpFlowMetadataCodec() = default;
    RtmfpFlowMetadataCodec(const RtmfpFlowMetadataCodec&) = delete;
    RtmfpFlowMetadataCodec& operator=(const RtmfpFlowMetadataCodec&) = delete;

    // New metadata (freed with freeMetadata) for a signature; false on
    // failure.
    virtual bool signatureToMetadata(const uint8_t* signature, size_t length, uint8_t** metadata, size_t* metadataLength) = 0;
    virtual bool checkOption(const uint8_t* bytes, size_t length, void** context) = 0;
    virtual void freeMetadata(uint8_t* metadata) = 0;
    // The type code of a flow's metadata; 0 when not recognised.
    virtual int typeOfMetadata(const uint8_t* metadata, size_t length, int* type)
    {
        *type = 0;
        return 0;
    }
    // The metadata for a type code; 0 when there is none.
    virtual int metadataForType(int type, uint8_t** metadata, size_t* length) { return 0; }
    virtual void releaseMetadata(uint8_t* metadata) { freeMetadata(metadata); }
};
