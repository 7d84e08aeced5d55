// The studio's own error: one message, thrown by value.
#pragma once

#include "common/sstring.h"

class EString {
 public:
  explicit EString(const sstring& message) : message_(message) {}
  const sstring& GetMessage() const { return message_; }

 private:
  sstring message_;
};
