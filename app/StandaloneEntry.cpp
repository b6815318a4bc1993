// The entry of the library that holds the program of one edition; the edition's executable
// (main.cpp) loads the library and runs it.
#include "app/StandaloneMain.h"

extern "C" __attribute__((visibility("default"))) int cv9_run_standalone(int argc, char** argv,
                                                                         const volatile std::sig_atomic_t* quitSignal)
{
  return cv9::RunStandalone(argc, argv, CV9_FX_EDITION != 0, quitSignal);
}
