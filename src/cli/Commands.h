#pragma once
// The command-line programs as functions: the arguments (after the
// program's name) in, texts to out (results) and err (trouble), the exit
// code back. They read and never write files, and link no Qt.

#include <iosfwd>
#include <string>
#include <vector>

namespace trevalon::cli {

constexpr int kSame = 0;     // nothing differs
constexpr int kDiffer = 1;   // differences named
constexpr int kTrouble = 2;  // a file that cannot be read, or a wrong command

// "verify ORIGINAL SAVED [RECORD]", "diff ORIGINAL SAVED", "--help".
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whether SAVED is exactly ORIGINAL with the changes the correction record
// lists: both files' sizes and SHA-256 as recorded, every value changed
// and data deleted listed with its texts, nothing else different, the
// record's summary as its detail says. Prints "一致", or the first 20
// differences (data number, channel, what the record says, what the file
// holds) and how many there are.
int Verify(const std::string& original, const std::string& saved, const std::string& record, std::ostream& out,
           std::ostream& err);

// Every value-level difference between two records: changed values, data
// deleted and added (aligned through the rows one lacks), header texts;
// "一致" when there is none.
int Diff(const std::string& original, const std::string& saved, std::ostream& out, std::ostream& err);

}  // namespace trevalon::cli
