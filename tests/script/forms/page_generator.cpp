// Random pages that always end quickly (see page_generator.h).
#include "tests/script/forms/page_generator.h"

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

namespace forms {

uint32_t SeedChoices::Next(uint32_t bound) {
  // splitmix64
  state_ += 0x9E3779B97F4A7C15ull;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return bound <= 1 ? 0 : static_cast<uint32_t>(z % bound);
}

namespace {

uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
  return hash;
}

}  // namespace

ByteChoices::ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size), rest_(Fnv1a(data, size)) {}

uint32_t ByteChoices::Next(uint32_t bound) {
  if (bound <= 1) return 0;
  if (at_ >= size_) return rest_.Next(bound);
  uint32_t value = 0;
  for (uint32_t range = 1; range < bound && at_ < size_; range <<= 8) value = (value << 8) | data_[at_++];
  return value % bound;
}

namespace {

// The most work (in statements run) one call may cost where it is made, and the most
// times a loop nest may repeat its body.
constexpr int64_t kCallLimit = 300;
constexpr int64_t kRepeatLimit = 48;
constexpr int kMaxDepth = 5;  // recursion passes at most this depth

const char* const kDataNames[] = {"a", "b", "s", "x", "n", "log"};
const char* const kShadowNames[] = {"array", "map", "stringbuffer"};
const char* const kMemberNames[] = {"v", "w", "label", "x"};
const char* const kMethodNames[] = {"Get", "Put", "Show", "Calc", "Run"};
const char* const kOperators[] = {"+", "+", "+", "-", "*", "/", "%", "==", "<>", "<", "<=", ">", ">=",
                                  "&&", "||", "&", "|", "^", "<<", ">>"};

struct Expr {
  std::string text;
  int reads = 0;          // values of unbounded size that may flow into the result
  bool constant = false;  // a literal, which the compiler folds with another
};

struct Function {
  std::string name;
  int params = 0;
  int defaults = 0;
  bool recursive = false;
  int position = 0;
  int64_t cost = 0;
  std::string body;
};

struct Method {
  std::string name;
  bool isPublic = true;
  int params = 0;
  std::string body;
};

struct ClassInfo {
  std::string name;
  int parent = -1;
  std::vector<std::string> members;
  std::vector<bool> memberPublic;
  std::vector<std::string> initialisers;
  std::vector<Method> methods;
  bool hasNew = false;
  int newParams = 0;
  std::string newBody;
  bool hasDelete = false;
  std::string deleteBody;
  int position = 0;
  int64_t cost = 0;
};

// What the statement being generated may do.
struct Ctx {
  int position = INT_MAX;    // callables at lower positions may be called
  int self = -1;             // the recursive function being generated
  int cls = -1;              // the class of a method
  std::string method;        // the method being generated; never called from itself
  bool inFunction = false;
  bool inLoop = false;
  bool noCalls = false;      // a delete body
  int64_t repeat = 1;        // how often the statement may run per call
  int nest = 0;
  std::vector<std::string> readable;    // parameters, each and catch variables in scope
  std::vector<std::string> assignable;  // parameters that may be assigned
  std::set<std::string>* declared = nullptr;  // names declared by var in this block
};

class Generator {
 public:
  explicit Generator(Choices& choices) : c_(choices) {}
  std::string Page();

 private:
  uint32_t Pick(uint32_t bound) { return c_.Next(bound); }
  bool Chance(uint32_t inHundred) { return Pick(100) < inHundred; }
  template <size_t N>
  const char* OneOf(const char* const (&list)[N]) { return list[Pick(N)]; }

  void Plan();
  void GenerateBodies();
  void GenerateFunction(Function& f);
  void GenerateMethods(const std::string& name, int position);
  void GenerateCreate(ClassInfo& k);

  Expr Literal();
  Expr Read(Ctx& c);
  std::string Default();
  Expr Gen(Ctx& c, int depth, int maxReads);
  Expr Operator(Ctx& c, int depth, int maxReads);
  Expr Operation(Ctx& c, int depth, int maxReads);
  Expr Chain(Ctx& c, int depth, int maxReads, uint32_t kind);
  std::string ChainOperator(uint32_t kind);
  Expr Varying(Ctx& c, int depth, int maxReads, const Expr& other);
  std::string Arguments(Ctx& c, int count, int depth);
  bool CanCall(const Ctx& c, int position, int64_t cost) const {
    return !c.noCalls && position < c.position && c.repeat * cost <= kCallLimit;
  }
  void Charge(const Ctx& c, int64_t cost) { cost_ += c.repeat * cost; }
  bool FunctionCall(Ctx& c, int depth, Expr& out);
  bool MethodCall(Ctx& c, int depth, Expr& out);
  bool Creation(Ctx& c, int depth, Expr& out);
  std::vector<std::string> MembersOf(int cls) const;
  bool HasMethod(int cls, const std::string& name) const;
  std::string Target(Ctx& c);
  // An element the page filled (the collections keep their keys).
  std::string Element();
  // "holder = holder + a + b ..." or "holder += a".
  std::string Appended(Ctx& c, const std::string& holder);

  void Block(Ctx c, int count, std::string& out);
  void Statement(Ctx& c, std::string& out);
  // Names read or written before the statements after a branch declare them.
  bool DeclaredAfterBranches(Ctx& c, std::string& out);
  void IfAroundDeclaration(Ctx& c, const std::string& name, std::string& out);
  // True when the subject is an object.
  bool SelectAroundDeclaration(Ctx& c, const std::string& name, std::string& out);
  void Branch(const Ctx& c, const std::string& name, bool stays, std::string& out, const std::string& held = "");
  std::string Leaving(Ctx& c, const std::string& name);
  void UsingBlock(Ctx& c, std::string& out);
  void Line(const Ctx& c, const std::string& text, std::string& out) {
    out.append(static_cast<size_t>(c.nest + 1) * 2, ' ');
    out += text;
    out += '\n';
  }
  void Loop(Ctx& c, std::string& out);
  // A loop of int arithmetic on variables of its own, now and then with something else.
  void IntLoop(Ctx& c, Ctx& body, const std::string& k, const std::string& n, std::string& out);
  std::string IntExpr(const std::vector<std::string>& ints, int depth);
  // spare, when not empty, is a counter no statement assigns, for one loop inside.
  void IntStatements(Ctx& c, const std::vector<std::string>& ints, int count, std::string& out,
                     const std::string& spare = "");
  std::string Counter() { return "c" + std::to_string(++names_); }

  Choices& c_;
  std::vector<Function> functions_;
  std::vector<ClassInfo> classes_;
  std::map<std::string, int> methodPositions_;
  std::vector<std::string> order_;  // callable names by position
  std::map<std::string, int64_t> methodCosts_;
  int positions_ = 0;
  int64_t cost_ = 0;
  bool selfCalled_ = false;
  int names_ = 0;
};

void Generator::Plan() {
  const int functionCount = 1 + static_cast<int>(Pick(5));
  for (int i = 0; i < functionCount; ++i) {
    Function f;
    f.name = "f" + std::to_string(i + 1);
    f.recursive = Chance(30);
    f.params = static_cast<int>(Pick(4));
    f.defaults = static_cast<int>(Pick(static_cast<uint32_t>(f.params) + 1));
    functions_.push_back(f);
  }
  const int classCount = static_cast<int>(Pick(4));
  for (int i = 0; i < classCount; ++i) {
    ClassInfo k;
    k.name = "K" + std::to_string(i + 1);
    k.parent = i > 0 && Chance(60) ? static_cast<int>(Pick(static_cast<uint32_t>(i))) : -1;
    const std::vector<std::string> inherited = k.parent >= 0 ? MembersOf(k.parent) : std::vector<std::string>{};
    const int memberCount = 1 + static_cast<int>(Pick(3));
    for (int m = 0; m < memberCount; ++m) {
      std::string name = OneOf(kMemberNames);
      if (std::count(inherited.begin(), inherited.end(), name) || std::count(k.members.begin(), k.members.end(), name)) continue;
      k.members.push_back(name);
      k.memberPublic.push_back(Chance(70));
    }
    const int methodCount = 1 + static_cast<int>(Pick(3));
    for (int m = 0; m < methodCount; ++m) {
      Method method;
      method.name = OneOf(kMethodNames);
      bool taken = false;
      for (const Method& other : k.methods) taken = taken || other.name == method.name;
      if (taken) continue;
      method.isPublic = Chance(80);
      method.params = static_cast<int>(Pick(3));
      k.methods.push_back(method);
      methodPositions_[method.name] = 0;
    }
    k.hasNew = Chance(60);
    k.newParams = static_cast<int>(Pick(3));
    k.hasDelete = Chance(60);
    classes_.push_back(k);
  }
  // The order in which callables are generated: each may call only those before it.
  // Creations keep the order of the classes, so a class follows its parent.
  enum Kind { kFunction, kMethod, kCreate };
  std::vector<std::pair<Kind, std::string>> order;
  for (const Function& f : functions_) order.push_back({kFunction, f.name});
  for (const auto& [name, position] : methodPositions_) order.push_back({kMethod, name});
  for (const ClassInfo& k : classes_) order.push_back({kCreate, k.name});
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[Pick(static_cast<uint32_t>(i))]);
  size_t nextClass = 0;
  for (auto& [kind, name] : order) {
    if (kind == kCreate) name = classes_[nextClass++].name;
  }
  for (auto& [kind, name] : order) {
    const int position = positions_++;
    if (kind == kFunction) {
      for (Function& f : functions_) if (f.name == name) f.position = position;
    } else if (kind == kMethod) {
      methodPositions_[name] = position;
    } else {
      for (ClassInfo& k : classes_) if (k.name == name) k.position = position;
    }
  }
  order_.clear();
  for (auto& [kind, name] : order) order_.push_back(name);
}

std::vector<std::string> Generator::MembersOf(int cls) const {
  std::vector<std::string> members;
  for (int k = cls; k >= 0; k = classes_[k].parent) {
    members.insert(members.end(), classes_[k].members.begin(), classes_[k].members.end());
  }
  return members;
}

bool Generator::HasMethod(int cls, const std::string& name) const {
  for (int k = cls; k >= 0; k = classes_[k].parent) {
    for (const Method& m : classes_[k].methods) if (m.name == name) return true;
  }
  return false;
}

Expr Generator::Literal() {
  switch (Pick(14)) {
    case 0: return {std::to_string(Pick(4)), 0, true};
    case 1: return {std::to_string(Pick(10)), 0, true};
    case 2: return {Pick(2) ? "999999999" : "46341", 0, true};
    case 3: return {Pick(2) ? "5000000000L" : "3L", 0, true};
    case 4: return {Pick(2) ? "2.5" : "0.5", 0, true};
    case 5: return {"0", 0, true};
    case 6: return {"\"\"", 0, true};
    case 7: return {Pick(2) ? "\"ab\"" : "\"b\"", 0, true};
    case 8: return {Pick(2) ? "\"7\"" : "\"1.5x\"", 0, true};
    case 9: return {"'A'", 0, true};
    case 10: return {Pick(2) ? "true" : "false", 0, true};
    case 11: return {"null", 0, true};
    case 12: return {Pick(2) ? "\"x y\"" : "\"-\"", 0, true};
    default: return {std::to_string(Pick(100)), 0, true};
  }
}

// Defaults must be constants, and the compiler takes no text as one.
std::string Generator::Default() {
  switch (Pick(6)) {
    case 0: return std::to_string(Pick(10));
    case 1: return "-1";
    case 2: return "2.5";
    case 3: return "'A'";
    case 4: return Pick(2) ? "true" : "false";
    default: return "null";
  }
}

Expr Generator::Read(Ctx& c) {
  const uint32_t kind = Pick(10);
  if (kind < 3 && !c.readable.empty()) return {c.readable[Pick(static_cast<uint32_t>(c.readable.size()))], 1};
  if (kind < 5 && c.cls >= 0) {
    const std::vector<std::string> members = MembersOf(c.cls);
    if (!members.empty()) {
      const std::string& m = members[Pick(static_cast<uint32_t>(members.size()))];
      return {Pick(3) == 0 ? "this." + m : m, 1};
    }
  }
  if (kind == 5) return {Target(c) + "." + OneOf(kMemberNames), 1};
  if (kind == 6) {
    switch (Pick(4)) {
      case 0: return {"arr1[" + std::to_string(Pick(4)) + "]", 0};
      case 1: return {std::string("map1[\"k\"]"), 0};
      // Indexes of any kind, and keys joined from a text and a value.
      case 2: return {std::string("arr1[") + OneOf(kDataNames) + "]", 0};
      default: return {std::string("map1[\"") + (Pick(2) ? "k" : "") + "\" + " + OneOf(kDataNames) + "]", 0};
    }
  }
  return {OneOf(kDataNames), 1};
}

// An object a method is called on or a member read from: any of them may hold anything.
std::string Generator::Target(Ctx& c) {
  const uint32_t kind = Pick(8);
  if (kind <= 2 && c.cls >= 0) return "this";
  if (kind <= 5) return Pick(2) ? "o1" : "o2";
  return OneOf(kDataNames);
}

std::string Generator::Element() {
  switch (Pick(4)) {
    case 0: return "arr1[" + std::to_string(Pick(3)) + "]";
    case 1: return std::string("arr1[") + OneOf(kDataNames) + "]";
    default: return std::string("map1[\"") + (Pick(2) ? "k" : "j") + "\"]";
  }
}

std::string Generator::Appended(Ctx& c, const std::string& holder) {
  if (Chance(30)) return holder + " += " + Gen(c, 2, 1).text + ";";
  std::string text = holder + " = " + holder;
  const int count = 1 + static_cast<int>(Pick(3));
  for (int i = 0; i < count; ++i) text += " + " + Gen(c, 2, 1).text;
  return text + ";";
}

std::string Generator::Arguments(Ctx& c, int count, int depth) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += Gen(c, depth, 1).text;
  }
  return text;
}

bool Generator::FunctionCall(Ctx& c, int depth, Expr& out) {
  // The recursive function calls itself once per run of its body, outside loops.
  if (c.self >= 0 && !selfCalled_ && c.repeat == 1 && !c.inLoop && Chance(60)) {
    selfCalled_ = true;
    const Function& f = functions_[c.self];
    std::string args = "d" + f.name + " - 1";
    const int count = static_cast<int>(Pick(static_cast<uint32_t>(f.params) + 1));
    for (int i = 0; i < count; ++i) args += ", " + Gen(c, depth, 1).text;
    out = {f.name + "(" + args + ")", 1};
    return true;
  }
  std::vector<const Function*> callable;
  for (const Function& f : functions_) {
    if (CanCall(c, f.position, f.cost)) callable.push_back(&f);
  }
  if (callable.empty()) return false;
  const Function& f = *callable[Pick(static_cast<uint32_t>(callable.size()))];
  Charge(c, f.cost);
  // Missing and extra arguments as well as the exact count.
  int count = f.params;
  if (Chance(30)) count = static_cast<int>(Pick(static_cast<uint32_t>(f.params) + 2));
  std::string args;
  if (f.recursive) {
    args = std::to_string(Pick(kMaxDepth));
    if (count) args += ", " + Arguments(c, count, depth);
  } else {
    args = Arguments(c, count, depth);
  }
  out = {f.name + "(" + args + ")", 1};
  return true;
}

bool Generator::MethodCall(Ctx& c, int depth, Expr& out) {
  std::vector<std::string> names;
  for (const auto& [name, position] : methodPositions_) {
    if (name != c.method && CanCall(c, position, methodCosts_[name])) names.push_back(name);
  }
  const bool super = c.cls >= 0 && classes_[c.cls].parent >= 0 && !c.method.empty() && c.method != "new" &&
                     HasMethod(classes_[c.cls].parent, c.method) && Chance(30) &&
                     c.repeat * methodCosts_[c.method] <= kCallLimit && !c.noCalls;
  if (names.empty() && !super) return false;
  std::string name = super ? c.method : names[Pick(static_cast<uint32_t>(names.size()))];
  Charge(c, methodCosts_[name]);
  const std::string args = Arguments(c, static_cast<int>(Pick(3)), depth);
  std::string prefix;
  if (super) {
    prefix = "super.";
  } else if (c.cls >= 0 && HasMethod(c.cls, name) && Chance(50)) {
    prefix = Pick(2) ? "this." : "";
  } else {
    prefix = Target(c) + ".";
  }
  out = {prefix + name + "(" + args + ")", 1};
  return true;
}

bool Generator::Creation(Ctx& c, int depth, Expr& out) {
  std::vector<const ClassInfo*> creatable;
  for (const ClassInfo& k : classes_) {
    if (CanCall(c, k.position, k.cost)) creatable.push_back(&k);
  }
  if (creatable.empty()) return false;
  const ClassInfo& k = *creatable[Pick(static_cast<uint32_t>(creatable.size()))];
  Charge(c, k.cost);
  std::string args = Arguments(c, static_cast<int>(Pick(3)), depth);
  out = {"new(\"" + k.name + "\"" + (args.empty() ? "" : ", " + args) + ")", 0};
  return true;
}

Expr Generator::Operator(Ctx& c, int depth, int maxReads) {
  if (Chance(15)) return Chain(c, depth, maxReads, Pick(4));
  return Operation(c, depth, maxReads);
}

// Kinds of chain: "||" and "&&" with now and then the other one among them, "+" on a
// text constant or on anything, and int operators.
enum ChainKind : uint32_t { kOrChain, kAndChain, kTextChain, kIntChain };
const char* const kIntChainOperators[] = {"+", "-", "-", "*", "%", "&", "|", "^", "<", "=="};

std::string Generator::ChainOperator(uint32_t kind) {
  switch (kind) {
    case kOrChain: return Chance(85) ? "||" : "&&";
    case kAndChain: return Chance(85) ? "&&" : "||";
    case kTextChain: return "+";
    default: return OneOf(kIntChainOperators);
  }
}

// A chain of many operators nesting to the left, mostly a few dozen terms and now and
// then hundreds, whose terms read, call and decide at any point. A run of "&&" or "||"
// may start with a chain of the other one.
Expr Generator::Chain(Ctx& c, int depth, int maxReads, uint32_t kind) {
  const int terms = 3 + static_cast<int>(Chance(10) ? Pick(300) : Pick(30));
  // Long chains take simple terms, so the page stays small.
  const int termDepth = terms > 40 ? 0 : depth - 1;
  Expr first;
  if (kind == kTextChain && Chance(70)) {
    first = {Pick(2) ? "\"t\"" : "\"\"", 0, true};
  } else if (kind <= kAndChain && depth > 1 && Chance(25)) {
    first = Chain(c, depth - 1, maxReads, kind == kOrChain ? kAndChain : kOrChain);
  } else {
    first = Gen(c, termDepth, maxReads);
  }
  // "&&" and "||" give one of their operands or a truth value, "+" and the others may
  // carry all of them.
  const bool logical = kind == kOrChain || kind == kAndChain;
  std::string text = "(" + first.text;
  int reads = first.reads;
  Expr last = first;
  for (int i = 1; i < terms; ++i) {
    const int budget = logical ? maxReads : maxReads - reads;
    // Two constants side by side would be folded where the operator between them binds
    // closer than the one before, and the compiler refuses a page whose fold fails.
    last = Varying(c, termDepth, budget, last);
    reads = logical ? std::max(reads, last.reads) : reads + last.reads;
    text += " " + ChainOperator(kind) + " " + last.text;
  }
  return {text + ")", reads};
}

// Two constants would be folded by the compiler, which refuses the page when that fails.
Expr Generator::Operation(Ctx& c, int depth, int maxReads) {
  const std::string op = OneOf(kOperators);
  if (op == "+" || op == "&&" || op == "||") {
    Expr left = Gen(c, depth - 1, maxReads);
    Expr right = Varying(c, depth - 1, maxReads - left.reads, left);
    return {"(" + left.text + " " + op + " " + right.text + ")", left.reads + right.reads};
  }
  if (op == "-") {
    Expr left = Gen(c, depth - 1, maxReads);
    Expr right = Varying(c, depth - 1, 1, left);
    return {"(" + left.text + " - " + right.text + ")", left.reads};
  }
  // Numbers, truth values or a failure: never a long text.
  Expr left = Gen(c, depth - 1, 1);
  Expr right = Varying(c, depth - 1, 1, left);
  return {"(" + left.text + " " + op + " " + right.text + ")", 0};
}

Expr Generator::Varying(Ctx& c, int depth, int maxReads, const Expr& other) {
  Expr made = Gen(c, depth, maxReads);
  if (!made.constant || !other.constant) return made;
  if (maxReads > 0) return Read(c);
  return {"typeof(" + Read(c).text + ")", 0};
}

Expr Generator::Gen(Ctx& c, int depth, int maxReads) {
  if (depth <= 0) return maxReads > 0 && Chance(50) ? Read(c) : Literal();
  Expr out;
  switch (Pick(16)) {
    case 0: case 1: case 2: return Literal();
    case 3: case 4: case 5:
      if (maxReads > 0) return Read(c);
      return Literal();
    case 6: case 7: case 8: return Operator(c, depth, maxReads);
    case 9:
      if (maxReads > 0 && FunctionCall(c, depth - 1, out)) return out;
      return Literal();
    case 10:
      if (maxReads > 0 && MethodCall(c, depth - 1, out)) return out;
      return Literal();
    case 11:
      if (Creation(c, depth - 1, out)) return out;
      return Literal();
    case 12:
      if (Chance(20)) return {Pick(2) ? "typeof(array.Create())" : "map.Create().Count", 0};
    {
      const Expr inner = Gen(c, depth - 1, 1);
      return {"typeof(" + inner.text + ")", 0, inner.constant};
    }
    case 13: {
      Expr cond = Gen(c, depth - 1, 1);
      Expr yes = Gen(c, depth - 1, maxReads);
      Expr no = Gen(c, depth - 1, maxReads);
      return {"(" + cond.text + " ? " + yes.text + " : " + no.text + ")", std::max(yes.reads, no.reads)};
    }
    case 14: {
      const Expr inner = Gen(c, depth - 1, 1);
      return {"(!" + inner.text + ")", 0, inner.constant};
    }
    default:
      if (classes_.empty()) return Literal();
      return {"istype(" + Gen(c, depth - 1, 1).text + ", \"" + classes_[Pick(static_cast<uint32_t>(classes_.size()))].name + "\")", 0};
  }
}

void Generator::Block(Ctx c, int count, std::string& out) {
  std::set<std::string> declared;
  c.declared = &declared;
  c.nest++;
  for (int i = 0; i < count; ++i) Statement(c, out);
}

void Generator::Loop(Ctx& c, std::string& out) {
  uint32_t times = Pick(5);
  if (c.repeat * std::max<uint32_t>(times, 1) > kRepeatLimit) times = 1;
  Ctx body = c;
  body.inLoop = true;
  body.repeat = c.repeat * std::max<uint32_t>(times, 1);
  const std::string n = std::to_string(times);
  const std::string k = Counter();
  const int statements = 1 + static_cast<int>(Pick(4));
  switch (Pick(6)) {
    case 5: IntLoop(c, body, k, n, out); return;
    case 0: {
      Line(c, "var " + k + " = 0;", out);
      // The shapes a fused loop step may take, and some it may not.
      const std::string headers[] = {
          k + " = 0; " + k + " < " + n + "; " + k + "++",
          k + " = 1; " + k + " <= " + n + "; " + k + "++",
          k + " = 0; " + k + " < " + n + "; " + k + " += 1",
          k + " = 0; " + n + " > " + k + "; " + k + " = " + k + " + 1",
          k + " = 0.5; " + k + " < " + n + "; " + k + "++",
      };
      Line(c, "for (" + headers[Pick(5)] + ")", out);
      body.readable.push_back(k);
      Block(body, statements, out);
      break;
    }
    case 1: {
      Line(c, "var " + k + " = 0;", out);
      Line(c, "for (" + k + " = " + n + "; " + k + " > 0; " + k + "--)", out);
      body.readable.push_back(k);
      Block(body, statements, out);
      break;
    }
    case 2: {
      Line(c, "var " + k + " = 0;", out);
      Line(c, "while (" + k + " < " + n + ")", out);
      Line(body, "  " + k + "++;", out);
      body.readable.push_back(k);
      Block(body, statements, out);
      break;
    }
    case 3: {
      Line(c, "var " + k + " = 0;", out);
      Line(c, "do", out);
      // continue in a do loop runs the body again without testing the condition.
      Line(body, "  " + k + "++;", out);
      Line(body, "  if (" + k + " > " + std::to_string(std::max<uint32_t>(times, 1)) + ") break; end", out);
      body.readable.push_back(k);
      Block(body, statements, out);
      Line(c, "when (" + k + " < " + n + ");", out);
      return;
    }
    default: {
      // The collections keep their keys after the page fills them: only values change.
      const std::string item = "i" + std::to_string(++names_);
      const char* collection = Pick(2) ? "arr1" : "map1";
      body.repeat = c.repeat * 3 > kRepeatLimit ? c.repeat : c.repeat * 3;
      if (c.repeat * 3 > kRepeatLimit) {
        Line(c, "if (" + Gen(c, 1, 1).text + ")", out);
      } else {
        Line(c, std::string("each (") + item + ", " + collection + ")", out);
        body.readable.push_back(item);
      }
      Block(body, statements, out);
      break;
    }
  }
  Line(c, "end", out);
}

std::string Generator::IntExpr(const std::vector<std::string>& ints, int depth) {
  const std::string leaf =
      Pick(3) ? ints[Pick(static_cast<uint32_t>(ints.size()))] : Pick(4) ? std::to_string(Pick(12)) : "999999999";
  if (depth <= 0 || Pick(3) == 0) return leaf;
  static const char* const kIntOperators[] = {"+", "-", "*", "<", "<=", ">", ">=", "==", "<>", "+", "-", "*"};
  // Divisors the loop cannot prove safe now and then: -1, a variable.
  static const char* const kDivisors[] = {"2", "3", "7", "-2", "-5", "2", "3", "-1"};
  const std::string left = IntExpr(ints, depth - 1);
  switch (Pick(4)) {
    case 0: {
      const std::string divisor = Pick(12) ? kDivisors[Pick(8)] : "(" + leaf + " + 3)";
      return "(" + left + (Pick(2) ? " / " : " % ") + divisor + ")";
    }
    default: return "(" + left + " " + kIntOperators[Pick(12)] + " " + IntExpr(ints, depth - 1) + ")";
  }
}

void Generator::IntStatements(Ctx& c, const std::vector<std::string>& ints, int count, std::string& out,
                              const std::string& spare) {
  // ints[0] is the loop's counter, never assigned here so that the loop ends.
  for (int i = 0; i < count; ++i) {
    Charge(c, 1);
    const std::string target = ints[1 + Pick(static_cast<uint32_t>(ints.size() - 1))];
    if (!spare.empty() && c.nest < 4 && Pick(3) == 0) {
      // A loop inside, counting with the spare counter, which nothing inside it assigns.
      Ctx inner = c;
      ++inner.nest;
      inner.repeat = c.repeat * 3;
      Line(c, "for (" + spare + " = 0; " + spare + " < 3; " + spare + "++)", out);
      IntStatements(inner, ints, 1 + static_cast<int>(Pick(2)), out);
      Line(c, "end", out);
      continue;
    }
    switch (Pick(10)) {
      case 0: Line(c, target + " += " + IntExpr(ints, 2) + ";", out); break;
      case 1: Line(c, target + (Pick(2) ? "++;" : "--;"), out); break;
      case 2: {
        if (c.nest >= 4) break;
        Ctx inner = c;
        ++inner.nest;
        // Only the truth of "&&" and "||" counts in a condition.
        std::string condition = IntExpr(ints, 2);
        if (Pick(3) == 0) condition += std::string(Pick(2) ? " && " : " || ") + IntExpr(ints, 1);
        Line(c, "if (" + condition + ")", out);
        IntStatements(inner, ints, 1 + static_cast<int>(Pick(2)), out);
        if (Pick(2)) {
          Line(c, "else", out);
          IntStatements(inner, ints, 1, out);
        }
        Line(c, "end", out);
        break;
      }
      case 3:
        // Something else in the body, or a value of another type.
        if (Pick(3)) {
          Line(c, Pick(2) ? "echo(" + target + ", \"|\");" : target + " = " + Literal().text + ";", out);
          break;
        }
        [[fallthrough]];
      default: Line(c, target + " = " + IntExpr(ints, 3) + ";", out); break;
    }
  }
}

void Generator::IntLoop(Ctx& c, Ctx& body, const std::string& k, const std::string& n, std::string& out) {
  std::vector<std::string> ints = {k};
  const int own = 1 + static_cast<int>(Pick(3));
  for (int i = 0; i < own; ++i) {
    ints.push_back(Counter());
    Line(c, "var " + ints.back() + " = " + std::to_string(static_cast<int>(Pick(9)) - 3) + ";", out);
  }
  // A data name may hold anything, and is found by name inside a function.
  if (Pick(3) == 0) ints.push_back(OneOf(kDataNames));
  const std::string spare = Pick(3) == 0 ? Counter() : "";
  if (!spare.empty()) Line(c, "var " + spare + " = 0;", out);
  Line(c, "var " + k + " = 0;", out);
  const uint32_t shape = Pick(3);
  if (shape == 0) {
    Line(c, "while (" + k + " < " + n + ")", out);
    Line(body, "  " + k + "++;", out);
  } else if (shape == 1) {
    Line(c, "for (" + k + " = " + n + "; " + k + " > 0; " + k + " -= 1)", out);
  } else {
    Line(c, "for (" + k + " = 0; " + k + " < " + n + "; " + k + "++)", out);
  }
  body.readable.push_back(k);
  IntStatements(body, ints, 1 + static_cast<int>(Pick(4)), out, spare);
  Line(c, "end", out);
  std::string shown;
  for (const std::string& name : ints) shown += (shown.empty() ? "" : ", \" \", ") + name;
  Line(c, "echo(" + shown + ", \"\\n\");", out);
}

void Generator::Statement(Ctx& c, std::string& out) {
  Charge(c, 1);
  if (Chance(7) && DeclaredAfterBranches(c, out)) return;
  const bool deep = c.nest >= 4;
  switch (Pick(deep ? 12 : 23)) {
    case 0: case 1: {
      std::vector<std::string> targets(std::begin(kDataNames), std::end(kDataNames));
      targets.insert(targets.end(), c.assignable.begin(), c.assignable.end());
      if (c.cls >= 0) {
        const std::vector<std::string> members = MembersOf(c.cls);
        targets.insert(targets.end(), members.begin(), members.end());
      }
      const std::string target = targets[Pick(static_cast<uint32_t>(targets.size()))];
      switch (Pick(8)) {
        case 0: Line(c, target + " += " + Gen(c, 2, 0).text + ";", out); return;
        case 1: Line(c, target + (Pick(2) ? "++;" : "--;"), out); return;
        case 2: Line(c, target + (Pick(2) ? " -= " : " *= ") + Gen(c, 2, 1).text + ";", out); return;
        case 3: Line(c, Appended(c, target), out); return;
        case 4: Line(c, Appended(c, Element()), out); return;
        default: Line(c, target + " = " + Gen(c, 3, 1).text + ";", out); return;
      }
    }
    case 2: case 3: {
      std::string args;
      const int count = 1 + static_cast<int>(Pick(3));
      for (int i = 0; i < count; ++i) args += Gen(c, 3, 2).text + ", \" \", ";
      Line(c, "echo(" + args + "\"\\n\");", out);
      return;
    }
    case 4: {
      if (!c.inFunction || !c.declared) {
        Line(c, "echo(" + Read(c).text + ", \"|\");", out);
        return;
      }
      // A data name (read before and after by callers and callees alike) or a predefined
      // object's name; a name this block declared already gets a fresh one.
      std::string name = Chance(10) ? OneOf(kShadowNames) : OneOf(kDataNames);
      const bool fresh = c.declared->count(name) > 0;
      if (fresh) name = "t" + std::to_string(++names_);
      const std::string value = Gen(c, 3, 1).text;
      c.declared->insert(name);
      Line(c, "var " + name + " = " + value + ";", out);
      if (fresh) c.readable.push_back(name);
      return;
    }
    case 5: {
      std::string target = Target(c);
      if (c.cls >= 0 && Chance(50)) {
        const std::vector<std::string> members = MembersOf(c.cls);
        if (!members.empty()) target = "this";
      }
      const std::string member = target + "." + OneOf(kMemberNames);
      Line(c, Chance(25) ? Appended(c, member) : member + " = " + Gen(c, 3, 1).text + ";", out);
      return;
    }
    case 6: {
      std::string args;
      const int count = 1 + static_cast<int>(Pick(4));
      for (int i = 0; i < count; ++i) args += (i ? ", " : "") + Gen(c, 2, 1).text;
      Line(c, "sb.Add(" + args + ");", out);
      return;
    }
    case 7: {
      Expr made;
      const std::string target = Pick(2) ? "o1" : "o2";
      if (Chance(30)) {
        Line(c, target + " = null;", out);
      } else if (Creation(c, 2, made)) {
        Line(c, target + " = " + made.text + ";", out);
      } else {
        Line(c, target + " = " + OneOf(kDataNames) + ";", out);
      }
      return;
    }
    case 8: case 9: {
      Expr call;
      if (MethodCall(c, 2, call) || FunctionCall(c, 2, call)) {
        Line(c, call.text + ";", out);
      } else {
        Line(c, "echo(" + Gen(c, 2, 1).text + ");", out);
      }
      return;
    }
    case 10: {
      if (!c.inLoop) break;
      Line(c, std::string("if (") + Gen(c, 2, 1).text + ") " + (Pick(2) ? "break;" : "continue;") + " end", out);
      return;
    }
    case 11: {
      if (!c.inFunction) break;
      Line(c, "if (" + Gen(c, 2, 1).text + ") return " + Gen(c, 2, 1).text + "; end", out);
      return;
    }
    case 12: case 13: {
      Line(c, "if (" + Gen(c, 3, 1).text + ")", out);
      Block(c, 1 + static_cast<int>(Pick(3)), out);
      if (Chance(50)) {
        Line(c, "else", out);
        Block(c, 1 + static_cast<int>(Pick(3)), out);
      }
      Line(c, "end", out);
      return;
    }
    case 14: case 15: case 16:
      Loop(c, out);
      return;
    case 17: {
      Line(c, "select (" + Gen(c, 2, 1).text + ")", out);
      const int cases = 1 + static_cast<int>(Pick(3));
      Ctx inner = c;
      inner.nest++;
      for (int i = 0; i < cases; ++i) {
        Line(inner, "case (" + Literal().text + ")", out);
        Block(inner, 1 + static_cast<int>(Pick(2)), out);
      }
      if (Chance(50)) {
        Line(inner, "else", out);
        Block(inner, 1 + static_cast<int>(Pick(2)), out);
      }
      Line(c, "end", out);
      return;
    }
    case 18: case 19: {
      Line(c, "try", out);
      Block(c, 1 + static_cast<int>(Pick(3)), out);
      Ctx handler = c;
      if (Chance(80)) {
        const std::string name = "e" + std::to_string(++names_);
        Line(c, "catch (var " + name + ")", out);
        handler.readable.push_back(name);
        Line(handler, "  echo(\"caught \", " + name + ", \"\\n\");", out);
      } else {
        // A catch without a name binds the caught value to the block's first declaration,
        // which must not be a loop counter.
        const std::string name = "u" + std::to_string(++names_);
        Line(c, "catch", out);
        Line(handler, "  var " + name + " = 0;", out);
        Line(handler, "  echo(\"bound \", " + name + ", \"\\n\");", out);
      }
      Block(handler, static_cast<int>(Pick(3)), out);
      Line(c, "end", out);
      return;
    }
    case 20: {
      if (Chance(8)) {
        Line(c, Pick(3) ? "halt();" : "throw;", out);
        return;
      }
      Line(c, "if (" + Gen(c, 2, 1).text + ") throw " + Gen(c, 2, 1).text + "; end", out);
      return;
    }
    case 21:
      UsingBlock(c, out);
      return;
    default:
      if (c.inFunction) {
        Line(c, "return " + Gen(c, 3, 1).text + ";", out);
        return;
      }
      break;
  }
  Line(c, "echo(" + Gen(c, 2, 2).text + ", \";\");", out);
}

// A data name (the page's variable, and perhaps a caller's) read or written in branches
// that leave (return, throw, break, continue) before the statements after them declare it,
// beside a branch that runs on into those statements: the executable form lowers the
// staying branch joined with what follows when the if or select stands where a function's
// last statement could, and elsewhere on its own, and every branch must reach the name
// where the tree reaches it.
bool Generator::DeclaredAfterBranches(Ctx& c, std::string& out) {
  // The page's own frame holds the data names already.
  if (!c.declared || c.nest >= 4 || (!c.inFunction && c.nest == 0)) return false;
  std::vector<std::string> free;
  for (const char* name : kDataNames) {
    if (!c.declared->count(name)) free.push_back(name);
  }
  if (free.empty()) return false;
  const std::string name = free[Pick(static_cast<uint32_t>(free.size()))];
  // An echo after a select on an object shows whether its "delete" ran before.
  bool object = false;
  if (Pick(3)) {
    IfAroundDeclaration(c, name, out);
  } else {
    object = SelectAroundDeclaration(c, name, out);
  }
  // The name is taken before the statements between, so none of them declares it.
  c.declared->insert(name);
  if (Chance(30)) Statement(c, out);
  Charge(c, 2);
  Line(c, "var " + name + " = " + Gen(c, 2, 1).text + ";", out);
  if (object || Chance(60)) Line(c, "echo(\"" + name + "=\", " + name + ", \" \");", out);
  return true;
}

// Which branch stays: the then branch, the else branch, both, or neither; an if without
// an else whose then branch leaves takes the statements after it as its else.
void Generator::IfAroundDeclaration(Ctx& c, const std::string& name, std::string& out) {
  Charge(c, 1);
  const uint32_t shape = Pick(5);
  Line(c, "if (" + Gen(c, 2, 1).text + ")", out);
  Branch(c, name, shape == 1 || shape == 3, out);
  if (shape != 0) {
    Line(c, "else", out);
    Branch(c, name, shape == 2 || shape == 3, out);
  }
  Line(c, "end", out);
}

// Cases that leave beside at most one that stays (an absent else stays), and now and then
// two that stay. The subject is now and then an object, a page variable's (which a staying
// case may let go of) or a new one: the select holds it until the chosen case is done,
// and a "delete" shows when it goes.
bool Generator::SelectAroundDeclaration(Ctx& c, const std::string& name, std::string& out) {
  Charge(c, 1);
  std::string held;
  Expr subject;
  bool object = true;
  const uint32_t kind = Pick(4);
  if (kind == 0) {
    held = Pick(2) ? "o1" : "o2";
    subject.text = held;
  } else if (kind > 2 || !Creation(c, 1, subject)) {
    subject = Gen(c, 2, 1);
    object = false;
  }
  const int cases = 1 + static_cast<int>(Pick(3));
  // No case value equals an object but null: its select mostly takes the else.
  const int staying = object && Chance(75) ? cases : static_cast<int>(Pick(static_cast<uint32_t>(cases) + 2));
  const int alsoStaying = Chance(20) ? static_cast<int>(Pick(static_cast<uint32_t>(cases) + 1)) : -1;
  Line(c, "select (" + subject.text + ")", out);
  Ctx inner = c;
  inner.nest++;
  for (int i = 0; i < cases; ++i) {
    Line(inner, "case (" + Literal().text + ")", out);
    Branch(inner, name, i == staying || i == alsoStaying, out, held);
  }
  if (staying != cases + 1 || Chance(50)) {
    Line(inner, "else", out);
    Branch(inner, name, staying == cases || alsoStaying == cases, out, held);
  }
  Line(c, "end", out);
  return object;
}

// A branch that stays runs a statement or two (which may themselves declare, giving the
// branch a frame of its own), or lets go of held, the variable the subject was read from;
// one that leaves reads or writes the name first.
void Generator::Branch(const Ctx& c, const std::string& name, bool stays, std::string& out,
                       const std::string& held) {
  Ctx b = c;
  std::set<std::string> declared;
  b.declared = &declared;
  b.nest++;
  Charge(b, 1);
  if (stays) {
    if (!held.empty() && Chance(75)) {
      Line(b, held + " = null;", out);
      Line(b, "echo(\"stays \");", out);
    } else if (Chance(40)) {
      Statement(b, out);
    } else {
      Line(b, Pick(2) ? "echo(\"stays \");" : name + " = " + Gen(b, 2, 1).text + ";", out);
    }
    return;
  }
  switch (Pick(4)) {
    case 0: Line(b, "echo(\"[\", " + name + ", \"] \");", out); break;
    case 1: Line(b, name + " = " + Gen(b, 2, 1).text + ";", out); break;
    case 2: Line(b, name + " += " + Gen(b, 2, 0).text + ";", out); break;
    default: break;  // the leaving statement reads it, or nothing does
  }
  Line(b, Leaving(b, name), out);
}

std::string Generator::Leaving(Ctx& c, const std::string& name) {
  const std::string value = Chance(50) ? name : Gen(c, 2, 1).text;
  std::vector<std::string> ways = {"throw " + value + ";"};
  if (c.inFunction) ways.insert(ways.end(), 3, "return " + value + ";");
  if (c.inLoop) ways.insert(ways.end(), {"break;", "continue;"});
  return ways[Pick(static_cast<uint32_t>(ways.size()))];
}

// using on a new object, one a variable of the block holds as well (which lets it go, and
// runs its "delete" again, once the block or the call ends, perhaps while the first error
// leaves), one a page variable holds, or a value that may be no object: its "delete" (which
// may throw) runs as the block ends, whether the block runs to its end or leaves by a
// return, a throw, a break or a continue.
void Generator::UsingBlock(Ctx& c, std::string& out) {
  Expr subject;
  const uint32_t kind = Pick(5);
  // Plain arguments, so the object is mostly made and the block reached.
  if (kind <= 1 && c.declared && Creation(c, 0, subject)) {
    const std::string name = "u" + std::to_string(++names_);
    Line(c, "var " + name + " = " + subject.text + ";", out);
    c.declared->insert(name);
    c.readable.push_back(name);
    subject.text = name;
  } else if (kind == 2 || !Creation(c, 1, subject)) {
    subject.text = kind == 3 ? OneOf(kDataNames) : Pick(2) ? "o1" : "o2";
  }
  Charge(c, 2);
  Line(c, "using (" + subject.text + ")", out);
  Ctx body = c;
  std::set<std::string> declared;
  body.declared = &declared;
  body.nest++;
  const int statements = static_cast<int>(Pick(3));
  for (int i = 0; i < statements; ++i) Statement(body, out);
  if (Chance(60)) Line(body, Leaving(body, OneOf(kDataNames)), out);
  Line(c, "end", out);
}

void Generator::GenerateFunction(Function& f) {
  Ctx c;
  c.position = f.position;
  c.inFunction = true;
  cost_ = 0;
  selfCalled_ = false;
  std::set<std::string> declared;
  c.declared = &declared;
  std::string header = "function " + f.name + "(";
  bool first = true;
  if (f.recursive) {
    c.self = static_cast<int>(&f - functions_.data());
    header += "var d" + f.name;
    c.readable.push_back("d" + f.name);
    declared.insert("d" + f.name);
    first = false;
  }
  for (int i = 0; i < f.params; ++i) {
    const std::string name = "p" + std::to_string(i + 1);
    header += (first ? "" : ", ") + std::string("var ") + name;
    if (i >= f.params - f.defaults) header += " = " + Default();
    first = false;
    c.readable.push_back(name);
    c.assignable.push_back(name);
    declared.insert(name);
  }
  std::string body = header + ")\n";
  if (f.recursive) body += "  if (d" + f.name + " <= 0) return " + Gen(c, 2, 1).text + "; end\n";
  c.nest = 0;
  // Now and then first, before anything else can fail: its object's "delete" then runs
  // where the call's own variables are still there to let go of the object again.
  if (Chance(25)) UsingBlock(c, body);
  const int statements = 1 + static_cast<int>(Pick(6));
  for (int i = 0; i < statements; ++i) Statement(c, body);
  if (Chance(70)) body += "  return " + Gen(c, 3, 1).text + ";\n";
  body += "end\n";
  f.body = body;
  f.cost = (f.recursive ? kMaxDepth + 1 : 1) * std::max<int64_t>(cost_, 1);
}

// Every class's version of one method name, parents first; a call by that name may reach any.
void Generator::GenerateMethods(const std::string& name, int position) {
  int64_t most = 1;
  for (size_t k = 0; k < classes_.size(); ++k) {
    for (Method& m : classes_[k].methods) {
      if (m.name != name) continue;
      Ctx c;
      c.position = position;
      c.cls = static_cast<int>(k);
      c.method = name;
      c.inFunction = true;
      std::set<std::string> declared;
      c.declared = &declared;
      cost_ = 0;
      selfCalled_ = false;
      std::string body = std::string("  ") + (m.isPublic ? "public " : "") + "function " + name + "(";
      for (int i = 0; i < m.params; ++i) {
        const std::string param = "q" + std::to_string(i + 1);
        body += (i ? ", var " : "var ") + param;
        c.readable.push_back(param);
        c.assignable.push_back(param);
        declared.insert(param);
      }
      body += ")\n";
      c.nest = 1;
      if (Chance(25)) UsingBlock(c, body);
      const int statements = 1 + static_cast<int>(Pick(5));
      for (int i = 0; i < statements; ++i) Statement(c, body);
      body += "    return " + Gen(c, 2, 1).text + ";\n  end\n";
      m.body = body;
      // A super call reaches the parent's version, which was generated before.
      most = std::max(most, cost_ + methodCosts_[name]);
    }
  }
  methodCosts_[name] = most;
}

void Generator::GenerateCreate(ClassInfo& k) {
  const int index = static_cast<int>(&k - classes_.data());
  cost_ = 0;
  Ctx c;
  c.position = k.position;
  // Initialisers run in the frame of whoever calls new: they read the caller's variables.
  for (size_t m = 0; m < k.members.size(); ++m) {
    Charge(c, 1);
    k.initialisers.push_back(Chance(30) ? Literal().text : Gen(c, 2, 1).text);
  }
  if (k.hasNew) {
    Ctx body = c;
    body.cls = index;
    body.method = "new";
    body.inFunction = true;
    std::set<std::string> declared;
    body.declared = &declared;
    std::string text = "  public function new(";
    for (int i = 0; i < k.newParams; ++i) {
      const std::string param = "r" + std::to_string(i + 1);
      text += (i ? ", var " : "var ") + param;
      if (i == k.newParams - 1 && Chance(50)) text += " = " + Default();
      body.readable.push_back(param);
      body.assignable.push_back(param);
      declared.insert(param);
    }
    text += ")\n";
    text += "    echo(\"new " + k.name + " \");\n";
    body.nest = 1;
    const int statements = static_cast<int>(Pick(4));
    for (int i = 0; i < statements; ++i) Statement(body, text);
    text += "  end\n";
    k.newBody = text;
  }
  if (k.hasDelete) {
    const std::vector<std::string> members = MembersOf(index);
    std::string text = "  public function delete()\n    echo(\"~" + k.name;
    if (!members.empty()) text += " \", " + members[Pick(static_cast<uint32_t>(members.size()))] + ", \"";
    text += "\\n\");\n";
    // Now and then it throws: on a value the page changes, or every time.
    const uint32_t throws = Pick(100);
    if (throws < 15) {
      text += "    if (" + std::string(OneOf(kDataNames)) + " == 3) throw \"from delete\"; end\n";
    } else if (throws < 25) {
      text += "    if (" + std::string(OneOf(kDataNames)) + " <> 0) throw \"from delete " + k.name + "\"; end\n";
    } else if (throws < 32) {
      text += "    throw \"from delete " + k.name + "\";\n";
    }
    text += "  end\n";
    k.deleteBody = text;
    Charge(c, 2);
  }
  k.cost = cost_ + (k.parent >= 0 ? classes_[k.parent].cost : 0);
}

void Generator::GenerateBodies() {
  for (int position = 0; position < positions_; ++position) {
    const std::string& name = order_[position];
    bool done = false;
    for (Function& f : functions_) {
      if (f.name == name) {
        GenerateFunction(f);
        done = true;
      }
    }
    for (ClassInfo& k : classes_) {
      if (!done && k.name == name) {
        GenerateCreate(k);
        done = true;
      }
    }
    if (!done) GenerateMethods(name, position);
  }
}

std::string Generator::Page() {
  Plan();
  GenerateBodies();
  std::string page = "<p>start</p>\n@{\n";
  page += "var a = 1;\nvar b = \"two\";\nvar s = \"\";\nvar x = 2.5;\nvar n = 0;\nvar log = \"\";\n";
  page += "var o1 = null;\nvar o2 = null;\n";
  page += "var arr1 = array.Create();\narr1.Add(3, \"q\", 1.5);\n";
  page += "var map1 = map.Create();\nmap1[\"k\"] = 1;\nmap1[\"j\"] = \"v\";\nmap1[5] = 2.5;\n";
  page += "var sb = stringbuffer.Create();\n";
  std::vector<std::string> definitions;
  for (const Function& f : functions_) definitions.push_back(f.body);
  for (const ClassInfo& k : classes_) {
    std::string text = "class " + k.name;
    if (k.parent >= 0) text += " : " + classes_[k.parent].name;
    text += "\n";
    for (size_t m = 0; m < k.members.size(); ++m) {
      text += std::string("  ") + (k.memberPublic[m] ? "public " : "") + "var " + k.members[m] + " = " + k.initialisers[m] + ";\n";
    }
    text += k.newBody + k.deleteBody;
    for (const Method& m : k.methods) text += m.body;
    text += "end\n";
    definitions.push_back(text);
  }
  for (size_t i = definitions.size(); i > 1; --i) std::swap(definitions[i - 1], definitions[Pick(static_cast<uint32_t>(i))]);
  // Some definitions come after the code that uses them.
  const size_t late = definitions.empty() ? 0 : Pick(static_cast<uint32_t>(definitions.size()));
  for (size_t i = 0; i + late < definitions.size(); ++i) page += definitions[i];
  page += "}\n";

  const int sections = 1 + static_cast<int>(Pick(5));
  for (int section = 0; section < sections; ++section) {
    page += "<h2>" + std::to_string(section) + "</h2>\n@{\n";
    Ctx c;
    std::set<std::string> declared;
    c.declared = &declared;
    const bool guarded = section + 1 < sections || Chance(50);
    if (guarded) {
      page += "try\n";
      c.nest = 1;
    }
    Expr made;
    if (Chance(60) && Creation(c, 1, made)) page += "  o1 = " + made.text + ";\n";
    if (Chance(40) && Creation(c, 1, made)) page += "  o2 = " + made.text + ";\n";
    const int statements = 1 + static_cast<int>(Pick(6));
    for (int i = 0; i < statements; ++i) Statement(c, page);
    if (guarded) page += "catch (var top)\n  echo(\"top caught \", top, \"\\n\");\nend\n";
    page += "}\n";
  }
  page += "@{\n";
  for (size_t i = definitions.size() - late; i < definitions.size(); ++i) page += definitions[i];
  page += "echo(\"log=\", log, \" sb=\", sb, \" a=\", a, \" b=\", b, \" s=\", s, \" x=\", x, \" n=\", n, \"\\n\");\n";
  // The call stack the first error that left a function recorded, even when it was caught.
  page += "echo(\"stack: \", callstack(), \"\\n\");\n";
  if (Chance(50)) page += "o1 = null;\necho(\"o1 gone\\n\");\n";
  page += "}\n<p>end</p>\n";
  return page;
}

}  // namespace

std::string GeneratePage(Choices& choices) {
  Generator generator(choices);
  return generator.Page();
}

}  // namespace forms
