// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "tape_channel.h"

#include <functional>
#include <vector>

// The impaired recordings that the impairment test reads and the benchmark
// counts its decode rate over: one table for both.
namespace c64::tape64::testing {

// One way a recording goes wrong, or several together.
struct Impairment {
    const char* name;   // a test name: letters and digits
    const char* label;  // as the benchmark prints it
    // The recording holds a loader in the ROM format and Turbo Tape files.
    bool turbo;
    std::function<void(ChannelOptions&)> apply;
};

const std::vector<Impairment>& impairments();

}  // namespace c64::tape64::testing
