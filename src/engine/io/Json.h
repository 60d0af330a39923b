#pragma once
// A read-only JSON document for server replies: parse once, then read
// top-level items of an object by key and type.
//
// Nothing here throws. A text that is not JSON gives an invalid document (and
// a log line); every lookup on an invalid document, on a root that is not an
// object, for a missing key or for a key whose value has another type yields
// std::nullopt. The tree is freed with the document. A NUL byte ends the
// text, as it would a C string.

#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

class JsonDocument {
 public:
  static JsonDocument parse(std::string_view text);
  static JsonDocument parse(std::span<const std::uint8_t> bytes);

  JsonDocument();  // invalid
  ~JsonDocument();
  JsonDocument(JsonDocument&&) noexcept;
  JsonDocument& operator=(JsonDocument&&) noexcept;
  JsonDocument(const JsonDocument&) = delete;
  JsonDocument& operator=(const JsonDocument&) = delete;

  // The text was JSON (of any kind: object, array, number, ...).
  bool valid() const { return root_ != nullptr; }
  bool isObject() const;

  // The key is present at the top level, whatever its type.
  bool contains(std::string_view key) const;
  // A string item.
  std::optional<std::string> text(std::string_view key) const;
  // A number item (integer or not).
  std::optional<double> number(std::string_view key) const;
  // A number item as an integer: a fraction is cut toward zero and values
  // beyond the range of int64 are clamped to it.
  std::optional<std::int64_t> integer(std::string_view key) const;

 private:
  const nlohmann::json* find(std::string_view key) const;

  std::unique_ptr<nlohmann::json> root_;
};

}  // namespace engine
