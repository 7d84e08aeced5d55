// Every command of the studio: its number, the window id wxWidgets knows it by, its
// menu text and accelerator, and the file dialog filters.
#pragma once

#include <cstdint>
#include <vector>

#include "studio/design/command_ids.h"

struct StudioCommand {
  int32_t id;
  int32_t windowId;       // the id menus and events carry
  const char* text;       // ANSI menu text
  const char* accelerator;  // wx accelerator text, empty when none
  const char* tooltip = nullptr;  // ANSI; the menu text when null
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
