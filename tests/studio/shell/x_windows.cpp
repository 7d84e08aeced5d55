/*
 * Finds, measures and drives another program's top-level windows over an X connection of its own.
 * The constructor opens the connection and installs a process-wide error handler that swallows
 * errors on that connection only. The queries list the root's viewable children whose _NET_WM_PID
 * matches and read their properties. The actions set the focus, grab the pointer, send a close
 * request or wait for drawing through the damage extension, which is loaded with dlopen at its
 * first use. Each action ends with XSync, so its requests have reached the server before the
 * caller goes on.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Set while the connection is open and cleared before it closes, so IgnoreOwnErrors passes every
// other connection's errors on.
Display* ownDisplay = nullptr;
// The handler that was installed before this one; the destructor puts it back.
XErrorHandler previousHandler = nullptr;

// Another program's window may go between two requests; an error on this connection is then
// no fault of the test, while the toolkit's own connection keeps its handler.
int IgnoreOwnErrors(Display* display, XErrorEvent* error) {
  // Returning lets the failing call go on and report failure, such as XGetWindowAttributes giving
  // 0, instead of the default handler ending the process.
  if (display == ownDisplay) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// A window's property of that type, as its items of that format: bytes for 8, longs for 32 (as
// Xlib gives them); none when the window has no such property.
template <class Item>
std::vector<Item> PropertyItems(Display* display, Window window, Atom name, Atom type, int itemFormat, long most) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  if (XGetWindowProperty(display, window, name, 0, most, False, type, &actualType, &format, &count, &after, &data) ==
          Success &&
      data && format == itemFormat) {
    // For format 32, Xlib hands each item back as a long even where long is 64 bits, so Item must
    // be long there, not a 32-bit type. With `most` counted in 32-bit units, 1024 allows up to
    // 4096 bytes of format 8.
    const auto* first = reinterpret_cast<const Item*>(data);
    items.assign(first, first + count);
  }
  // Freed on every path, including when the format did not match.
  if (data) XFree(data);
  return items;
}

long ProcessOf(Display* display, Window window, Atom pidAtom) {
  const std::vector<long> pid = PropertyItems<long>(display, window, pidAtom, XA_CARDINAL, 32, 1);
  // With `most` at 1, at most one item comes back; -1 means the window names no process.
  return pid.size() == 1 ? pid[0] : -1;
}

}  // namespace

XWindows::XWindows() {
  Display* display = XOpenDisplay(nullptr);
  // Ready() then stays false; the other members use display_ without checking it, so callers check
  // Ready first.
  if (!display) return;
  display_ = display;
  ownDisplay = display;
  // ownDisplay is already set here, so the first error from this connection is recognised.
  previousHandler = XSetErrorHandler(IgnoreOwnErrors);
}

XWindows::~XWindows() {
  if (display_) {
    // Errors of requests still queued arrive now, while the handler still ignores them.
    XSync(AsDisplay(display_), False);
    XSetErrorHandler(previousHandler);
    ownDisplay = nullptr;
    XCloseDisplay(AsDisplay(display_));
  }
  // After the display: closing it runs the extension's own clean-up.
  if (damageLibrary_) dlclose(damageLibrary_);
}

std::vector<unsigned long> XWindows::ShownWindowsOf(pid_t pid) {
  std::vector<unsigned long> found;
  Display* display = AsDisplay(display_);
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only the root's direct children are looked at; XQueryTree lists them bottom to top.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return found;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes{};
    // This skips unmapped windows and windows under an unmapped parent, as well as a window that
    // vanished since the tree query.
    if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
    if (ProcessOf(display, children[i], pidAtom) == pid) found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found;
}

unsigned long XWindows::MainWindowOf(pid_t pid) {
  unsigned long largest = 0;
  long largestArea = 0;
  for (unsigned long window : ShownWindowsOf(pid)) {
    const Rect rect = ScreenRect(window);
    // Computed in long so the product cannot overflow int; 1920 by 1080 gives 2073600. Because the
    // comparison is strict, a tie keeps the lower window, and a vanished window's empty rect gives
    // area 0, which is never chosen.
    const long area = long(rect.width) * rect.height;
    if (area > largestArea) {
      largest = window;
      largestArea = area;
    }
  }
  return largest;
}

unsigned long XWindows::DialogOf(pid_t pid) {
  Display* display = AsDisplay(display_);
  const Atom typeAtom = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  // Atoms come back as long items, so the dialog atom is made a long to compare with them.
  const long dialogType = static_cast<long>(XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False));
  for (unsigned long window : ShownWindowsOf(pid)) {
    // Up to 8 types are read, and the first dialog in stacking order is returned.
    const std::vector<long> types = PropertyItems<long>(display, window, typeAtom, XA_ATOM, 32, 8);
    if (std::find(types.begin(), types.end(), dialogType) != types.end()) return window;
  }
  return 0;
}

std::string XWindows::Title(unsigned long window) {
  Display* display = AsDisplay(display_);
  const Atom nameAtom = XInternAtom(display, "_NET_WM_NAME", False);
  const std::vector<char> title =
      PropertyItems<char>(display, window, nameAtom, XInternAtom(display, "UTF8_STRING", False), 8, 1024);
  return std::string(title.begin(), title.end());
}

bool XWindows::PointerFree() {
  Display* display = AsDisplay(display_);
  // Only one client can hold the pointer: taking it for a moment tells whether another does.
  const int taken = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                 GrabModeAsync, None, None, CurrentTime);
  // The grab is released at once; the XSync makes the ungrab reach the server before the next
  // press.
  if (taken == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XSync(display, False);
  return taken == GrabSuccess;
}

XWindows::Rect XWindows::ScreenRect(unsigned long window) {
  Display* display = AsDisplay(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return Rect();
  int x = 0, y = 0;
  Window child = 0;
  // attributes.x and y are relative to the parent, so the origin is translated to root coordinates
  // instead.
  if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) return Rect();
  return Rect{x, y, attributes.width, attributes.height};
}

void XWindows::Focus(unsigned long window) {
  Display* display = AsDisplay(display_);
  // If the window goes away, focus falls back to the window under the pointer.
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  // Done before any key that another connection sends next.
  XSync(display, False);
}

bool XWindows::ActThenWaitForDrawing(unsigned long window, const std::function<void()>& act, int patienceMs) {
  using QueryFunction = Bool (*)(Display*, int*, int*);
  using VersionFunction = Status (*)(Display*, int*, int*);
  using CreateFunction = XID (*)(Display*, Drawable, int);
  using DestroyFunction = void (*)(Display*, XID);
  using SubtractFunction = void (*)(Display*, XID, XID, XID);
  constexpr int kReportNonEmpty = 3;
  // The library is kept open until the destructor, so later calls reuse it.
  if (!damageLibrary_) damageLibrary_ = dlopen("libXdamage.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!damageLibrary_) return false;
  const auto query = reinterpret_cast<QueryFunction>(dlsym(damageLibrary_, "XDamageQueryExtension"));
  const auto version = reinterpret_cast<VersionFunction>(dlsym(damageLibrary_, "XDamageQueryVersion"));
  const auto create = reinterpret_cast<CreateFunction>(dlsym(damageLibrary_, "XDamageCreate"));
  const auto destroy = reinterpret_cast<DestroyFunction>(dlsym(damageLibrary_, "XDamageDestroy"));
  const auto subtract = reinterpret_cast<SubtractFunction>(dlsym(damageLibrary_, "XDamageSubtract"));
  Display* display = AsDisplay(display_);
  int eventBase = 0, errorBase = 0, major = 1, minor = 1;
  if (!query || !version || !create || !destroy || !subtract || !query(display, &eventBase, &errorBase)) return false;
  // The server takes the extension's requests only after the client named its version.
  if (!version(display, &major, &minor)) return false;
  // Reported once, when the window's damage stops being empty; it starts as the whole window
  // and is emptied, so the report is of the first drawing after now.
  const XID damage = create(display, window, kReportNonEmpty);
  // None for both regions empties the whole damage.
  subtract(display, damage, None, None);
  // The XSync completes the emptying before queued reports are read; the loop then drains any
  // report already queued, so only drawing after act() counts.
  XSync(display, False);
  XEvent event;
  while (XCheckTypedEvent(display, eventBase, &event)) {
  }
  act();
  bool drawn = false;
  // Polls every 10 ms, patienceMs / 10 times: the default 60000 gives 6000 polls. A patienceMs
  // below 10 gives no poll and returns false.
  for (int poll = 0; poll < patienceMs / 10 && !drawn; ++poll) {
    // Makes the server handle everything sent so far and delivers its pending events, so a report
    // already made is found.
    XSync(display, False);
    drawn = XCheckTypedEvent(display, eventBase, &event);
    if (!drawn) usleep(10000);
  }
  destroy(display, damage);
  XSync(display, False);
  return drawn;
}

void XWindows::AskToClose(unsigned long window) {
  Display* display = AsDisplay(display_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
}
