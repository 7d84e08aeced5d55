// Damaged and hostile images: each is refused with its message and leaves nothing behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module_image_support.h"
#include "tree_builder.h"

namespace {

using namespace imagetest;
using namespace testtree;

// A function f whose parameter x defaults to 7 and returns it, plus a main that declares a double,
// echoes f() and says "done", gives a small image with strings, a value block and a call, so the
// flips below land in many kinds of field.
Bytes SmallPage() {
  TreeBuilder b;
  b.Function("f", Params{}.Add("x", b.Int(7)), Stmts(b.Return(b.Var("x"))));
  b.Main(Stmts(b.Decl("a", b.Double(2.5)), b.EchoOf(b.CallFn("f")), b.Say("done")));
  return Save(b.module());
}

// Without a matching digest nothing is parsed, so nothing is traced either.
TEST(ModuleDamage, EveryChangedByteIsRefusedSilently) {
  Bytes image = SmallPage();
  // The image must carry a body beyond the bare header and digest, so the single-byte flips reach
  // statements and not only the header.
  ASSERT_GT(image.size(), 60u);
  for (size_t i = 0; i < image.size(); ++i) {
    Bytes damaged = image;
    // XOR with 0x40 changes one bit of byte i; whether it lands in the body or the digest, the
    // stored MD5 no longer matches, so the load must trace nothing and return nothing (RefusalOf
    // would add "loaded").
    damaged[i] ^= 0x40;
    EXPECT_TRUE(RefusalOf(damaged).empty()) << "byte " << i;
  }
  // 0 and 16 bytes hold at most a digest with nothing before it, and size - 1 cuts the last digest
  // byte; each is refused silently.
  for (size_t size : {size_t(0), size_t(16), image.size() - 1}) {
    EXPECT_TRUE(RefusalOf(Bytes(image.begin(), image.begin() + size)).empty()) << size << " bytes";
  }
}

// Main frame statements after a string table of "x" (index 0).
Bytes WithMain(std::initializer_list<int32_t> main) {
  // The trailing two zeros are the class count and the function count, and Sealed adds a correct
  // digest so the parser, not the digest check, meets the bad statements.
  return Sealed(Cat(Cat(ModuleHead({"x"}), Ints(main)), Ints({0, 0})));
}

// A header and string table with the rest of the image cut off at size bytes, sealed.
Bytes CutAt(const Bytes& unsealed, size_t size) { return Sealed(Bytes(unsealed.begin(), unsealed.begin() + size)); }

// Every case carries a valid digest, so each refusal comes from the parser and must trace exactly
// the one line LoadError builds from its description.
TEST(ModuleDamage, MalformedImagesAreRefusedWithTheirMessage) {
  const Bytes head = ModuleHead({"x"});
  // A main frame with one int literal: the value block is four ints (type, reserved, low and high
  // payload), followed by zero classes and zero functions.
  const Bytes literal = Cat(head, Ints({MT_FRAME, 1, MT_EXPR_LITERAL, VT_INT, 0, 5, 0, 0, 0}));
  Bytes bad_magic = Sealed(Cat(head, Ints({0, 0, 0})));
  // Offsets 0 to 3 hold the leading metatype, so byte 4 is the lowest byte of the magic; Resealed
  // recomputes the digest so only the magic is wrong.
  bad_magic[4] = 0x01;
  bad_magic = Resealed(bad_magic);
  // One string whose length claims 0x7FFFFFF0 bytes while none follow, so the length check must
  // fail before any allocation of that size.
  Bytes huge_text = Ints({MT_MODULE, CMetaModule::kMagic, 1, 1, 0, 0, 1, 0x7FFFFFF0});

  // Worked cut points: the head's first seven ints end at byte 28, so 26 stops inside the string
  // count; head.size() + 12 + 10 passes the frame marker, count and metatype (12 bytes) and stops
  // 10 bytes into the 16-byte value block.
  const struct {
    const char* name;
    Bytes image;
    const char* description;
  } cases[] = {
      {"truncated inside an int32", CutAt(head, head.size() - 2), "unserial error,length error"},
      {"truncated inside the string count", CutAt(head, 26), "unserial error,length error"},
      {"truncated inside a value block", CutAt(literal, head.size() + 12 + 10), "unserial error,data length error"},
      {"wrong version", Sealed(Cat(ModuleHead({"x"}, 2), Ints({0, 0, 0}))), "unserial module failed"},
      {"wrong magic", bad_magic, "unserial module failed"},
      {"unknown metatype", WithMain({MT_FRAME, 1, 99}), "unserial error,wrong metatype"},
      {"metatype 20", WithMain({MT_FRAME, 1, 20}), "unserial error,wrong metatype"},
      {"negative metatype", WithMain({MT_FRAME, 1, -4}), "unserial error,wrong metatype"},
      {"module inside a module", WithMain({MT_FRAME, 1, MT_MODULE}), "unserial error,wrong metatype"},
      {"huge text length", Sealed(huge_text), "unserial error,length error"},
      {"huge statement count", WithMain({MT_FRAME, 0x7FFFFFFF}), "unserial error,length error"},
      {"string index past the table", WithMain({MT_FRAME, 1, MT_EXPR_STRING, 1}), "unserial error,wrong string index"},
      {"negative string index", WithMain({MT_FRAME, 1, MT_EXPR_LOCAL_VAR, -2}), "unserial error,wrong string index"},
      {"missing condition of an if", WithMain({MT_FRAME, 1, MT_IF, 0, MT_FRAME, 0, 0}), "unserial error,missing child"},
      {"block in place of an expression", WithMain({MT_FRAME, 1, MT_IF, MT_FRAME, 0, MT_FRAME, 0, 0}),
       "unserial error,missing child"},
      {"missing block of an else", WithMain({MT_FRAME, 1, MT_IF, MT_EXPR_HALT, MT_FRAME, 0, MT_ELSE, 0}),
       "unserial error,missing child"},
      {"compare without its left operand", WithMain({MT_FRAME, 1, MT_EXPR_COMPARE, OP_EQ, 0, MT_EXPR_HALT}),
       "unserial error,missing child"},
      {"object literal that is a pointer", WithMain({MT_FRAME, 1, MT_EXPR_LITERAL, VT_OBJECT, 0, 0x1000, 0}),
       "unserial error,wrong value type"},
      {"string literal", WithMain({MT_FRAME, 1, MT_EXPR_LITERAL, VT_STRING, 0, 0, 0}),
       "unserial error,wrong value type"},
  };
  // The refusal must be this single traced line and nothing else, and no module may come back.
  for (const auto& c : cases) {
    EXPECT_EQ(RefusalOf(c.image), std::vector<std::string>{LoadError(c.description)}) << c.name;
  }
}

// A halt inside frames nested in the main frame: with the module the tree is levels + 3 deep.
Bytes NestedFrames(int32_t levels) {
  // The outer main frame with one statement, then levels nested frames of one statement each, then
  // a halt; with the module node the depth is levels + 3.
  Bytes main = Ints({MT_FRAME, 1});
  for (int32_t i = 0; i < levels; ++i) main = Cat(main, Ints({MT_FRAME, 1}));
  main = Cat(main, Ints({MT_EXPR_HALT}));
  // An empty string table, and the two trailing zeros are the class and function counts.
  return Sealed(Cat(Cat(ModuleHead({}), main), Ints({0, 0})));
}

// The same tree built in memory.
sobject<CMetaModule> NestedTree(int32_t levels) {
  TreeBuilder b;
  std::vector<NodePtr> inner = Stmts(b.Halt());
  // Built from the inside out: each pass wraps the previous statement list in one more block, so
  // levels passes give levels frames around the halt.
  for (int32_t i = 0; i < levels; ++i) inner = Stmts(b.Block(std::move(inner)));
  b.Main(std::move(inner));
  return b.holder();
}

// Reading and writing recurse once per level; a hostile image must not exhaust the stack.
TEST(ModuleDamage, TreesDeeperThanTheLimitAreNeitherLoadedNorSaved) {
  // At kMaxDepth - 3 levels the whole tree, counting module, main frame and halt, is exactly
  // kMaxDepth deep, the deepest that must still work.
  const int32_t deepest = mo_stream::kMaxDepth - 3;
  // The saved in-memory tree must equal the hand-built bytes, which confirms the layout
  // NestedFrames assumes.
  EXPECT_EQ(Save(NestedTree(deepest).get()), NestedFrames(deepest));
  sobject<CMetaModule> module = Load(NestedFrames(deepest));
  ASSERT_NE(module.get(), nullptr);
  EXPECT_EQ(RunModule(module.get()).result, 0);

  // One level more must be refused on load with "too deep" and on save by a size of 0, so neither
  // direction recurses past the limit.
  EXPECT_EQ(RefusalOf(NestedFrames(deepest + 1)), std::vector<std::string>{LoadError("unserial error,too deep")});
  EXPECT_EQ(SaveModuleImage(NestedTree(deepest + 1).get(), nullptr, 0), 0);
}

}  // namespace
