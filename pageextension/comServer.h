// The module side of the COM server: its handle and the counts that decide
// whether the browser may unload it.
#pragma once

#include <windows.h>

#include <string>

namespace pageext {

// The DLL holding the server (the program itself when linked into a test).
HMODULE ServerModule();
std::string ServerModulePath();

// Live objects of the server, and locks taken with IClassFactory::LockServer.
void ObjectMade();
void ObjectFreed();
void ServerLock(bool lock);
bool ServerInUse();

}  // namespace pageext
