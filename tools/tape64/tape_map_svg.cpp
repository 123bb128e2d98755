// SPDX-License-Identifier: GPL-2.0-or-later
#include "tape_map_svg.h"

#include "report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace c64::tape64 {

namespace {

// Turns the facts of one tape analysis into an SVG document held in a string. tapeMapSvg hands the
// facts to a MapWriter, which first works out the height of the page from the number of listed
// items and then draws from top to bottom into an Svg, a plain text buffer. The histogram step has
// to come before anything that uses histY, because it finds the largest count that the log scale
// rests on. Later elements are painted over earlier ones, so the order of the calls is also the
// order of the layers.
constexpr double kWidth = 1000;
constexpr const char* kFont = "DejaVu Sans, Liberation Sans, Arial, sans-serif";
constexpr const char* kInk = "#202020";
constexpr const char* kGrid = "#d8d8d8";

// Histogram panel: units 1 to 255 and one bar for longer pulses.
constexpr double kHistLeft = 70;
constexpr double kHistRight = 970;
constexpr double kHistTop = 110;
constexpr double kHistBottom = 290;
// The bar is three slots wide and centred here, so it covers 256.5 to 259.5 and leaves a gap of
// one slot after the bar of unit 255, which ends at 255.5.
constexpr unsigned kLongerSlot = 258;  // where the bar of longer pulses stands
constexpr double kHistSlots = 262;

// Timeline panel.
constexpr double kTimeLeft = 130;
constexpr double kTimeRight = 970;
constexpr double kLaneHeight = 20;
constexpr double kLaneGap = 8;

// Colours: ok things by kind, faults in red and magenta, the rest in grey.
constexpr const char* kHeaderColour = "#1f5fa8";
constexpr const char* kDataColour = "#2e9e44";
constexpr const char* kTurboColour = "#7b4fb0";
constexpr const char* kOtherColour = "#3a9aa3";
constexpr const char* kDamagedColour = "#d62728";
constexpr const char* kCutShortColour = "#e05fb0";
constexpr const char* kUnrecognisedColour = "#f0a030";
constexpr const char* kPauseColour = "#b8b8b8";
constexpr const char* kLeaderColour = "#8fa8c0";
constexpr const char* kBarColour = "#4a6c8c";
constexpr const char* kThresholdColour = "#7b4fb0";

// The lanes from top to bottom. kLanes stands last so that it counts them: it sizes kLaneNames,
// ends the loop that draws the lanes and sets where the legend begins. A new lane goes before it,
// with its name at the same place in kLaneNames.
enum Lane { kHeaders, kData, kTurbo, kOther, kUnrecognised, kPauses, kLanes };
constexpr std::array<const char*, kLanes> kLaneNames{
    "ROM headers", "ROM data", "Turbo Tape", "Other ROM blocks", "Unrecognised", "Pauses"};

std::string num(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", x);
    std::string s = text;
    while (s.back() == '0') {
        s.pop_back();
    }
    if (s.back() == '.') {
        s.pop_back();
    }
    return s == "-0" ? "0" : s;
}

// Times in data- attributes keep six decimals, since the two of num() are too coarse for readers
// that compare them with the report.
std::string seconds(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", x);
    return text;
}

// Collects the document as text, in painting order. Only text() escapes what it is given; raw()
// and the `extra` arguments go in as they are, so `extra` must be ready-made attributes that start
// with a space, as attr() returns them.
class Svg {
  public:
    void raw(const std::string& text) { out_ += text; }
    void rect(double x, double y, double w, double h, const char* fill,
              const std::string& extra = {}) {
        out_ += "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) +
                "\" height=\"" + num(h) + "\" fill=\"" + fill + "\"" + extra + "/>\n";
    }
    void line(double x1, double y1, double x2, double y2, const char* stroke, double width,
              const std::string& extra = {}) {
        out_ += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" +
                num(y2) + "\" stroke=\"" + stroke + "\" stroke-width=\"" + num(width) + "\"" +
                extra + "/>\n";
    }
    // `anchor` is "start", "middle" or "end".
    void text(double x, double y, double size, const std::string& content,
              const char* anchor = "start", const char* fill = kInk, bool bold = false) {
        out_ += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" font-family=\"" + kFont +
                "\" font-size=\"" + num(size) + "\" fill=\"" + fill + "\" text-anchor=\"" + anchor +
                "\"" + (bold ? " font-weight=\"bold\"" : "") + ">" + xmlText(content) + "</text>\n";
    }
    const std::string& str() const { return out_; }

  private:
    std::string out_;
};

std::string attr(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

// The state goes before the kind: a damaged header is red, not blue. A state other than the two
// tested here leaves the block its own colour.
const char* copyColour(const std::string& block, const std::string& state) {
    if (state == "damaged") {
        return kDamagedColour;
    }
    if (state == "cut-short") {
        return kCutShortColour;
    }
    return block == "header" ? kHeaderColour : kDataColour;
}

// State is tested before kind, so a damaged Turbo Tape file is red rather than purple. The bar in
// the timeline, the file number and the square in the list all take their colour from here.
const char* itemColour(const ItemFacts& item) {
    if (item.state == "unrecognised") {
        return kUnrecognisedColour;
    }
    if (item.state == "damaged") {
        return kDamagedColour;
    }
    if (item.kind == "turbo-program" || item.kind == "turbo-block") {
        return kTurboColour;
    }
    if (item.kind == "rom-program") {
        return kDataColour;
    }
    return kOtherColour;
}

// Asked only for items without block copies; a ROM program that has copies gets its lanes block by
// block in timeline().
Lane laneOf(const ItemFacts& item) {
    if (item.kind == "turbo-program" || item.kind == "turbo-block") {
        return kTurbo;
    }
    if (item.kind == "unrecognised") {
        return kUnrecognised;
    }
    return item.kind == "rom-program" ? kData : kOther;
}

// A tick step for the time axis: about ten ticks over the tape.
double tickStep(double length) {
    // The first step that gives at most 12 intervals wins. A tape of 100 s passes over 5 (20
    // intervals) and takes 10; one of 1800 s passes over 120 (15) and takes 300. Beyond 3600 s
    // even 300 is too fine and the step is 600. The steps must stay in rising order, and above
    // zero, or the tick loop would not end.
    static constexpr std::array<double, 12> steps{0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300};
    for (const double s : steps) {
        if (length / s <= 12) {
            return s;
        }
    }
    return 600;
}

std::string tickText(double at, double step) {
    // Ticks closer than a second need the tenths that tapeTime gives; the others fall on whole
    // seconds, so 75 is shown as "1:15".
    if (step < 1) {
        return tapeTime(at);
    }
    const long s = std::lround(at);
    char text[48];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// The input's file name without its folder.
std::string inputName(const InputFacts& in) {
#ifdef _WIN32
    const std::size_t slash = in.path.find_last_of("/\\:");
#else
    const std::size_t slash = in.path.rfind('/');
#endif
    const std::string name = slash == std::string::npos ? in.path : in.path.substr(slash + 1);
    // A path that ends in a separator has nothing after it, so the whole path is shown instead of
    // an empty title.
    return name.empty() ? in.path : name;
}

// A short description of a listed thing for the list under the map.
std::string listText(const ItemFacts& item) {
    std::string text;
    if (item.file > 0) {
        text = "File " + std::to_string(item.file) + "  ";
    }
    text += tapeTime(item.span.start) + "  ";
    if (item.kind == "turbo-program") {
        text += "Turbo Tape ";
    }
    text += item.type;
    if (item.name) {
        text += " \"" + nameAsAscii(*item.name) + "\"";
    }
    if (item.startAddress && item.endAddress) {
        text += " " + hexAddress(*item.startAddress) + "-" + hexAddress(*item.endAddress);
    }
    if (item.kind == "unrecognised") {
        text += ", " + std::to_string(item.pulseCount) + " pulses";
    }
    text += ": ";
    // The verdict as the report gives it: what follows the line's last ": ".
    const std::size_t colon = item.line.rfind(": ");
    // A line ending in "data copies damaged, damaged: ok, 1 byte from the other copy" gives "ok, 1
    // byte from the other copy". Searching from the end matters, as a line can hold earlier
    // colons. Without any ": " the bare state word stands in.
    text += item.state == "unrecognised" ? "not in a known format"
            : colon == std::string::npos ? item.state
                                         : item.line.substr(colon + 2);
    return text;
}

// Draws one map. The drawing methods share the layout fields and most_, which write() and
// histogram() set before they are read. The buffer is only ever added to, so a writer serves for a
// single call of write().
class MapWriter {
  public:
    explicit MapWriter(const TapeFacts& f) : f_(f) {}

    std::string write() {
        listed_ = 0;
        for (const ItemFacts& item : f_.items) {
            listed_ += item.line.empty() ? 0 : 1;
        }
        // One more row is needed for the "... and N more" line when the list overflows: 80 items
        // take 80 rows, 81 or more take 81. This must agree with where list() stops.
        const std::size_t rows = std::min(listed_, kMaxRows) + (listed_ > kMaxRows ? 1 : 0);
        timeTop_ = kHistBottom + 96;
        legendTop_ = timeTop_ + static_cast<double>(kLanes) * (kLaneHeight + kLaneGap) + 40;
        listTop_ = legendTop_ + 44;
        // The height goes into the opening tag, so the layout is settled before anything is drawn.
        // With six lanes the timeline starts at 386, the legend at 594 and the list at 638, which
        // makes the page 662 plus 18 for each row.
        height_ = listTop_ + 18 * static_cast<double>(rows) + 24;

        svg_.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
        svg_.raw("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
                 num(kWidth) + "\" height=\"" + num(height_) + "\" viewBox=\"0 0 " + num(kWidth) +
                 " " + num(height_) + "\"" + attr("data-seconds", seconds(f_.seconds)) +
                 attr("data-pulses", std::to_string(f_.pulses)) + ">\n");
        svg_.raw("<title>" + xmlText("Tape map of " + inputName(f_.input)) + "</title>\n");
        // The background comes first because whatever is drawn before it would be covered.
        svg_.rect(0, 0, kWidth, height_, "#ffffff");
        title();
        histogram();
        timeline();
        legend();
        list();
        svg_.raw("</svg>\n");
        return svg_.str();
    }

  private:
    static constexpr std::size_t kMaxRows = 80;

    void title() {
        svg_.text(20, 30, 18, "Tape map of " + inputName(f_.input), "start", kInk, true);
        std::string sub = f_.input.isTap ? "TAP version " + std::to_string(f_.input.tapVersion)
                                         : "WAV, " + std::to_string(f_.input.readRate) + " Hz";
        sub += ", " + std::to_string(f_.pulses) + " pulses, " + tapeTime(f_.seconds) + " long; " +
               std::to_string(f_.summary.files) + (f_.summary.files == 1 ? " file" : " files") +
               " found, " + std::to_string(f_.summary.damaged) + " damaged";
        if (f_.input.cutShort) {
            sub += "; the input is cut short";
        }
        svg_.text(20, 50, 12, sub);
    }

    double histX(double slot) const {
        return kHistLeft + (kHistRight - kHistLeft) * slot / kHistSlots;
    }
    // Counts on a log scale: 1 has a small bar, the largest count fills the panel.
    double histY(double count) const {
        // The added 0.3 gives a count of 1 some height, as its logarithm is 0, and keeps the
        // divisor above zero when the largest count is 1 or the histogram is empty. With a largest
        // count of 1000, a count of 1 reaches 0.3/3.3 of the panel, about 16 of its 180 units, and
        // a count of 100 reaches 2.3/3.3, about 125.
        const double top = std::log10(std::max<double>(1, most_)) + 0.3;
        const double v = count <= 0 ? 0 : (std::log10(count) + 0.3) / top;
        return kHistBottom - (kHistBottom - kHistTop) * v;
    }

    void histogram() {
        const Histogram& h = f_.histogram;
        // The bar of longer pulses shares the scale, so it takes part in the search for the
        // largest count.
        most_ = h.longer;
        for (const std::uint64_t c : h.units) {
            most_ = std::max(most_, c);
        }
        svg_.text(20, kHistTop - 38, 14,
                  "Pulse histogram: " + std::to_string(h.total) +
                      " pulses by length in TAP units of 8 cycles (log scale)",
                  "start", kInk, true);
        svg_.raw("<g data-kind=\"histogram\"" + attr("data-total", std::to_string(h.total)) +
                 ">\n");
        // Decades of the count.
        for (double c = 1; c <= std::max<double>(1, most_); c *= 10) {
            // One grid line per power of ten, labelled 1, 10, 100, 1k and so on. The loop's limit
            // is at least 1, so an empty histogram still gets its first line.
            const double y = histY(c);
            svg_.line(kHistLeft, y, kHistRight, y, kGrid, 0.6);
            svg_.text(kHistLeft - 6, y + 4, 10,
                      c >= 1e6   ? num(c / 1e6) + "M"
                      : c >= 1e3 ? num(c / 1e3) + "k"
                                 : num(c),
                      "end");
        }
        svg_.line(kHistLeft, kHistBottom, kHistRight, kHistBottom, kInk, 1);
        const double slot = histX(1) - histX(0);
        for (unsigned u = 1; u < 256; ++u) {
            if (h.units[u] > 0) {
                const double y = histY(static_cast<double>(h.units[u]));
                // Starting half a slot to the left centres the bar on its unit, in line with the
                // tick marks and peak labels, which use histX(u) itself.
                svg_.rect(histX(u - 0.5), y, slot, kHistBottom - y, kBarColour,
                          attr("data-units", std::to_string(u)) +
                              attr("data-count", std::to_string(h.units[u])));
            }
        }
        if (h.longer > 0) {
            const double y = histY(static_cast<double>(h.longer));
            svg_.rect(histX(kLongerSlot - 1.5), y, 3 * slot, kHistBottom - y, kPauseColour,
                      attr("data-units", "longer") + attr("data-count", std::to_string(h.longer)));
        }
        for (unsigned u = 0; u <= 0xF0; u += 0x10) {
            svg_.line(histX(u), kHistBottom, histX(u), kHistBottom + 4, kInk, 1);
            char label[8];
            std::snprintf(label, sizeof label, "0x%02X", u);
            svg_.text(histX(u), kHistBottom + 16, 10, label, "middle");
        }
        svg_.text(histX(kLongerSlot), kHistBottom + 16, 10, "longer", "middle");
        svg_.raw("</g>\n");
        classMarks();
    }

    void classMarks() {
        const PulseClasses& c = f_.classes;
        svg_.raw("<g data-kind=\"classes\"" +
                 attr("data-from-histogram", c.fromHistogram ? "yes" : "no") + ">\n");
        // The half units put each boundary between two bars instead of through one: a shortMax of
        // 54 is drawn at 54.5, right of the bar of 54 and left of that of 55. Medium is taken to
        // start where short ends, so four lines enclose three classes, each named at the middle of
        // its range.
        const std::array<double, 4> bounds{c.shortMin - 0.5, c.shortMax + 0.5, c.mediumMax + 0.5,
                                           c.longMax + 0.5};
        for (const double b : bounds) {
            svg_.line(histX(b), kHistTop - 8, histX(b), kHistBottom, "#606060", 1,
                      " stroke-dasharray=\"4 3\"");
        }
        const std::array<const char*, 3> names{"short", "medium", "long"};
        for (int i = 0; i < 3; ++i) {
            svg_.text(histX((bounds[i] + bounds[i + 1]) / 2), kHistTop - 14, 11, names[i], "middle",
                      "#404040");
        }
        // With the fixed split there are no measured peaks to point at.
        if (c.fromHistogram) {
            for (const double peak : {c.shortPeak, c.mediumPeak, c.longPeak}) {
                peakLabel(peak, "#202020");
            }
        }
        svg_.text(kHistLeft, kHistBottom + 34, 11,
                  std::string("Dashed: the ROM format's short, medium and long classes (") +
                      (c.fromHistogram ? "from the histogram" : "the fixed split") +
                      "). Purple: the Turbo Tape loaders' 0/1 threshold (" +
                      std::to_string(kTurboThresholdCycles) + " cycles).",
                  "start", "#404040");
        svg_.raw("</g>\n");
        // The loaders' threshold between 0 and 1 bits.
        const double threshold = kTurboThresholdCycles / 8.0;
        svg_.raw("<g data-kind=\"turbo-threshold\"" + attr("data-units", num(threshold)) + ">\n");
        svg_.line(histX(threshold), kHistTop - 8, histX(threshold), kHistBottom, kThresholdColour,
                  1.5);
        // Without Turbo Tape pulses the highest bars on either side of the threshold would belong
        // to something else, so they get no purple labels. The two ranges meet at the threshold
        // without sharing a unit.
        if (f_.turboPulses > 0) {
            // The highest 0 and 1 bit lengths of the Turbo Tape blocks.
            peakLabel(highestIn(16, static_cast<unsigned>(threshold)), kThresholdColour);
            peakLabel(highestIn(static_cast<unsigned>(threshold) + 1, 46), kThresholdColour);
        }
        svg_.raw("</g>\n");
    }

    // Both ends are included and must be valid indexes of the unit counts. Among equal counts the
    // shortest length wins. If the whole range is empty the result is `low`, whose zero count
    // makes peakLabel draw nothing.
    unsigned highestIn(unsigned low, unsigned high) const {
        unsigned best = low;
        for (unsigned u = low; u <= high; ++u) {
            best = f_.histogram.units[u] > f_.histogram.units[best] ? u : best;
        }
        return best;
    }

    void peakLabel(double units, const char* colour) {
        // Peaks can be fractions, so they are rounded to the nearest unit: 47.6 is labelled "0x30"
        // above the bar of 48. The clamp keeps the index among the units that have bars.
        const unsigned u = static_cast<unsigned>(std::clamp(std::lround(units), 1l, 255l));
        if (f_.histogram.units[u] == 0) {
            return;
        }
        char label[8];
        std::snprintf(label, sizeof label, "0x%02X", u);
        svg_.text(histX(u), histY(static_cast<double>(f_.histogram.units[u])) - 4, 10, label,
                  "middle", colour, true);
    }

    double timeX(double at) const {
        // A tape of no length would divide by zero; with 1 in its place all times land at the left
        // edge.
        const double length = f_.seconds > 0 ? f_.seconds : 1;
        return kTimeLeft + (kTimeRight - kTimeLeft) * std::clamp(at / length, 0.0, 1.0);
    }
    double laneY(int lane) const { return timeTop_ + lane * (kLaneHeight + kLaneGap); }

    // A stretch of the tape; at least one unit wide so short things show.
    void span(int lane, double start, double end, const char* colour, const std::string& data,
              double inset = 0) {
        const double x = timeX(start);
        const double w = std::max(1.0, timeX(end) - x);
        // The inset is taken off above and below, so 3 leaves a bar 14 high in a lane of 20, and 7
        // leaves 6. `data` is pasted into the tag before the stroke and must be empty or start
        // with a space.
        svg_.rect(x, laneY(lane) + inset, w, kLaneHeight - 2 * inset, colour,
                  data + " stroke=\"#ffffff\" stroke-width=\"0.5\"");
    }

    void timeline() {
        svg_.text(20, timeTop_ - 36, 14, "The tape: 0:00 to " + tapeTime(f_.seconds), "start", kInk,
                  true);
        for (int lane = 0; lane < kLanes; ++lane) {
            svg_.rect(kTimeLeft, laneY(lane), kTimeRight - kTimeLeft, kLaneHeight, "#f3f3f3");
            svg_.text(kTimeLeft - 8, laneY(lane) + 14, 11, kLaneNames[lane], "end");
        }
        // kLanes is one past the last lane, so its top less the gap is the lower edge of the last
        // one.
        const double bottom = laneY(kLanes) - kLaneGap;
        const double step = tickStep(f_.seconds);
        // Adding 0.1 again and again drifts a little; the small allowance keeps the tick that
        // falls on the very end of the tape.
        for (double at = 0; at <= f_.seconds + 1e-9; at += step) {
            svg_.line(timeX(at), timeTop_ - 4, timeX(at), bottom + 4, kGrid, 0.6);
            svg_.text(timeX(at), bottom + 16, 10, tickText(at, step), "middle");
        }
        for (const PauseFacts& p : f_.pauses) {
            span(kPauses, p.span.start, p.span.end, kPauseColour,
                 std::string(" data-kind=\"pause\"") + attr("data-start", seconds(p.span.start)) +
                     attr("data-end", seconds(p.span.end)));
        }
        // Far to the left of the panel, so the first file's number always has room.
        double lastLabel = -1e9;
        for (const ItemFacts& item : f_.items) {
            std::string data =
                attr("data-kind", item.kind) + attr("data-start", seconds(item.span.start)) +
                attr("data-end", seconds(item.span.end)) +
                attr("data-at", tapeTime(item.span.start)) + attr("data-state", item.state);
            // The attributes below appear only where the fact exists. Readers can tell an item
            // that the report does not list by its missing data-report.
            if (item.file > 0) {
                data += attr("data-file", std::to_string(item.file));
            }
            if (item.name) {
                data += attr("data-name", nameAsAscii(*item.name));
            }
            if (!item.line.empty()) {
                data += attr("data-report", item.line);
            }
            svg_.raw("<g" + data + ">\n");
            if (!item.copies.empty()) {
                for (const BlockCopyFacts& c : item.copies) {
                    // Only a ROM program is split over the header and data lanes; the copies of
                    // any other kind stay together in the lane of other ROM blocks.
                    const int lane = item.kind == "rom-program"
                                         ? (c.block == "header" ? kHeaders : kData)
                                         : kOther;
                    svg_.raw("<g" + attr("data-block", c.block) +
                             attr("data-copy", std::to_string(c.copy)) +
                             attr("data-state", c.state) +
                             attr("data-start", seconds(c.span.start)) +
                             attr("data-block-start", seconds(c.blockStart)) +
                             attr("data-end", seconds(c.span.end)) + ">\n");
                    // The second copy is 14 high against 20 for the first. Leaders lose 4 more on
                    // each side, which makes them 12 and 6.
                    const double inset = c.copy == 2 ? 3 : 0;
                    if (c.blockStart > c.span.start) {
                        span(lane, c.span.start, c.blockStart, kLeaderColour, {}, inset + 4);
                    }
                    // The block is drawn after its leader, so it is the last rectangle in the
                    // group; the map's test relies on that to find the block's colour.
                    span(lane, c.blockStart, c.span.end, copyColour(c.block, c.state), {}, inset);
                    svg_.raw("</g>\n");
                }
            } else {
                span(laneOf(item), item.span.start, item.span.end, itemColour(item), {});
            }
            // A data file's blocks follow its header.
            if (item.kind == "rom-data-file" && !item.copies.empty() &&
                item.span.end > item.copies.back().span.end) {
                // The copies cover just the header here, so the rest of the item, from the end of
                // the last copy, is drawn as a single bar, red if at least one block is damaged.
                span(kOther, item.copies.back().span.end, item.span.end,
                     item.damagedBlocks > 0 ? kDamagedColour : kOtherColour,
                     attr("data-part", "data blocks"), 3);
            }
            // The file's number over the lanes, where there is room.
            if (item.file > 0 && timeX(item.span.start) - lastLabel >= 16) {
                // Moved on only when a number is drawn, so the distance is measured from the last
                // visible one: files at 200, 210 and 218 show the first and the third.
                lastLabel = timeX(item.span.start);
                svg_.text(lastLabel, timeTop_ - 8, 10, std::to_string(item.file), "start",
                          itemColour(item), true);
            }
            svg_.raw("</g>\n");
        }
    }

    void legend() {
        struct Key {
            const char* colour;
            const char* text;
        };
        static constexpr std::array<Key, 8> keys{{{kHeaderColour, "ROM header"},
                                                  {kDataColour, "ROM data"},
                                                  {kTurboColour, "Turbo Tape file"},
                                                  {kOtherColour, "other ROM block"},
                                                  {kDamagedColour, "damaged"},
                                                  {kCutShortColour, "cut short"},
                                                  {kUnrecognisedColour, "unrecognised"},
                                                  {kPauseColour, "pause"}}};
        // Eight keys of 122 units after a margin of 20 take 996 of the 1000. A ninth would need
        // 1118 and stops the build here.
        static_assert(keys.size() * 122 + 20 <= kWidth);
        svg_.raw("<g data-kind=\"legend\">\n");
        double x = 20;
        for (const Key& k : keys) {
            svg_.rect(x, legendTop_, 14, 14, k.colour);
            svg_.text(x + 19, legendTop_ + 11, 11, k.text);
            x += 122;
        }
        svg_.text(20, legendTop_ + 32, 10,
                  "Each ROM block is recorded twice: the second copy is drawn narrower, each "
                  "after its leader (thin). The numbers above the lanes are those of the files.",
                  "start", "#404040");
        svg_.raw("</g>\n");
    }

    void list() {
        svg_.raw("<g data-kind=\"list\">\n");
        double y = listTop_;
        std::size_t row = 0;
        for (const ItemFacts& item : f_.items) {
            if (item.line.empty()) {
                continue;
            }
            // True at the 81st listed item: 80 rows are already drawn, and this one becomes the
            // line that counts the remainder, "... and 1 more" for a list of 81. Items without a
            // report line are passed over before they count, just as in write().
            if (row++ == kMaxRows) {
                svg_.text(
                    20, y + 12, 11,
                    "... and " + std::to_string(listed_ - kMaxRows) + " more (see the report)");
                break;
            }
            svg_.rect(20, y + 2, 12, 12, itemColour(item));
            svg_.text(40, y + 12, 11, listText(item));
            // The same 18 that write() reserves for each row; the two have to change together.
            y += 18;
        }
        svg_.raw("</g>\n");
    }

    // Held by reference, so the facts must outlive the writer.
    const TapeFacts& f_;
    Svg svg_;
    // The largest count in the histogram, set by histogram(); histY() gives wrong heights before
    // that.
    std::uint64_t most_ = 0;
    std::size_t listed_ = 0;
    double timeTop_ = 0;
    double legendTop_ = 0;
    double listTop_ = 0;
    double height_ = 0;
};

}  // namespace

std::string xmlText(std::string_view text) {
    // Made valid UTF-8 first, so the loop can go byte by byte: all bytes of a multi-byte character
    // are 0x80 or higher and cannot be mistaken for markup.
    const std::string valid = utf8Text(text);
    std::string out;
    for (const char ch : valid) {
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // The cast matters where char is signed: bytes from 0x80 up would be negative,
                // fail the test and vanish from the text. Of the control characters below 0x20
                // only the tab is kept, so line breaks are dropped as well.
                if (static_cast<unsigned char>(ch) >= 0x20 || ch == '\t') {
                    out += ch;
                }
        }
    }
    return out;
}

std::string tapeMapSvg(const TapeFacts& facts) {
    // The writer lives until the end of this statement, and write() returns its own copy of the
    // text, so nothing in the result points back to the writer or the facts.
    return MapWriter(facts).write();
}

}  // namespace c64::tape64
