#pragma once

// What the benchmarks share: the scale factor of their first argument (the shop's data
// times the factor), the folder its database is kept in, and the process's memory.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace BenchScale {

/// The scale factor: the first argument, 1 when it is missing or not a whole number
/// of at least 1.
inline int fromArguments(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    bool ok = false;
    const int scale = QByteArray(argv[1]).toInt(&ok);
    return ok && scale >= 1 ? scale : 1;
}

/// The temporary folder that keeps a benchmark's database between runs: name for the
/// scale 1, name and "-x" and the scale for the others (built once each).
inline QString folder(const QString& name, int scale)
{
    const QString dir = QDir(QDir::tempPath())
                            .filePath(scale == 1 ? name : name + QStringLiteral("-x%1").arg(scale));
    QDir().mkpath(dir);
    return dir;
}

/// A line of the process's status (VmRSS, VmHWM) in MB; 0 when it cannot be read.
inline double statusMB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

/// The memory the process holds now, in MB.
inline double residentMB()
{
    return statusMB("VmRSS");
}

/// The most memory the process has held since it started or since resetPeak(), in MB.
inline double peakMB()
{
    return statusMB("VmHWM");
}

/// Starts the peak over from the memory held now (Linux: clear_refs 5).
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace BenchScale
