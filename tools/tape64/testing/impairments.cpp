// SPDX-License-Identifier: GPL-2.0-or-later
#include "impairments.h"

namespace c64::tape64::testing {

// Holds the table of impaired recordings, one row per condition. A reader picks the kind of tape
// by the row's turbo flag and passes its ChannelOptions to apply, which changes only the fields
// named in the row; the two clean rows change nothing. Rows with a single impairment are mixed
// with rows that combine several, often at the same values, so that a failure can be traced to one
// cause or to the combination. The table is built on the first call and shared by all later ones,
// so the returned reference stays valid between calls.
const std::vector<Impairment>& impairments() {
    using O = ChannelOptions;
    static const std::vector<Impairment> rows = {
        {"Clean", "clean", false, [](O&) {}},
        {"NoiseOverTheWholeBand15dB", "noise 15 dB", false, [](O& o) { o.snrDb = 15; }},
        {"NoiseOverTheWholeBand12dB", "noise 12 dB", false, [](O& o) { o.snrDb = 12; }},
        {"Quiet40dBBelowFullScale", "-40 dBFS", false,
         [](O& o) {
             // -40 dB is a hundredth of full scale in amplitude. The noise is set as well, so this
             // row doesn't depend on the caller's SNR.
             o.peakDbfs = -40;
             o.snrDb = 30;
         }},
        {"ClippedAtFullScale", "clipped +8 dB", false, [](O& o) { o.peakDbfs = 8; }},
        {"Rate16000Bits8", "16 kHz 8-bit", false,
         [](O& o) {
             // Samples lie 62.5 us apart here, so an edge can be placed more finely only from the
             // values of the samples around it.
             o.sampleRate = 16000;
             o.bitsPerSample = 8;
         }},
        {"Rate22050", "22.05 kHz", false, [](O& o) { o.sampleRate = 22050; }},
        {"Rate48000Bits8", "48 kHz 8-bit", false,
         [](O& o) {
             // At 48 kHz samples are about 21 us apart, a third of the spacing at 16 kHz, with the
             // same 8-bit resolution.
             o.sampleRate = 48000;
             o.bitsPerSample = 8;
         }},
        {"Rate96000", "96 kHz", false, [](O& o) { o.sampleRate = 96000; }},
        {"Inverted", "inverted", false, [](O& o) { o.inverted = true; }},
        {"ResonantHead3kHz", "head 3 kHz Q 1.5", false,
         [](O& o) {
             o.headHz = 3000;
             // The Q sets this row apart from the plain 3 kHz head near the end of the table,
             // which leaves headQ as the caller gave it.
             o.headQ = 1.5;
         }},
        {"ResonantHead8kHz", "head 8 kHz Q 1.5", false,
         [](O& o) {
             o.headHz = 8000;
             o.headQ = 1.5;
         }},
        {"Coupling200Hz", "AC 200 Hz", false, [](O& o) { o.couplingHz = 200; }},
        {"RingingAntiAliasFilter", "ringing anti-alias", false,
         [](O& o) {
             o.steepAntiAlias = true;
             // No other row sets headHz to 0; a later row pairs the same filter with an 8 kHz
             // head.
             o.headHz = 0;
         }},
        {"ResonantHead3kHzAndCoupling200Hz", "head 3 kHz Q 1.5, AC 200 Hz", false,
         [](O& o) {
             // The 3 kHz resonant head and the 200 Hz coupling at the values of their own rows: if
             // those two pass and this one fails, the cause is the combination.
             o.headHz = 3000;
             o.headQ = 1.5;
             o.couplingHz = 200;
         }},
        {"WideHeadAndRingingAntiAliasFilter", "head 8 kHz, ringing, 48 kHz", false,
         [](O& o) {
             o.headHz = 8000;
             o.headQ = 1.5;
             o.steepAntiAlias = true;
             o.sampleRate = 48000;
         }},
        {"Slow", "speed 0.9", false, [](O& o) { o.speed = 0.9; }},
        {"Fast", "speed 1.1", false, [](O& o) { o.speed = 1.1; }},
        {"Wow2Percent", "wow 2 %", false, [](O& o) { o.wowDepth = 0.02; }},
        {"Flutter", "flutter 0.5 %", false, [](O& o) { o.flutterDepth = 0.005; }},
        {"SlowWithWowAndFlutter", "speed 0.9, wow, flutter", false,
         [](O& o) {
             // Speed, wow and flutter repeat the values of the three rows above.
             o.speed = 0.9;
             o.wowDepth = 0.02;
             o.flutterDepth = 0.005;
         }},
        {"FortyDropOuts", "40 drop-outs", false, [](O& o) { o.dropouts = 40; }},
        {"FourHundredClicks", "400 clicks", false, [](O& o) { o.clicks = 400; }},
        {"Duty35", "duty 35 %", false, [](O& o) { o.duty = 0.35; }},
        {"Duty65", "duty 65 %", false, [](O& o) { o.duty = 0.65; }},
        {"Jitter10us", "jitter 10 us", false, [](O& o) { o.jitterMicroseconds = 10; }},
        {"Jitter20us", "jitter 20 us", false, [](O& o) { o.jitterMicroseconds = 20; }},
        {"Duty35AndJitter10us", "duty 35 %, jitter 10 us", false,
         [](O& o) {
             o.duty = 0.35;
             o.jitterMicroseconds = 10;
         }},
        {"WornTapeWithDropOuts", "worn, drop-outs", false,
         [](O& o) {
             // Nothing here goes beyond the rows with one impairment: wow is 0.01 against 0.02,
             // flutter 0.003 against 0.005, and the drop-outs are the same 40. The difficulty lies
             // in the sum.
             o.sampleRate = 22050;
             o.headHz = 3000;
             o.couplingHz = 50;
             o.dropouts = 40;
             o.wowDepth = 0.01;
             o.flutterDepth = 0.003;
             o.snrDb = 25;
         }},
        {"CheapSoundCardRecordedLowAndInverted", "cheap card, low, inverted", false,
         [](O& o) {
             o.sampleRate = 22050;
             o.bitsPerSample = 8;
             o.steepAntiAlias = true;
             o.couplingHz = 100;
             // -24 dB is about 0.063 of full scale, so with 8 bits the signal reaches only some 8
             // of the 128 steps on either side of the middle.
             o.peakDbfs = -24;
             o.inverted = true;
             o.snrDb = 25;
         }},
        {"EverythingAtOnce", "everything at once", false,
         [](O& o) {
             o.sampleRate = 44100;
             o.headHz = 4000;
             o.headQ = 1.5;
             o.couplingHz = 100;
             o.snrDb = 22;
             o.peakDbfs = -18;
             o.inverted = true;
             o.speed = 1.05;
             o.wowDepth = 0.01;
             o.flutterDepth = 0.003;
             o.duty = 0.42;
             o.jitterMicroseconds = 5;
             o.dropouts = 10;
             o.clicks = 100;
             // This seed holds only if the caller sets its own before calling apply; a seed
             // assigned afterwards replaces it.
             o.seed = 7;
         }},
        // A loader in the ROM format and Turbo Tape files, whose 0 pulses
        // last about half the ROM format's short ones.
        {"TurboClean", "turbo: clean", true, [](O&) {}},
        {"TurboHead4kHz", "turbo: head 4 kHz", true, [](O& o) { o.headHz = 4000; }},
        {"TurboNoise20dB", "turbo: noise 20 dB", true, [](O& o) { o.snrDb = 20; }},
        {"TurboRate22050Bits8InvertedAt20dBFS", "turbo: 22.05 kHz 8-bit inv. -20 dBFS", true,
         [](O& o) {
             o.sampleRate = 22050;
             o.bitsPerSample = 8;
             o.inverted = true;
             // A tenth of full scale: about 13 of the 128 steps that 8 bits give on either side.
             o.peakDbfs = -20;
         }},
        {"TurboFastWithWow", "turbo: 5 % fast, 1 % wow", true,
         [](O& o) {
             // Half the deviations of the ROM-format rows, which go to 10 % fast and 2 % wow.
             o.speed = 1.05;
             o.wowDepth = 0.01;
         }},
        {"TurboResonantHead5kHzHumAndCoupling100Hz", "turbo: head 5 kHz Q 1.5, hum, AC 100", true,
         [](O& o) {
             o.headHz = 5000;
             o.headQ = 1.5;
             // The only row that sets hum.
             o.hum = 0.2;
             o.couplingHz = 100;
         }},
        // A plain 3 kHz head, and Turbo Tape at 16 kHz. New rows go at the
        // end: a row's seed and programs follow from its place.
        {"Head3kHz", "head 3 kHz", false, [](O& o) { o.headHz = 3000; }},
        {"TurboRate16000", "turbo: 16 kHz", true, [](O& o) { o.sampleRate = 16000; }},
        {"TurboHead3kHz", "turbo: head 3 kHz", true, [](O& o) { o.headHz = 3000; }},
    };
    return rows;
}

}  // namespace c64::tape64::testing
