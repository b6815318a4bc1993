// The readers on the JSON library's event interface.
#include "io/DocumentFreeJson.h"

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "io/BoundedJson.h"

namespace cv9 {

namespace {

using Json = nlohmann::json;

// Turns parse events into visitor calls. mDepth is 0 outside the top object and 1 among its
// members. Each opening container is first reported as a kContainer value at the depth it opens
// in, then entered. For {"a":{"b":1},"c":[2]} the visitor hears Member a, TopValue a container,
// InnerValue a b 1, Member c and TopValue c container; the 2 is not reported because the array is
// not an object.
class FlatSax final : public nlohmann::json_sax<Json> {
public:
  explicit FlatSax(FlatJsonVisitor& visitor) : mVisitor(visitor) {}

  bool null() override { return Scalar(FlatJsonValue{}); }
  bool boolean(bool b) override
  {
    FlatJsonValue v;
    v.kind = FlatJsonValue::kBool;
    v.boolean = b;
    return Scalar(v);
  }
  bool number_integer(number_integer_t i) override
  {
    FlatJsonValue v;
    v.kind = FlatJsonValue::kInteger;
    v.fitsInt64 = true;
    v.integer = i;
    v.number = static_cast<double>(i);
    return Scalar(v);
  }
  bool number_unsigned(number_unsigned_t u) override
  {
    FlatJsonValue v;
    v.kind = FlatJsonValue::kInteger;
    // Values above the int64 range keep only the double: 2^64-1 gives fitsInt64 false, integer 0
    // and number about 1.8e19.
    v.fitsInt64 = u <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max());
    v.integer = v.fitsInt64 ? static_cast<std::int64_t>(u) : 0;
    v.number = static_cast<double>(u);
    return Scalar(v);
  }
  bool number_float(number_float_t d, const string_t&) override
  {
    FlatJsonValue v;
    v.kind = FlatJsonValue::kFloat;
    v.number = d;
    return Scalar(v);
  }
  bool string(string_t& s) override
  {
    FlatJsonValue v;
    v.kind = FlatJsonValue::kString;
    v.text = s;
    return Scalar(v);
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open(true); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(false); }
  bool end_array() override { return Close(); }
  bool key(string_t& k) override
  {
    // Only keys of the first two levels are kept. A top-level key also announces its member, even
    // when it repeats an earlier one.
    if (mDepth == 1) {
      mOuter = k;
      mVisitor.Member(mOuter);
    } else if (mDepth == 2) {
      mInner = k;
    }
    return true;
  }
  // Returning false makes sax_parse answer false rather than throw.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
  bool Scalar(const FlatJsonValue& v)
  {
    if (mDepth == 1)
      mVisitor.TopValue(mOuter, v);
    else if (mDepth == 2 && mSecondIsObject)
      mVisitor.InnerValue(mOuter, mInner, v);
    return true;
  }
  bool Open(bool object)
  {
    // A top-level array is refused here, which ends the parse with false.
    if (mDepth == 0 && !object)
      return false;
    if (mDepth > 0) {
      FlatJsonValue v;
      v.kind = FlatJsonValue::kContainer;
      Scalar(v);
    }
    // Past kMaxJsonDepth the parse stops and answers false, the same bound ParseJsonBounded
    // applies.
    if (++mDepth > kMaxJsonDepth)
      return false;
    // This is recorded each time depth 2 is entered, so InnerValue hears only the members of an
    // object, never array elements.
    if (mDepth == 2)
      mSecondIsObject = object;
    return true;
  }
  bool Close()
  {
    --mDepth;
    return true;
  }

  FlatJsonVisitor& mVisitor;
  int mDepth = 0;
  bool mSecondIsObject = false;
  std::string mOuter;
  std::string mInner;
};

// Writes every event back as text.
class CompactSax final : public nlohmann::json_sax<Json> {
public:
  explicit CompactSax(std::string& out) : mOut(out) {}

  bool null() override { return Put("null"); }
  bool boolean(bool b) override { return Put(b ? "true" : "false"); }
  bool number_integer(number_integer_t i) override { return Put(std::to_string(i)); }
  bool number_unsigned(number_unsigned_t u) override { return Put(std::to_string(u)); }
  bool number_float(number_float_t d, const string_t&) override { return Put(Json(d).dump()); }
  bool string(string_t& s) override { return Put(Quoted(s)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return Open('{'); }
  bool end_object() override { return Close('}'); }
  bool start_array(std::size_t) override { return Open('['); }
  bool end_array() override { return Close(']'); }
  bool key(string_t& k) override
  {
    Separate();
    mOut += Quoted(k);
    mOut += ':';
    mAfterKey = true;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
  // A single text holds no tree: its destruction allocates nothing.
  static std::string Quoted(const std::string& s)
  {
    // The text is written compact, with non-ASCII bytes kept as they are and invalid UTF-8
    // replaced rather than throwing.
    return Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  // A comma before every member and element but the first of its container.
  void Separate()
  {
    // A value right after a key follows its colon with no comma; mFirst is true only just after an
    // opening bracket.
    if (mAfterKey)
      mAfterKey = false;
    else if (!mFirst)
      mOut += ',';
    mFirst = false;
  }
  bool Put(const std::string& token)
  {
    Separate();
    mOut += token;
    return true;
  }
  bool Open(char bracket)
  {
    // Only the outermost container sets isObject, so a top-level scalar leaves it false.
    if (mDepth == 0)
      isObject = bracket == '{';
    Separate();
    mOut += bracket;
    mFirst = true;
    // Past the depth bound the parse fails. The partial text is discarded, since CompactJsonText
    // writes into a local string.
    return ++mDepth <= kMaxJsonDepth;
  }
  bool Close(char bracket)
  {
    --mDepth;
    mOut += bracket;
    // After a container closes, the next sibling in its parent gets a comma: [[1],2] writes the
    // comma before 2.
    mFirst = false;
    return true;
  }

public:
  bool isObject = false;

private:
  std::string& mOut;
  int mDepth = 0;
  bool mFirst = true;
  bool mAfterKey = false;
};

} // namespace

bool CompactJsonText(std::string_view text, std::string& out, bool& isObject)
{
  std::string compact;
  compact.reserve(text.size());
  CompactSax sax(compact);
  // Strict parsing rejects anything but white space after the value.
  if (!Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, /*strict=*/true,
                       /*ignore_comments=*/false))
    return false;
  // The text is swapped in only on success, so `out` keeps its old text when the parse fails.
  out.swap(compact);
  isObject = sax.isObject;
  return true;
}

bool ReadFlatJson(std::string_view text, FlatJsonVisitor& visitor)
{
  FlatSax sax(visitor);
  return Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, /*strict=*/true,
                         /*ignore_comments=*/false);
}

} // namespace cv9
