// The install folder, written by the installer under the program's key.
#include "catalogue/catalogue.h"
#include "common/programEnvironment.h"

std::string ReadInstallPath() { return ReadProgramText("installpath"); }
