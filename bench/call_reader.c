/* rexxgz_call: one call of a file reader as a process of its own, for the
 * paths' rows (paths.cpp), set beside the gunzip commands' processes.
 *
 *   rexxgz_call LIBRARY ENTRY SOURCE TARGET
 *
 * Loads the package as Regina does (dlopen, the upper-case export) and
 * calls ENTRY with SOURCE and TARGET; exits 0 when it reports success
 * ("0" from kovalt; tamwick reports nothing, ever), 1 when not, 2 when the
 * call cannot be made.  It is C and links only what the package needs (the
 * interpreter's library and the loader): the rexxgz_bench program's own
 * start-up took a millisecond more than igzip's, as much as igzip needs for
 * 1 MiB. */
#include <rexxsaa.h>

#include <dlfcn.h>
#include <string.h>

typedef unsigned long (*Entry)(const char* name, unsigned long argc, RXSTRING* argv,
                               const char* queue, RXSTRING* result);

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 2;
    Entry entry = (Entry)dlsym(library, argv[2]);
    if (!entry)
        return 2;
    RXSTRING args[2];
    MAKERXSTRING(args[0], argv[3], strlen(argv[3]));
    MAKERXSTRING(args[1], argv[4], strlen(argv[4]));
    char buffer[RXAUTOBUFLEN];
    RXSTRING result;
    MAKERXSTRING(result, buffer, sizeof buffer);
    const unsigned long rc = entry(argv[2], 2, args, "SESSION", &result);
    const int ok = rc == 0 && (result.strlength == 0 || (result.strlength == 1 && result.strptr[0] == '0'));
    if (result.strptr && result.strptr != buffer)
        RexxFreeMemory(result.strptr);
    return ok ? 0 : 1;
}
