#pragma once
// The one place the batch reads a record into a session and writes it
// back with its correction record beside it, as the program saves.

#include "data/CorrectionRecord.h"

#include <string>
#include <vector>

namespace trevalon {

class TEditSession;

namespace cli {

// Reads the record at path into the session (its history empty, clean)
// and takes the file's facts for the correction record (its SHA-256 on a
// thread beside the reading). Throws RecordError naming the file and the
// reason, also when the file changed between the two.
TFileFacts ReadBatchRecord(const std::string& path, TEditSession& session);

// The files written beside a record written to output.
std::vector<std::string> CompanionsOf(const std::string& output);

// Writes the session's record to output and its correction record beside
// it, each atomically (a failure leaves whatever was there). Throws
// RecordError naming the file and the reason.
void WriteBatchRecord(const TEditSession& session, const TFileFacts& original, const std::string& output);

}  // namespace cli
}  // namespace trevalon
