// Resource ids of reelview.
#pragma once

#define IDI_MAINICON 1
#define IDB_PLAY 101
#define IDB_PAUSE 102
#define IDB_CLOSE 103
