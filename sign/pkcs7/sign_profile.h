// Which rules a verification follows. The classic profile is what the
// library's exports answer: MD5 and SHA-1, RSA keys only, the first entry of
// the certificate table, no validity, no key usage, no reasons. The modern
// profile runs the same readers and checks with the SHA-2 digests, keys of
// other kinds kept (to be reported as not supported), validity periods,
// extended key usage, timestamps and nested signatures (modern_verify.h).
#pragma once

enum SignProfile : int {
  PROFILE_CLASSIC = 0,
  PROFILE_MODERN = 1,
};
