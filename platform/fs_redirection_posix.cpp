// POSIX implementation of fs_redirection.h: there is no redirection.
#include "platform/fs_redirection.h"

CRealFileSystem::CRealFileSystem() = default;
CRealFileSystem::~CRealFileSystem() = default;

bool RunsUnderWow64() { return false; }

String16 RealFileSystemSpelling(const Char16* pszPath) { return pszPath; }
