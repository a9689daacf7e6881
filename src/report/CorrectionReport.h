#pragma once
// The correction report as a PDF (A4, the Japanese fonts embedded): the
// files, who made it and a summary per channel on the first page, the
// changes in the order they were made, a graph of each of the largest
// stretches of changed samples (the rest in a table), the deleted data;
// every page headed by the record's name and numbered.

#include "report/ReportFacts.h"

#include <QByteArray>
#include <cstddef>
#include <functional>
#include <string>

namespace trevalon {

class TMeasureSet;

// The stretches drawn as graphs, at the most; the tables list this many
// rows at the most (the correction record holds every one).
inline constexpr size_t kMaxGraphs = 200;
inline constexpr size_t kMaxTableRows = 2000;

// Told the graphs drawn so far of all; false stops (nothing is made).
using ReportProgress = std::function<bool(int done, int total)>;

// The PDF's bytes; empty when progress stopped it. set: the data set the
// facts were gathered from, as it is.
QByteArray CorrectionReportPdf(const TReportFacts& facts, const TMeasureSet& set, const ReportProgress& progress = {});

}  // namespace trevalon
