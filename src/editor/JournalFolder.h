#pragma once
// The state folder the journals live in, and the names in it. A record's
// journal and its lock are named for the record file's device and inode,
// not its path: "<device>-<inode>.journal", "<device>-<inode>.lock", both
// in hexadecimal. So a record opened by another name (a hard link, a
// symbolic link, a moved folder) has the same lock. The journal being
// written anew is "<device>-<inode>.journal.new"; one kept aside carries
// ".kept-<date and time>".
//
// The folder is used only when the user owns it and no one else can write
// it; every file in it is opened without following links or blocking and
// read only when it is a regular file of the user's.

#include "data/FileIdentity.h"

#include <string>

namespace trevalon::journal {

// The folder open (made with its parents, mode 0700, when make and it is
// missing), or -1 with why set to the message to show (kNoFolder or
// kNotOwnFolder, worded).
int OpenFolder(const std::string& folder, bool make, std::string& why);

// "<device>-<inode>" of the identity.
std::string Stem(const TFileIdentity& identity);
inline std::string JournalName(const TFileIdentity& id) { return Stem(id) + ".journal"; }
inline std::string LockName(const TFileIdentity& id) { return Stem(id) + ".lock"; }

// Whether the lock file name in folder is held by another open file (of
// this process or another).
bool LockHeld(int folder, const std::string& lockName);

// Opens name in folder for reading without following a link or blocking;
// -1 with errno.
int OpenIn(int folder, const std::string& name);

}  // namespace trevalon::journal
