/*
 * Holds the studio's command list, its theme list and the mapping between command numbers and
 * wxWidgets window ids. Both lists are function-local statics built on first use. FindCommand and
 * the two mapping functions scan the command list in order. WindowIdOf and CommandOf first handle
 * the recent-file range, then look for a list entry, and finally shift by kWindowIdOffset, so each
 * direction undoes the other.
 */
#include "studio/shell/command_table.h"

#include <wx/defs.h>

const std::vector<StudioCommand>& CommandTable() {
  // Entries with four values leave tooltip null; only kCompile and kAlignRight carry one. Most
  // window ids are the command number minus kWindowIdOffset, while open, close, save, print, copy,
  // cut, paste, undo, about and exit use the matching wxID_ constants.
  static const std::vector<StudioCommand> table = {
      {cmd::kNewProject, cmd::kNewProject - kWindowIdOffset, "新建项目", ""},
      {cmd::kOpenProject, cmd::kOpenProject - kWindowIdOffset, "打开项目", ""},
      {cmd::kSaveProject, cmd::kSaveProject - kWindowIdOffset, "保存项目", ""},
      {cmd::kCloseProject, cmd::kCloseProject - kWindowIdOffset, "关闭项目", ""},
      {cmd::kNewUI, cmd::kNewUI - kWindowIdOffset, "新建界面", ""},
      {cmd::kAddExistingUI, cmd::kAddExistingUI - kWindowIdOffset, "添加已有界面", ""},
      {cmd::kCompile, cmd::kCompile - kWindowIdOffset, "编译", "Alt+F7", "编译当前文档"},
      {cmd::kCompileAll, cmd::kCompileAll - kWindowIdOffset, "编译全部", "F7"},
      {cmd::kClean, cmd::kClean - kWindowIdOffset, "清理", ""},
      {cmd::kStartServer, cmd::kStartServer - kWindowIdOffset, "启动WebServer", ""},
      {cmd::kStopServer, cmd::kStopServer - kWindowIdOffset, "停止WebServer", ""},
      {cmd::kRestartServer, cmd::kRestartServer - kWindowIdOffset, "重启WebServer", ""},
      {cmd::kSaveAll, cmd::kSaveAll - kWindowIdOffset, "全部保存", ""},
      {cmd::kOpenItem, cmd::kOpenItem - kWindowIdOffset, "打开", ""},
      {cmd::kRemoveFile, cmd::kRemoveFile - kWindowIdOffset, "移除文件", ""},
      {cmd::kOnlineManual, cmd::kOnlineManual - kWindowIdOffset, "在线手册", ""},
      {cmd::kNew, cmd::kNew - kWindowIdOffset, "&New", "Ctrl+N"},
      {cmd::kOpen, wxID_OPEN, "&Open...", ""},
      {cmd::kClose, wxID_CLOSE, "&Close", ""},
      {cmd::kSave, wxID_SAVE, "&Save", ""},
      {cmd::kSaveAs, wxID_SAVEAS, "Save &As...", ""},
      {cmd::kPrintSetup, wxID_PRINT_SETUP, "Print Set&up...", ""},
      {cmd::kPrint, wxID_PRINT, "&Print...", ""},
      {cmd::kQuickPrint, cmd::kQuickPrint - kWindowIdOffset, "Quick Print", ""},
      {cmd::kPrintPreview, wxID_PREVIEW, "Print Pre&view", ""},
      {cmd::kCopy, wxID_COPY, "&Copy", "Ctrl+C"},
      {cmd::kCut, wxID_CUT, "Cu&t", "Ctrl+X"},
      {cmd::kPaste, wxID_PASTE, "&Paste", "Ctrl+V"},
      {cmd::kUndo, wxID_UNDO, "&Undo", "Ctrl+Z"},
      {cmd::kAbout, wxID_ABOUT, "&About VyStudio...", ""},
      {cmd::kExit, wxID_EXIT, "E&xit", ""},
      {cmd::kNextPane, cmd::kNextPane - kWindowIdOffset, "Next Pane", "F6"},
      {cmd::kPreviousPane, cmd::kPreviousPane - kWindowIdOffset, "Previous Pane", "Shift+F6"},
      {cmd::kWindows, cmd::kWindows - kWindowIdOffset, "&Windows...", ""},
      {cmd::kNewVerticalGroup, cmd::kNewVerticalGroup - kWindowIdOffset, "New &Vertical Tab Group", ""},
      {cmd::kNewHorizontalGroup, cmd::kNewHorizontalGroup - kWindowIdOffset, "New &Horizontal Tab Group", ""},
      {cmd::kMovePreviousGroup, cmd::kMovePreviousGroup - kWindowIdOffset, "Move to P&revious Tab Group", ""},
      {cmd::kCancelTabDrag, cmd::kCancelTabDrag - kWindowIdOffset, "&Cancel", ""},
      {cmd::kMoveNextGroup, cmd::kMoveNextGroup - kWindowIdOffset, "Move to Ne&xt Tab Group", ""},
      {cmd::kAlignLeft, cmd::kAlignLeft - kWindowIdOffset, "左对齐", ""},
      {cmd::kAlignRight, cmd::kAlignRight - kWindowIdOffset, "对齐", "", "使选中的控件右对齐"},
      {cmd::kAlignTop, cmd::kAlignTop - kWindowIdOffset, "上对齐", ""},
      {cmd::kAlignBottom, cmd::kAlignBottom - kWindowIdOffset, "下对齐", ""},
      {cmd::kAlignCentersHorizontal, cmd::kAlignCentersHorizontal - kWindowIdOffset, "水平居中", ""},
      {cmd::kAlignCentersVertical, cmd::kAlignCentersVertical - kWindowIdOffset, "垂直居中", ""},
      {cmd::kSpaceHorizontal, cmd::kSpaceHorizontal - kWindowIdOffset, "水平等距", ""},
      {cmd::kSpaceVertical, cmd::kSpaceVertical - kWindowIdOffset, "垂直等距", ""},
      {cmd::kSameWidth, cmd::kSameWidth - kWindowIdOffset, "等宽", ""},
      {cmd::kSameHeight, cmd::kSameHeight - kWindowIdOffset, "等高", ""},
      {cmd::kSameSize, cmd::kSameSize - kWindowIdOffset, "相同大小", ""},
      {cmd::kOrderForward, cmd::kOrderForward - kWindowIdOffset, "前移", ""},
      {cmd::kOrderBack, cmd::kOrderBack - kWindowIdOffset, "后移", ""},
      {cmd::kOrderFirst, cmd::kOrderFirst - kWindowIdOffset, "移至最前", ""},
      {cmd::kOrderLast, cmd::kOrderLast - kWindowIdOffset, "移至最后", ""},
      {cmd::kLockControls, cmd::kLockControls - kWindowIdOffset, "锁定控件", ""},
      {cmd::kSelectParent, cmd::kSelectParent - kWindowIdOffset, "Select Parent", "Esc"},
      {cmd::kDelete, cmd::kDelete - kWindowIdOffset, "删除", ""},
      {cmd::kViewToolbar, cmd::kViewToolbar - kWindowIdOffset, "&Toolbar", ""},
      {cmd::kViewStatusBar, cmd::kViewStatusBar - kWindowIdOffset, "&Status Bar", ""},
  };
  return table;
}

const StudioCommand* FindCommand(int32_t id) {
  // A linear scan; if an id appears twice, the first entry in menu order wins.
  for (const StudioCommand& command : CommandTable()) {
    if (command.id == id) return &command;
  }
  return nullptr;
}

int32_t WindowIdOf(int32_t id) {
  // Recent-file commands map by position; for example, kRecentFirst + 2 becomes wxID_FILE1 + 2.
  if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) return wxID_FILE1 + (id - cmd::kRecentFirst);
  const StudioCommand* command = FindCommand(id);
  // A listed command uses its own window id from the list, which covers the framework ids that do
  // not follow the offset rule.
  if (command) return command->windowId;
  // Unlisted numbers above 0x7FFF are lowered by the offset, so 32800 becomes 2800; any other
  // number passes through unchanged.
  return id > 0x7FFF ? id - kWindowIdOffset : id;
}

int32_t CommandOf(int32_t windowId) {
  // The wxID_FILE1 to wxID_FILE9 range is checked first, so those ids map back to the recent-file
  // commands before the list is searched.
  if (windowId >= wxID_FILE1 && windowId <= wxID_FILE9) return cmd::kRecentFirst + (windowId - wxID_FILE1);
  for (const StudioCommand& command : CommandTable()) {
    // A window id that matches a list entry returns that entry's command; for example, wxID_SAVE
    // gives kSave.
    if (command.windowId == windowId) return command.id;
  }
  // Only ids the offset could have produced are raised: the id plus the offset must pass 0x7FFF,
  // and the id must lie below wxID_LOWEST. So 2800 gives 32800, while 2700 stays 2700 because
  // 32700 does not pass 0x7FFF.
  const bool lowered = windowId + kWindowIdOffset > 0x7FFF && windowId < wxID_LOWEST;
  return lowered ? windowId + kWindowIdOffset : windowId;
}

// File dialog filters in the wxWidgets wildcard form: pairs of a description and a pattern joined
// by '|'.
const char* const kProjectFilter = "VY项目文件 (*.vyprj)|*.vyprj|所有文件 (*.*)|*.*||";
const char* const kUIFilter = "VY界面文件 (*.ui)|*.ui|所有文件 (*.*)|*.*||";
const char* const kOnlineManualAddress = "http://www.quellmark.com/zqm/manual/index.aspx";

// Each entry gives a theme number, the command number of its menu item, the menu text and whether
// the theme is dark; the numbers run from 0 to 21 with no 9.
const std::vector<StudioTheme>& ThemeTable() {
  static const std::vector<StudioTheme> themes = {
      {0, 32829, "&Windows Native", false},       {1, 32826, "Office &2000", false},
      {2, 32827, "Office &XP", false},            {3, 32828, "Office 200&3", false},
      {4, 32830, "Visual Studio 200&5", false},   {5, 32831, "&Blue Style", false},
      {6, 32832, "B&lack Style", true},           {7, 32833, "&Silver Style", false},
      {8, 32834, "&Aqua Style", false},           {10, 32835, "Visual Studio 200&8", false},
      {11, 32836, "Visual Studio 20&10", false},  {12, 32840, "Window&s 7", false},
      {13, 32837, "&Blue Style", false},          {14, 32838, "B&lack Style", true},
      {15, 32839, "&Silver Style", false},        {16, 32841, "&Light Style", false},
      {17, 32842, "&Dark Style", true},           {18, 32843, "&Blue Style", false},
      {19, 32844, "&White Style", false},         {20, 32845, "&Light Gray Style", false},
      {21, 32846, "&Dark Gray Style", true},
  };
  return themes;
}
