#include "output_names.h"

#include <gtest/gtest.h>

namespace c64::tape64 {
namespace {

TEST(OutputNames, P00TargetSplitsAtTheLastSeparator) {
    auto split = [](const char* v) {
        const P00Target t = splitP00Target(v);
        return t.folder + "|" + t.prefix;
    };
    EXPECT_EQ("/home/u/out|demo", split("/home/u/out/demo"));
    EXPECT_EQ("/home/u/out|", split("/home/u/out/"));
    EXPECT_EQ("/|demo", split("//demo"));  // the root folder
    EXPECT_EQ("/|", split("/"));
    EXPECT_EQ("out|back\\slash", split("out/back\\slash"));
    EXPECT_EQ("D:\\out|demo", split("D:\\out\\demo"));  // no "/" at all
    EXPECT_EQ(".|demo", split("demo"));
}

}  // namespace
}  // namespace c64::tape64
