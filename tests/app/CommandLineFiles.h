#pragma once
// The files `trevalon apply` writes for the faulty record, dated by
// SOURCE_DATE_EPOCH (set here and left set for the program's save), to
// compare with what the program writes for it.
#include "TempDir.h"
#include "cli/ApplyCommand.h"
#include "recipe/FaultyRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace trevalon::test {

struct CommandLineFiles {
    std::string recipe, input, out;  // daily.toml, faulty.csv, the folder out
    std::string record, corrections;  // the bytes written into out
};

inline CommandLineFiles ApplyFromCommandLine(const TempDir& dir, const std::string& recipeText)
{
    ::setenv("SOURCE_DATE_EPOCH", "1750000000", 1);
    CommandLineFiles f;
    f.recipe = dir.Write("daily.toml", recipeText);
    f.input = dir.Write("faulty.csv", FaultyRecordText());
    f.out = dir.File("out");
    EXPECT_EQ(::mkdir(f.out.c_str(), 0755), 0);
    std::ostringstream said, trouble;
    EXPECT_EQ(cli::RunApply({f.recipe, f.input, "--out", f.out}, said, trouble), cli::kAllDone) << trouble.str();
    f.record = ReadBytes(f.out + "/faulty.csv");
    f.corrections = ReadBytes(f.out + "/faulty.修正記録.csv");
    return f;
}

}  // namespace trevalon::test
