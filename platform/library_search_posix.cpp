// POSIX implementation of library_search.h: the dynamic linker never looks
// in the program's folder unless the program asks it to (RPATH $ORIGIN).
#include "platform/library_search.h"

bool RestrictLibrarySearch() { return true; }
