/* A weston module for the compositor tests: the headless backend has no input devices, and a
 * client such as an SDL program cannot start on a compositor without a seat. This gives it one
 * seat with a pointer, a keyboard and a touchscreen, and lets a test drive them (and size the
 * shown toplevels, as a shell does) with text lines written to the FIFO named by TARVEL_SEAT_CONTROL:
 *   touch down X Y | touch move X Y | touch up     (output pixels; one finger)
 *   pointer X Y | button down | button up | key CODE  (a Linux key code, pressed and released)
 *   size W H     (each shown toplevel is configured to W x H logical pixels, whatever its shell)
 * With TARVEL_SEAT_WINDOW_LIST set it also offers an empty global under the name of a task bar's
 * window list protocol, as a desktop with a task bar does; it answers nothing.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <wayland-server.h>

/* Seat and input calls of libweston that its installed headers leave to the backends. */
void weston_seat_init(struct weston_seat *seat, struct weston_compositor *compositor, const char *name);
void weston_seat_init_pointer(struct weston_seat *seat);
int weston_seat_init_keyboard(struct weston_seat *seat, struct xkb_keymap *keymap);
void weston_seat_init_touch(struct weston_seat *seat);
void weston_seat_release(struct weston_seat *seat);
struct weston_touch_device *weston_touch_create_touch_device(struct weston_touch *touch, const char *syspath,
                                                             void *backendData, const void *ops);
void weston_touch_device_destroy(struct weston_touch_device *device);
void notify_touch_normalized(struct weston_touch_device *device, const struct timespec *time, int touchId,
                             double x, double y, const void *normalized, int touchType);
void notify_touch_frame(struct weston_touch_device *device);
void notify_motion_absolute(struct weston_seat *seat, const struct timespec *time, double x, double y);
void notify_button(struct weston_seat *seat, const struct timespec *time, int32_t button,
                   enum wl_pointer_button_state state);
void notify_pointer_frame(struct weston_seat *seat);
void notify_key(struct weston_seat *seat, const struct timespec *time, uint32_t key,
                enum wl_keyboard_key_state state, int updateState);

struct TestSeat {
    struct weston_compositor *compositor;
    struct weston_seat seat;
    struct weston_touch_device *touch;
    struct wl_event_source *source;
    struct wl_listener destroyed;
    int fd;
    char line[256];
    size_t length;
    double touchX, touchY;
};

/* Each toplevel once, though it may have a view on every output. */
static void SizeToplevels(struct weston_compositor *compositor, int width, int height) {
    struct weston_view *view;
    struct weston_desktop_surface *sized[16];
    size_t count = 0;
    wl_list_for_each(view, &compositor->view_list, link) {
        struct weston_desktop_surface *toplevel;
        size_t i;
        if (!weston_surface_is_desktop_surface(view->surface)) continue;
        toplevel = weston_surface_get_desktop_surface(view->surface);
        for (i = 0; i < count && sized[i] != toplevel; ++i) {
        }
        if (i < count || count == sizeof sized / sizeof *sized) continue;
        sized[count++] = toplevel;
        weston_desktop_surface_set_size(toplevel, width, height);
    }
    weston_log("test seat: %zu toplevels sized to %dx%d\n", count, width, height);
}

static void RunLine(struct TestSeat *test, const char *line) {
    struct timespec now;
    double x, y;
    int code, width, height;
    char word[16];
    weston_compositor_get_time(&now);
    if (sscanf(line, "touch %15s %lf %lf", word, &x, &y) == 3 && strcmp(word, "down") == 0) {
        test->touchX = x;
        test->touchY = y;
        notify_touch_normalized(test->touch, &now, 0, x, y, NULL, WL_TOUCH_DOWN);
        notify_touch_frame(test->touch);
    } else if (sscanf(line, "touch %15s %lf %lf", word, &x, &y) == 3 && strcmp(word, "move") == 0) {
        test->touchX = x;
        test->touchY = y;
        notify_touch_normalized(test->touch, &now, 0, x, y, NULL, WL_TOUCH_MOTION);
        notify_touch_frame(test->touch);
    } else if (strncmp(line, "touch up", 8) == 0) {
        notify_touch_normalized(test->touch, &now, 0, test->touchX, test->touchY, NULL, WL_TOUCH_UP);
        notify_touch_frame(test->touch);
    } else if (sscanf(line, "pointer %lf %lf", &x, &y) == 2) {
        notify_motion_absolute(&test->seat, &now, x, y);
        notify_pointer_frame(&test->seat);
    } else if (sscanf(line, "button %15s", word) == 1) {
        int down = strcmp(word, "down") == 0;
        notify_button(&test->seat, &now, BTN_LEFT,
                      down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        notify_pointer_frame(&test->seat);
    } else if (sscanf(line, "key %d", &code) == 1) {
        notify_key(&test->seat, &now, (uint32_t)code, WL_KEYBOARD_KEY_STATE_PRESSED, 1);
        notify_key(&test->seat, &now, (uint32_t)code, WL_KEYBOARD_KEY_STATE_RELEASED, 1);
    } else if (sscanf(line, "size %d %d", &width, &height) == 2 && width > 0 && height > 0) {
        SizeToplevels(test->compositor, width, height);
    } else if (*line) {
        weston_log("test seat: unknown line '%s'\n", line);
    }
}

static int OnControlReadable(int fd, uint32_t mask, void *data) {
    struct TestSeat *test = data;
    char chunk[256];
    ssize_t got;
    (void)mask;
    while ((got = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                test->line[test->length] = '\0';
                RunLine(test, test->line);
                test->length = 0;
            } else if (test->length + 1 < sizeof test->line) {
                test->line[test->length++] = chunk[i];
            }
        }
    }
    return 0;
}

static void OnCompositorDestroyed(struct wl_listener *listener, void *data) {
    struct TestSeat *test = wl_container_of(listener, test, destroyed);
    (void)data;
    wl_event_source_remove(test->source);
    close(test->fd);
    weston_touch_device_destroy(test->touch);
    weston_seat_release(&test->seat);
    free(test);
}

/* A window list's name and nothing behind it: a client that binds it gets an object without requests. */
static const struct wl_interface WINDOW_LIST = {"zwlr_foreign_toplevel_manager_v1", 1, 0, NULL, 0, NULL};

static void BindWindowList(struct wl_client *client, void *data, uint32_t version, uint32_t id) {
    (void)data;
    wl_resource_create(client, &WINDOW_LIST, (int)version, id);
}

WL_EXPORT int wet_module_init(struct weston_compositor *compositor, int *argc, char *argv[]) {
    const char *path = getenv("TARVEL_SEAT_CONTROL");
    struct TestSeat *test;
    (void)argc;
    (void)argv;
    if (!path || !*path) {
        weston_log("test seat: TARVEL_SEAT_CONTROL names no FIFO\n");
        return -1;
    }
    test = calloc(1, sizeof *test);
    if (!test) return -1;
    /* Read and write, so that the FIFO never reads as ended between two writers. */
    test->fd = open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (test->fd < 0) {
        weston_log("test seat: cannot open %s: %s\n", path, strerror(errno));
        free(test);
        return -1;
    }
    test->compositor = compositor;
    weston_seat_init(&test->seat, compositor, "default");
    weston_seat_init_pointer(&test->seat);
    if (weston_seat_init_keyboard(&test->seat, NULL) < 0) weston_log("test seat: no keyboard\n");
    weston_seat_init_touch(&test->seat);
    test->touch = weston_touch_create_touch_device(test->seat.touch_state, "tarvel-test-touch", NULL, NULL);
    test->source = wl_event_loop_add_fd(wl_display_get_event_loop(compositor->wl_display), test->fd,
                                        WL_EVENT_READABLE, OnControlReadable, test);
    if (getenv("TARVEL_SEAT_WINDOW_LIST"))
        wl_global_create(compositor->wl_display, &WINDOW_LIST, 1, NULL, BindWindowList);
    test->destroyed.notify = OnCompositorDestroyed;
    wl_signal_add(&compositor->destroy_signal, &test->destroyed);
    return 0;
}
