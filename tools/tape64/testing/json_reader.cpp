// SPDX-License-Identifier: GPL-2.0-or-later
#include "json_reader.h"
#include "utf8_text.h"

#include <cstdlib>
#include <stdexcept>

namespace c64::tape64::testing {

namespace {

// Parses JSON text into a tree of JsonValue by recursive descent. readJson runs a Parser, whose
// document() reads one value and accepts only white space after it; value() chooses by the next
// character and calls itself for members and elements. The methods share one cursor, pos_, and
// each leaves it just past what it has consumed. A syntax error is thrown as Failure from any
// depth, and readJson turns it into the document's error text.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Parser {
  public:
    explicit Parser(std::string_view text) : s_(text) {}

    JsonValue document() {
        JsonValue v = value();
        space();
        if (pos_ != s_.size()) {
            fail("content after the value");
        }
        return v;
    }

  private:
    // The offset is where the cursor stands, often just past the culprit: for the text "\q",
    // quotes included, it is 3, as the q at offset 2 has been consumed.
    [[noreturn]] void fail(const std::string& what) const {
        throw Failure(what + " at offset " + std::to_string(pos_));
    }
    void space() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\n' || s_[pos_] == '\t' || s_[pos_] == '\r')) {
            ++pos_;
        }
    }
    // Moves the cursor only on a match, so callers can try one word after another. What follows
    // the word isn't looked at: in "truex" the x is left for the caller to refuse.
    bool literal(std::string_view word) {
        if (s_.substr(pos_).starts_with(word)) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    // Doesn't consume. The end of the text throws here, so callers need no bounds check of their
    // own.
    char peek() const {
        if (pos_ >= s_.size()) {
            fail("unexpected end");
        }
        return s_[pos_];
    }
    void expect(char c) {
        if (peek() != c) {
            fail(std::string("\"") + c + "\" expected");
        }
        ++pos_;
    }
    unsigned hex4() {
        // Checked once for all four digits, so the loop can index freely.
        if (pos_ + 4 > s_.size()) {
            fail("short \\u escape");
        }
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = s_[pos_++];
            v <<= 4;
            if (c >= '0' && c <= '9') {
                v |= static_cast<unsigned>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                v |= static_cast<unsigned>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                v |= static_cast<unsigned>(c - 'A' + 10);
            } else {
                fail("bad \\u escape");
            }
        }
        return v;
    }
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            const char c = peek();
            ++pos_;
            if (c == '"') {
                return out;
            }
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // there and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("control character in a string");
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = peek();
            ++pos_;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long code = hex4();
                    if (code >= 0xD800 && code < 0xDC00) {
                        if (!literal("\\u")) {
                            fail("lone surrogate");
                        }
                        const unsigned low = hex4();
                        if (low < 0xDC00 || low >= 0xE000) {
                            fail("bad surrogate pair");
                        }
                        // Each half carries 10 bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                        // 0x1F600. The largest pair gives 0x10FFFF, the end of Unicode.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        fail("lone surrogate");
                    }
                    appendUtf8(out, code);
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }
    // Called only with a minus or a digit at the cursor. The scan fixes the extent by JSON's
    // grammar before anything is converted.
    JsonValue number() {
        const std::size_t start = pos_;
        if (s_[pos_] == '-') {
            ++pos_;
        }
        auto digits = [&] {
            const std::size_t from = pos_;
            while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
                ++pos_;
            }
            // At least one digit is required, which refuses "-", "1." and "1e".
            if (pos_ == from) {
                fail("digits expected");
            }
        };
        // A leading zero stands alone: "01" ends after the 0, and the caller refuses the 1.
        if (peek() == '0') {
            ++pos_;
        } else {
            digits();
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            digits();
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) {
                ++pos_;
            }
            digits();
        }
        JsonValue v;
        v.type = JsonValue::Type::Number;
        // strtod needs a terminated string, which a view doesn't promise, hence the copy.
        v.number = std::strtod(std::string(s_.substr(start, pos_ - start)).c_str(), nullptr);
        return v;
    }
    JsonValue value() {
        space();
        JsonValue v;
        const char c = peek();
        if (c == '{') {
            ++pos_;
            v.type = JsonValue::Type::Object;
            space();
            // The empty object is handled before the loop, as the loop insists on a key. That also
            // refuses a trailing comma: after it, string() finds "}" instead of a quote.
            if (peek() == '}') {
                ++pos_;
                return v;
            }
            for (;;) {
                space();
                std::string key = string();
                space();
                expect(':');
                // The member's value is parsed in full before emplace runs; emplace leaves an
                // existing key alone and reports false.
                if (!v.object.emplace(std::move(key), value()).second) {
                    fail("member given twice");
                }
                space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect('}');
                return v;
            }
        }
        if (c == '[') {
            ++pos_;
            v.type = JsonValue::Type::Array;
            space();
            if (peek() == ']') {
                ++pos_;
                return v;
            }
            for (;;) {
                // After a comma another value must come, so "[1,]" fails on the bracket.
                v.array.push_back(value());
                space();
                if (peek() == ',') {
                    ++pos_;
                    continue;
                }
                expect(']');
                return v;
            }
        }
        if (c == '"') {
            v.type = JsonValue::Type::String;
            v.string = string();
            return v;
        }
        if (literal("true") || literal("false")) {
            v.type = JsonValue::Type::Bool;
            // Both words end in e; the letter before it is u in "true" and s in "false".
            v.boolean = s_[pos_ - 1] == 'e' && s_[pos_ - 2] == 'u';
            return v;
        }
        if (literal("null")) {
            // A fresh JsonValue is already Null.
            return v;
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return number();
        }
        fail("a value expected");
    }

    // Only a view: the text must outlive the parser. The resulting values own their strings.
    std::string_view s_;
    std::size_t pos_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const {
    // Being static, it can be returned by reference, so chained lookups through absent members or
    // through values that aren't objects end in null.
    static const JsonValue none;
    const auto it = object.find(key);
    return it == object.end() ? none : it->second;
}

JsonDocument readJson(std::string_view text) {
    JsonDocument d;
    try {
        // When parsing throws, this assignment doesn't happen and value stays empty.
        d.value = Parser(text).document();
    } catch (const Failure& f) {
        d.error = f.what();
    }
    return d;
}

}  // namespace c64::tape64::testing
