# cmake -DSOURCE_DIR=<tree> -P CheckPlatformCalls.cmake
#
# Fails when a file of the program outside src/platform (header or source, compiled or not)
# includes a header of an operating system or of a window system: the POSIX and Linux headers
# (<unistd.h>, <poll.h>, <fcntl.h>, <sys/...>, <arpa/...>, <netinet/...>, <linux/...>, ...),
# the Windows ones (<windows.h>, <winsock2.h>, <iphlpapi.h>, ...), macOS frameworks, and X11,
# xcb or Wayland. Those calls live behind the small interfaces of src/platform, so that a port
# to another system touches src/platform alone (docs/porting.md). The C++ standard library, Qt,
# libcurl, QtKeychain and libjpeg are portable and allowed everywhere. Tests, tools and
# benchmarks are not the program and may call the system directly.
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckPlatformCalls.cmake needs -DSOURCE_DIR=")
endif()
set(posix "unistd|poll|fcntl|netdb|ifaddrs|dlfcn|signal|termios|pwd|grp|dirent|pthread|sched|spawn|syslog|utmp|pty|paths|err|glob|wordexp|resolv|link|elf|alloca|malloc|features|endian|byteswap|execinfo|ucontext|semaphore|mqueue|aio|sysexits|ftw|fnmatch|mntent|shadow|libgen|poll|utime|wait|strings|langinfo|iconv|nl_types|regex|dlfcn")
set(folders "sys|arpa|netinet|netinet6|net|netpacket|linux|asm|asm-generic|bits|gnu|mach|mach-o|xcb|X11|wayland-[a-z-]+|CoreFoundation|CoreServices|Carbon|Cocoa|AppKit|Foundation|IOKit|Security|SystemConfiguration|DiskArbitration|ApplicationServices")
set(windows "windows|winsock|winsock2|ws2tcpip|ws2def|iphlpapi|icmpapi|ipexport|winbase|windef|winuser|wingdi|winnt|winerror|winreg|winioctl|shlobj|shellapi|shlwapi|objbase|combaseapi|wincred|dpapi|bcrypt|ncrypt|wininet|winhttp|io|direct|process|conio|mswsock|mmsystem|psapi|tlhelp32|dbghelp|sddl|aclapi|userenv|lm|knownfolders")
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(faults "")
foreach(file ${files})
  file(RELATIVE_PATH shown ${SOURCE_DIR} ${file})
  if(shown MATCHES "^src/platform/")
    continue()
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    string(TOLOWER "${header}" lower)
    if(header MATCHES "^(${folders})/" OR header MATCHES "^(${posix})\\.h$" OR lower MATCHES "^(${windows})\\.h$")
      list(APPEND faults "${shown}: includes <${header}>, an operating system's header")
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Operating-system calls belong behind the interfaces of src/platform (docs/porting.md):\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "${count} files of the program: no operating-system header outside src/platform")
