// SHA-1 (RFC 3174) in the shape of its reference code: Reset, Input and
// Result on a caller-owned context, with result codes and sticking error
// states.
//
// Input of zero bytes is an error (SHA1_NULL), not a success. Input after
// Result moves the context to SHA1_STATE_ERROR; a message longer than
// 2^64 - 1 bits moves it to SHA1_NULL. Either code then sticks: every
// later Input and Result returns it without touching the output, until
// Reset.
#pragma once

#include <cstdint>

enum Sha1Code {
  SHA1_OK = 0,
  SHA1_NULL = 1,
  SHA1_STATE_ERROR = 3,
};

struct Sha1Context {
  uint32_t dwHash[5];     // chaining values H0..H4
  uint32_t dwLengthLow;   // message length in bits, low word
  uint32_t dwLengthHigh;  // message length in bits, high word
  int16_t wBlockIndex;    // bytes held in bBlock, 0 to 63 between calls
  uint8_t bBlock[64];     // the message block being filled
  int32_t bComputed;      // 1 once Result has padded the message
  int32_t nCorrupted;     // 0, or the code that sticks (1 or 3)
};

class CDigestBase {
 public:
  virtual ~CDigestBase();
};

// Holds no state of its own: every operation works on the context given.
class Sha1Digest : public CDigestBase {
 public:
  ~Sha1Digest() override;

  void Reset(Sha1Context* pContext);
  int Input(Sha1Context* pContext, const uint8_t* pbInput, uint32_t cbInput);
  int Result(Sha1Context* pContext, uint8_t pbDigest[20]);
};
