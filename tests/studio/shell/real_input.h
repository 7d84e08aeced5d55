// Real input for the window tests: pointer and key events made by the X server's test
// extension (what wxUIActionSimulator uses, without its yields, so that an action may start a
// dialog's or a drag's own event loop), the screen places of native widgets (menu items,
// dialog buttons), and steps that run inside such a loop.
#pragma once

#include <dlfcn.h>

#include <deque>
#include <functional>
#include <string>

#include <wx/bookctrl.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "shell_fixture.h"

// The few toolkit calls the tests need, found in the loaded toolkit: the build has no GTK headers.
class GtkCalls {
 public:
  struct Allocation {
    int x, y, width, height;
  };
  struct List {
    void* data;
    List* next;
    List* prev;
  };

  static const GtkCalls& Get() {
    static const GtkCalls calls;
    return calls;
  }

  // The widget's rectangle on the screen; empty while it is not mapped.
  wxRect ScreenRect(void* widget) const {
    if (!widget || !getMapped(widget)) return wxRect();
    void* window = getWindow(widget);
    if (!window) return wxRect();
    int x = 0, y = 0;
    getOrigin(window, &x, &y);
    Allocation a{};
    getAllocation(widget, &a);
    return wxRect(x + a.x, y + a.y, a.width, a.height);
  }

  // The shown message dialog (the toolkit's own, not a wxWindow); null when none.
  void* ShownMessageDialog() const {
    void* found = nullptr;
    List* windows = listToplevels();
    for (List* item = windows; item; item = item->next) {
      if (std::string(typeName(item->data)) == "GtkMessageDialog" && getMapped(item->data)) found = item->data;
    }
    listFree(windows);
    return found;
  }
  // The dialog's button that gives this response; null when it has none.
  void* DialogButton(void* dialog, int response) const { return widgetForResponse(dialog, response); }
  void Respond(void* dialog, int response) const { dialogResponse(dialog, response); }
  // True while a menu (or any other widget) holds the toolkit's grab.
  bool Grabbed() const { return grabCurrent() != nullptr; }
  unsigned long XWindowOf(void* widget) const { return widget ? xid(getWindow(widget)) : 0; }

  static constexpr int kResponseCancel = -6;
  static constexpr int kResponseYes = -8;
  static constexpr int kResponseNo = -9;

 private:
  template <class F>
  static F Find(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
  }

  GtkCalls()
      : getWindow(Find<void* (*)(void*)>("gtk_widget_get_window")),
        getMapped(Find<int (*)(void*)>("gtk_widget_get_mapped")),
        getAllocation(Find<void (*)(void*, Allocation*)>("gtk_widget_get_allocation")),
        getOrigin(Find<int (*)(void*, int*, int*)>("gdk_window_get_origin")),
        listToplevels(Find<List* (*)()>("gtk_window_list_toplevels")),
        listFree(Find<void (*)(List*)>("g_list_free")),
        typeName(Find<const char* (*)(void*)>("g_type_name_from_instance")),
        widgetForResponse(Find<void* (*)(void*, int)>("gtk_dialog_get_widget_for_response")),
        dialogResponse(Find<void (*)(void*, int)>("gtk_dialog_response")),
        xid(Find<unsigned long (*)(void*)>("gdk_x11_window_get_xid")),
        grabCurrent(Find<void* (*)()>("gtk_grab_get_current")) {}

  void* (*getWindow)(void*);
  int (*getMapped)(void*);
  void (*getAllocation)(void*, Allocation*);
  int (*getOrigin)(void*, int*, int*);
  List* (*listToplevels)();
  void (*listFree)(List*);
  const char* (*typeName)(void*);
  void* (*widgetForResponse)(void*, int);
  void (*dialogResponse)(void*, int);
  unsigned long (*xid)(void*);
  void* (*grabCurrent)();
};

// X keysyms the tests press; letters and digits are their ASCII codes.
namespace keysym {
constexpr unsigned long kReturn = 0xff0d;
constexpr unsigned long kEscape = 0xff1b;
constexpr unsigned long kDelete = 0xffff;
constexpr unsigned long kRight = 0xff53;
constexpr unsigned long kUp = 0xff52;
constexpr unsigned long kF10 = 0xffc7;
constexpr unsigned long kControl = 0xffe3;
constexpr unsigned long kShift = 0xffe1;
constexpr unsigned long kAlt = 0xffe9;
}  // namespace keysym

// Pointer and keys through XTEST on a connection of its own; every call is flushed to the
// server and returns at once: the caller waits for what the event should bring about. Xlib is
// reached through the loaded library, as its header's macros clash with the test framework's.
class XInput {
 public:
  XInput() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    xtest_ = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11_ || !xtest_) return;
    openDisplay_ = Find<void* (*)(const char*)>(x11_, "XOpenDisplay");
    closeDisplay_ = Find<int (*)(void*)>(x11_, "XCloseDisplay");
    sync_ = Find<int (*)(void*, int)>(x11_, "XSync");
    keycode_ = Find<unsigned char (*)(void*, unsigned long)>(x11_, "XKeysymToKeycode");
    setFocus_ = Find<int (*)(void*, unsigned long, int, unsigned long)>(x11_, "XSetInputFocus");
    key_ = Find<FakeFunction>(xtest_, "XTestFakeKeyEvent");
    button_ = Find<FakeFunction>(xtest_, "XTestFakeButtonEvent");
    motion_ = Find<int (*)(void*, int, int, int, unsigned long)>(xtest_, "XTestFakeMotionEvent");
    if (openDisplay_ && closeDisplay_ && sync_ && keycode_ && setFocus_ && key_ && button_ && motion_) {
      display_ = openDisplay_(nullptr);
    }
  }
  ~XInput() {
    if (display_) closeDisplay_(display_);
    if (xtest_) dlclose(xtest_);
    if (x11_) dlclose(x11_);
  }
  XInput(const XInput&) = delete;
  XInput& operator=(const XInput&) = delete;

  bool Ready() const { return display_ != nullptr; }

  void MoveTo(const wxPoint& screen) {
    motion_(display_, -1, screen.x, screen.y, 0);
    sync_(display_, 0);
  }
  void Button(bool down) {
    button_(display_, 1, down, 0);
    sync_(display_, 0);
  }
  void Click(const wxPoint& screen) {
    MoveTo(screen);
    Button(true);
    Button(false);
  }
  void DoubleClick(const wxPoint& screen) {
    Click(screen);
    Button(true);
    Button(false);
  }
  // A key by its X keysym, with Control held when asked.
  void Key(unsigned long sym, bool control = false) {
    if (control) {
      KeyWith(keysym::kControl, sym);
      return;
    }
    const unsigned int code = keycode_(display_, sym);
    key_(display_, code, 1, 0);
    key_(display_, code, 0, 0);
    sync_(display_, 0);
  }
  // A key pressed while a modifier (by its keysym) is held.
  void KeyWith(unsigned long modifier, unsigned long sym) {
    Hold(modifier, true);
    Key(sym);
    Hold(modifier, false);
  }
  // A key (a modifier, say) pressed or let go alone.
  void Hold(unsigned long sym, bool down) {
    key_(display_, keycode_(display_, sym), down, 0);
    sync_(display_, 0);
  }
  // Lower-case letters, digits and the space: their keysyms are their ASCII codes.
  void Type(const std::string& text) {
    for (char c : text) Key(static_cast<unsigned char>(c));
  }
  // Keys go to the X window that has the input focus; without a window manager nothing
  // gives it to a new top-level window.
  void Focus(wxWindow* topLevel) {
    constexpr int kRevertToPointerRoot = 1;
    const unsigned long window = GtkCalls::Get().XWindowOf(topLevel->GetHandle());
    if (window) setFocus_(display_, window, kRevertToPointerRoot, 0);
    sync_(display_, 0);
  }

 private:
  using FakeFunction = int (*)(void*, unsigned int, int, unsigned long);
  template <class F>
  static F Find(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
  }

  void* x11_ = nullptr;
  void* xtest_ = nullptr;
  void* display_ = nullptr;
  void* (*openDisplay_)(const char*) = nullptr;
  int (*closeDisplay_)(void*) = nullptr;
  int (*sync_)(void*, int) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*setFocus_)(void*, unsigned long, int, unsigned long) = nullptr;
  FakeFunction key_ = nullptr;
  FakeFunction button_ = nullptr;
  int (*motion_)(void*, int, int, int, unsigned long) = nullptr;
};

// Steps run by a timer, so they go on inside a modal dialog's or a drag's own event loop:
// each waits for its condition, then acts once. A step that waits past its time runs its
// rescue (which must end the loop it waits in) and marks the steps failed.
class InputSteps : public wxTimer {
 public:
  static constexpr int kPeriodMs = 20;
  static constexpr int kPatienceMs = 10000;

  void Add(std::function<bool()> ready, std::function<void()> act, std::function<void()> rescue = nullptr) {
    steps_.push_back({std::move(ready), std::move(act), std::move(rescue)});
    if (!IsRunning()) {
      started_ = wxGetLocalTimeMillis();
      Start(kPeriodMs);
    }
  }
  bool Done() const { return steps_.empty(); }
  bool Failed() const { return failed_; }

  void Notify() override {
    if (steps_.empty()) {
      Stop();
      return;
    }
    Step& step = steps_.front();
    if (step.ready()) {
      const std::function<void()> act = std::move(step.act);
      steps_.pop_front();
      started_ = wxGetLocalTimeMillis();
      act();
      return;
    }
    if (wxGetLocalTimeMillis() - started_ < kPatienceMs) return;
    failed_ = true;
    const std::function<void()> rescue = std::move(step.rescue);
    steps_.clear();
    if (rescue) rescue();
  }

 private:
  struct Step {
    std::function<bool()> ready;
    std::function<void()> act;
    std::function<void()> rescue;
  };
  std::deque<Step> steps_;
  wxLongLong started_;
  bool failed_ = false;
};

// A point inside the tab of a page, in screen coordinates; the default point when the tab is
// not shown.
inline wxPoint TabPoint(wxBookCtrlBase* book, int page) {
  for (int y = 2; y < 60; y += 2) {
    int first = -1, last = -1;
    for (int x = 0; x < book->GetClientSize().x; ++x) {
      if (book->HitTest(wxPoint(x, y)) != page) continue;
      if (first < 0) first = x;
      last = x;
    }
    if (first >= 0) return book->ClientToScreen(wxPoint((first + last) / 2, y + 6));
  }
  return wxDefaultPosition;
}

inline wxPoint Centre(const wxRect& rect) { return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2); }
