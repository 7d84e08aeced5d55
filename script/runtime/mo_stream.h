// The byte stream of a compiled image: little-endian int32s, masked texts, nodes
// by metatype, value blocks and the closing MD5 digest. Every read is checked
// against the input, so a damaged or hostile image fails instead of misreading.
#pragma once

#include <cstdint>
#include <memory>

#include "common/sstring.h"
#include "script/runtime/inline_list.h"
#include "script/runtime/meta_object.h"

class CMetaModule;

class mo_stream {
 public:
  // Every text byte of an image is combined with this; images move only between
  // builds that agree on it.
  static constexpr uint8_t kStringMask = 0xA5;
  static constexpr int32_t kDigestSize = 16;
  static constexpr int32_t kBlockSize = 16;
  // Deeper trees are neither written nor read: the reader and the writer recurse
  // once per level, and a hostile image must not exhaust the stack.
  static constexpr int32_t kMaxDepth = 2000;

  // A stream over an image of length bytes, the digest included.
  static mo_stream OverInput(const uint8_t* bytes, int32_t length);
  // A stream that writes into a buffer of capacity bytes; with no buffer it only counts.
  static mo_stream OverBuffer(uint8_t* buffer, int32_t capacity);

  virtual ~mo_stream() = default;

  virtual int32_t ReadInt();
  virtual void WriteInt(int32_t value);
  // An absent string for an empty text.
  virtual sstring ReadString();
  virtual void WriteString(const sstring& text);
  // Null for metatype 0; a module only as the leading object.
  virtual std::unique_ptr<CMetaObject> ReadObject();
  virtual void WriteObject(const CMetaObject* node);
  // A literal's value record, its payload read by its type code: never a pointer.
  virtual _vm_data ReadBlock();
  virtual void WriteBlock(const _vm_data& value);
  virtual void WriteDigest();
  // 1 when the last 16 bytes are the MD5 of everything before them; the cursor stays.
  virtual int32_t VerifyDigest() const;
  // Once the digest is checked, reads stop where it begins: an image whose fields run
  // into its digest is malformed.
  void StopReadsAtDigest();

  // Bytes read or written (or counted) so far.
  int32_t GetPosition() const { return static_cast<int32_t>(position_); }
  // Set once the leading module has read its header; names resolve through it.
  CMetaModule* GetModule() const { return module_; }
  void SetModule(CMetaModule* module) { module_ = module; }

  // A list count: 0 for a count of 0 or less. A count that the bytes left could
  // not hold (every entry takes 4 bytes at least) fails at once, before any entry.
  int32_t ReadCount();
  // A string index: -1, or an entry of the module's string table.
  int32_t ReadName();

  // A child of class Node; an object of another class is dropped and the field stays absent.
  template <class Node>
  std::unique_ptr<Node> ReadChild();
  // The same for a field that running the node relies on: absent fails the load.
  template <class Node>
  std::unique_ptr<Node> ReadRequired();
  // A mistyped entry stays in its place as an absent one.
  template <class Node>
  void ReadList(OwnedNodeList<Node>& list);
  // Entries go into the map under their own names; absent and mistyped ones are skipped
  // and a later entry of a name replaces the earlier one.
  template <class Node, class Map>
  void ReadMap(Map& map);

  template <class Node>
  void WriteList(const OwnedNodeList<Node>& list);
  template <class Map>
  void WriteMap(const Map& map);

  [[noreturn]] static void FailMissingChild();

 private:
  mo_stream(const uint8_t* input, uint8_t* output, int32_t length)
      : input_(input), output_(output), length_(length), readEnd_(length) {}

  // Fails with the message when fewer than size bytes are left to read.
  const uint8_t* Take(int64_t size, const char* message);
  // Where the next size bytes go; null while counting.
  uint8_t* Place(int64_t size);
  const sstring& NameText(int32_t index) const;

  // Counts the levels of nodes being read or written.
  class Nesting {
   public:
    explicit Nesting(mo_stream& stream);
    ~Nesting() { --stream_.depth_; }
    Nesting(const Nesting&) = delete;
    Nesting& operator=(const Nesting&) = delete;

   private:
    mo_stream& stream_;
  };

  CMetaModule* module_ = nullptr;
  const uint8_t* input_;
  uint8_t* output_;
  int32_t length_;
  int32_t readEnd_;
  int64_t position_ = 0;
  int32_t depth_ = 0;
};

template <class Node>
std::unique_ptr<Node> mo_stream::ReadChild() {
  std::unique_ptr<CMetaObject> object = ReadObject();
  auto* typed = dynamic_cast<Node*>(object.get());
  if (!typed) return nullptr;
  object.release();
  return std::unique_ptr<Node>(typed);
}

template <class Node>
std::unique_ptr<Node> mo_stream::ReadRequired() {
  std::unique_ptr<Node> child = ReadChild<Node>();
  if (!child) FailMissingChild();
  return child;
}

template <class Node>
void mo_stream::ReadList(OwnedNodeList<Node>& list) {
  const int32_t count = ReadCount();
  list.Reserve(count);
  for (int32_t i = 0; i < count; ++i) list.Append(ReadChild<Node>().release());
}

template <class Node, class Map>
void mo_stream::ReadMap(Map& map) {
  const int32_t count = ReadCount();
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<Node> entry = ReadChild<Node>();
    if (!entry) continue;
    const sstring& name = NameText(entry->GetName());
    map[name] = std::move(entry);
  }
}

template <class Node>
void mo_stream::WriteList(const OwnedNodeList<Node>& list) {
  WriteInt(list.GetCount());
  for (const Node* node : list) WriteObject(node);
}

template <class Map>
void mo_stream::WriteMap(const Map& map) {
  WriteInt(static_cast<int32_t>(map.size()));
  for (const auto& entry : map) WriteObject(entry.second.get());
}
