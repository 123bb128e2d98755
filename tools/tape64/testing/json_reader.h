// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small, strict JSON reader for the tests (RFC 8259: no trailing commas,
// no comments, escapes decoded, surrogate pairs joined, raw control
// characters in strings refused).
namespace c64::tape64::testing {

struct JsonValue {
    enum class Type { Null, Bool, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> array;
    std::map<std::string, JsonValue> object;

    bool isNull() const { return type == Type::Null; }
    // The member `key` of an object; a null value when there is none.
    const JsonValue& operator[](const std::string& key) const;
    bool has(const std::string& key) const { return object.count(key) > 0; }
};

struct JsonDocument {
    std::optional<JsonValue> value;
    std::string error;
};

JsonDocument readJson(std::string_view text);

}  // namespace c64::tape64::testing
