#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstring>
#include <unistd.h>

// This process's own resources as the kernel counts them: open file descriptors, how many of
// them are sockets, and resident memory. The fault and soak tests read them before and after.
struct ProcessFigures {
    int descriptors = 0;
    int sockets = 0;
    // Event descriptors, one per worker thread's event loop: they come and go with the
    // toolkit's and the network library's pooled threads, so a flat count leaves them out.
    int wakeups = 0;
    int threads = 0;
    qint64 residentKiB = 0;
    // The most this process has held resident since it started or since the last resetPeak().
    qint64 peakResidentKiB = 0;
    QStringList targets; // what each descriptor is open on, to name a leak

    // The descriptors a leak would pile up: all but the thread wakeups.
    int lasting() const { return descriptors - wakeups; }

    // Built with AddressSanitizer, whose quarantine of freed memory makes resident sizes
    // meaningless as a measure of what the program keeps.
    static constexpr bool underAddressSanitizer()
    {
#if defined(__SANITIZE_ADDRESS__)
        return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        return true;
#else
        return false;
#endif
#else
        return false;
#endif
    }

    static ProcessFigures now()
    {
        ProcessFigures figures;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& name : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            ++figures.descriptors;
            char target[256] = {};
            const QByteArray path = QFile::encodeName(fds.filePath(name));
            if (::readlink(path.constData(), target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0)
                ++figures.sockets;
            if (std::strcmp(target, "anon_inode:[eventfd]") == 0)
                ++figures.wakeups;
            figures.targets.append(name + QLatin1String(" -> ") + QString::fromLocal8Bit(target));
        }
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("Threads:"))
                    figures.threads = line.mid(8).trimmed().toInt();
                else if (line.startsWith("VmHWM:"))
                    figures.peakResidentKiB = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = statm.readAll().split(' ');
            if (fields.size() > 1)
                figures.residentKiB = fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
        }
        return figures;
    }

    // Starts the peak count afresh from what is resident now (the kernel's clear_refs, value 5).
    static bool resetPeak()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    }

    QString text() const
    {
        return QStringLiteral("%1 descriptors (%2 sockets, %3 thread wakeups), %4 threads, %5 MiB resident (peak %6 MiB)")
            .arg(descriptors).arg(sockets).arg(wakeups).arg(threads).arg(double(residentKiB) / 1024.0, 0, 'f', 1)
            .arg(double(peakResidentKiB) / 1024.0, 0, 'f', 1);
    }
};
