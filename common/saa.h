// The four calls the packages make of the interpreter's SAA interface.
//
// On Windows they are bound when called, to whichever interpreter loaded the
// DLL: Regina (regina.dll), else ooRexx (rexxapi.dll), so that one DLL serves
// both.  Without either no storage is had and registration does nothing.
// Elsewhere they are the interpreter's own functions, resolved when the
// library is loaded.
#pragma once

#define INCL_RXFUNC
#include <rexxsaa.h>

namespace rexxgz {

// RexxAllocateMemory: result storage the interpreter releases; null when none.
void* saa_allocate(ULONG size);

// RexxFreeMemory of storage from saa_allocate.
void saa_free(void* block);

// RexxRegisterFunctionDll and RexxDeregisterFunction; their answers are not
// looked at.
void saa_register(PCSZ function, PCSZ module, PCSZ entry);
void saa_deregister(PCSZ function);

}  // namespace rexxgz
