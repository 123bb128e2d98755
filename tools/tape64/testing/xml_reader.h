// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A small, strict reader of XML documents for the tests: elements,
// attributes, text and the five predefined entities (and numeric character
// references). It refuses what is not well-formed: unmatched or crossed
// tags, unquoted or repeated attributes, stray "<" or "&", a second root.
namespace c64::tape64::testing {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside, joined
    std::vector<std::unique_ptr<XmlElement>> children;

    // The attribute's value, or nothing.
    std::optional<std::string> attribute(const std::string& key) const;
    // Every element below this one (not itself), in document order.
    std::vector<const XmlElement*> descendants() const;
};

struct XmlDocument {
    std::unique_ptr<XmlElement> root;
    std::string error;  // why the text is not well-formed; empty when it is
};

XmlDocument readXml(std::string_view text);

}  // namespace c64::tape64::testing
