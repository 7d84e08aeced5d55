// Random pages that always end quickly, for comparing the executable form with the plain tree.
// Loops count to constants with counters no other code assigns, recursion passes a depth
// it never changes, a callable only calls callables generated before it (and itself with a
// smaller depth), and every call is charged against a budget, so each page does a bounded
// amount of work. Strings grow at most linearly: a stored value carries at most one value
// of unbounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace forms {

// Where the generator's decisions come from.
class Choices {
 public:
  virtual ~Choices() = default;
  // A number in [0, bound); 0 when bound is 0 or 1.
  virtual uint32_t Next(uint32_t bound) = 0;
};

// Decisions from a seed, for the fixed set of pages of the tests.
class SeedChoices final : public Choices {
 public:
  explicit SeedChoices(uint64_t seed) : state_(seed) {}
  uint32_t Next(uint32_t bound) override;

 private:
  uint64_t state_;
};

// Decisions read from fuzz input; once it runs out they come from a seed made of the
// whole input, so even a short input makes a page of full size.
class ByteChoices final : public Choices {
 public:
  ByteChoices(const uint8_t* data, size_t size);
  uint32_t Next(uint32_t bound) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
  SeedChoices rest_;
};

std::string GeneratePage(Choices& choices);

}  // namespace forms
