// The VyDB root: makes connections and statements, and keeps VyBase for the arrays
// that connections list into. Built once per process when the library loads.
#pragma once

#include "common/contracts/vybase.h"
#include "common/contracts/vydb.h"
#include "common/xmodule.h"

class vydbImpl final : public vydb {
 public:
  vydbImpl();
  ~vydbImpl() override;

  IScriptObject* CreateConnection() override;
  IScriptObject* CreateStatement() override;
  int64_t BindCallDeadline(int64_t deadlineMs) override;

  // Null when "vybase.dll" or its export is missing.
  vybase* Base() const { return base_; }

 private:
  XModule baseModule_;
  vybase* base_ = nullptr;
};

vydbImpl* VydbRoot();
