#pragma once

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <QString>

#include <cstdio>

// The files the FTP tests put on either side of a copy and read back: whole files by name, a
// file by the bytes of its name (the console's names need not be UTF-8), and contents that are
// the same for every run of a test.

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline QByteArray readFileByBytes(const QByteArray& path)
{
    QByteArray data;
    FILE* in = std::fopen(path.constData(), "rb");
    if (!in)
        return QByteArray("<missing>");
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        data.append(buffer, qsizetype(got));
    std::fclose(in);
    return data;
}

// Replaces the file's contents; false when it cannot be written whole.
inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// `size` bytes of noise, the same for the same size.
inline QByteArray randomBytes(qsizetype size)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator{quint32(size)};
    for (char& byte : data)
        byte = char(generator.bounded(256));
    return data;
}
