// Reader, writer and path lookup of the configuration tree. Reading, writing
// and releasing walk the tree with explicit stacks, so that a deeply nested
// text cannot exhaust the thread's stack.
#include "common/sconfig.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/page_memory.h"

namespace {

using SBody = SConfig::SBody;

// The written form of a name, a key or a value: quoted when it is empty or holds a
// character the reader would stop at. Inside quotes "\\" is escaped where the reader would
// otherwise take it as an escape (before another backslash, a quote or the closing quote),
// so every byte string reads back (a GBK character may end in 0x5C) while a path such as
// c:\web is written as it stands.
void AppendToken(std::string& out, const char* text) {
  if (!*text) {
    page_memory::AppendWithRoom(out, "\"\"");
    return;
  }
  if (std::strchr(text, '"') || std::strpbrk(text, "# \t\r\n{}:")) {
    page_memory::AppendWithRoom(out, "\"");
    for (const char* p = text; *p; ++p) {
      if (*p == '"' || (*p == '\\' && (p[1] == '\\' || p[1] == '"' || !p[1]))) page_memory::AppendWithRoom(out, "\\");
      page_memory::AppendWithRoom(out, std::string_view(p, 1));
    }
    page_memory::AppendWithRoom(out, "\"");
    return;
  }
  page_memory::AppendWithRoom(out, text);
}

// A quoted token's escapes undone in one pass: "\\" and "\"" give their second
// character; any other backslash stands, so older files keep their meaning.
sstring UnescapeQuoted(const sstring& text) {
  std::string out;
  const char* p = text.c_str();
  const char* end = p + text.GetLength();
  while (p < end) {
    if (*p == '\\' && p + 1 < end && (p[1] == '\\' || p[1] == '"')) ++p;
    out += *p++;
  }
  return sstring(out.c_str());
}

void AppendBodyOpening(std::string& out, const SBody& body) {
  AppendToken(out, body.GetName().c_str());
  page_memory::AppendWithRoom(out, "\n{\n");
  for (const auto& [key, value] : body.GetAttrs()) {
    AppendToken(out, key.c_str());
    page_memory::AppendWithRoom(out, ":");
    AppendToken(out, value.c_str());
    page_memory::AppendWithRoom(out, "\n");
  }
}

}  // namespace

// ---- SBody ----

SConfig::SBody::~SBody() {
  // A body held only by its parent goes with it; take its children first so
  // that no destructor runs inside another.
  std::vector<SBody*> pending;
  MoveChildrenTo(pending);
  while (!pending.empty()) {
    SBody* body = pending.back();
    pending.pop_back();
    if (body->RefCount() == 1) body->MoveChildrenTo(pending);
    body->Release();
  }
}

void SConfig::SBody::MoveChildrenTo(std::vector<SBody*>& to) {
  for (SBody* child : children_) {
    if (!child) continue;
    child->RemoveParent(this);
    child->AddRef();
    to.push_back(child);
  }
  children_.Clear();
}

void SConfig::SBody::RemoveParent(const SBody* parent) {
  // The latest slots are the likeliest to go first.
  for (auto it = parents_.rbegin(); it != parents_.rend(); ++it) {
    if (*it != parent) continue;
    *it = parents_.back();
    parents_.pop_back();
    return;
  }
}

sstring SConfig::SBody::GetAttr(const sstring& key) const {
  auto it = attributes_.find(key);
  return it == attributes_.end() ? sstring() : it->second;
}

void SConfig::SBody::SetAttr(const sstring& key, const sstring& value) { attributes_[key] = value; }

sobject<SConfig::SBody> SConfig::SBody::GetChild(int32_t index) const {
  if (index < 0 || index >= children_.GetCount()) return {};
  return children_[index];
}

void SConfig::SBody::AddChild(const sobject<SBody>& child) {
  if (child.empty()) return;
  children_.Append(child.get());
  child->parents_.push_back(this);
}

bool SConfig::SBody::Contains(const SBody* body) const {
  // Searches down from this body and up from the other one step each in turn:
  // either search alone settles the answer, so the cost is that of the smaller
  // side, and a long chain grown from either end stays linear to build.
  std::vector<const SBody*> below{this}, above{body};
  std::unordered_set<const SBody*> seen_below, seen_above;
  while (!below.empty() && !above.empty()) {
    const SBody* down = below.back();
    below.pop_back();
    if (down == body) return true;
    if (seen_below.insert(down).second) {
      for (const SBody* child : down->children_) {
        if (child) below.push_back(child);
      }
    }
    const SBody* up = above.back();
    above.pop_back();
    if (up == this) return true;
    if (seen_above.insert(up).second) above.insert(above.end(), up->parents_.begin(), up->parents_.end());
  }
  return false;
}

sobject<SConfig::SBody> SConfig::SBody::FindPath(const sstring& path) const {
  return FindIn(children_, path);
}

sstring SConfig::SBody::ToText() const {
  sstring text;
  ToText(text);
  return text;
}

void SConfig::SBody::ToText(sstring& out) const {
  WriteText(SIZE_MAX, [&out](std::string& text) { out = sstring::ConcatViews(out.View(), text); });
}

void SConfig::SBody::WriteText(size_t flushAt, const std::function<void(std::string&)>& flush) const {
  struct Open {
    const SBody* body;
    int32_t next;  // index of the next child to write
  };
  std::string text;
  std::vector<Open> open{{this, 0}};
  AppendBodyOpening(text, *this);
  while (!open.empty()) {
    if (text.size() > flushAt) {
      flush(text);
      text.clear();
    }
    Open& top = open.back();
    if (top.next == top.body->children_.GetCount()) {
      page_memory::AppendWithRoom(text, "}\n");
      open.pop_back();
      continue;
    }
    const SBody* child = top.body->children_[top.next++];
    if (!child) continue;
    AppendBodyOpening(text, *child);
    open.push_back({child, 0});
  }
  flush(text);
}

// ---- SConfig ----

sobject<SConfig::SBody> SConfig::GetRoot() const {
  if (roots_.GetCount() == 0) return {};
  return roots_[0];
}

sobject<SConfig::SBody> SConfig::FindPath(const sstring& path) const { return FindIn(roots_, path); }

sobject<SConfig::SBody> SConfig::FindIn(const sobjarray<SBody>& bodies, const sstring& path) {
  const sobjarray<SBody>* list = &bodies;
  sstring rest = path;
  for (;;) {
    // A "/" splits only when something stands before it: "/vd" is one name.
    int slash = rest.Find("/", 0);
    sstring head = slash > 0 ? sstring::Left(rest.c_str(), slash) : rest;
    sstring tail = slash > 0 ? sstring(rest.c_str() + slash + 1) : sstring();
    SBody* found = nullptr;
    for (SBody* body : *list) {
      if (body && CompareText(body->name_.c_str(), head.c_str()) == 0) {
        found = body;
        break;
      }
    }
    // Later bodies of the same name are not tried when the rest is not found.
    if (!found || tail.empty()) return found;
    list = &found->children_;
    rest = tail;
  }
}

void SConfig::Parse(const sstring& text) { ParseBytes(text.View()); }

void SConfig::ParseBytes(std::string_view text) {
  roots_.Clear();
  separators_ = "# \t\r\n{}:\"";
  cursor_ = begin_ = text.data();
  end_ = cursor_ + text.size();
  stop_ = nullptr;
  for (;;) {
    Token name = NextToken();
    if (name.kind == TokenKind::End) break;
    // "" is a name like any other: the writer gives a body without a name that form.
    Token open = NextToken();
    if (!open.Is('{')) {
      StopAt(name.start);
      break;
    }
    SBody* root = new SBody(name.Text());
    roots_.Append(root);
    ReadBody(root);
  }
  stopLine_ = stop_ ? 1 + static_cast<int32_t>(std::count(begin_, stop_, '\n')) : 0;
  cursor_ = end_ = begin_ = stop_ = nullptr;
}

void SConfig::StopAt(const char* where) {
  if (!stop_) stop_ = where;
}

void SConfig::ReadBody(SBody* body) {
  // Bodies stay alive while read: each is owned by its parent or the roots.
  std::vector<SBody*> open{body};
  while (!open.empty()) {
    // A text read for a page (a session, a node's text) stops at the page's bound.
    page_memory::StopIfPassed();
    SBody* current = open.back();
    Token key = NextToken();
    if (key.Is('}')) {
      open.pop_back();
      continue;
    }
    Token mark = NextToken();
    if (mark.Is(':')) {
      current->SetAttr(key.Text(), NextToken().Text());
    } else if (mark.Is('{')) {
      sobject<SBody> child(new SBody(key.Text()));
      current->AddChild(child);
      open.push_back(child.get());
    } else {
      // Anything else ends this body; the token is lost.
      StopAt(key.start);
      open.pop_back();
    }
  }
}

sstring SConfig::Token::Text() const {
  const sstring text = sstring::Left(start, length);
  return kind == TokenKind::Quoted ? UnescapeQuoted(text) : text;
}

bool SConfig::IsSeparator(char c) const {
  return std::memchr(separators_.c_str(), c, static_cast<size_t>(separators_.GetLength())) != nullptr;
}

void SConfig::SkipBlanksAndComments() {
  while (cursor_ < end_) {
    char c = *cursor_;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++cursor_;
    } else if (c == '#') {
      while (cursor_ < end_ && *cursor_ != '\n') ++cursor_;
    } else {
      return;
    }
  }
}

SConfig::Token SConfig::NextToken() {
  SkipBlanksAndComments();
  if (cursor_ >= end_) return {end_, 0, TokenKind::End};
  const char* start = cursor_;
  char c = *cursor_;
  if (c == '{' || c == '}' || c == ':') {
    ++cursor_;
    return {start, 1, TokenKind::Punctuation};
  }
  if (c == '"') {
    start = ++cursor_;
    // A quote closes the token unless an odd run of backslashes escapes it.
    int32_t backslashes = 0;
    while (cursor_ < end_ && !(*cursor_ == '"' && backslashes % 2 == 0)) {
      backslashes = *cursor_ == '\\' ? backslashes + 1 : 0;
      ++cursor_;
    }
    Token quoted{start, static_cast<int32_t>(cursor_ - start), TokenKind::Quoted};
    if (cursor_ < end_) ++cursor_;  // the closing quote
    return quoted;
  }
  while (cursor_ < end_ && !IsSeparator(*cursor_)) ++cursor_;
  return {start, static_cast<int32_t>(cursor_ - start), TokenKind::Plain};
}
