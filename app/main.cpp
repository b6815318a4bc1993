// The program of one edition: "Corvel9" (instrument) or "Corvel9FX" (effect-only), as the plug-in
// library it is linked with says.
#include "app/StandaloneMain.h"

int main(int argc, char** argv) { return cv9::RunStandalone(argc, argv, CV9_FX_EDITION != 0); }
