/* rexxgz_call: one call of a file function as a process of its own, for the
 * paths' and the memory rows.
 *
 *   rexxgz_call LIBRARY ENTRY SOURCE TARGET [PEAK]
 *
 * Loads the package as Regina does (dlopen, the upper-case export), calls
 * ENTRY with SOURCE and TARGET, then writes its peak resident size in KiB
 * to the file PEAK when given: wait4's figure would count the benchmark's
 * memory too, which the child shared until it ran this program.  Exits 0
 * when the call reports success ("0" from kovalt, nothing from tamwick), 1
 * when not, 2 when it cannot be made.  It is C and links only what the
 * package needs: rexxgz_bench's own start-up took a millisecond more than
 * igzip's, as much as igzip needs for 1 MiB. */
#include <rexxsaa.h>

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

typedef unsigned long (*Entry)(const char* name, unsigned long argc, RXSTRING* argv,
                               const char* queue, RXSTRING* result);

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6)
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
    if (argc == 6) {
        FILE* status = fopen("/proc/self/status", "r");
        FILE* peak = fopen(argv[5], "w");
        char line[256];
        while (status && peak && fgets(line, sizeof line, status))
            if (strncmp(line, "VmHWM:", 6) == 0)
                fputs(line + 6, peak);
        if (!status || !peak || fclose(peak) != 0)
            return 2;
        fclose(status);
    }
    return ok ? 0 : 1;
}
