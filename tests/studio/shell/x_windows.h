// Another program's top-level windows on the display, as a window manager sees them: found
// by the process that named them its own, measured, given the keyboard, asked to close.
// Xlib's header stays inside x_windows.cpp: its macros clash with the test framework's.
#pragma once

#include <sys/types.h>

#include <vector>

class XWindows {
 public:
  struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
  };

  XWindows();
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  bool Ready() const { return display_ != nullptr; }

  // The shown top-level windows whose _NET_WM_PID is pid, in stacking order.
  std::vector<unsigned long> ShownWindowsOf(pid_t pid);
  // The largest of them (the main window: menus and tooltips are smaller); 0 when none.
  unsigned long MainWindowOf(pid_t pid);
  // Place and size on the screen; empty when the window is gone.
  Rect ScreenRect(unsigned long window);
  // Keys go to the window with the input focus; without a window manager nothing gives it.
  void Focus(unsigned long window);
  // What a window manager sends when the window's close button is clicked.
  void AskToClose(unsigned long window);

 private:
  void* display_ = nullptr;
};
