// The VyBase contracts other libraries call by position: the class interfaces
// and the root that hands out one new object per call.
#pragma once

#include <cstdint>

#include "common/page_memory.h"
#include "common/run_stop.h"
#include "common/script_object.h"
#include "common/visibility.h"

class VY_SHARED IHelper : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_HELPER;

  virtual IScriptString* NewGUID() = 0;

 protected:
  ~IHelper() = default;
};

class VY_SHARED ITime : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_TIME;

  virtual void SetHour(int32_t hour) = 0;
  virtual void SetMinute(int32_t minute) = 0;
  virtual void SetSecond(int32_t second) = 0;
  virtual int32_t GetHour() = 0;
  virtual int32_t GetMinute() = 0;
  virtual int32_t GetSecond() = 0;

 protected:
  ~ITime() = default;
};

class VY_SHARED IDate : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_DATE;

  virtual void SetYear(int32_t year) = 0;
  virtual void SetMonth(int32_t month) = 0;
  virtual void SetDay(int32_t day) = 0;
  virtual int32_t GetYear() = 0;
  virtual int32_t GetMonth() = 0;
  virtual int32_t GetDay() = 0;

 protected:
  ~IDate() = default;
};

class VY_SHARED IDateTime : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_DATETIME;

  virtual void SetYear(int32_t year) = 0;
  virtual void SetMonth(int32_t month) = 0;
  virtual void SetDay(int32_t day) = 0;
  virtual void SetHour(int32_t hour) = 0;
  virtual void SetMinute(int32_t minute) = 0;
  virtual void SetSecond(int32_t second) = 0;
  virtual int32_t GetYear() = 0;
  virtual int32_t GetMonth() = 0;
  virtual int32_t GetDay() = 0;
  virtual int32_t GetHour() = 0;
  virtual int32_t GetMinute() = 0;
  virtual int32_t GetSecond() = 0;

 protected:
  ~IDateTime() = default;
};

class VY_SHARED IMemoryStream : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_MEMORY_STREAM;

  virtual uint8_t* GetData() = 0;
  virtual int32_t GetSize() = 0;
  // Discards the old contents; throws xexception when the block cannot be had.
  virtual void Alloc(int32_t size) = 0;

 protected:
  ~IMemoryStream() = default;
};

// Other libraries fill arrays through IScriptCollection::Add.
class VY_SHARED IArray : public IScriptEnumable {
 public:
  static constexpr int32_t kContract = CK_ARRAY;

 protected:
  ~IArray() = default;
};

class VY_SHARED IMap : public IScriptEnumable {
 public:
  static constexpr int32_t kContract = CK_MAP;

  // The stored key at the iterator, without a reference for the caller.
  virtual IScriptString* GetKey(_vm_data iterator) = 0;

 protected:
  // Declared here because the slot order puts the destructor before Find.
  virtual ~IMap() = default;

 public:
  // A new iterator at the key's entry, or at the end.
  virtual _vm_data* Find(_vm_data* out, const char* key) = 0;
};

class VY_SHARED INode : public IScriptCollection {
 public:
  static constexpr int32_t kContract = CK_NODE;

 protected:
  ~INode() = default;
};

class VY_SHARED IString : public IScriptObject {
 public:
  static constexpr int32_t kContract = CK_STRING;

 protected:
  ~IString() = default;
};

// The root: each operation makes one new object (count 0), or none without memory.
class VY_SHARED vybase {
 public:
  virtual IHelper* CreateHelper() = 0;
  virtual ITime* CreateTime() = 0;
  virtual IDate* CreateDate() = 0;
  virtual IDateTime* CreateDateTime() = 0;
  virtual IMemoryStream* CreateMemoryStream() = 0;
  virtual IArray* CreateArray() = 0;
  virtual IMap* CreateMap() = 0;
  virtual INode* CreateNode() = 0;
  virtual IString* CreateString() = 0;
  // The library counts what it makes on this thread against meter (null: nothing) until
  // bound again; gives back the meter it counted against before.
  virtual PageMemoryMeter* BindPageMemory(PageMemoryMeter* meter) = 0;
  // The library's long loops stop for the engine's runs through link (common/run_stop.h).
  virtual void LinkRunStop(const RunStopLink& link) = 0;

 protected:
  virtual ~vybase() = default;
};

using GetVybaseFunction = vybase* (*)();
VY_EXPORT vybase* get_vybase();
