#pragma once
// What the correction report shows, gathered from the session without a
// copy of the record: the files and who saved, the changes of the history,
// a summary per channel, the stretches of changed samples of each channel
// and the runs of deleted data, all from what differs between the record
// as loaded and as it is now (the correction record's own detail).

#include "data/CorrectionRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace trevalon {

class TEditSession;

// Consecutive changed samples of one channel, numbered as loaded.
struct TReportStretch {
    int channel = 0;
    int firstLoaded = 0, lastLoaded = 0;
    int values = 0;           // samples changed
    double largest = -1;      // the largest size of after − before (numbers only); below 0: none
    std::string largestText;  // after − before with the texts' decimals
    int largestAt = 0;        // where, numbered as loaded
};

// Consecutive deleted data, numbered as loaded, and the first one's texts
// (UTF-8, a line as it was).
struct TDeletedRun {
    int first = 0, last = 0;
    std::string firstLine;
};

// One channel's line of the summary (UTF-8).
struct TChannelLine {
    int channel = 0;
    std::string name, unit;
    int64_t values = 0;
    int firstLoaded = 0, lastLoaded = 0;
    std::string largestText;
    int largestAt = 0;
};

struct TReportFacts {
    std::string name;         // the record's file name, UTF-8
    TCorrectionFacts facts;   // the files, who and when, the changes listed
    bool saved = false;       // facts.saved names the file the record is now
    int channels = 0, loadedData = 0, data = 0;
    int64_t values = 0;       // values changed
    int64_t deletedRows = 0;
    std::vector<TChannelLine> summary;  // channels with changed values, in order
    std::vector<TReportStretch> stretches;  // most samples first, then the largest change
    std::vector<TDeletedRun> deleted;       // in loaded order
    bool deletedCut = false;  // more runs than kept (kMaxDeletedRuns)
};

inline constexpr size_t kMaxDeletedRuns = 2000;

// The report's facts of the session's record as it is now. base: the
// files, who, when and the program (changes are filled in here); saved:
// base.saved names the file the record is now (saved, unchanged since).
TReportFacts GatherReport(const TEditSession& session, const std::string& name, const TCorrectionFacts& base,
                          bool saved);

}  // namespace trevalon
