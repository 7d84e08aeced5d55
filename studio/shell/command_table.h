// Every command of the studio: its number, the window id wxWidgets knows it by, its
// menu text and accelerator, and the file dialog filters.
#pragma once

#include <cstdint>
#include <vector>

namespace cmd {
enum : int32_t {
  kNewProject = 32867,
  kOpenProject = 32868,
  kSaveProject = 32869,
  kCloseProject = 32898,
  kNewUI = 32888,
  kAddExistingUI = 32897,
  kCompile = 32900,
  kCompileAll = 32901,
  kClean = 32902,
  kStartServer = 32903,
  kStopServer = 32904,
  kRestartServer = 32905,
  kSaveAll = 32938,
  kOpenItem = 32939,
  kRemoveFile = 32941,
  kOnlineManual = 32949,
  kNew = 57600,
  kOpen = 57601,
  kClose = 57602,
  kSave = 57603,
  kSaveAs = 57604,
  kPrintSetup = 57606,
  kPrint = 57607,
  kQuickPrint = 57608,
  kPrintPreview = 57609,
  kRecentFirst = 57616,
  kRecentLast = 57631,
  kCopy = 57634,
  kCut = 57635,
  kPaste = 57637,
  kUndo = 57643,
  kAbout = 57664,
  kExit = 57665,
  kNextPane = 57680,
  kPreviousPane = 57681,
  kWindows = 32825,
  kNewVerticalGroup = 32848,
  kNewHorizontalGroup = 32849,
  kMovePreviousGroup = 32850,
  kCancelTabDrag = 32851,
  kMoveNextGroup = 32852,
  kAlignFirst = 32870,
  kAlignLast = 32881,
  kOrderForward = 32882,
  kOrderBack = 32883,
  kOrderFirst = 32925,
  kOrderLast = 32926,
  kLockControls = 32884,
  kSelectParent = 32885,
  kDelete = 32886,
  kTableFirst = 32927,
  kTableLast = 32934,
  kThemeFirst = 32826,
  kThemeLast = 32846,
  kCustomize = 32770,
  kToolbarList = 32771,
  kViewToolbar = 59392,
  kViewStatusBar = 59393,
};
}  // namespace cmd

struct StudioCommand {
  int32_t id;
  int32_t windowId;       // the id menus and events carry
  const char* text;       // ANSI menu text
  const char* accelerator;  // wx accelerator text, empty when none
};

// The studio's own commands and the framework's, in menu order.
const std::vector<StudioCommand>& CommandTable();
// The entry of a command number; nullptr when the studio has none.
const StudioCommand* FindCommand(int32_t id);
// wxWidgets takes window ids below 0x7FFF: the studio's own numbers above it are carried
// lowered by this offset.
constexpr int32_t kWindowIdOffset = 30000;
// The window id events carry for a command number, and back.
int32_t WindowIdOf(int32_t id);
int32_t CommandOf(int32_t windowId);

extern const char* const kProjectFilter;
extern const char* const kUIFilter;
// The address "在线手册" opens.
extern const char* const kOnlineManualAddress;

// The 21 visual themes: theme number, command, menu text.
struct StudioTheme {
  int32_t theme;
  int32_t id;
  const char* text;
  bool dark;
};
const std::vector<StudioTheme>& ThemeTable();
constexpr int32_t kDefaultTheme = 11;
