// Resource ids of reelkeepmenu.dll, shared by the resource script and the code.
#pragma once

#define IDB_TREE 102
