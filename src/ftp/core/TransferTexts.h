#pragma once

#include "ftp/core/TransferPlan.h"

#include <QString>
#include <QtGlobal>

// The words and figures the copies' progress displays and questions show, in one place so that
// the single copy's display and the job's read alike: sizes in binary units ("1.5 MiB"), times
// as minutes and seconds ("2:05", "1:02:05" past an hour).
namespace TransferTexts {

QString size(qint64 bytes);
// "120 MiB of 1.0 GiB", or the bytes alone when the total is not known.
QString bytesOf(qint64 done, qint64 total);
QString rate(double bytesPerSecond); // "45.2 MiB/s"
QString duration(qint64 seconds);    // "2:05"
QString timeLeft(qint64 seconds);    // "2:05 left"
QString fileOf(int number, int files); // "File 3 of 12"
// While the folders are still read: "File 3 of 12 found so far".
QString fileOfFoundSoFar(int number, int files);

// What a job does, for its display's caption: "Copying 12 files to the PC", "Copying 1 file and
// 3 folders to the Xbox", "Deleting 4 files and 2 folders from the Xbox".
QString copyCaption(TransferDirection direction, int files, int folders);
QString deleteCaption(int files, int folders);
// "12 files", "1 folder", "3 files and 1 folder"
QString filesAndFolders(int files, int folders);

} // namespace TransferTexts
