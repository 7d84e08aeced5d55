// The compiled-image stream. All loads and stores of numbers go through the
// little-endian helpers below, so the image does not depend on the machine.
#include "script/runtime/mo_stream.h"

#include <cstring>
#include <limits>

#include "common/script_exception.h"
#include "script/runtime/md5.h"
#include "script/runtime/meta_module.h"

namespace {

// The unserial messages fail a load; the serial ones fail a write or a counting pass alike.
constexpr const char* kLengthError = "unserial error,length error";
constexpr const char* kDataLengthError = "unserial error,data length error";
constexpr const char* kWrongMetatype = "unserial error,wrong metatype";
constexpr const char* kWrongStringIndex = "unserial error,wrong string index";
constexpr const char* kWrongValue = "unserial error,wrong value type";
constexpr const char* kMissingChild = "unserial error,missing child";
constexpr const char* kReadTooDeep = "unserial error,too deep";
constexpr const char* kBufferTooSmall = "serial error,buffer too small";
constexpr const char* kImageTooLarge = "serial error,image too large";
constexpr const char* kWriteTooDeep = "serial error,too deep";
constexpr const char* kNotStorable = "serial error,literal not storable";

// this and super are object literals whose payload is a code, not a pointer.
constexpr uint64_t kLastObjectCode = 2;

// Puts the lowest byte first, so the bytes 01 00 00 00 give 1 whatever the host's byte order.
uint32_t LoadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The low word comes first, in the same order StoreU64 writes it.
uint64_t LoadU64(const uint8_t* p) { return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32; }

void StoreU32(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreU64(uint64_t v, uint8_t* p) {
  StoreU32(static_cast<uint32_t>(v), p);
  StoreU32(static_cast<uint32_t>(v >> 32), p + 4);
}

// The payload bytes that carry meaning for the type, the rest zero; fails for
// values a reader would refuse, so that everything written loads again.
uint64_t PayloadOf(const _vm_data& value) {
  // Only the bytes ValueOf reads back carry the value: a char keeps its low byte (-1 gives 0xFF)
  // and an int its 32 bits zero-extended (-1 gives 0xFFFFFFFF), leaving the rest zero.
  switch (value.type) {
    case VT_NONE:
      return 0;
    case VT_CHAR:
      return static_cast<uint8_t>(value.c);
    case VT_BOOL:
      return VmBoolOf(value) ? 1 : 0;
    case VT_INT:
      return static_cast<uint32_t>(value.i);
    case VT_LONG:
      return static_cast<uint64_t>(value.l);
    // memcpy moves the double's bit pattern unchanged without breaking aliasing rules.
    case VT_DOUBLE: {
      uint64_t bits;
      std::memcpy(&bits, &value.d, sizeof bits);
      return bits;
    }
    case VT_OBJECT: {
      // Bytes 4 to 7 are unused; a code beyond super would be a pointer.
      uint64_t code = value.raw & 0xFFFFFFFF;
      if (code <= kLastObjectCode) return code;
      break;
    }
  }
  // Reached for an object code above kLastObjectCode and for any type code the switch does not
  // list.
  ThrowError(kNotStorable);
}

// Reverses PayloadOf: bytes beyond the type's width are ignored, so a char payload of 0x1FF reads
// back as -1.
_vm_data ValueOf(int32_t type, uint64_t payload) {
  _vm_data value = MakeVm(type);
  switch (type) {
    case VT_NONE:
      return value;
    case VT_CHAR:
      value.c = static_cast<int8_t>(payload & 0xFF);
      return value;
    case VT_BOOL:
      // Any nonzero low byte reads as true.
      value.b = (payload & 0xFF) != 0;
      return value;
    case VT_INT:
      value.i = static_cast<int32_t>(static_cast<uint32_t>(payload));
      return value;
    case VT_LONG:
      value.l = static_cast<int64_t>(payload);
      return value;
    case VT_DOUBLE:
      std::memcpy(&value.d, &payload, sizeof value.d);
      return value;
    case VT_OBJECT: {
      // Bytes 4 to 7 are unused; bytes 0 to 3 name null, this or super.
      uint64_t code = payload & 0xFFFFFFFF;
      if (code > kLastObjectCode) break;
      value.raw = code;
      return value;
    }
  }
  // An unknown type code or an object code above 2 fails the load instead of making a value that
  // could be taken for a pointer.
  ThrowError(kWrongValue);
}

}  // namespace

// A null input or a length of 0 or less gives an empty stream, so the first Take fails.
mo_stream mo_stream::OverInput(const uint8_t* bytes, int32_t length) {
  return mo_stream(bytes, nullptr, bytes && length > 0 ? length : 0);
}

// With no buffer, Place gives null but still advances position_, so a first pass measures the
// image.
mo_stream mo_stream::OverBuffer(uint8_t* buffer, int32_t capacity) {
  return mo_stream(nullptr, buffer, buffer && capacity > 0 ? capacity : 0);
}

// Fails before counting the level: a throwing constructor runs no destructor, so depth_ stays
// balanced.
mo_stream::Nesting::Nesting(mo_stream& stream) : stream_(stream) {
  if (stream_.depth_ >= kMaxDepth) ThrowError(stream_.input_ ? kReadTooDeep : kWriteTooDeep);
  ++stream_.depth_;
}

// position_ is 64-bit, so position_ + size cannot overflow; with readEnd_ 10 and position_ 8,
// Take(4) fails. A writing stream has no input and always fails here.
const uint8_t* mo_stream::Take(int64_t size, const char* message) {
  if (!input_ || size < 0 || position_ + size > readEnd_) ThrowError(message);
  const uint8_t* at = input_ + position_;
  position_ += size;
  return at;
}

// The int32 limit holds while counting too, so GetPosition can always report the size; the buffer
// bound applies only with a buffer.
uint8_t* mo_stream::Place(int64_t size) {
  if (position_ + size > std::numeric_limits<int32_t>::max()) ThrowError(kImageTooLarge);
  if (output_ && position_ + size > length_) ThrowError(kBufferTooSmall);
  uint8_t* at = output_ ? output_ + position_ : nullptr;
  position_ += size;
  return at;
}

int32_t mo_stream::ReadInt() { return static_cast<int32_t>(LoadU32(Take(4, kLengthError))); }

void mo_stream::WriteInt(int32_t value) {
  if (uint8_t* at = Place(4)) StoreU32(static_cast<uint32_t>(value), at);
}

sstring mo_stream::ReadString() {
  const int32_t length = ReadInt();
  // A negative length passes and reads as an absent text.
  if (position_ + length > readEnd_) ThrowError(kLengthError);
  // A length of 0 or less gives an absent string and reads nothing past the length word.
  if (length <= 0) return sstring();
  const uint8_t* bytes = Take(length, kLengthError);
  sstring text;
  text.AssignPointer(sstring::NewStringObject());
  char* data = text.get()->Alloc(length);
  if (!data) ThrowError("内存溢出");
  // Combining each byte with the mask WriteString used restores it.
  for (int32_t i = 0; i < length; ++i) data[i] = static_cast<char>(bytes[i] ^ kStringMask);
  data[length] = 0;
  return text;
}

void mo_stream::WriteString(const sstring& text) {
  // strlen measures the text, so anything after an embedded zero byte is not written.
  const size_t length = std::strlen(text.c_str());
  if (length > size_t(std::numeric_limits<int32_t>::max())) ThrowError(kImageTooLarge);
  WriteInt(static_cast<int32_t>(length));
  uint8_t* at = Place(static_cast<int64_t>(length));
  // While counting, the length word and the text's bytes are only counted.
  if (!at) return;
  const char* bytes = text.c_str();
  for (size_t i = 0; i < length; ++i) at[i] = static_cast<uint8_t>(bytes[i]) ^ kStringMask;
}

std::unique_ptr<CMetaObject> mo_stream::ReadObject() {
  const int32_t metatype = ReadInt();
  if (metatype == MT_NONE) return nullptr;
  // A module leads an image and nothing else; one nested inside would take over the names.
  if (metatype == MT_MODULE && depth_ > 0) ThrowError(kWrongMetatype);
  // The owning pointer frees the node if Unserialize throws partway.
  std::unique_ptr<CMetaObject> node(CreateMetaObject(metatype));
  if (!node) ThrowError(kWrongMetatype);
  // The level counts only while this node's fields and children are read: the leading module sees
  // depth_ 0, anything nested in it 1 or more.
  Nesting level(*this);
  node->Unserialize(*this);
  return node;
}

void mo_stream::WriteObject(const CMetaObject* node) {
  // A null node writes metatype 0, which ReadObject turns back into null.
  const int32_t metatype = node ? node->GetMetaType() : MT_NONE;
  WriteInt(metatype);
  if (metatype == MT_NONE) return;
  Nesting level(*this);
  node->Serialize(*this);
}

_vm_data mo_stream::ReadBlock() {
  // Type code at byte 0, four unused bytes, payload at byte 8; bytes 4 to 7 are never read.
  const uint8_t* block = Take(kBlockSize, kDataLengthError);
  return ValueOf(static_cast<int32_t>(LoadU32(block)), LoadU64(block + 8));
}

void mo_stream::WriteBlock(const _vm_data& value) {
  // Worked out before Place, so an unstorable value fails before its bytes are taken or counted.
  const uint64_t payload = PayloadOf(value);
  uint8_t* at = Place(kBlockSize);
  if (!at) return;
  StoreU32(static_cast<uint32_t>(value.type), at);
  StoreU32(0, at + 4);
  StoreU64(payload, at + 8);
}

void mo_stream::WriteDigest() {
  // Taken before Place advances position_: the digest covers every byte written before it. While
  // counting, only its 16 bytes are counted.
  const int64_t covered = position_;
  uint8_t* at = Place(kDigestSize);
  if (at) ComputeMD5(output_, static_cast<size_t>(covered), at);
}

// For a 100-byte image, the MD5 of bytes 0 to 83 is compared with bytes 84 to 99; 16 bytes or
// fewer give 0.
int32_t mo_stream::VerifyDigest() const {
  if (!input_ || length_ <= kDigestSize) return 0;
  const int32_t covered = length_ - kDigestSize;
  uint8_t digest[kDigestSize];
  ComputeMD5(input_, static_cast<size_t>(covered), digest);
  return std::memcmp(digest, input_ + covered, kDigestSize) == 0 ? 1 : 0;
}

void mo_stream::StopReadsAtDigest() {
  // An image no longer than the digest keeps its whole length readable.
  if (length_ > kDigestSize) readEnd_ = length_ - kDigestSize;
}

int32_t mo_stream::ReadCount() {
  const int32_t count = ReadInt();
  if (count <= 0) return 0;
  // Dividing keeps count * 4 from overflowing; with 40 bytes left, a count of 11 fails before any
  // entry.
  if (count > (readEnd_ - position_) / 4) ThrowError(kLengthError);
  return count;
}

int32_t mo_stream::ReadName() {
  const int32_t index = ReadInt();
  // -1 passes without a module; any other index needs the table set through SetModule.
  if (index == -1) return index;
  if (!module_ || index < 0 || index >= module_->GetStringCount()) ThrowError(kWrongStringIndex);
  return index;
}

const sstring& mo_stream::NameText(int32_t index) const {
  static const sstring kNoName;
  // Without a module, every index gives the same shared empty string.
  return module_ ? module_->GetString(index) : kNoName;
}

void mo_stream::FailMissingChild() { ThrowError(kMissingChild); }
