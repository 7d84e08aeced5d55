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

// The text being written, handed on in pieces of at most `piece` bytes, so that a body of
// any shape, one long value included, is written within the room of one piece; with SIZE_MAX
// it is handed on whole at the end.
class PieceWriter {
 public:
  PieceWriter(size_t piece, const std::function<void(std::string&)>& flush)
      : piece_(piece > 0 ? piece : 1), flush_(flush) {
    if (piece_ != SIZE_MAX) page_memory::GrowWithRoom(text_, piece_);
  }
  void Put(std::string_view bytes) {
    while (bytes.size() > piece_ - text_.size()) {
      const size_t fits = piece_ - text_.size();
      text_.append(bytes.substr(0, fits));
      bytes.remove_prefix(fits);
      Flush();
    }
    page_memory::AppendWithRoom(text_, bytes);
  }
  void Flush() {
    flush_(text_);
    text_.clear();
  }

 private:
  size_t piece_;
  const std::function<void(std::string&)>& flush_;
  std::string text_;
};

// The written form of a name, a key or a value: quoted when it is empty or holds a
// character the reader would stop at. Inside quotes "\\" is escaped where the reader would
// otherwise take it as an escape (before another backslash, a quote or the closing quote),
// so every byte string reads back (a GBK character may end in 0x5C) while a path such as
// c:\web is written as it stands. Texts end at their first zero byte, as they are read.
void PutToken(PieceWriter& out, const char* token) {
  const std::string_view text(token);
  if (text.empty()) return out.Put("\"\"");
  if (text.find_first_of("\"# \t\r\n{}:") == std::string_view::npos) return out.Put(text);
  out.Put("\"");
  size_t from = 0;
  for (size_t at = text.find_first_of("\"\\"); at != std::string_view::npos; at = text.find_first_of("\"\\", at + 1)) {
    const bool escaped = text[at] == '"' || at + 1 == text.size() || text[at + 1] == '\\' || text[at + 1] == '"';
    if (!escaped) continue;
    out.Put(text.substr(from, at - from));
    out.Put("\\");
    from = at;
  }
  out.Put(text.substr(from));
  out.Put("\"");
}

// A quoted token's escapes undone in one pass: "\\" and "\"" give their second
// character; any other backslash stands, so older files keep their meaning. The text is
// made once, at its final length: a session value may be most of a page's memory.
sstring UnescapeQuoted(std::string_view text) {
  text = text.substr(0, strnlen(text.data(), text.size()));
  const auto escapes = [](std::string_view bytes, size_t at) {
    return bytes[at] == '\\' && at + 1 < bytes.size() && (bytes[at + 1] == '\\' || bytes[at + 1] == '"');
  };
  size_t count = 0;
  for (size_t at = text.find('\\'); at != std::string_view::npos; at = text.find('\\', at + 1)) {
    if (!escapes(text, at)) continue;
    ++count;
    ++at;
  }
  if (count == 0) return sstring::FromView(text);
  return sstring::Written(text.size() - count, [&](char* to) {
    for (size_t at = 0; at < text.size(); ++at) {
      if (escapes(text, at)) ++at;
      *to++ = text[at];
    }
  });
}

void PutBodyOpening(PieceWriter& out, const SBody& body) {
  PutToken(out, body.GetName().c_str());
  out.Put("\n{\n");
  for (const auto& [key, value] : body.GetAttrs()) {
    PutToken(out, key.c_str());
    out.Put(":");
    PutToken(out, value.c_str());
    out.Put("\n");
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

void SConfig::SBody::RemoveParent(const SBody* parent) { parents_.Remove(parent); }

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
  child->parents_.Add(this);
}

bool SConfig::SBody::Contains(const SBody* body) const {
  // Searches down from this body and up from the other one link each in turn, a body's
  // children and parents taken one at a time: either search alone settles the answer, so
  // the cost is at most twice that of the smaller side however many links a body has, and
  // a long chain grown from either end stays linear to build.
  if (!body) return false;
  if (body == this) return true;
  struct Open {
    const SBody* body;
    size_t next;  // the next child (searching down) or parent (up) to take
  };
  std::vector<Open> below{{this, 0}}, above{{body, 0}};
  std::unordered_set<const SBody*> seenBelow{this}, seenAbove{body};
  while (!below.empty() && !above.empty()) {
    Open& down = below.back();
    if (down.next == static_cast<size_t>(down.body->children_.GetCount())) {
      below.pop_back();
    } else if (const SBody* child = down.body->children_[static_cast<int32_t>(down.next++)]) {
      if (child == body) return true;
      if (seenBelow.insert(child).second) below.push_back({child, 0});
    }
    Open& up = above.back();
    if (up.next == up.body->parents_.size()) {
      above.pop_back();
    } else {
      const SBody* parent = up.body->parents_[up.next++].item;
      if (parent == this) return true;
      if (seenAbove.insert(parent).second) above.push_back({parent, 0});
    }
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

void SConfig::SBody::WriteText(size_t piece, const std::function<void(std::string&)>& flush) const {
  struct Open {
    const SBody* body;
    int32_t next;  // index of the next child to write
  };
  PieceWriter out(piece, flush);
  std::vector<Open> open{{this, 0}};
  PutBodyOpening(out, *this);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.body->children_.GetCount()) {
      out.Put("}\n");
      open.pop_back();
      continue;
    }
    const SBody* child = top.body->children_[top.next++];
    if (!child) continue;
    PutBodyOpening(out, *child);
    open.push_back({child, 0});
  }
  out.Flush();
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
  rootLines_.clear();
  separators_ = "# \t\r\n{}:\"";
  cursor_ = begin_ = text.data();
  end_ = cursor_ + text.size();
  stop_ = nullptr;
  // Lines are counted from one root to the next, so the count stays linear in the text.
  const char* counted = begin_;
  int32_t line = 1;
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
    line += static_cast<int32_t>(std::count(counted, name.start, '\n'));
    counted = name.start;
    rootLines_.push_back(line);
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
  return kind == TokenKind::Quoted ? UnescapeQuoted(std::string_view(start, static_cast<size_t>(length)))
                                   : sstring::Left(start, length);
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
