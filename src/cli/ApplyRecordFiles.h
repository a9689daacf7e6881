#pragma once
// The one place the batch reads a record into a session and writes it
// back with its correction record beside it, so that the command line and
// the program give the same files.

#include <string>
#include <vector>

namespace trevalon {

class TEditSession;

namespace cli {

// Reads the record at path into the session (its history empty, clean).
// Throws RecordError naming the file and the reason.
void ReadBatchRecord(const std::string& path, TEditSession& session);

// The files written beside a record written to output.
std::vector<std::string> CompanionsOf(const std::string& output);

// Writes the session's record to output, atomically (a failure leaves
// whatever was there), and its correction record beside it. Throws
// RecordError naming the file and the reason.
void WriteBatchRecord(TEditSession& session, const std::string& input, const std::string& output);

}  // namespace cli
}  // namespace trevalon
