// One bound statement parameter: its binding and every buffer the binding points into,
// alive as long as the parameter.
#pragma once

#include <mysql.h>

#include "common/script_object_impl.h"
#include "common/sstring.h"
#include "common/vm_data.h"

class param_item final : public IScriptUnknownImpl {
 public:
  // Binds the value; the empty value fails with "internal error:wrong datatype".
  explicit param_item(const _vm_data& value);

  const MYSQL_BIND& Binding() const { return bind_; }

 private:
  void BindValue(const _vm_data& value);
  void BindText(const char* text);
  // A date or date-time of year, month, day, hour, minute, second; parts outside the
  // column's fields fail.
  void BindDate(enum_field_types type, enum_mysql_timestamp_type kind, const int32_t (&parts)[6]);
  // A time within -838:59:59 to 838:59:59, signed by its hour; others fail.
  void BindTimeOfDay(int32_t hour, int32_t minute, int32_t second);
  // A VyBase object bound by its class; false for any other object.
  bool BindBaseObject(IScriptObject* object);

  MYSQL_BIND bind_{};
  my_bool isNull_ = 0;
  unsigned long length_ = 0;
  uint64_t zero_ = 0;
  MYSQL_TIME time_{};
  VmDataImpl held_;
  sstring text_;  // the text form of an object bound as text
};
