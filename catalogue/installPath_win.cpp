// The install folder, written by the installer under the program's key.
#include "catalogue/appDao.h"
#include "common/programEnvironment.h"

std::string TAppDao::ReadInstallPath() { return ReadProgramText("installpath"); }
