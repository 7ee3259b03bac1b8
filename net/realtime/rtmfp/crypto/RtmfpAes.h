#pragma once
// AES (128, 192 and 256-bit keys) in the 32-bit table form: single blocks
// and CBC over whole blocks. A decryption key holds the schedule of the
// equivalent inverse cipher.

#include "net/realtime/rtmfp/base/RtmfpObject.h"

#include <cstddef>
#include <cstdint>

class RtmfpAes : public RtmfpObject {
public:
    enum KeySize { kKey128 = 0, kKey192 = 1, kKey256 = 2 };

    ~RtmfpAes() override;

    // 1 when the schedule was built; 0 for a null key or a size code above
    // 2, leaving the object as it was.
    virtual int setKey(const uint8_t* key, int sizeCode, bool decrypt);
    virtual int isDecryptKey() const;
    // 0 unless the object holds a schedule of the right direction and the
    // pointers are non-null.
    virtual int encryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    virtual int decryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    // The chaining vector is read and left holding the last ciphertext
    // block, so calls continue one chain. Encryption may work in place;
    // decryption input and output must not overlap.
    virtual int cbcEncrypt(uint8_t chain[16], const uint8_t* in, size_t blocks, uint8_t* out) const;
    virtual int cbcDecrypt(uint8_t chain[16], const uint8_t* in, size_t blocks, uint8_t* out) const;

    int rounds() const { return m_rounds; }

private:
    enum Flags : uint8_t { kEncryptSchedule = 1, kKeySet = 2 };

    int32_t m_rounds = 0;
    uint32_t m_roundKeys[60] {};
    uint8_t m_flags = 0;
};
