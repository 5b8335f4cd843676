// The SAA calls bound at run time.  Nothing is kept between calls: each one
// looks the interpreter up again, a walk of the loaded modules and a search
// of one export table, small beside the work of any call that needs storage.
#include "saa.h"

#include <windows.h>

#include <cstddef>

namespace rexxgz {

namespace {

// The DLLs that export the SAA calls, in the order they are looked for.
constexpr const char* kInterpreters[] = {"regina.dll", "rexxapi.dll"};

// Regina takes a ULONG, ooRexx a size_t.  Passed as a size_t both read the
// size right: on 32-bit Windows the two are the same four bytes, and on
// 64-bit Windows the first argument is the whole of RCX, whose lower half
// is Regina's ULONG.
using Allocate = PVOID APIENTRY(size_t size);
using Release = APIRET APIENTRY(PVOID block);
using Register = APIRET APIENTRY(PCSZ function, PCSZ module, PCSZ entry);
using Deregister = APIRET APIENTRY(PCSZ function);

// The export `name` of the first interpreter DLL loaded in this process, as
// a function of type F; null when no interpreter is loaded or it lacks it.
template <typename F>
F* bound(const char* name)
{
    for (const char* dll : kInterpreters) {
        if (HMODULE module = GetModuleHandleA(dll)) {
            // The cast goes through void (*)(), the one function type that
            // any other converts to and from without a warning.
            using Any = void (*)();
            return reinterpret_cast<F*>(reinterpret_cast<Any>(GetProcAddress(module, name)));
        }
    }
    return nullptr;
}

}  // namespace

void* saa_allocate(ULONG size)
{
    Allocate* allocate = bound<Allocate>("RexxAllocateMemory");
    return allocate ? allocate(size) : nullptr;
}

void saa_free(void* block)
{
    if (Release* release = bound<Release>("RexxFreeMemory"))
        release(block);
}

void saa_register(PCSZ function, PCSZ module, PCSZ entry)
{
    if (Register* call = bound<Register>("RexxRegisterFunctionDll"))
        call(function, module, entry);
}

void saa_deregister(PCSZ function)
{
    if (Deregister* call = bound<Deregister>("RexxDeregisterFunction"))
        call(function);
}

}  // namespace rexxgz
