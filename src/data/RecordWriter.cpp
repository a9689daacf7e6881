// The record as a file: the header records, then every data line, every
// line ending in CR LF, saved whole or not at all.
#include "Record.h"

#include "data/FileIdentity.h"
#include "data/PosixFiles.h"
#include "data/SafeSave.h"
#include "data/Sha256.h"
#include "data/SystemErrors.h"

#include <new>
#include <sys/stat.h>

namespace trevalon {

namespace {

constexpr char kEndOfFile = 26;

using HeaderText = std::string TChannelHeader::*;
constexpr HeaderText kHeaderTexts[] = {&TChannelHeader::numberText, &TChannelHeader::nameText,
                                       &TChannelHeader::thirdText, &TChannelHeader::unitText};

// The record's bytes in order, in pieces: the header lines, then every
// data line, each ending in CR LF.
template <typename F>
void ForEachRecordPiece(const TMeasureSet& set, F&& f)
{
    const int channels = set.ChannelCount();
    for (HeaderText text : kHeaderTexts) {
        for (int c = 1; c <= channels; ++c) {
            if (c > 1) f(std::string_view(","));
            f(std::string_view(set.Header(c).*text));
        }
        f(std::string_view("\r\n"));
    }
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.ForEachLinePiece(k, f);
        f(std::string_view("\r\n"));
    }
}

// The whole record; hash takes every byte written.
void WriteContent(int fd, const TMeasureSet& set, ContentHash& hash)
{
    FdWriter out(fd, &hash);
    ForEachRecordPiece(set, [&](std::string_view bytes) { out.Add(bytes); });
    out.Flush();
}

}  // namespace

uint64_t RecordSize(const TMeasureSet& set)
{
    uint64_t size = 0;
    ForEachRecordPiece(set, [&](std::string_view bytes) { size += bytes.size(); });
    return size;
}

std::string RecordSha256(const TMeasureSet& set)
{
    TSha256 sha;
    // Gathered a megabyte at a time: a call per piece would cost more than
    // the hash of a short line.
    std::string buf;
    buf.reserve(size_t{1} << 20);
    ForEachRecordPiece(set, [&](std::string_view bytes) {
        if (buf.size() + bytes.size() > buf.capacity()) {
            sha.Add(buf.data(), buf.size());
            buf.clear();
        }
        if (bytes.size() > buf.capacity()) {
            sha.Add(bytes.data(), bytes.size());
        } else {
            buf.append(bytes);
        }
    });
    sha.Add(buf.data(), buf.size());
    return sha.HexDigest();
}

std::string RecordPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.find('.', nameStart) == std::string::npos ? path + ".csv" : path;
}

std::string WriteRecord(const std::string& path, const TMeasureSet& set, TFileIdentity* written)
{
    const std::string target = RecordPath(path);
    try {
        ContentHash hash;
        const std::string file = SaveSafely(
            target, [&] { return RecordSize(set); }, [&](int fd) { WriteContent(fd, set, hash); });
        if (written) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) WriteFailure(target, SystemReason(errno));
            *written = IdentityOf(st, hash.Value());
        }
    } catch (const RecordError&) {
        throw;
    } catch (const std::bad_alloc&) {
        WriteFailure(target, "メモリが足りません（元のファイルはそのままです）");
    } catch (const std::exception& e) {
        WriteFailure(target, std::string("保存を続けられません（") + e.what() + "）");
    }
    return target;
}

std::string CellTextProblem(std::string_view text)
{
    if (text.find(',') != std::string_view::npos)
        return "カンマ（,）を含む値は保存するとデータの区切りが変わるため入力できません";
    if (text.find_first_of("\r\n") != std::string_view::npos) return "改行を含む値は入力できません";
    if (text.find(kEndOfFile) != std::string_view::npos)
        return "制御文字（Ctrl-Z）を含む値は入力できません";
    return {};
}

}  // namespace trevalon
