/*
 * Reads a correction record back and checks its form on the way. The constructor consumes the head
 * up to the first detail or end line and leaves that line in fields_ with pending_ set; Next
 * starts from it before reading on. Both get their fields through Read as views that the next Read
 * invalidates, so what must last is copied. Line kinds are compared as raw Shift-JIS bytes with
 * RecordWords, and text is converted to UTF-8 only for error messages.
 */
#include "CorrectionRecordReader.h"

#include "Record.h"
#include "ShiftJis.h"

#include <charconv>

namespace trevalon {

namespace {

bool IsDetail(std::string_view kind)
{
    const TRecordWords& w = RecordWords();
    return kind == w.value || kind == w.deleted || kind == w.added;
}

bool IsHex64(std::string_view s)
{
    return s.size() == 64 && s.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

CorrectionRecordReader::CorrectionRecordReader(const std::string& path)
{
    try {
        csv_ = std::make_unique<CsvReader>(path);
    } catch (const CsvError& e) {
        throw CorrectionRecordError("修正記録 '" + path + "' を読めません: " + SystemReason(e.err()), 0, e.err());
    }
    const TRecordWords& w = RecordWords();
    if (!Read() || fields_.size() < 3 || fields_[0] != w.title || fields_[1] != w.format)
        throw CorrectionRecordError("'" + path + "' は修正記録ではありません（1 行目が「修正記録,形式,…」ではありません）", 1);
    if (Integer(2) != kCorrectionRecordVersion)
        Refuse("この修正記録の形式 " + SjisToUtf8Lenient(fields_[2]) + " は読めません（読めるのは形式 " +
               std::to_string(kCorrectionRecordVersion) + " です）");
    bool original[4] = {}, saved[3] = {};
    while (Read()) {
        const std::string_view kind = fields_[0];
        if (IsDetail(kind) || kind == w.end) {
            pending_ = true;
            break;
        }
        if (kind.empty() && fields_.size() == 1) continue;  // a blank line between parts
        if (kind == w.caption || kind == w.save) continue;  // for a person
        if (kind == w.original || kind == w.saved) {
            if (fields_.size() != 3) Refuse("項目と内容の 2 つがありません");
            const bool ofOriginal = kind == w.original;
            TFileFacts& facts = ofOriginal ? head_.original : head_.saved;
            // The first three flags stand for path, size and SHA-256; the loop at the end demands
            // them for both files.
            bool* seen = ofOriginal ? original : saved;
            const std::string_view key = fields_[1], value = fields_[2];
            if (key == w.path) {
                facts.path = value;
                seen[0] = true;
            } else if (key == w.size) {
                facts.size = static_cast<uint64_t>(Integer(2));
                seen[1] = true;
            } else if (key == "SHA-256") {
                if (!IsHex64(value)) Refuse("SHA-256 が 64 桁の 16 進数ではありません");
                facts.sha256 = value;
                // A repeated key is not refused: the later line's value replaces the earlier one.
                seen[2] = true;
            } else if (key == w.modified && ofOriginal) {
                original[3] = true;
            } else {
                Refuse("分からない項目です（" + SjisToUtf8Lenient(key) + "）");
            }
            continue;
        }
        if (kind == w.summary) {
            // Copied into strings, because fields_ only points into the reader's buffer. summary
            // and summaryLines run in parallel and must grow together.
            head_.summary.emplace_back(fields_.begin() + 1, fields_.end());
            head_.summaryLines.push_back(csv_->Line());
            continue;
        }
        if (kind == w.change) {
            ++head_.changes;
            continue;
        }
        if (kind == w.missing) {
            head_.missing = static_cast<int>(Integer(1));
            continue;
        }
        Refuse("分からない行です（" + SjisToUtf8Lenient(kind) + "）");
    }
    // A file that ends before any detail line can pass this check; Next then returns false with
    // Ended still false.
    for (const bool* seen : {original, saved}) {
        for (size_t i = 0; i < 3; ++i)
            if (!seen[i]) throw CorrectionRecordError("修正記録にファイルのパス、大きさ、SHA-256 がそろっていません", 0);
    }
}

bool CorrectionRecordReader::Read()
{
    try {
        return csv_->Next(fields_);
    } catch (const CsvError& e) {
        // An errno of 0 marks CsvReader's own limit on line length, not a system failure.
        if (e.err()) throw CorrectionRecordError("修正記録を読めません: " + SystemReason(e.err()), e.line(), e.err());
        throw CorrectionRecordError("修正記録の行が長すぎます", e.line());
    }
}

void CorrectionRecordReader::Refuse(const std::string& why) const
{
    throw CorrectionRecordError("修正記録の " + std::to_string(csv_->Line()) + " 行目を読めません: " + why,
                                csv_->Line());
}

int64_t CorrectionRecordReader::Integer(size_t field, bool emptyIsZero) const
{
    if (field >= fields_.size()) Refuse("項目が足りません");
    const std::string_view text = fields_[field];
    if (text.empty() && emptyIsZero) return 0;
    int64_t value = 0;
    // from_chars takes no leading blank or plus sign and reports overflow through ec. It stops at
    // the first character that is no digit, so "12a" is caught by the end test.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < 0)
        Refuse("「" + SjisToUtf8Lenient(text) + "」は 0 以上の整数ではありません");
    return value;
}

bool CorrectionRecordReader::Next(TDetailLine& line)
{
    if (atEnd_) return false;
    for (;;) {
        if (!pending_ && !Read()) {
            atEnd_ = true;
            return false;  // cut short: no last line
        }
        pending_ = false;
        if (!(fields_[0].empty() && fields_.size() == 1)) break;
    }
    const TRecordWords& w = RecordWords();
    const std::string_view kind = fields_[0];
    line = TDetailLine{};
    line.at = csv_->Line();
    if (kind == w.end) {
        // Integer refuses the line if a count is lacking. With atEnd_ set, later calls return
        // false at once, and lines after this one are not read.
        counts_ = {Integer(1), Integer(2), Integer(3)};
        ended_ = atEnd_ = true;
        return false;
    }
    // Blank columns become 0, and a number too large for int is refused before the cast could
    // change it.
    auto maxInt = [&](size_t field) {
        const int64_t v = Integer(field, true);
        if (v > INT32_MAX) Refuse("番号が大きすぎます");
        return static_cast<int>(v);
    };
    if (kind == w.value) {
        if (fields_.size() != 6) Refuse("値の行は 6 項目です");
        line.kind = TDetailLine::Kind::Value;
        line.loadedData = maxInt(1);
        line.data = maxInt(2);
        line.channel = maxInt(3);
        line.before = fields_[4];
        line.after = fields_[5];
        return true;
    }
    if (kind != w.deleted && kind != w.added) Refuse("分からない行です（" + SjisToUtf8Lenient(kind) + "）");
    // Kind, loaded data, data, channel and at least one value; an empty row still has one empty
    // field.
    if (fields_.size() < 5) Refuse("行の値がありません");
    line.kind = kind == w.deleted ? TDetailLine::Kind::Deleted : TDetailLine::Kind::Added;
    line.loadedData = maxInt(1);
    line.data = maxInt(2);
    // Fields none of which was quoted still stand joined by their commas.
    const char* from = fields_[4].data();
    const char* to = fields_.back().data() + fields_.back().size();
    // Starts with the commas between the values, which begin at field 4. For 10,20,30 that is 2 +
    // 6 = 8 bytes, equal to the span, so the view can point into the buffer. Taking the quotes off
    // "1 ",2 leaves a gap, 4 bytes against a span of 6, so the values are joined anew.
    size_t bytes = fields_.size() - 5;
    for (size_t i = 4; i < fields_.size(); ++i) bytes += fields_[i].size();
    if (static_cast<size_t>(to - from) == bytes) {
        line.line = {from, bytes};
        return true;
    }
    joined_.clear();
    for (size_t i = 4; i < fields_.size(); ++i) {
        if (i > 4) joined_ += ',';
        joined_.append(fields_[i]);
    }
    line.line = joined_;
    return true;
}

}  // namespace trevalon
