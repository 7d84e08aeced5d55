// The VyBase root: a factory of one new object per call, built once per process.
#pragma once

#include "common/contracts/vybase.h"

class vybaseImpl final : public vybase {
 public:
  ~vybaseImpl() override = default;

  IHelper* CreateHelper() override;
  ITime* CreateTime() override;
  IDate* CreateDate() override;
  IDateTime* CreateDateTime() override;
  IMemoryStream* CreateMemoryStream() override;
  IArray* CreateArray() override;
  IMap* CreateMap() override;
  INode* CreateNode() override;
  IString* CreateString() override;
  PageMemoryMeter* BindPageMemory(PageMemoryMeter* meter) override;
  void LinkRunStop(const RunStopLink& link) override;
};

// The static root that get_vybase hands out.
vybase* VybaseRoot();
