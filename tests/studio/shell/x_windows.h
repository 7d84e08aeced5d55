// Another program's top-level windows on the display, as a window manager sees them: found
// by the process that named them its own, measured, given the keyboard, asked to close.
// Xlib's header stays inside x_windows.cpp: its macros clash with the test framework's.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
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
  // The shown window of the process that calls itself a dialog (a question, a message box);
  // 0 when none.
  unsigned long DialogOf(pid_t pid);
  // The window's title as the program set it (UTF-8); empty when it has none.
  std::string Title(unsigned long window);
  // False while a program holds the pointer (a window that took the mouse on a press and has
  // not let it go yet would get the next press too).
  bool PointerFree();
  // Place and size on the screen; empty when the window is gone.
  Rect ScreenRect(unsigned long window);
  // Keys go to the window with the input focus; without a window manager nothing gives it.
  void Focus(unsigned long window);
  // What a window manager sends when the window's close button is clicked.
  void AskToClose(unsigned long window);
  // Acts, then waits until the program draws into the window again (at most patienceMs): the
  // sign that it took the input the act gave, as a hand waits for the screen. False when
  // nothing was drawn or the display cannot report drawing.
  bool ActThenWaitForDrawing(unsigned long window, const std::function<void()>& act, int patienceMs = 60000);

 private:
  void* display_ = nullptr;
  // The damage extension, loaded at its first use: its header is not installed.
  void* damageLibrary_ = nullptr;
};
