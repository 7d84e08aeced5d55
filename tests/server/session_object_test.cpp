// The script object "session" over the calling thread's request context.
#include <gtest/gtest.h>

#include <string>

#include "common/value_conversions.h"
#include "server/request_context.h"
#include "server/server_state.h"
#include "server/session_object.h"
#include "tests/common/thrown_text.h"
#include "tests/server/library_roots.h"
#include "tests/support/temp_folder.h"

namespace {

class SessionObject : public testing::Test {
 protected:
  // Roots().base is process-wide state that Create reads. SetUp points it at the test library
  // root, and TearDown clears it so the root does not carry into the next test.
  // CreateWithoutVyBaseFails shows what happens when it is unset.
  void SetUp() override { Roots().base = server_test::BaseRoot(); }
  void TearDown() override { Roots().base = nullptr; }

  // ValueText renders any engine value as text, so each helper below hands the test a plain
  // std::string to compare.
  std::string Text(const _vm_data& value) { return ValueText(value).c_str(); }
  // Results are held as the engine holds what it receives.
  std::string Call(const char* name, const std::string& argument) {
    // The one argument travels as an array of one value with a count of 1, the form the engine
    // passes to a script call.
    VmDataImpl arg(TextValue(argument.c_str()));
    _vm_data out = VmNull();
    session_->Call(&out, name, 1, &arg);
    return Text(VmDataImpl(out));
  }
  // This form passes a count of 0 and no array. Calling LoadSession this way is what draws
  // "missing arg".
  std::string Call(const char* name) {
    _vm_data out = VmNull();
    session_->Call(&out, name, 0, nullptr);
    return Text(VmDataImpl(out));
  }
  std::string Get(const char* property) {
    _vm_data out = VmNull();
    session_->GetProp(&out, property);
    return Text(VmDataImpl(out));
  }
  // Value reads session[key] through GetArrayProp with a text index, and SetValue writes through
  // SetArrayProp. These are the paths a script's session["x"] takes.
  std::string Value(const std::string& key) {
    VmDataImpl index(TextValue(key.c_str()));
    _vm_data out = VmNull();
    session_->GetArrayProp(&out, index);
    return Text(VmDataImpl(out));
  }
  void SetValue(const std::string& key, const _vm_data& value) {
    VmDataImpl index(TextValue(key.c_str()));
    session_->SetArrayProp(index, value);
  }

  // session_ is built with the fixture, before any RequestContext exists. The later tests still
  // succeed, so the object must find the thread's request at each call, not when it is
  // constructed.
  TempFolder folder_;
  sobject<Script_Session> session_{new Script_Session};
};

// With no RequestContext on this thread, each of the seven members throws the same text, property
// reads and index writes alike.
TEST_F(SessionObject, WithoutARequestEveryMemberFails) {
  for (auto call : std::initializer_list<std::function<void()>>{
           [&] { Get("ID"); }, [&] { Get("Connection"); }, [&] { Call("Create"); }, [&] { Call("Remove"); },
           [&] { Call("LoadSession", "x"); }, [&] { Value("k"); }, [&] { SetValue("k", VmInt(1)); }}) {
    EXPECT_EQ(ThrownText(call), "null session");
  }
}

// A request alone carries no session: ID reads empty and values throw until Create makes one. Keys
// ignore case. A missing key reads empty. CreateNewSession swaps in a new ID with no values.
TEST_F(SessionObject, ValuesOfANewSession) {
  RequestContext context(folder_.path().c_str());
  EXPECT_EQ(Get("ID"), "");
  EXPECT_EQ(ThrownText([&] { Value("a"); }), "null session") << "values need a session";
  EXPECT_EQ(ThrownText([&] { SetValue("a", VmInt(1)); }), "null session");
  EXPECT_EQ(Call("Create"), "0");
  const std::string id = Get("ID");
  EXPECT_EQ(id.size(), 36u);
  SetValue("a", VmInt(5));
  SetValue("Name", TextValue("Ann"));
  EXPECT_EQ(Value("a"), "5");
  EXPECT_EQ(Value("name"), "Ann") << "Name and name are one value";
  EXPECT_EQ(Value("none"), "");
  EXPECT_EQ(Call("CreateNewSession"), "0");
  EXPECT_NE(Get("ID"), id);
  EXPECT_EQ(Value("a"), "");
  context.End();
}

TEST_F(SessionObject, LoadingAndRemoving) {
  std::string id;
  {
    RequestContext context(folder_.path().c_str());
    Call("Create");
    id = Get("ID");
    SetValue("a", VmInt(5));
    // Ending the request is what lets the next request over the same folder load this session by
    // its ID.
    context.End();
  }
  {
    // LoadSession takes the ID as text. A malformed ID leaves the request with no session rather
    // than throwing.
    RequestContext context(folder_.path().c_str());
    EXPECT_EQ(ThrownText([&] { Call("LoadSession"); }), "missing arg");
    Call("LoadSession", "a/" + id);
    EXPECT_EQ(Get("ID"), "") << "an id holding \"/\" loads nothing";
    Call("LoadSession", id);
    EXPECT_EQ(Get("ID"), id);
    EXPECT_EQ(Value("A"), "5") << "a number comes back as its text";
    // Remove returns 0 at once, but the values stay readable. Only the third request, after End,
    // finds the ID gone.
    EXPECT_EQ(Call("Remove"), "0");
    EXPECT_EQ(Value("a"), "5") << "readable until the request ends";
    context.End();
  }
  RequestContext context(folder_.path().c_str());
  Call("LoadSession", id);
  EXPECT_EQ(Get("ID"), "") << "removed";
  context.End();
}

// The base object answers what the session does not handle. Names must match exactly, so "ID"
// works and "id" throws. ToString gives the object's address as %p prints it.
TEST_F(SessionObject, TheBaseAnswersEverythingElse) {
  RequestContext context(folder_.path().c_str());
  EXPECT_EQ(ThrownText([&] { Get("Connection"); }), "internal error,no httpdata") << "routing needs the request";
  EXPECT_EQ(ThrownText([&] { Get("id"); }), "GetProp Session.id not implement!") << "names match byte for byte";
  EXPECT_EQ(ThrownText([&] { session_->SetProp("ID", VmInt(1)); }), "SetProp Session.ID not implement!");
  EXPECT_EQ(ThrownText([&] { Call("Clear"); }), "Session.Clear() not implement!");
  EXPECT_EQ(ThrownText([&] { session_->GetCount(); }), "Session.GetCount() not implement!");
  EXPECT_EQ(ThrownText([&] { session_->Clear(); }), "Session.Clear() not implement!");
  EXPECT_EQ(ThrownText([&] { session_->Add(VmInt(1)); }), "Session.Add() not implement!");
  // The collection method Remove throws, while the script call Call("Remove") in
  // LoadingAndRemoving succeeds. The two are separate paths.
  EXPECT_EQ(ThrownText([&] { session_->Remove(VmInt(1)); }), "Session.Remove() not implement!");
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<void*>(session_.get()));
  EXPECT_EQ(Call("ToString"), address);
  EXPECT_EQ(session_->IsObject(), 1);
  EXPECT_EQ(session_->IsUserObject(), 0);
  EXPECT_EQ(session_->IsCollection(), 1);
  EXPECT_EQ(session_->IsEnumable(), 0);
  context.End();
}

// Without a base, Create throws and makes no session, so ID still reads empty afterwards.
TEST_F(SessionObject, CreateWithoutVyBaseFails) {
  Roots().base = nullptr;
  RequestContext context(folder_.path().c_str());
  EXPECT_EQ(ThrownText([&] { Call("Create"); }), "cannot create a session: vybase is not loaded");
  EXPECT_EQ(Get("ID"), "");
  context.End();
}

}  // namespace
