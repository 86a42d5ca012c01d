// What the stand-in "wintrust.dll" counts and how it can be steered; the
// checker reads it through the export FakeWintrustGetState.
#pragma once

struct FakeWintrustState {
  // knobs
  long nAcquireFailures;            // the next this many context requests fail
  unsigned long dwAcquireDelayMs;   // each context request takes this long
  // counts
  long nAcquire;
  long nRelease;
  long nVerify;
  long nClose;
};

using PFN_FAKE_WINTRUST_GET_STATE = FakeWintrustState* (*)();
