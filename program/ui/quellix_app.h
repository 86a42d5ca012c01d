// The application object: starts the common controls and runs the main
// dialog; the program ends when the dialog does.
#pragma once

#include "program/ui/cwinapp.h"

class CQuellixApp : public CWinApp {
 public:
  CQuellixApp() = default;
  ~CQuellixApp() override = default;

  BOOL InitInstance() override;
};

extern CQuellixApp theApp;
