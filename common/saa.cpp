/*
 * Forwards each call directly to the interpreter's linked function, keeping no state between
 * calls.
 */
#include "saa.h"

namespace rexxgz {

// A null from the interpreter reaches the caller unchanged.
void* saa_allocate(ULONG size) { return RexxAllocateMemory(size); }

void saa_free(void* block) { RexxFreeMemory(block); }

void saa_register(PCSZ function, PCSZ module, PCSZ entry)
{
    RexxRegisterFunctionDll(function, module, entry);
}

void saa_deregister(PCSZ function) { RexxDeregisterFunction(function); }

}  // namespace rexxgz
