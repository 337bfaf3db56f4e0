/* Starts a program and reports how long it took until a top-level window with the given
 * title was mapped, and the resident memory of its process tree a moment later.
 * Usage: bench-waitshown TITLE SETTLE_MS PROGRAM [ARGS...]
 * Prints: <milliseconds to mapped> <resident kB>, then ends the program. */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): asks glibc for its extensions
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

static int has_title(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                     const char* title) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 1024), NULL);
    int ok = 0;
    if (r) {
        int len = xcb_get_property_value_length(r);
        ok = len == (int)strlen(title) && memcmp(xcb_get_property_value(r), title, len) == 0;
        free(r);
    }
    return ok;
}

static long status_kb(pid_t pid) {
    char file[64], line[256];
    snprintf(file, sizeof file, "/proc/%d/status", (int)pid);
    FILE* f = fopen(file, "r");
    long kb = 0;
    if (!f) return 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    fclose(f);
    return kb;
}

static pid_t parent_of(pid_t pid) {
    char file[64];
    snprintf(file, sizeof file, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(file, "r");
    if (!f) return -1;
    char buf[512];
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* p = strrchr(buf, ')');
    int ppid = -1;
    if (p) sscanf(p + 2, "%*c %d", &ppid);
    return ppid;
}

/* Resident memory of the process and every descendant. */
static long tree_kb(pid_t root) {
    long total = status_kb(root);
    DIR* d = opendir("/proc");
    struct dirent* e;
    if (!d) return total;
    while ((e = readdir(d))) {
        pid_t p = atoi(e->d_name);
        if (p <= 0 || p == root) continue;
        for (pid_t q = parent_of(p); q > 1; q = parent_of(q))
            if (q == root) {
                total += status_kb(p);
                break;
            }
    }
    closedir(d);
    return total;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s TITLE SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const char* title = argv[1];
    int settle = atoi(argv[2]);
    /* A server that resets after its last client leaves refuses connections briefly. */
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    for (int i = 0; i < 50 && xcb_connection_has_error(c); ++i) {
        xcb_disconnect(c);
        usleep(100000);
        c = xcb_connect(NULL, NULL);
    }
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_atom_t net_name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    xcb_flush(c);

    double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    double shown = -1;
    struct pollfd pfd = {xcb_get_file_descriptor(c), POLLIN, 0};
    while (shown < 0) {
        xcb_generic_event_t* ev;
        while (shown < 0 && (ev = xcb_poll_for_event(c))) {
            if ((ev->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                xcb_map_notify_event_t* m = (xcb_map_notify_event_t*)ev;
                if (has_title(c, m->window, net_name, utf8, title)) shown = now_ms() - t0;
            }
            free(ev);
        }
        if (shown >= 0) break;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            fprintf(stderr, "the program ended before its window was shown\n");
            return 1;
        }
        if (now_ms() - t0 > 60000) {
            fprintf(stderr, "no window \"%s\" within 60 s\n", title);
            kill(pid, SIGKILL);
            return 1;
        }
        poll(&pfd, 1, 100);
    }
    usleep(settle * 1000);
    long kb = tree_kb(pid);
    printf("%.1f %ld\n", shown, kb);
    fflush(stdout);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    xcb_disconnect(c);
    return shown < 0;
}
