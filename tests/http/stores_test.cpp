// The request's stores: the ordered text map and the growable buffer.
#include <gtest/gtest.h>

#include <string>

#include "http/http_key_value.h"
#include "http/socket_buffer.h"
#include "http/socket_request.h"
#include "http_test_access.h"
#include "request_fixture.h"

namespace {

TEST(HttpKeyValue, KeysAreOrderedUniqueAndMatchedByteForByte) {
  CHttpKeyValue store;
  store.Set("Server", "a");
  store.Set("Content-Type", "text/html");
  store.Set("content-type", "lower");
  store.Set("", "empty key");
  store.Set("Server", "b");  // replaces, count unchanged
  ASSERT_EQ(store.GetCount(), 4);
  EXPECT_STREQ(store.GetKey(0), "");
  EXPECT_STREQ(store.GetKey(1), "Content-Type");
  EXPECT_STREQ(store.GetKey(2), "Server");
  EXPECT_STREQ(store.GetKey(3), "content-type");
  EXPECT_STREQ(store.GetValue(2), "b");
  EXPECT_EQ(store.GetKey(4), nullptr);
  EXPECT_EQ(store.GetValue(-1), nullptr);
  EXPECT_STREQ(store.Get("content-type"), "lower");
  EXPECT_EQ(store.Get("CONTENT-TYPE"), nullptr);
  // An empty name finds nothing, not even the empty key.
  EXPECT_EQ(store.Get(""), nullptr);
  EXPECT_EQ(store.Get(nullptr), nullptr);
  store.Set("Empty", "");
  EXPECT_STREQ(store.Get("Empty"), "");
  store.Remove("Server");
  store.Remove("");
  store.Remove(nullptr);
  EXPECT_EQ(store.Get("Server"), nullptr);
  EXPECT_EQ(store.GetCount(), 4);
  store.Clear();
  EXPECT_EQ(store.GetCount(), 0);
}

TEST(HttpKeyValue, BytesAboveAsciiSortFirstAsSignedBytes) {
  CHttpKeyValue store;
  store.Set("b", "1");
  store.Set("\xC4\xE3", "2");
  EXPECT_STREQ(store.GetKey(0), "\xC4\xE3");
}

TEST(SocketBuffer, ReserveAppendAndFormat) {
  sobject<CSocketBuffer> buffer(new CSocketBuffer);
  EXPECT_EQ(buffer->GetData(), nullptr);
  buffer->Append("abc", 0);
  buffer->Append(nullptr, 5);
  buffer->Append("abc", -1);
  EXPECT_EQ(buffer->GetLength(), 0);
  EXPECT_EQ(buffer->Reserve(10), 0);
  EXPECT_EQ(HttpTestAccess::Capacity(*buffer), 10 + 1024);
  EXPECT_EQ(buffer->Reserve(5000), 0);
  EXPECT_EQ(HttpTestAccess::Capacity(*buffer), 5000 + 2048);
  buffer->Append("abc", 3);
  buffer->AppendFormat("%d-%s", 42, "x");
  buffer->AppendFormat("%s", "");
  buffer->AppendFormat(nullptr);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), "abc42-x");
  // A formatted text longer than 1024 bytes is written whole.
  std::string longText(3000, 'q');
  buffer->AppendFormat("<%s>", longText.c_str());
  EXPECT_EQ(buffer->GetLength(), 7 + 3002);
  EXPECT_EQ(http_test::BytesOf(buffer.get()).substr(7), "<" + longText + ">");
  EXPECT_EQ(buffer->Reserve(0), 0);
  EXPECT_EQ(buffer->GetLength(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);
  buffer->Append("z", 1);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), "z");
}

TEST(SocketBuffer, ManySmallAppendsKeepEveryByte) {
  sobject<CSocketBuffer> buffer(new CSocketBuffer);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    buffer->Append(&c, 1);
    expected += c;
  }
  EXPECT_EQ(http_test::BytesOf(buffer.get()), expected);
  buffer->Consume(19990);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), expected.substr(19990));
}

TEST(SocketRequest, FreshRequestAndItsOperations) {
  CSocketRequest request;
  EXPECT_EQ(request.GetStatus(), 200);
  EXPECT_STREQ(request.GetMethod(), "");
  EXPECT_STREQ(request.GetPath(), "");
  EXPECT_STREQ(request.GetUrl(), "");
  EXPECT_STREQ(request.GetAppName(), "");
  EXPECT_STREQ(request.GetFilePath(), "");
  EXPECT_STREQ(request.GetClientIP(), "");
  EXPECT_EQ(request.GetReserved(), nullptr);
  EXPECT_FALSE(request.IsDropped());
  request.SetDropConnection();
  EXPECT_TRUE(request.IsDropped());
  // A long application name is kept whole, so the application lookup still finds it.
  std::string name(300, 'n');
  request.SetAppName(name.c_str());
  EXPECT_EQ(std::string(request.GetAppName()), name);
  request.SetClient("127.0.0.1", 40000);
  EXPECT_STREQ(request.GetClientIP(), "127.0.0.1");
  EXPECT_EQ(request.GetClientPort(), 40000);
  request.SetStatus(404);
  EXPECT_EQ(request.GetStatus(), 404);
  request.SetCookie("a", "1");
  request.SetCookie("a", "2");
  request.AddRemovedName("x");
  request.SetText("t");
  request.BuildResponse();
  EXPECT_EQ(http_test::BytesOf(&request.Response()),
            "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=2;path=/;httponly\r\n"
            "Set-Cookie: x=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n\r\n");
}

}  // namespace
