// The platform layer is where operating-system calls belong: nothing here is refused.
#include <unistd.h>
#include <windows.h>
