#pragma once

#include "devices/ValueCsv.h"

#include <QDate>
#include <QString>

namespace devices {

// A log of decoded values for unattended recordings: the rows of TValueCsv in
// files named after the one chosen, with the date and a part number
// ("насос.csv" gives "насос_2026-03-14_01.csv"); a new file, with its header,
// at local midnight and before a row would take one past the size limit.
// Every row is on disk once Write returns, so a killed program or a power cut
// loses at most the row being written; a row that could not be written whole
// is taken back, so the file ends with whole rows.
class TValueLog {
public:
    static constexpr qint64 DefaultLimit = 100'000'000;

    TValueLog(QString chosenPath, std::vector<TValueInfo> infos, qint64 limitBytes = DefaultLimit);
    ~TValueLog();
    TValueLog(const TValueLog&) = delete;
    TValueLog& operator=(const TValueLog&) = delete;

    // Opens the day's first free part now, so that a folder that cannot be
    // written is told at once; Write opens it otherwise.
    bool Begin(const QDate& today);
    // False when the row could not be written; the log is closed then and
    // writes nothing more, Error() telling why.
    bool Write(const QDateTime& localTime, const std::vector<TValue>& values);

    bool Failed() const { return FError != 0; }
    int Error() const { return FError; }       // errno of the failure
    QString FileName() const { return FFile; } // the file written last or failing
    QString ChosenPath() const { return FChosen; }

    // The file of a day's part.
    static QString PartPath(const QString& chosenPath, const QDate& date, int part);

private:
    bool Open(const QDate& date);
    bool Append(const QByteArray& bytes);
    bool Fail(int error);
    void Close();

    QString FChosen;
    TValueCsv FCsv;
    qint64 FLimit;
    int FFd = -1;
    QDate FDate;
    int FPart = 0;
    qint64 FSize = 0;
    qint64 FHeaderSize = 0;
    QString FFile;
    int FError = 0;
};

} // namespace devices
