// The configuration tree: named bodies with text attributes and ordered child
// bodies, read from and written to one text format of braces, colons, quotes
// and "#" comments (the server's settings, session files, studio documents).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <map>
#include <vector>

#include "common/counted.h"
#include "common/counted_set.h"
#include "common/objarray.h"
#include "common/sstring.h"

class SConfig : public sobject_base {
 public:
  class SBody : public sobject_base {
   public:
    struct KeyLess {
      bool operator()(const sstring& a, const sstring& b) const { return sstring::Less(a, b); }
    };
    // Keys in CompareText order: the empty key first, then bytes as signed bytes.
    using Attributes = std::map<sstring, sstring, KeyLess>;

    SBody() = default;
    explicit SBody(const sstring& name) : name_(name) {}
    ~SBody() override;

    const sstring& GetName() const { return name_; }
    void SetName(const sstring& name) { name_ = name; }

    // The value stored under exactly that key; the null string when absent.
    sstring GetAttr(const sstring& key) const;
    // Replaces the value of a key that is already there.
    void SetAttr(const sstring& key, const sstring& value);
    const Attributes& GetAttrs() const { return attributes_; }

    int32_t GetChildCount() const { return children_.GetCount(); }
    // An empty holder for an index outside the children.
    sobject<SBody> GetChild(int32_t index) const;
    sobject<SBody> GetChildHolder(int32_t index) const { return GetChild(index); }
    // Appends with a reference of its own; an empty holder adds nothing. Nothing
    // stops a body from being added below itself: callers that link bodies from
    // outside (the script class Node) refuse such cycles with Contains.
    void AddChild(const sobject<SBody>& child);
    // True when body is this one or lies anywhere below it.
    bool Contains(const SBody* body) const;

    // "a/b/c": the first child named a, then its first child named b, and so on.
    sobject<SBody> FindPath(const sstring& path) const;

    // The body as text, without indentation.
    sstring ToText() const;
    // Appends the body's text to out.
    void ToText(sstring& out) const;
    // The body's text handed to flush in pieces of at most `piece` bytes (the last one may be
    // empty), whatever its shape: one long value is cut too. Made within the page's bound.
    void WriteText(size_t piece, const std::function<void(std::string&)>& flush) const;

   private:
    friend class SConfig;

    // Hands each child's reference to `to` and empties the children.
    void MoveChildrenTo(std::vector<SBody*>& to);
    void RemoveParent(const SBody* parent);

    Attributes attributes_;
    sobjarray<SBody> children_;
    // The bodies that hold this one, each with how many of their slots do, so Contains
    // can also search upwards; a parent leaves when it lets go of its children.
    CountedSet<const SBody> parents_;
    sstring name_;
  };

  SConfig() = default;
  ~SConfig() override = default;

  // Replaces the roots by the bodies of the text. Never fails: text that does
  // not follow the format yields what was read before the point where it stops.
  void Parse(const sstring& text);
  // The same over bytes the caller keeps while it runs. Both fail with the page's "out of
  // memory" once the page is past its bound (roots read so far stay).
  void ParseBytes(std::string_view text);
  // 0 when the last Parse read its whole text; otherwise the line (from 1) of
  // the first place where the reader gave up, so callers can refuse damaged files.
  int32_t GetStopLine() const { return stopLine_; }
  // The first root; an empty holder when there is none.
  sobject<SBody> GetRoot() const;
  int32_t GetRootCount() const { return roots_.GetCount(); }
  // The line (from 1) where the root at index starts; 0 for an index outside the roots.
  int32_t GetRootLine(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < rootLines_.size() ? rootLines_[index] : 0;
  }
  // The path lookup of SBody::FindPath, starting from the roots.
  sobject<SBody> FindPath(const sstring& path) const;

 private:
  enum class TokenKind { End, Punctuation, Quoted, Plain };
  struct Token {
    const char* start;
    int32_t length;
    TokenKind kind;
    bool Is(char c) const { return kind == TokenKind::Punctuation && *start == c; }
    // What the token stands for: a quoted one with its escapes undone.
    sstring Text() const;
  };

  Token NextToken();
  // Keeps the first place where the reader gave up.
  void StopAt(const char* where);
  void SkipBlanksAndComments();
  bool IsSeparator(char c) const;
  // Reads the entries of an opened body and of every body opened inside it.
  void ReadBody(SBody* body);
  static sobject<SBody> FindIn(const sobjarray<SBody>& bodies, const sstring& path);

  sobjarray<SBody> roots_;
  std::vector<int32_t> rootLines_;
  const char* cursor_ = nullptr;  // only meaningful while Parse runs
  const char* end_ = nullptr;
  const char* begin_ = nullptr;
  const char* stop_ = nullptr;
  int32_t stopLine_ = 0;
  sstring separators_;
};
