// SPDX-License-Identifier: GPL-2.0-or-later
#include "xml_reader.h"
#include "utf8_text.h"

#include <charconv>
#include <stdexcept>

namespace c64::tape64::testing {

namespace {

// Parses XML text by recursive descent into a tree of XmlElement. Parser holds a view of the text
// and one offset, pos_, which its methods move forward as they consume markup; element() calls
// itself for each child. A rule broken anywhere ends in fail, which throws Failure through all the
// open calls, and readXml turns that into an XmlDocument with an error and no root. The tree holds
// copies of its strings, so it may outlive the text.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The colon counts as part of a name, so a namespace prefix stays in it and is not interpreted.
bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':' || c == '.';
}

class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    std::unique_ptr<XmlElement> document() {
        skipProlog();
        auto root = element();
        skipMisc();
        // skipMisc stops at the first thing that is not a blank, a comment or a processing
        // instruction, so a second root or loose text is caught here.
        if (pos_ != s_.size()) {
            fail("content after the root element");
        }
        return root;
    }

  private:
    [[noreturn]] void fail(const std::string& what) const {
        throw Failure(what + " at offset " + std::to_string(pos_));
    }
    // pos_ never passes the end of the text, which substr would answer with an exception; at the
    // end itself the rest is empty and no markup matches.
    bool starts(std::string_view prefix) const { return s_.substr(pos_).starts_with(prefix); }
    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    void skipPast(std::string_view end) {
        const std::size_t at = s_.find(end, pos_);
        if (at == std::string_view::npos) {
            fail("unterminated markup");
        }
        pos_ = at + end.size();
    }
    void skipMisc() {
        for (;;) {
            skipSpace();
            if (starts("<!--")) {
                skipPast("-->");
            } else if (starts("<?")) {
                skipPast("?>");
            } else {
                return;
            }
        }
    }
    // The XML declaration is passed over as a processing instruction. A DOCTYPE is not: element()
    // then fails on its "!" for want of a name.
    void skipProlog() { skipMisc(); }
    std::string name() {
        const std::size_t start = pos_;
        while (pos_ < s_.size() && isNameChar(s_[pos_])) {
            ++pos_;
        }
        if (pos_ == start) {
            fail("a name expected");
        }
        return std::string(s_.substr(start, pos_ - start));
    }
    // Character data up to `stop`, entities decoded.
    std::string characters(char stop) {
        // The end of the text also ends the loop, without an error: pos_ is left there or on
        // `stop`, and the caller must tell which.
        std::string out;
        while (pos_ < s_.size() && s_[pos_] != stop) {
            const char c = s_[pos_];
            // Only attribute values get here: for element text "<" is the stop character and has
            // ended the loop already.
            if (c == '<') {
                fail("\"<\" inside a value");
            }
            if (c != '&') {
                out += c;
                ++pos_;
                continue;
            }
            // The search runs through the whole rest of the text, so a stray "&" with a semicolon
            // somewhere later fails as an unknown entity, not an unterminated one.
            const std::size_t semi = s_.find(';', pos_);
            if (semi == std::string_view::npos) {
                fail("unterminated entity");
            }
            const std::string_view entity = s_.substr(pos_ + 1, semi - pos_ - 1);
            if (entity == "amp") {
                out += '&';
            } else if (entity == "lt") {
                out += '<';
            } else if (entity == "gt") {
                out += '>';
            } else if (entity == "quot") {
                out += '"';
            } else if (entity == "apos") {
                out += '\'';
            } else if (entity.starts_with("#")) {
                const bool hex = entity.size() > 1 && entity[1] == 'x';
                unsigned long code = 0;
                // The digits start after "#" or "#x": "#65" and "#x41" both give 65.
                const char* first = entity.data() + (hex ? 2 : 1);
                const char* last = entity.data() + entity.size();
                const auto [end, error] = std::from_chars(first, last, code, hex ? 16 : 10);
                // Digits must fill the whole reference, so "#12z" is refused, as is a number too
                // large for `code`.
                if (error != std::errc() || end != last || first == last) {
                    fail("bad character reference");
                }
                appendUtf8(out, code);
            } else {
                fail("unknown entity");
            }
            pos_ = semi + 1;
        }
        return out;
    }
    std::unique_ptr<XmlElement> element() {
        if (!starts("<")) {
            fail("an element expected");
        }
        ++pos_;
        auto e = std::make_unique<XmlElement>();
        e->name = name();
        for (;;) {
            const std::size_t before = pos_;
            skipSpace();
            if (starts("/>")) {
                pos_ += 2;
                return e;
            }
            if (starts(">")) {
                ++pos_;
                break;
            }
            // No blank was skipped and the tag does not end, so an attribute touches what stands
            // before it, as in a="1"b="2".
            if (pos_ == before) {
                fail("blank expected between attributes");
            }
            const std::string key = name();
            skipSpace();
            if (!starts("=")) {
                fail("\"=\" expected");
            }
            ++pos_;
            skipSpace();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\'')) {
                fail("quoted value expected");
            }
            const char quote = s_[pos_++];
            // The value ends at the same kind of quote that opened it, so the other kind may stand
            // inside.
            std::string value = characters(quote);
            if (pos_ >= s_.size()) {
                fail("unterminated value");
            }
            ++pos_;
            // emplace leaves the first value in place and reports false when the key is there
            // already.
            if (!e->attributes.emplace(key, std::move(value)).second) {
                fail("attribute given twice");
            }
        }
        for (;;) {
            if (pos_ >= s_.size()) {
                fail("unclosed element " + e->name);
            }
            // End tags and comments also begin with "<", so both must be tested before the branch
            // that reads a child.
            if (starts("</")) {
                pos_ += 2;
                // Each call accepts only its own end tag, so crossed elements fail in the inner
                // call.
                if (name() != e->name) {
                    fail("end tag does not match " + e->name);
                }
                skipSpace();
                if (!starts(">")) {
                    fail("\">\" expected");
                }
                ++pos_;
                return e;
            }
            if (starts("<!--")) {
                skipPast("-->");
            } else if (starts("<")) {
                // Each level of nesting takes one more level of the call stack.
                e->children.push_back(element());
            } else {
                // Pieces of text around children are joined, blanks kept: "a", a child, then "c"
                // gives "ac", and where the child stood is lost.
                e->text += characters('<');
            }
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
};

// An element goes in before its own children, which gives document order.
void collect(const XmlElement& e, std::vector<const XmlElement*>& out) {
    for (const auto& c : e.children) {
        out.push_back(c.get());
        collect(*c, out);
    }
}

}  // namespace

std::optional<std::string> XmlElement::attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    if (it == attributes.end()) {
        return std::nullopt;
    }
    return it->second;
}

// The pointers refer to elements the tree owns and dangle once it is destroyed.
std::vector<const XmlElement*> XmlElement::descendants() const {
    std::vector<const XmlElement*> out;
    collect(*this, out);
    return out;
}

XmlDocument readXml(std::string_view text) {
    XmlDocument d;
    try {
        // Only Failure becomes an error text; other exceptions, such as a failed allocation, reach
        // the caller.
        d.root = Parser(text).document();
    } catch (const Failure& f) {
        d.root.reset();
        d.error = f.what();
    }
    return d;
}

}  // namespace c64::tape64::testing
