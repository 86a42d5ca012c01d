// The roots the machine trusts, as the registry's ROOT and AuthROOT
// certificate stores record them below HKEY_LOCAL_MACHINE: each store key
// has one subkey per root, named by its SHA-1 thumbprint, holding a "Blob"
// value of serialized certificate properties.
//
// Two process-wide lists are kept: every subkey name met, and what the
// chain check needs of each root certificate that reads. They are filled
// by LoadRootStore (which only appends, and only reads the registry) and
// live until the library goes. They are not guarded: verifications must
// not run at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char ROOT_STORE_KEY[] = "Software\\Microsoft\\SystemCertificates\\ROOT\\Certificates\\";
inline constexpr char AUTHROOT_STORE_KEY[] =
    "Software\\Microsoft\\SystemCertificates\\AuthROOT\\Certificates\\";

// Each a copy: the registry's buffer is temporary.
struct RootCertificate {
  std::vector<uint8_t> SerialNumber;  // the serial INTEGER's content
  std::vector<uint8_t> IssuerName;    // content octets of the issuer Name
  std::vector<uint8_t> Modulus;       // modulus INTEGER's content without its first byte
  std::vector<uint8_t> Exponent;      // public exponent INTEGER's content
};

const std::vector<std::string>& RootThumbprints();
const std::vector<RootCertificate>& RootCertificates();

// Appends the subkey names and root certificates of the store at
// pszStoreKey (below HKEY_LOCAL_MACHINE, ending in a backslash). Never
// fails outward: whatever cannot be read is left out.
void LoadRootStore(const char* pszStoreKey);

// Empties both lists (at unload, and for tests).
void ReleaseRootStore();

// The largest "Blob" value read; a longer one leaves its root known only
// by its thumbprint.
constexpr uint32_t ROOT_BLOB_CAPACITY = 4096;
constexpr uint32_t ROOT_NAME_CAPACITY = 300;

// Reads a "Blob" value: walks its property elements (32-bit id, 32-bit
// reserved, 32-bit length, data) to the first one holding the encoded
// certificate (id 32) and reads the fields of RootCertificate from it,
// every element inside that element's data. False when there is none or
// it does not read; any bytes at all are safe to hand in.
bool ReadRootBlob(const uint8_t* pbBlob, uint32_t cbBlob, RootCertificate* pRoot);

// The fields of RootCertificate from the certificate element at pbCert,
// every element read lying before pbEnd. False when it does not read.
bool ReadRootCertificate(const uint8_t* pbCert, const uint8_t* pbEnd, RootCertificate* pRoot);

// The SHA-1 thumbprint of an encoded certificate as the stores name it:
// 40 upper-case hexadecimal digits.
std::string RootThumbprintOf(const uint8_t* pbCert, uint32_t cbCert);

// Adds a root given as its DER encoding (from a file rather than the
// registry) to both lists, as a store subkey named by its thumbprint and
// holding it would. False, with nothing added, when the certificate does
// not read; a root already in the lists by thumbprint is not added again
// (true).
bool AddRootCertificate(const uint8_t* pbCert, uint32_t cbCert);
