// What the design controller needs from the window around it: questions, messages,
// repainting, the property grid, the cursor, the code pane, the clipboard and the
// output pane. The shell implements it; tests record the calls.
#pragma once

#include <cstdint>

#include "common/counted.h"
#include "common/sstring.h"

class VControlBase;

enum class DesignCursor : int32_t { kArrow, kSizeNWSE, kSizeNS, kSizeNESW, kSizeWE };

class DesignHost {
 public:
  virtual ~DesignHost() = default;
  // A Yes/No/Cancel question; true only for Yes.
  virtual bool Confirm(const sstring& question) = 0;
  // A plain message with an OK button.
  virtual void ShowMessage(const sstring& text) = 0;
  // The whole surface is painted again, without erasing.
  virtual void Invalidate() = 0;
  // The property grid shows the control; null clears it.
  virtual void ShowProperties(const xobject<VControlBase>& control) = 0;
  virtual void SetCursor(DesignCursor cursor) = 0;
  // The framework document's modified flag.
  virtual void MarkModified() = 0;
  // Opens the code pane on a property of the control.
  virtual void OpenCode(const xobject<VControlBase>& control, const sstring& path) = 0;
  // The clipboard's text; empty when it cannot be read.
  virtual sstring ReadClipboard() = 0;
  virtual void WriteClipboard(const sstring& text) = 0;
  // Generates the document's page into the output pane.
  virtual void Generate() = 0;
};
