// The program of one edition itself, which the edition's executable (main.cpp) starts with the
// quit signals held back.
#include "app/StandaloneMain.h"

int main(int argc, char** argv) { return cv9::RunStandalone(argc, argv, CV9_FX_EDITION != 0); }
