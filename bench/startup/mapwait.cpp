// Starts a program and ends when the X server maps a window of that program's with the given
// title: prints the milliseconds from starting the program to the map, then ends the program.
// It listens to the server's own notifications, so the figure has no polling step in it.
//
//   mapwait [--timeout SECONDS] TITLE PROGRAM [ARGUMENT...]
//
// Exits 0 once the window was mapped, 1 when the program ended first or the time ran out.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Windows vanish under us all the time (the program's helper windows, the manager's frames):
// an error about one of them says nothing about the measurement.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

std::string titleOf(Display* display, Window window)
{
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
            == Success && data && type == utf8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data)
        XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            title = name;
            XFree(name);
        }
    }
    return title;
}

bool isMapped(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

} // namespace

int main(int argc, char* argv[])
{
    int arg = 1;
    double timeoutMs = 20000;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--timeout") == 0) {
        timeoutMs = std::atof(argv[arg + 1]) * 1000;
        arg += 2;
    }
    if (argc - arg < 2) {
        std::fprintf(stderr, "usage: mapwait [--timeout SECONDS] TITLE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string wanted = argv[arg];
    char** command = argv + arg + 1;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mapwait: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = nowMs();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(command[0], command);
        std::perror("mapwait: exec");
        _exit(127);
    }

    auto finish = [&](int code) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        XCloseDisplay(display);
        return code;
    };

    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            Window window = None;
            if (event.type == CreateNotify) {
                // Follow the new window itself: once a window manager reparents it into a
                // frame, the root no longer hears that it was mapped.
                window = event.xcreatewindow.window;
                XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
                if (!isMapped(display, window))
                    continue;
            } else if (event.type == MapNotify) {
                window = event.xmap.window;
            } else if (event.type == PropertyNotify) {
                window = event.xproperty.window;
                if (!isMapped(display, window))
                    continue;
            } else {
                continue;
            }
            if (titleOf(display, window) == wanted) {
                std::printf("%.1f\n", nowMs() - start);
                std::fflush(stdout);
                return finish(0);
            }
        }
        if (waitpid(child, nullptr, WNOHANG) == child) {
            std::fprintf(stderr, "mapwait: %s ended before its window \"%s\" was mapped\n", command[0], wanted.c_str());
            XCloseDisplay(display);
            return 1;
        }
        const double left = timeoutMs - (nowMs() - start);
        if (left <= 0) {
            std::fprintf(stderr, "mapwait: no window \"%s\" within %.0f s\n", wanted.c_str(), timeoutMs / 1000);
            return finish(1);
        }
        poll(&connection, 1, left < 50 ? static_cast<int>(left) + 1 : 50);
    }
}
