// Resource ids of reelkeep.exe, shared by the resource script and the code.
#pragma once

#define IDI_REELKEEP 1
#define IDB_TOOLBAR 101
#define IDB_TREE 102
#define IDB_STATES 103
#define IDB_ABOUT 104
