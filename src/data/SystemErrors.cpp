/*
 * Puts errno values and st_mode bits into Japanese phrases. Codes that mean the same to the reader
 * share one phrase, such as EACCES and EPERM, and a code without a phrase falls to its number and
 * the strerror text.
 */
#include "SystemErrors.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace trevalon {

std::string SystemReason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return "アクセス権がありません";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOSPC: return "ディスクの空き容量が足りません";
    case EDQUOT: return "ディスクの割り当て量を超えました";
    case EFBIG: return "ファイルの大きさの上限を超えました";
    case EISDIR: return "フォルダです";
    case EROFS: return "読み取り専用の場所です";
    case ENOTDIR: return "途中のパスがフォルダではありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "シンボリックリンクが多すぎるか循環しています";
    case ENXIO: return "ファイルではありません（相手のいないソケットなど）";
    case ETXTBSY: return "実行中のプログラムのファイルです";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOMEM: return "メモリが足りません";
    case EIO: return "入出力エラーが起きました";
    default: return "システムエラー " + std::to_string(err) + "（" + std::strerror(err) + "）";
    }
}

std::string NotRegularReason(mode_t mode)
{
    // A directory goes through SystemReason, so a mode check and a failed call that set EISDIR
    // read alike.
    if (S_ISDIR(mode)) return SystemReason(EISDIR);
    if (S_ISFIFO(mode)) return "名前付きパイプです（通常のファイルだけを扱います）";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "デバイスです（通常のファイルだけを扱います）";
    if (S_ISSOCK(mode)) return "ソケットです（通常のファイルだけを扱います）";
    if (S_ISLNK(mode)) return "シンボリックリンクです（通常のファイルだけを扱います）";
    // Also the answer for a regular file's mode: the caller tests S_ISREG first.
    return "通常のファイルではありません";
}

}  // namespace trevalon
