// The catalog route: is a file listed, by its SHA-1 digest, in one of the
// catalog files of the system catalog folder?
//
// A catalog is trusted by its place in that folder: its own signature is
// not examined, and a hit always answers with the one fixed name. The file's
// digest is the PE image digest for a PE image (without the certificate
// table, and padded with zero bytes to a multiple of 8 when there is no
// table), the plain SHA-1 of the whole file for anything else. Each catalog
// is walked along one fixed DER path; every deviation from it, anywhere
// before a match, makes that catalog list nothing.
//
// CheckCatalogRoute (own_route.h) opens the file and runs
// LookupImageInCatalogs on its view.
//
// The same walk serves two profiles. The classic one (the export's) compares
// 20-byte members with the file's SHA-1 digest, and any member of another
// length ends the walk of that catalog. The modern one also compares 32-byte
// members with the file's SHA-256 digest (taken over the same bytes), and
// passes over members of other lengths.
#pragma once

#include <cstdint>

#include "platform/text16.h"

// Size of the folder's search pattern and of each full catalog path, in
// UTF-16 characters, terminator included.
constexpr uint32_t CATALOG_PATH_CHARS = 520;

// The catalog folder below the system directory, as a search pattern; '\\'
// stands for the platform's separator.
inline constexpr char16_t CATALOG_FOLDER_PATTERN[] =
    u"\\CatRoot\\{F750E6C3-38EE-11D1-85E5-00C04FC295EE}\\*.*";

// 1 when the file is taken as a PE image for its catalog digest, else 0:
// at least 320 bytes, starting 4D 5A 90 00, the NT headers' 248 bytes inside
// the file, the "PE\0\0" signature and at least one section.
int IsPeImageForCatalog(const uint8_t* pbView, uint32_t cbFile);

enum CatalogProfile {
  CATALOG_PROFILE_CLASSIC,
  CATALOG_PROFILE_MODERN,
};

// The file's digests as catalog members carry them.
struct CatalogDigests {
  uint8_t pbSha1[20];
  uint8_t pbSha256[32];
};

// The digest a catalog must list for the file: 1 with pbDigest written, or
// 0 for a PE image whose certificate table is set but does not end at the
// end of the file or begins inside the headers (such a file is listed
// nowhere).
int ComputeCatalogDigest(const uint8_t* pbView, uint32_t cbFile, uint8_t pbDigest[20]);

// Both digests over the same bytes (1), or 0 as ComputeCatalogDigest.
// Reads the view unguarded: the caller guards it.
int ComputeCatalogDigests(const uint8_t* pbView, uint32_t cbFile, CatalogDigests* pDigests);

// Computes the file's catalog digest and searches the folder. Returns 0 (the
// search ran; *pbFound says whether a catalog lists the file, and is 0 when a
// PE image's certificate table does not end at the end of the file, in which
// case nothing is searched), SIGN_CATALOG_DIR_UNREADABLE, SIGN_NOT_IN_CATALOG,
// or SIGN_FILE_VIEW_FAILED when the view could not be read to the end (the
// file was cut short under it).
int LookupImageInCatalogs(const uint8_t* pbView, uint32_t cbFile, int* pbFound);

// Searches the system catalog folder for the 20-byte digest: 0 when a
// catalog lists it, else SIGN_CATALOG_DIR_UNREADABLE or SIGN_NOT_IN_CATALOG.
int SearchCatalogStore(const uint8_t pbDigest[20]);

// The search pattern of the system catalog folder (system directory, the
// folder, "*.*"); false when there is no system directory or the pattern
// does not fit.
bool GetSystemCatalogPattern(Char16 szPattern[CATALOG_PATH_CHARS]);

// The same search in the folder named by a search pattern (the folder, a
// separator and "*.*"). The first catalog in listing order that lists the
// digest ends the search; a catalog whose full path would not fit
// CATALOG_PATH_CHARS is passed over like one that cannot be opened.
int SearchCatalogFolder(const Char16* pszPattern, const uint8_t pbDigest[20]);

// The search of SearchCatalogFolder for either profile. On 0, *pstrCatalog
// (when not null) is the name of the catalog file that lists the file.
int SearchCatalogFolderFor(const Char16* pszPattern, const CatalogDigests& digests,
                           CatalogProfile nProfile, String16* pstrCatalog);

// The catalog route of the export over another catalog folder's pattern
// (null: the system folder, as CheckCatalogRoute).
int CheckCatalogRouteIn(const Char16* pszPath, const Char16* pszPattern, int* pbFound);

// 1 when the catalog file at pszPath lists the digest, else 0 (also when it
// cannot be opened, mapped or read).
int CatalogListsDigest(const Char16* pszPath, const uint8_t pbDigest[20]);
int CatalogListsDigests(const Char16* pszPath, const CatalogDigests& digests,
                        CatalogProfile nProfile);

// The walk itself, over catalog bytes in memory: 1 when they list the digest.
// Reads nothing outside [pbCatalog, pbCatalog + cbCatalog).
int CatalogBytesListDigest(const uint8_t* pbCatalog, uint32_t cbCatalog,
                           const uint8_t pbDigest[20]);
int CatalogBytesListDigests(const uint8_t* pbCatalog, uint32_t cbCatalog,
                            const CatalogDigests* pDigests, CatalogProfile nProfile);
