// Result codes of the library's routes. A route answers 0 when it finished
// (verified, or for the catalog search: searched) and one of these codes
// otherwise. They stay inside the library: the exports turn them into 1 or 0
// and a status word.
//
// Two families: the own route (embedded signature and catalog search) counts
// from 257; the trust-provider binding and the system trust route count from
// 0xE001.
#pragma once

constexpr int SIGN_OK = 0;

constexpr int SIGN_FILE_OPEN_FAILED = 257;         // file cannot be opened for reading
constexpr int SIGN_FILE_MAPPING_FAILED = 258;      // no read-only mapping object
constexpr int SIGN_FILE_VIEW_FAILED = 259;         // mapping cannot be viewed
constexpr int SIGN_NO_EMBEDDED_SIGNATURE = 260;    // no certificate table the embedded route accepts
constexpr int SIGN_EMBEDDED_INVALID = 261;         // embedded signature present, did not verify
constexpr int SIGN_SIGNER_NAME_UNAVAILABLE = 262;  // verified, but no name to deliver
constexpr int SIGN_CATALOG_DIR_UNREADABLE = 264;   // system catalog folder cannot be listed
constexpr int SIGN_NOT_IN_CATALOG = 265;           // no catalog lists the file's digest

constexpr int SIGN_E_NOT_TRUSTED = 0xE001;      // provider rejected the file, embedded and by catalog
constexpr int SIGN_E_LOAD_WINTRUST = 0xE002;    // "wintrust.dll" cannot be loaded
constexpr int SIGN_E_BIND_FUNCTION = 0xE003;    // an entry point is missing from it
constexpr int SIGN_E_ACQUIRE_CONTEXT = 0xE004;  // no catalog administrator context
constexpr int SIGN_E_RELEASE_CONTEXT = 0xE005;  // the context cannot be released
constexpr int SIGN_E_FREE_WINTRUST = 0xE006;    // the module cannot be unloaded
constexpr int SIGN_E_NOT_BOUND = 0xE007;        // system trust route entered without a binding
constexpr int SIGN_E_OPEN_FILE = 0xE008;        // file cannot be opened for its catalog hash
constexpr int SIGN_E_NO_SIGNER_NAME = 0xE009;   // trusted, but no common name to be had
constexpr int SIGN_E_NAME_TOO_LONG = 0xE00A;    // common name longer than the output

// Size of the caller's name buffer in bytes, and of the routes' UTF-16 name
// buffers in characters.
constexpr unsigned SIGN_NAME_CAPACITY = 520;
