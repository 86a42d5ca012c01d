/* Sign.dll: is a file signed, and by whom.
 *
 * Two exports answer the same question by two routes:
 *   CheckFileSign_Com (ordinal 1)  the operating system's trust provider
 *                                  decides: embedded signature, then the
 *                                  system catalogs;
 *   CheckFileSign_Own (ordinal 2)  the library's own Authenticode check of
 *                                  the embedded signature, then its own
 *                                  search of the system catalog folder.
 *
 * pszPath    zero-terminated path in the active ANSI code page.
 * pszSigner  a buffer of exactly SIGN_SIGNER_BYTES bytes, or NULL. On a
 *            result of 1 all 520 bytes are written: the signer's name (ANSI,
 *            ASCII letters in upper case) followed by zero bytes. On 0 it is
 *            left untouched.
 * pStatus    NULL, or a status word: set to 0 on entry, then SIGN_STATUS_*
 *            bits.
 * Result     1 when the file is signed and the name was delivered, else 0.
 *
 * Calling convention: __stdcall (WINAPI) on 32-bit Windows, the convention
 * of the Windows API itself, so the exports can be declared from any
 * language that calls Windows DLLs. The names are exported undecorated.
 * Load the library with LoadLibrary and resolve the exports with
 * GetProcAddress, by name or by ordinal. */
#ifndef SIGN_SIGN_H
#define SIGN_SIGN_H

#include <stdint.h>

#define SIGN_SIGNER_BYTES 520

#define SIGN_STATUS_CATALOG 1     /* own route: no embedded signature, catalog searched */
#define SIGN_STATUS_NO_PROVIDER 2 /* "wintrust.dll" could not be bound; nothing checked */
#define SIGN_STATUS_NOT_SIGNED 4  /* own route: no catalog lists the file (with bit 1) */

#if defined(_WIN32) && !defined(_WIN64)
#define SIGN_CALL __stdcall
#else
#define SIGN_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t(SIGN_CALL* PFN_CHECK_FILE_SIGN)(const char* pszPath, char* pszSigner,
                                                 uint32_t* pStatus);

int32_t SIGN_CALL CheckFileSign_Com(const char* pszPath, char* pszSigner, uint32_t* pStatus);
int32_t SIGN_CALL CheckFileSign_Own(const char* pszPath, char* pszSigner, uint32_t* pStatus);

#ifdef __cplusplus
}
#endif

#endif /* SIGN_SIGN_H */
