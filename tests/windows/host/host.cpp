// The tests' stand-in for a REXX interpreter on Windows.  It provides the
// four SAA calls the packages make, exported under Regina's DLL name
// (regina.def) or ooRexx's (rexxapi.def), and hooks through which the tests
// see what the packages did with them.  Regina's RexxAllocateMemory takes a
// ULONG and ooRexx's a size_t; each DLL exports its own.
#include <windows.h>

#define INCL_RXFUNC
#include <rexxsaa.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace {

struct Registration {
    std::string module;
    std::string entry;
};

// The host's state, behind one lock: the tests call from one thread, the
// lock keeps the host right if a package ever calls from another.
SRWLOCK lock = SRWLOCK_INIT;
long live_blocks = 0;
size_t refuse_above = SIZE_MAX;
size_t largest_request = 0;
std::map<std::string, Registration> functions;  // by upper-case name

struct Locked {
    Locked() { AcquireSRWLockExclusive(&lock); }
    ~Locked() { ReleaseSRWLockExclusive(&lock); }
};

// REXX function names are matched without regard to case, as an
// interpreter does.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

void* allocate(size_t size)
{
    Locked held;
    largest_request = std::max(largest_request, size);
    if (size > refuse_above)
        return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (block)
        ++live_blocks;
    return block;
}

}  // namespace

extern "C" {

PVOID APIENTRY host_allocate_ulong(ULONG size) { return allocate(size); }
PVOID APIENTRY host_allocate_size(size_t size) { return allocate(size); }

APIRET APIENTRY host_free(PVOID block)
{
    Locked held;
    if (block)
        --live_blocks;
    std::free(block);
    return 0;
}

APIRET APIENTRY host_register(PCSZ function, PCSZ module, PCSZ entry)
{
    Locked held;
    const bool added = functions.emplace(upper(function), Registration{module, entry}).second;
    return added ? RXFUNC_OK : RXFUNC_DEFINED;
}

APIRET APIENTRY host_deregister(PCSZ function)
{
    Locked held;
    return functions.erase(upper(function)) ? RXFUNC_OK : RXFUNC_NOTREG;
}

// The hooks of the tests.

// Blocks from RexxAllocateMemory not yet given back to RexxFreeMemory.
long HostLiveBlocks()
{
    Locked held;
    return live_blocks;
}

// Requests of more than `size` bytes are refused from now on.
void HostRefuseAbove(size_t size)
{
    Locked held;
    refuse_above = size;
}

// The largest size asked of RexxAllocateMemory, as it arrived, since the
// last call of this hook.
size_t HostLargestRequest()
{
    Locked held;
    return std::exchange(largest_request, 0);
}

// The module and entry registered for `function`; false when it is not.
bool HostRegistration(const char* function, char* module, char* entry, size_t room)
{
    Locked held;
    const auto found = functions.find(upper(function));
    if (found == functions.end() || found->second.module.size() >= room ||
        found->second.entry.size() >= room)
        return false;
    std::copy(found->second.module.begin(), found->second.module.end(), module);
    module[found->second.module.size()] = '\0';
    std::copy(found->second.entry.begin(), found->second.entry.end(), entry);
    entry[found->second.entry.size()] = '\0';
    return true;
}

// Calls `function` as an interpreter does: loads the registered module by
// its name, resolves the entry name as given and then in upper case, and
// calls it with the interpreter's calling convention.  ~0 when the
// function is not registered or cannot be resolved.
ULONG HostCall(const char* function, ULONG argc, PRXSTRING argv, PRXSTRING retstr)
{
    Registration registration;
    {
        Locked held;
        const auto found = functions.find(upper(function));
        if (found == functions.end())
            return ~0ul;
        registration = found->second;
    }
    HMODULE module = LoadLibraryA(registration.module.c_str());
    if (!module)
        return ~0ul;
    FARPROC address = GetProcAddress(module, registration.entry.c_str());
    if (!address)
        address = GetProcAddress(module, upper(registration.entry).c_str());
    ULONG rc = ~0ul;
    if (address) {
        using Entry = ULONG(APIENTRY*)(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING);
        auto entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
        rc = entry(function, argc, argv, "SESSION", retstr);
    }
    FreeLibrary(module);
    return rc;
}

}  // extern "C"
