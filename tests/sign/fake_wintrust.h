// What the stand-in "wintrust.dll" counts and how it can be steered; the
// checker reads it through the export FakeWintrustGetState.
#pragma once

struct FakeWintrustState {
  // knobs
  long nAcquireFailures;            // the next this many context requests fail
  unsigned long dwAcquireDelayMs;   // each context request takes this long
  int bCatalogRoute;    // embedded checks are rejected (leaving a state), the
                        // file's hash is 00 01 .. 13 and its catalog is
                        // C:\fake\test.cat; catalog checks are accepted
  int bNoCatalog;       // no catalog lists any hash
  const unsigned char* pbSignerCert;  // DER certificate the provider names as
  unsigned long cbSignerCert;         // signer (none: no provider data)
  // counts
  long nAcquire;
  long nRelease;
  long nVerify;
  long nClose;
  long nCalcHash;
  long nCatalogFound;
  long nCatalogReleased;
  // set when a call arrives with a record, size, flag or tag other than the
  // ones the route must pass
  int bRecordFault;
  // what was wrong first, for the report
  char szFirstFault[96];
};

using PFN_FAKE_WINTRUST_GET_STATE = FakeWintrustState* (*)();
