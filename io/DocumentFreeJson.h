// JSON read without building a document. A document's destructor allocates (it flattens its tree
// onto a heap stack), so memory running out while one is alive, or in that destructor, ends the
// process; these hold only a few strings and a bit stack, which are released without allocating.
// For the host state's texts and the preferences read when an instance is made. The nesting bound is
// the bounded parser's (BoundedJson.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cv9 {

struct FlatJsonValue {
  enum Kind { kNull, kBool, kInteger, kFloat, kString, kContainer };
  Kind kind = kNull;
  bool boolean = false;
  // kInteger: the value when it fits (an unsigned one above the range counts as not fitting).
  bool fitsInt64 = false;
  std::int64_t integer = 0;
  // Every number as a double (as a document's get<double> gives it).
  double number = 0.0;
  // kString: valid during the call only.
  std::string_view text;

  bool IsNumber() const { return kind == kInteger || kind == kFloat; }
};

class FlatJsonVisitor {
public:
  virtual ~FlatJsonVisitor() = default;
  // A member of the top-level object starts; a later member of the same name replaces an earlier
  // one, as it does in a document.
  virtual void Member(std::string_view key) { (void)key; }
  // The value of a top-level member (kContainer for an array or object, whose members follow).
  virtual void TopValue(std::string_view key, const FlatJsonValue& value) { (void)key, (void)value; }
  // A scalar or container value of a member of a top-level member that is an object.
  virtual void InnerValue(std::string_view outer, std::string_view key, const FlatJsonValue& value)
  {
    (void)outer, (void)key, (void)value;
  }
};

// True when `text` is one JSON object (white space around it allowed, no comments, nothing after
// it) nested at most as deep as the bounded parser allows. The visitor hears of the values as they
// come, so it keeps what it hears and uses it only when this answers true. Throws nothing but
// std::bad_alloc.
bool ReadFlatJson(std::string_view text, FlatJsonVisitor& visitor);

// When `text` is one JSON value (white space around it allowed, no comments, nothing after it,
// nested no deeper than ReadFlatJson takes): true, and `out` is the same value without white
// space, written as the JSON library writes a document (its numbers and escapes), members in their
// order in the text; isObject tells whether it is an object. Otherwise false and `out` as it was.
// Throws nothing but std::bad_alloc.
bool CompactJsonText(std::string_view text, std::string& out, bool& isObject);

} // namespace cv9
