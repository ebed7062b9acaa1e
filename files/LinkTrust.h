#pragma once

#include <QString>

namespace Files {

/// Where path leads, following a symbolic link only where no one but the user (or
/// root) can have put it there or can change it: each link on the way belongs to the
/// user or root, and so does each folder that holds one, which no one else may write
/// (a sticky folder still lets others put links of their own in it). Another user's
/// link could otherwise make a write of the settings rewrite any file of the user's.
/// The path given back holds no link; a file or folder of the path itself still to be
/// made may be missing. "" with why set (naming the link and the reason) when a link
/// may not be followed, leads nowhere, into a folder the user may not enter, or goes
/// round in a loop.
/// refusal is the message for a link refused ("%1" the link, "%2" why).
QString trustedPath(const QString& path, const QString& refusal, QString& why);

/// Where path leads, its links followed as the system follows them, whoever made them:
/// what a reader that follows links opens. The path given back holds no link; a file or
/// folder of the path itself still to be made may be missing. "" with why set when a
/// link leads nowhere, into a folder the user may not enter ("to <it>, in <folder>, a
/// folder you may not enter") or goes round in a loop (refusal's text, as above), or when
/// something other than a folder stands where the path needs one: a link to it is named
/// by refusal ("to <it>, which is a file, not a folder"), anything else by notFolder
/// ("%1" what stands there, "%2" what it is).
QString followedPath(const QString& path, const QString& refusal, const QString& notFolder,
                     QString& why);

} // namespace Files
