// The product's version, kept in this one place: the version resources of
// every program and the installer (installer/reelkeep.nsi) read it from here.
#pragma once

#define REELKEEP_PRODUCT_VERSION 4,5,0,0
#define REELKEEP_PRODUCT_VERSION_TEXT "4.5.0.0"
