#pragma once

#include <QString>
#include <QStringList>

/// The one writer of the text files the program gives the person (report, parts price
/// list, failed-requisition list): the system's text encoding (UTF-8 on a Linux
/// desktop), CR LF after every line, no byte-order mark. The file is written under a
/// temporary name beside its place and renamed into place, so a failure never leaves a
/// half-written file. Opening it afterwards (ShellOpen) is the caller's step.
namespace TextFile {

/// Writes lines to path. Returns false and sets error to the system's own reason when
/// the file cannot be written.
bool write(const QString& path, const QStringList& lines, QString& error);

/// The bytes that write() puts in the file (for tests and for callers that compare).
QByteArray encode(const QStringList& lines);

} // namespace TextFile
