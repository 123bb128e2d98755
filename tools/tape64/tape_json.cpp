// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_json.h"

#include "report.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace c64::tape64 {

namespace {

// Writes JSON with two blanks of indent per level; the caller names each
// member of an object and writes the values in order.
class JsonWriter {
  public:
    // Every begin needs its matching end, because open pushes a level on `first_` and close pops
    // it. The stack gives both the indent and the place of the commas.
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // The next value is the member `name` of the object being written.
    JsonWriter& key(std::string_view name) {
        // The separator goes before the name, and `keyed_` then tells the value that follows not
        // to write another. Returning the writer allows key and value to be chained.
        separate();
        out_ += jsonString(name) + ": ";
        keyed_ = true;
        return *this;
    }
    void value(std::string_view text) { scalar(jsonString(text)); }
    // Without this overload a string literal would pick the bool one, as pointer to bool is a
    // built-in conversion and beats the one to string_view, and the output would read "true".
    void value(const char* text) { value(std::string_view(text)); }
    void value(bool b) { scalar(b ? "true" : "false"); }
    // Callers cast std::size_t to this type, since on some platforms the two are distinct types
    // and the call would be ambiguous between the number overloads.
    void value(std::uint64_t n) { scalar(std::to_string(n)); }
    void value(int n) { scalar(std::to_string(n)); }
    void value(unsigned n) { scalar(std::to_string(n)); }
    void value(double x) {
        char text[40];
        // JSON has no way to write infinity or NaN, so both become 0.000000. Other values get six
        // decimals, which for seconds means microseconds.
        std::snprintf(text, sizeof text, "%.6f", std::isfinite(x) ? x : 0.0);
        scalar(text);
    }
    void null() { scalar("null"); }
    // Short arrays of numbers on one line.
    template <typename Numbers>
    void numbers(const Numbers& values) {
        // The list is put together as one scalar and does not go through open and close, which
        // would place each number on a line of its own. A text longer than the opening bracket
        // means that a number is already there.
        std::string text = "[";
        for (const auto v : values) {
            text += (text.size() > 1 ? ", " : "") + std::to_string(v);
        }
        scalar(text + "]");
    }
    // Meant to be called once all levels are closed, as it adds nothing but the final newline.
    std::string text() const { return out_ + "\n"; }

  private:
    // Runs before every name, value and opening bracket. In an object with members a and b, the
    // name a gets only a newline, as the level is still empty, and its value gets nothing, as
    // keyed_ is set; the name b then gets a comma and a newline. The outermost value has no level
    // around it and gets no separator.
    void separate() {
        if (keyed_) {
            keyed_ = false;
            return;
        }
        if (!first_.empty()) {
            out_ += first_.back() ? "\n" : ",\n";
            first_.back() = false;
            out_ += std::string(first_.size() * 2, ' ');
        }
    }
    void scalar(const std::string& text) {
        separate();
        out_ += text;
    }
    void open(char c) {
        separate();
        out_ += c;
        // Pushed only after separate has run, which must see and update the flag of the enclosing
        // level, not of the new one.
        first_.push_back(true);
    }
    void close(char c) {
        const bool empty = first_.back();
        // Popped before the indent is worked out, so the closing bracket lines up with the line
        // that opened the level. An empty level closes directly, giving {} or [].
        first_.pop_back();
        if (!empty) {
            out_ += "\n" + std::string(first_.size() * 2, ' ');
        }
        out_ += c;
    }

    std::string out_;
    std::vector<bool> first_;  // per open level: nothing written in it yet
    bool keyed_ = false;
};

void lines(JsonWriter& w, const std::vector<std::string>& texts) {
    w.beginArray();
    for (const std::string& t : texts) {
        w.value(t);
    }
    w.endArray();
}

// The members between "format" and "cutShort" depend on the format: a TAP image has none of the
// WAV members, and the other way round.
void input(JsonWriter& w, const InputFacts& in) {
    w.beginObject();
    w.key("path").value(in.path);
    w.key("format").value(in.isTap ? "tap" : "wav");
    if (in.isTap) {
        w.key("tapVersion").value(in.tapVersion);
        w.key("dataBytes").value(in.dataBytes);
    } else {
        w.key("bitsPerSample").value(in.bitsPerSample);
        w.key("channels").value(in.channels);
        w.key("sampleRate").value(static_cast<unsigned>(in.sampleRate));
        w.key("readRate").value(static_cast<unsigned>(in.readRate));
        w.key("seconds").value(in.recordingSeconds);
        w.key("edges").value(in.risingEdges ? "rising" : "falling");
        w.key("edgesChosen").value(in.edgesChosen);
        // The two byte counts compare the edge directions, so they are written only when the
        // direction was chosen from the data.
        if (in.edgesChosen) {
            w.key("bytesChosen").value(static_cast<std::uint64_t>(in.bytesChosen));
            w.key("bytesOther").value(static_cast<std::uint64_t>(in.bytesOther));
        }
        w.key("smallestSwing");
        // 0 stands for an automatic setting, which is written as null so that it cannot be taken
        // for a measured value.
        if (in.smallestSwing == 0) {
            w.null();
        } else {
            w.value(in.smallestSwing);
        }
        w.key("speed").value(in.speed);
        w.key("peakDbfs").value(in.peakDbfs);
    }
    w.key("cutShort").value(in.cutShort);
    w.key("lines");
    lines(w, in.lines);
    w.endObject();
}

void histogram(JsonWriter& w, const TapeFacts& f) {
    const Histogram& h = f.histogram;
    w.beginObject();
    w.key("total").value(h.total);
    w.key("longer").value(h.longer);
    w.key("units").beginArray();
    // Each entry is a pair of unit and count: 1200 pulses of 48 units give [48, 1200]. Units
    // without pulses are left out, and index 0 is skipped.
    for (unsigned u = 1; u < h.units.size(); ++u) {
        if (h.units[u] > 0) {
            w.numbers(std::vector<std::uint64_t>{u, h.units[u]});
        }
    }
    w.endArray();
    w.key("bins").beginArray();
    for (const HistogramBin& b : histogramBins(h)) {
        w.beginObject();
        w.key("low").value(b.low);
        w.key("high").value(b.high);
        w.key("count").value(b.count);
        w.endObject();
    }
    w.endArray();
    w.key("lines");
    lines(w, f.histogramLines);
    w.endObject();
}

void classes(JsonWriter& w, const TapeFacts& f) {
    const PulseClasses& c = f.classes;
    w.beginObject();
    // Both ends belong to the class, and each class starts one above the previous one. With
    // shortMax 54 and mediumMax 80, medium is written as [55, 80].
    w.key("short").numbers(std::vector<unsigned>{c.shortMin, c.shortMax});
    w.key("medium").numbers(std::vector<unsigned>{c.shortMax + 1, c.mediumMax});
    w.key("long").numbers(std::vector<unsigned>{c.mediumMax + 1, c.longMax});
    w.key("fromHistogram").value(c.fromHistogram);
    w.key("peaks");
    // The peaks are given only when the classes came from the histogram; otherwise the member is
    // there but null.
    if (c.fromHistogram) {
        w.beginArray();
        w.value(c.shortPeak);
        w.value(c.mediumPeak);
        w.value(c.longPeak);
        w.endArray();
    } else {
        w.null();
    }
    w.key("turboPulses").value(f.turboPulses);
    w.key("line").value(f.classesLine);
    w.endObject();
}

void optionalNumber(JsonWriter& w, const char* name, const std::optional<std::uint16_t>& n) {
    // An unset value leaves the member out altogether, unlike the members that are written as
    // null.
    if (n) {
        w.key(name).value(static_cast<unsigned>(*n));
    }
}

// Writes its members into the object that is already open, so the caller must have begun one. It
// serves items, block copies and pauses alike, which gives all three the same names for time and
// place.
void span(JsonWriter& w, const TapeSpan& s, std::size_t first, std::size_t end) {
    w.key("start").value(s.start);
    w.key("end").value(s.end);
    w.key("at").value(tapeTime(s.start));
    w.key("firstPulse").value(static_cast<std::uint64_t>(first));
    w.key("endPulse").value(static_cast<std::uint64_t>(end));
}

// Bytes not vouched for, by how they were put right.
void repairCounts(JsonWriter& w, const BlockRepairs& r) {
    // Adds to the open object as well: a block wraps these in a "repaired" object, while an item
    // has them directly among its "repairs".
    w.key("fromOtherCopy").value(static_cast<std::uint64_t>(r.fromOtherCopy));
    w.key("byParity").value(static_cast<std::uint64_t>(r.byParity));
    w.key("fromBothCopies").value(static_cast<std::uint64_t>(r.fromBothCopies));
    w.key("byChecksum").value(static_cast<std::uint64_t>(r.byChecksum));
}

// The `kind` string decides which members appear. The strings tested here have to match those that
// romItem and turboItem set, or members silently drop out.
void item(JsonWriter& w, const ItemFacts& i) {
    w.beginObject();
    w.key("kind").value(i.kind);
    w.key("line");
    // The line is empty for unrecognised stretches past the report's limit; the member stays, as
    // null.
    if (i.line.empty()) {
        w.null();
    } else {
        w.value(i.line);
    }
    if (i.file > 0) {
        w.key("file").value(static_cast<std::uint64_t>(i.file));
    }
    // rfind with position 0 can match only at the very start, so this is a prefix test. It covers
    // both "turbo-program" and "turbo-block"; whatever is neither turbo nor unrecognised counts as
    // ROM format.
    w.key("format").value(i.kind.rfind("turbo", 0) == 0 ? "turbo tape"
                          : i.kind == "unrecognised"    ? "unknown"
                                                        : "rom");
    w.key("type").value(i.type);
    if (i.typeByte >= 0) {
        // The same field goes out under two names, depending on the format. Items without a type
        // hold -1 and get neither.
        w.key(i.kind.rfind("turbo", 0) == 0 ? "id" : "typeByte").value(i.typeByte);
    }
    if (i.name) {
        w.key("name").beginObject();
        w.key("text").value(nameAsAscii(*i.name));
        w.key("bytes").numbers(*i.name);
        w.endObject();
    }
    optionalNumber(w, "startAddress", i.startAddress);
    optionalNumber(w, "endAddress", i.endAddress);
    optionalNumber(w, "loadAddress", i.loadAddress);
    // A length is written for items with a start address and for the two kinds of block without a
    // header. For the rest the field was never set, and its 0 would look like a real length.
    if (i.startAddress || i.kind == "rom-block" || i.kind == "turbo-block") {
        w.key("length").value(static_cast<std::uint64_t>(i.length));
    }
    w.key("state").value(i.state);
    span(w, i.span, i.firstPulse, i.endPulse);
    if (i.kind == "unrecognised") {
        w.key("pulses").value(static_cast<std::uint64_t>(i.pulseCount));
    }
    if (i.kind == "rom-data-file") {
        w.key("dataBlocks").value(static_cast<std::uint64_t>(i.dataBlocks));
        w.key("damagedBlocks").value(static_cast<std::uint64_t>(i.damagedBlocks));
    }
    // Both arrays are written for every ROM kind, even when empty, so a reader need not test for
    // them.
    if (i.kind.rfind("rom-", 0) == 0) {
        w.key("copies").beginArray();
        for (const BlockCopyFacts& c : i.copies) {
            w.beginObject();
            w.key("block").value(c.block);
            w.key("copy").value(c.copy);
            w.key("state").value(c.state);
            span(w, c.span, c.firstPulse, c.endPulse);
            w.key("blockStart").value(c.blockStart);
            w.key("blockPulse").value(static_cast<std::uint64_t>(c.blockPulse));
            w.endObject();
        }
        w.endArray();
        w.key("blocks").beginArray();
        for (const BlockFacts& b : i.blocks) {
            w.beginObject();
            w.key("block").value(b.block);
            w.key("read").value(static_cast<std::uint64_t>(b.read));
            w.key("expected").value(static_cast<std::uint64_t>(b.expected));
            w.key("unreadable").value(static_cast<std::uint64_t>(b.unreadable));
            w.key("uncertain").value(static_cast<std::uint64_t>(b.uncertain));
            w.key("repaired").beginObject();
            repairCounts(w, b.repaired);
            w.endObject();
            w.key("checksumOk").value(b.checksumOk);
            w.key("merged").value(b.merged);
            w.key("ok").value(b.ok);
            w.endObject();
        }
        w.endArray();
        // Sums over the blocks listed above, not further repairs.
        w.key("repairs").beginObject();
        w.key("mergedBlocks").value(static_cast<std::uint64_t>(i.mergedBlocks));
        w.key("unreadableBytes").value(static_cast<std::uint64_t>(i.unreadableBytes));
        w.key("uncertainBytes").value(static_cast<std::uint64_t>(i.uncertainBytes));
        repairCounts(w, i.repaired);
        w.endObject();
    }
    // Set for both turbo kinds, but only a file with a header has header flags to report.
    if (i.turboData) {
        if (i.kind == "turbo-program") {
            w.key("headerChecksum").value(i.headerChecksum);
            w.key("headerLastBitImplied").value(i.headerLastBitImplied);
        }
        w.key("data").beginObject();
        w.key("state").value(i.turboData->state);
        w.key("read").value(static_cast<std::uint64_t>(i.turboData->read));
        w.key("blockLength").value(static_cast<std::uint64_t>(i.turboData->blockLength));
        w.key("lastBitImplied").value(i.turboData->lastBitImplied);
        w.endObject();
    }
    w.endObject();
}

}  // namespace

std::string jsonString(std::string_view text) {
    // Made valid first because bytes from 80 up are copied through below without an escape.
    const std::string valid = utf8Text(text);
    std::string out = "\"";
    for (const char ch : valid) {
        // Where char is signed, a byte such as C3 would be negative, pass the test for control
        // characters below and be escaped by mistake.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04X", c);
                    out += escape;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}

// Members appear in the order of the calls. Where a helper writes the value, the key is written
// first and stays pending until the helper opens its object.
std::string tapeFactsJson(const TapeFacts& f) {
    JsonWriter w;
    w.beginObject();
    w.key("tape64").value(1);
    w.key("input");
    input(w, f.input);
    w.key("pulses").value(static_cast<std::uint64_t>(f.pulses));
    w.key("seconds").value(f.seconds);
    w.key("length").value(tapeTime(f.seconds));
    w.key("histogram");
    histogram(w, f);
    w.key("classes");
    classes(w, f);
    w.key("turboThresholdCycles").value(kTurboThresholdCycles);
    w.key("entries").beginArray();
    // Goes through all items, including those that have no report line.
    for (const ItemFacts& i : f.items) {
        item(w, i);
    }
    w.endArray();
    w.key("pauses").beginArray();
    for (const PauseFacts& p : f.pauses) {
        w.beginObject();
        span(w, p.span, p.firstPulse, p.endPulse);
        w.endObject();
    }
    w.endArray();
    w.key("summary").beginObject();
    w.key("files").value(static_cast<std::uint64_t>(f.summary.files));
    w.key("saved").value(static_cast<std::uint64_t>(f.summary.saved));
    w.key("damaged").value(static_cast<std::uint64_t>(f.summary.damaged));
    // Taken from the stored text and not built from the counts above, so whoever changes the
    // counts has to renew summaryLine too for the two to agree.
    w.key("line").value(f.summaryLine);
    w.endObject();
    w.endObject();
    return w.text();
}

}  // namespace c64::tape64
