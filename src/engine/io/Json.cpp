/*
 * Wraps a JSON tree so that callers get optionals instead of exceptions. parse() keeps the tree
 * only when the text was good, and the typed readers go through find(), which answers null for an
 * invalid document, a root that is no object or a missing key, so a reader has just the type left
 * to check.
 */
#include "engine/io/Json.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/io/Log.h"

namespace engine {

// Defined here, where nlohmann::json is a complete type, because unique_ptr needs that to delete
// the tree.
JsonDocument::JsonDocument() = default;
JsonDocument::~JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;

JsonDocument JsonDocument::parse(std::string_view text) {
  JsonDocument doc;
  // With exceptions off the parser reports bad input as a discarded value;
  // the catch is only for allocation failure on a huge text.
  try {
    auto root = std::make_unique<nlohmann::json>(
        nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
    if (!root->is_discarded()) doc.root_ = std::move(root);
  } catch (const std::exception& e) {
    log("json: parse of %zu bytes failed: %s", text.size(), e.what());
    return doc;
  }
  if (!doc.valid()) log("json: text of %zu bytes is not JSON", text.size());
  return doc;
}

JsonDocument JsonDocument::parse(std::span<const std::uint8_t> bytes) {
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool JsonDocument::isObject() const {
  return root_ != nullptr && root_->is_object();
}

const nlohmann::json* JsonDocument::find(std::string_view key) const {
  if (!isObject()) return nullptr;
  const auto it = root_->find(key);
  return it == root_->end() ? nullptr : &*it;
}

bool JsonDocument::contains(std::string_view key) const {
  return find(key) != nullptr;
}

std::optional<std::string> JsonDocument::text(std::string_view key) const {
  const nlohmann::json* item = find(key);
  if (item == nullptr || !item->is_string()) return std::nullopt;
  return item->get_ref<const std::string&>();
}

// Integers beyond 2^53 may be rounded by the double; integer() keeps them exact within int64.
std::optional<double> JsonDocument::number(std::string_view key) const {
  const nlohmann::json* item = find(key);
  if (item == nullptr || !item->is_number()) return std::nullopt;
  return item->get<double>();  // cannot throw: the item is a number
}

std::optional<std::int64_t> JsonDocument::integer(std::string_view key) const {
  const nlohmann::json* item = find(key);
  if (item == nullptr || !item->is_number()) return std::nullopt;
  using Limits = std::numeric_limits<std::int64_t>;
  // Tested first because is_number_integer() is also true for unsigned values.
  // 18446744073709551615 is clamped to 9223372036854775807 here.
  if (item->is_number_unsigned()) {
    const auto u = item->get_ref<const nlohmann::json::number_unsigned_t&>();
    return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max()
                                                         : static_cast<std::int64_t>(u);
  }
  if (item->is_number_integer()) {
    return item->get_ref<const nlohmann::json::number_integer_t&>();
  }
  // 2.7 becomes 2 and -2.7 becomes -2. The range tests must come before the cast, which is
  // undefined for a double outside int64.
  const double f = std::trunc(item->get_ref<const nlohmann::json::number_float_t&>());
  // 2^63 is exactly representable; anything at or above it is out of range.
  if (f >= 9223372036854775808.0) return Limits::max();
  if (f <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<std::int64_t>(f);
}

}  // namespace engine
