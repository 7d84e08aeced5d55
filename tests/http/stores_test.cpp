// The request's stores: the ordered text map and the growable buffer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "http/http_key_value.h"
#include "http/request_parser.h"
#include "http/socket_buffer.h"
#include "http/socket_request.h"
#include "http_test_access.h"
#include "request_fixture.h"

namespace {

// The default store compares keys byte for byte, so "Content-Type" and "content-type" are two
// keys. They sort by byte value: the empty key comes first, then capitals (0x43) before lower case
// (0x63). Five Sets with one repeated name leave four entries, and any index outside 0..count-1
// reads as null.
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
  // Get matches exactly in this store, so the all-capitals spelling finds nothing.
  EXPECT_EQ(store.Get("CONTENT-TYPE"), nullptr);
  // An empty name finds nothing, not even the empty key.
  EXPECT_EQ(store.Get(""), nullptr);
  // A null name is answered with null, the same as a name that is absent.
  EXPECT_EQ(store.Get(nullptr), nullptr);
  // An empty value is kept and reads back as "", unlike a missing key, which reads as null.
  store.Set("Empty", "");
  EXPECT_STREQ(store.Get("Empty"), "");
  // The count goes from 4 to 5 with "Empty" and back to 4 once "Server" is gone. So Remove("")
  // leaves the empty key in place, and a null name removes nothing.
  store.Remove("Server");
  store.Remove("");
  store.Remove(nullptr);
  EXPECT_EQ(store.Get("Server"), nullptr);
  EXPECT_EQ(store.GetCount(), 4);
  // Clear empties the store but leaves it usable: the next Set starts again at a count of 1.
  store.Clear();
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(store.Get("Empty"), nullptr);
  store.Set("Again", "after clearing");
  ASSERT_EQ(store.GetCount(), 1);
  EXPECT_STREQ(store.Get("Again"), "after clearing");
}

// Keys compare as signed chars, so the byte 0xC4 counts as -60 and sorts before 'b' (98).
TEST(HttpKeyValue, BytesAboveAsciiSortFirstAsSignedBytes) {
  CHttpKeyValue store;
  store.Set("b", "1");
  store.Set("\xC4\xE3", "2");
  EXPECT_STREQ(store.GetKey(0), "\xC4\xE3");
}

// Header names: one key whatever the case of its letters, the later name and value standing.
TEST(HttpKeyValue, HeaderNamesAreOneKeyInAnyCase) {
  // With kIgnored, names fold case for comparison but keep the spelling last written.
  // "CONTENT-TYPE" replaces both the name and the value of "content-type" and stays in its place,
  // between "Accept" and "User-Agent".
  CHttpKeyValue store(CHttpKeyValue::KeyCase::kIgnored);
  store.Set("User-Agent", "Probe/1");
  store.Set("content-type", "text/html");
  store.Set("Accept", "*/*");
  store.Set("CONTENT-TYPE", "Text/HTML");
  ASSERT_EQ(store.GetCount(), 3);
  EXPECT_STREQ(store.GetKey(0), "Accept");
  EXPECT_STREQ(store.GetKey(1), "CONTENT-TYPE");
  EXPECT_STREQ(store.GetKey(2), "User-Agent");
  for (const char* name : {"content-type", "Content-Type", "CONTENT-TYPE", "cOnTeNt-TyPe"}) {
    EXPECT_STREQ(store.Get(name), "Text/HTML") << name;
  }
  // Folding case still needs the whole name to match, so a shorter or a longer name is another
  // key.
  EXPECT_EQ(store.Get("content-typ"), nullptr);
  EXPECT_EQ(store.Get("content-types"), nullptr);
  // Remove folds case too, so a mixed spelling removes "User-Agent" and the count drops from 3 to
  // 2.
  store.Remove("user-AGENT");
  EXPECT_EQ(store.Get("User-Agent"), nullptr);
  EXPECT_EQ(store.GetCount(), 2);
}

// Keys in every order, repeated, with reads and removals between the writes: the store must
// read as an ordered map in which the last write of a key wins. In a store of names in any
// case, every other write spells the name in capitals, which byte order would sort apart.
TEST(HttpKeyValue, ManyKeysInAnyOrderReadAsAnOrderedMap) {
  struct Order {
    const char* name;
    int (*key)(int i, int n);
  };
  // Each order maps step i to a key number in 0..n-1. "shuffled" multiplies by 7919, which is odd
  // and does not end in 0 or 5, so it shares no factor with 1000 and still writes each key once.
  // "repeating" only reaches keys 0..96 and writes each about ten times, so most of its writes
  // replace an entry.
  const Order orders[] = {
      {"ascending", [](int i, int) { return i; }},
      {"descending", [](int i, int n) { return n - 1 - i; }},
      {"shuffled", [](int i, int n) { return static_cast<int>((i * 7919L) % n); }},
      {"repeating", [](int i, int) { return (i * 31) % 97; }},
  };
  const int n = 1000;
  for (const auto keys : {CHttpKeyValue::KeyCase::kExact, CHttpKeyValue::KeyCase::kIgnored}) {
    const bool anyCase = keys == CHttpKeyValue::KeyCase::kIgnored;
    for (const Order& order : orders) {
      SCOPED_TRACE(std::string(order.name) + (anyCase ? ", any case" : ""));
      CHttpKeyValue store(keys);
      // The key as the store compares it -> the name last written and its value.
      std::map<std::string, std::pair<std::string, std::string>> model;
      for (int i = 0; i < n; ++i) {
        // folded is always the lower-case "k<number>" that the model keys on and that Get looks
        // up. In the any-case store, odd steps write "K<number>" instead, which byte order would
        // place before every "k" name; for example, step 1 in ascending order writes "K1".
        const std::string folded = "k" + std::to_string(order.key(i, n));
        const std::string name = anyCase && i % 2 == 1 ? "K" + folded.substr(1) : folded;
        const std::string value = std::to_string(i);
        store.Set(name.c_str(), value.c_str());
        // The model keeps the spelling written last, so the expected GetKey follows the latest
        // write of each key.
        model[folded] = {name, value};
        if (i % 150 == 0) {
          EXPECT_STREQ(store.Get(folded.c_str()), value.c_str());
        }
        // At steps 0, 333, 666 and 999 the key just written is removed through its written
        // spelling; later steps may write it again.
        if (i % 333 == 0) {
          store.Remove(name.c_str());
          model.erase(folded);
        }
      }
      // The store must hold as many entries as the model, in the model's order of folded names.
      // Each index must show the spelling and value written last, and each folded name must still
      // find its value.
      ASSERT_EQ(store.GetCount(), static_cast<int32_t>(model.size()));
      int32_t index = 0;
      for (const auto& [folded, entry] : model) {
        EXPECT_EQ(store.GetKey(index), entry.first);
        EXPECT_EQ(store.GetValue(index), entry.second);
        EXPECT_STREQ(store.Get(folded.c_str()), entry.second.c_str());
        ++index;
      }
    }
  }
}

// Texts handed out by Get stay readable after their entry is replaced or removed; first is held
// across the rewrite of "a" and the removal of "b".
TEST(HttpKeyValue, TextsHandedOutOutliveTheirEntry) {
  CHttpKeyValue store;
  store.Set("a", "first");
  const char* first = store.Get("a");
  // Set must also take a value that points into the store's own text.
  store.Set("b", first);  // a value that is the store's own text
  store.Set("a", "second");
  store.Remove("b");
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(store.Get("a"), "second");
  // Put gets 9-byte views with an embedded zero byte; the stored key and value end at that byte,
  // so "k" finds "v".
  store.Put(std::string_view("k\0ignored", 9), std::string_view("v\0ignored", 9));
  EXPECT_STREQ(store.Get("k"), "v") << "a text ends at its first zero byte";
}

// A new buffer has no data, and appends with zero or negative length or with null data add
// nothing. Reserve returns 0 and grows capacity beyond the size asked: 1024 more after 10, 2048
// more after 5000.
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
  // An empty text and a null format add nothing, so "abc" and "42-x" make 7 bytes.
  buffer->AppendFormat(nullptr);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), "abc42-x");
  // A formatted text longer than 1024 bytes is written whole.
  std::string longText(3000, 'q');
  buffer->AppendFormat("<%s>", longText.c_str());
  // The 7 earlier bytes plus 3000 'q's and two angle brackets make 3009.
  EXPECT_EQ(buffer->GetLength(), 7 + 3002);
  EXPECT_EQ(http_test::BytesOf(buffer.get()).substr(7), "<" + longText + ">");
  // Reserve(0) drops the data: length 0 and GetData null. The buffer still takes appends
  // afterwards.
  EXPECT_EQ(buffer->Reserve(0), 0);
  EXPECT_EQ(buffer->GetLength(), 0);
  EXPECT_EQ(buffer->GetData(), nullptr);
  buffer->Append("z", 1);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), "z");
}

// 20000 one-byte appends pass through many growths, and every byte must survive each one.
TEST(SocketBuffer, ManySmallAppendsKeepEveryByte) {
  sobject<CSocketBuffer> buffer(new CSocketBuffer);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    char c = static_cast<char>('a' + i % 26);
    buffer->Append(&c, 1);
    expected += c;
  }
  EXPECT_EQ(http_test::BytesOf(buffer.get()), expected);
  // Consume drops the first 19990 bytes, leaving the last ten in order.
  buffer->Consume(19990);
  EXPECT_EQ(http_test::BytesOf(buffer.get()), expected.substr(19990));
}

// A new request has status 200, empty texts rather than nulls, no reserved pointer, and is not
// dropped.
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
  // A 300-byte name is read back whole.
  request.SetAppName(name.c_str());
  EXPECT_EQ(std::string(request.GetAppName()), name);
  request.SetClient("127.0.0.1", 40000);
  EXPECT_STREQ(request.GetClientIP(), "127.0.0.1");
  EXPECT_EQ(request.GetClientPort(), 40000);
  request.SetStatus(404);
  EXPECT_EQ(request.GetStatus(), 404);
  // The second SetCookie for "a" replaces the first, so one Set-Cookie line carries a=2.
  // AddRemovedName yields a line with an empty value, max-age=0 and an expiry at the epoch.
  request.SetCookie("a", "1");
  request.SetCookie("a", "2");
  request.AddRemovedName("x");
  request.SetText("t");
  // The status line is built from the status set last, 404, with its reason phrase.
  request.BuildResponse();
  EXPECT_EQ(http_test::BytesOf(&request.Response()),
            "HTTP/1.1 404 Not Found\r\nSet-Cookie: a=2;path=/;httponly\r\n"
            "Set-Cookie: x=;path=/;httponly;max-age=0;expires=Thu, 01 Jan 1970 00:00:00 GMT\r\n\r\n");
}

// Everything a handler or the sender reads of a request, as one text.
std::string Visible(CSocketRequest& request) {
  // Joins every getter into one text: flags as 0 or 1, each of the five key-value stores on its
  // own line as key=value; pairs, then the request, body and response bytes. Two requests give
  // equal texts only when all of these read the same.
  std::string text = std::string(request.GetMethod()) + "|" + request.GetUrl() + "|" + request.GetPath() + "|" +
                     request.GetFilePath() + "|" + request.GetAppName() + "|" + request.GetClientIP() + ":" +
                     std::to_string(request.GetClientPort()) + "|" + std::to_string(request.GetStatus()) + "|" +
                     std::to_string(request.IsDropped()) + std::to_string(request.ClosesAfter()) +
                     std::to_string(request.IsParsed()) + std::to_string(request.HasBody()) + "|" +
                     std::to_string(request.GetHeaderStart()) + "," + std::to_string(request.GetBodyStart()) + "|" +
                     std::to_string(request.BodyFile() != nullptr) + std::to_string(request.BodyFileLength());
  for (vyhttp_key_value* store : {request.GetHeaders(), request.GetQueryParams(), request.GetFormParams(),
                                  request.GetCookies(), request.GetResponseHeaders()}) {
    text += "\n";
    for (int32_t i = 0; i < store->GetCount(); ++i) text += std::string(store->GetKey(i)) + "=" + store->GetValue(i) + ";";
  }
  return text + "\n" + http_test::BytesOf(&request.RequestData()) + "\n" + http_test::BytesOf(request.GetBody()) +
         "\n" + http_test::BytesOf(&request.Response());
}

// A request reused for the next one must carry nothing of the one before: it reads as a new
// request, and answers the next request byte for byte as a new one does.
TEST(SocketRequest, RecycledRequestReadsAndAnswersAsANewOne) {
  const HttpHooks hooks = http_test::RecordingHooks();
  auto used = http_test::MakeRequest(
      "POST /a%20b/page.vyh?x=1&y=%41 HTTP/1.1\r\nHost: one\r\nCookie: s=1; t=2\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nf=v&g=w");
  used->SetIds(3, 9);
  used->SetClient("10.1.2.3", 5000);
  used->SetHasBody(true);
  // Every part of the request is filled before Recycle, so each part has something to clear: ids,
  // client, parsed query, form and cookies, status, cookie lists, response headers, a body over
  // 20000 bytes, both connection flags and a built response.
  ASSERT_EQ(ParseRequest(*used, hooks), ParseOutcome::kParsed);
  used->SetParsed();
  used->SetAppName("APP");
  used->SetStatus(404);
  used->SetCookie("c", "1");
  used->AddRemovedName("old");
  used->SetText("text");
  used->GetResponseHeaders()->Set("X-Used", "yes");
  used->GetBody()->Append("body", 4);
  const std::string large(20000, 'b');
  used->GetBody()->Append(large.data(), static_cast<int32_t>(large.size()));
  used->SetDropConnection();
  used->SetCloseAfter();
  used->BuildResponse();
  ASSERT_TRUE(used->Recycle());
  // A kept request holds small blocks only.
  EXPECT_GT(HttpTestAccess::Capacity(used->RequestData()), 0);
  // The body's room of over 20000 bytes is not kept: its capacity reads 0.
  EXPECT_EQ(HttpTestAccess::Capacity(*static_cast<CSocketBuffer*>(used->GetBody())), 0);

  CSocketRequest fresh;
  // Straight after Recycle, every getter of the used request must read as it does on a new one.
  EXPECT_EQ(Visible(*used), Visible(fresh));
  const std::string next = "GET /c.html?q=%42 HTTP/1.1\r\nHost: two\r\n\r\n";
  // Both requests then parse the same request and build the same answer, and Visible compares them
  // byte for byte.
  for (CSocketRequest* request : {used.get(), &fresh}) {
    request->RequestData().Append(next.data(), static_cast<int32_t>(next.size()));
    ASSERT_EQ(ParseRequest(*request, hooks), ParseOutcome::kParsed);
    request->GetResponseHeaders()->Set("Content-Length", "2");
    request->GetBody()->Append("ok", 2);
    request->BuildResponse();
  }
  EXPECT_EQ(Visible(*used), Visible(fresh));

  // A buffer someone else still holds is never handed to the next request.
  sobject<vyhttp_buffer> held(used->GetBody());
  // A second reference to the body makes Recycle return false, and the held buffer keeps the "ok"
  // of the last answer.
  EXPECT_FALSE(used->Recycle());
  EXPECT_EQ(http_test::BytesOf(held.get()), "ok");
}

}  // namespace
