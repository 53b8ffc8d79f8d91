// Off Windows there is no registry and so no install folder: the catalogue
// file resolves against the current directory.
#include "catalogue/catalogue.h"

std::string ReadInstallPath() { return {}; }
