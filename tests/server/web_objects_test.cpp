// The script objects "webclient" and "website".
#include <gtest/gtest.h>

#include <string>

#include "common/value_conversions.h"
#include "http/socket_request.h"
#include "server/request_slot.h"
#include "server/web_objects.h"
#include "tests/common/thrown_text.h"
#include "tests/server/server_fixture.h"

namespace {

// Reads one script property by name: the out value starts null, and GetProp either fills it or
// throws, which the tests catch with ThrownText.
VmDataImpl Get(IScriptObject* object, const char* name) {
  _vm_data out = VmNull();
  object->GetProp(&out, name);
  return VmDataImpl(out);
}

class WebObjects : public testing::Test {
 protected:
  void SetUp() override {
    // Two sites: shop sets bustable to biz and plain sets none, so the tests can tell a configured
    // value from an empty one.
    root_.WriteConfig("config { server { } vd { name:shop path:" + (root_ / "shop") +
                      " files { 1:vyh } bustable:biz } vd { name:plain path:" + (root_ / "plain") +
                      " files { 1:vyh } } }");
    ASSERT_TRUE(root_.Load());
    request_.SetClient("127.0.0.9", 40123);
    // Upper case on purpose: the site test still gets shop's bustable, so the app name matches
    // whatever its case.
    request_.SetAppName("SHOP");
  }
  server_test::TestRoot root_;
  CSocketRequest request_;
  sobject<Script_WebClient> client_{new Script_WebClient};
  sobject<Script_WebSite> site_{new Script_WebSite};
};

TEST_F(WebObjects, TheClientOfTheRequest) {
  // With no RequestSlot there is no current request, so both objects throw instead of answering.
  EXPECT_EQ(ThrownText([&] { Get(client_.get(), "IP"); }), "internal error,no httpdata");
  EXPECT_EQ(ThrownText([&] { Get(site_.get(), "bustable"); }), "internal error,no httpdata");
  RequestSlot slot(&request_);
  EXPECT_EQ(std::string(ValueText(Get(client_.get(), "IP")).c_str()), "127.0.0.9");
  const VmDataImpl port = Get(client_.get(), "Port");
  EXPECT_EQ(port.type, VT_INT);
  EXPECT_EQ(port.i, 40123);
  // On webclient, property names must match in case, unlike those on website below.
  EXPECT_EQ(ThrownText([&] { Get(client_.get(), "ip"); }), "GetProp WebClient.ip not implement!");
  EXPECT_EQ(ThrownText([&] { client_->SetProp("IP", VmInt(1)); }), "SetProp WebClient.IP not implement!");
}

TEST_F(WebObjects, TheSiteOfTheRequest) {
  RequestSlot slot(&request_);
  for (const char* name : {"BusTable", "BUSTABLE", "bustable"}) {
    EXPECT_EQ(std::string(ValueText(Get(site_.get(), name)).c_str()), "biz") << name;
  }
  EXPECT_EQ(ThrownText([&] { Get(site_.get(), "Name"); }), "GetProp WebSite.Name not implement!");
  // Changing the app name while the slot lives changes the answer, so the site is looked up on
  // every read.
  request_.SetAppName("plain");
  EXPECT_EQ(std::string(ValueText(Get(site_.get(), "bustable")).c_str()), "");
  request_.SetAppName("gone");
  EXPECT_EQ(ThrownText([&] { Get(site_.get(), "bustable"); }), "no website info");
}

}  // namespace
