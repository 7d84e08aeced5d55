#include "http/request_parser.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/sstring.h"
#include "common/text_pieces.h"
#include "http/url_decode.h"
#include "platform/letter_case.h"
#include "platform/trace.h"

namespace {

constexpr char kFormType[] = "application/x-www-form-urlencoded";

// The first "\r\n" in [from, end), or null.
char* FindLineEnd(char* from, char* end) {
  for (char* p = from; end - p >= 2; ++p) {
    p = static_cast<char*>(std::memchr(p, '\r', static_cast<size_t>(end - p - 1)));
    if (p == nullptr) return nullptr;
    if (p[1] == '\n') return p;
  }
  return nullptr;
}

// The decoded value, or the value itself when it needs no decoding. The scratch texts
// are the caller's, so that one pass over many values allocates only for encoded ones.
std::string_view DecodedValue(std::string_view value, std::string& text, HttpBlock& decoded) {
  if (value.find_first_of("+%") == std::string_view::npos) return value;
  text.assign(value);
  if (!UrlDecode(text.c_str(), decoded)) return value;
  return decoded.get();
}

// A piece of "name=value" cut at its "=" signs: the name is the text before the first, the
// value the text between the first and the second (empty when there is none).
struct NameAndValue {
  std::string_view name;
  std::string_view value;
};

// "HTTP/1.x" is served; another "HTTP/<digit>.<digit>" is a version the server does not
// speak; anything else, or nothing, is malformed.
ParseOutcome CheckVersion(std::string_view version) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (version.size() != 8 || !version.starts_with("HTTP/") || !digit(version[5]) || version[6] != '.' ||
      !digit(version[7])) {
    return ParseOutcome::kFailed;
  }
  return version[5] == '1' ? ParseOutcome::kParsed : ParseOutcome::kUnsupportedVersion;
}

NameAndValue CutAtEquals(std::string_view piece) {
  const size_t first = piece.find('=');
  if (first == std::string_view::npos) return {piece, {}};
  std::string_view rest = piece.substr(first + 1);
  return {piece.substr(0, first), rest.substr(0, rest.find('='))};
}

}  // namespace

void ReportError(const HttpHooks& hooks, vyhttp_request* request, const char* text) {
  if (hooks.log != nullptr) {
    hooks.log(request, 1, text);
  } else {
    platform::TraceText(text);
  }
}

void ParseParams(const char* text, CHttpKeyValue& store) {
  if (text == nullptr) text = "";
  // Room for every piece that is not empty at once, asked of the page's bound before it is
  // made: an entry each, and texts no longer than the pieces.
  size_t pieces = 0;
  size_t separators = 0;
  const char* at = text;
  for (const char* next; (next = std::strchr(at, '&')) != nullptr; at = next + 1) {
    if (next > at) ++pieces;
    ++separators;
  }
  if (*at != 0) ++pieces;
  store.Reserve(pieces, static_cast<size_t>(at - text) + std::strlen(at) - separators);
  std::string key;
  std::string scratch;
  HttpBlock decoded;
  ForEachPiece(text, "&", [&](std::string_view piece) {
    if (piece.empty()) return;
    const NameAndValue pair = CutAtEquals(piece);
    key.assign(pair.name);
    platform::ChangeCase(key, platform::LetterCase::kLower, key.data());
    store.Put(key, DecodedValue(pair.value, scratch, decoded));
  });
}

bool ParseHeaders(CSocketRequest& request, const HttpHooks& hooks) {
  char* data = request.RequestData().GetData();
  char* end = data + request.RequestData().GetLength();
  char* line = data + request.GetHeaderStart();
  for (;;) {
    char* lineEnd = line <= end ? FindLineEnd(line, end) : nullptr;
    if (lineEnd == nullptr) {
      ReportError(hooks, &request, "error http header");
      return false;
    }
    if (lineEnd == line) {
      request.SetBodyStart(static_cast<int32_t>(lineEnd + 2 - data));
      return true;
    }
    char* colon = static_cast<char*>(std::memchr(line, ':', static_cast<size_t>(lineEnd - line)));
    if (colon == nullptr) {
      ReportError(hooks, &request, "error http header");
      return false;
    }
    *colon = 0;
    *lineEnd = 0;
    // The character after the colon is skipped whatever it is; a colon that ends the
    // line gives the empty value, never the bytes of the next line.
    const char* value = colon + 2 <= lineEnd ? colon + 2 : lineEnd;
    request.Headers().Set(line, value);
    line = lineEnd + 2;
  }
}

void ParseCookies(CSocketRequest& request) {
  const char* header = request.Headers().Get("Cookie");
  if (header == nullptr) return;
  CHttpKeyValue& cookies = request.Cookies();
  std::string scratch;
  HttpBlock decoded;
  ForEachPiece(header, ";", [&](std::string_view piece) {
    if (piece.empty()) return;
    const NameAndValue pair = CutAtEquals(piece);
    sstring name = sstring::FromView(pair.name);
    name.TrimLeftIfSpace().TrimRightIfSpace();
    sstring value = sstring::FromView(DecodedValue(pair.value, scratch, decoded));
    value.TrimLeftIfSpace().TrimRightIfSpace();
    cookies.Put(name.View(), value.View());
  });
}

ParseOutcome ParseRequest(CSocketRequest& request, const HttpHooks& hooks) {
  CSocketBuffer& bytes = request.RequestData();
  char* data = bytes.GetData();
  char* end = data + bytes.GetLength();
  char* lineEnd = data != nullptr ? FindLineEnd(data, end) : nullptr;
  // A zero byte would end the texts cut from the line early, and they would name another file.
  if (lineEnd == nullptr || std::memchr(data, 0, static_cast<size_t>(lineEnd - data)) != nullptr) {
    ReportError(hooks, &request, "bad request");
    return ParseOutcome::kFailed;
  }
  for (char* p = data; p < lineEnd; ++p) {
    if (*p == ' ') *p = 0;
  }
  *lineEnd = 0;
  request.SetHeaderStart(static_cast<int32_t>(lineEnd + 2 - data));

  request.SetMethod(data);
  char* url = data + std::strlen(data) + 1;
  if (url > lineEnd || *url == 0) {
    ReportError(hooks, &request, "error request url path");
    return ParseOutcome::kFailed;
  }
  size_t urlLength = std::strlen(url);
  // The version is the rest of the line, with the spaces in it made zero bytes.
  const char* version = url + urlLength + 1;
  const ParseOutcome versionCheck =
      CheckVersion(version <= lineEnd ? std::string_view(version, static_cast<size_t>(lineEnd - version)) : "");
  if (versionCheck != ParseOutcome::kParsed) {
    ReportError(hooks, &request, "error http version");
    return versionCheck;
  }
  if (!request.UrlBlock().CopyText(url, urlLength)) throw xexception(101);
  const char* query = "";
  if (char* mark = static_cast<char*>(std::memchr(url, '?', urlLength))) {
    *mark = 0;
    query = mark + 1;
  }
  if (!UrlDecode(url, request.PathBlock()) && !request.PathBlock().CopyText(url, std::strlen(url))) {
    throw xexception(101);
  }

  if (hooks.converter == nullptr) {
    ReportError(hooks, &request, "no file convertor");
    return ParseOutcome::kFailed;
  }
  HttpBlock& filePath = request.FilePathBlock();
  // A reused request has its block already.
  if (filePath.empty() && !filePath.Allocate(kVyhttpFilePathSize)) throw xexception(101);
  std::memset(filePath.get(), 0, kVyhttpFilePathSize);
  int32_t converted = hooks.converter(&request, request.GetPath(), filePath.get());
  filePath.get()[kVyhttpFilePathSize - 1] = 0;
  if (converted != 0) {
    ReportError(hooks, &request, "convert to file path failed.");
    return ParseOutcome::kRefused;
  }

  if (*query != 0) ParseParams(query, request.QueryParams());
  if (!ParseHeaders(request, hooks)) return ParseOutcome::kFailed;
  const char* type = request.Headers().Get("Content-Type");
  // A media type is written in any letter case.
  if (type != nullptr && platform::EqualNoCase(type, kFormType, sizeof kFormType - 1)) {
    // Parsed when a page reads them: a static file or a page that reads none needs none.
    request.SetFormBody();
  }
  ParseCookies(request);
  return ParseOutcome::kParsed;
}
